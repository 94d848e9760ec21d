/*
 * Chains the logo's motions through flags its children raise: a letter's mSettled drops the next
 * letter, the first one also creates the ball, and the ball's mLanded tilts the letter beneath it.
 * UpdateSmoothSelf polls and clears these flags, UpdateSelf counts towards the time limit, and
 * Draw derives the trail from the ball's position alone. Every ending goes through Close.
 */
#include "engine/LogoScreen.h"

#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "engine/LogoBall.h"
#include "engine/LogoLetter.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cctype>

namespace {

// Where the letters stand, from the screen's centre.
constexpr int kLetterOffsets[] = {-270, -182, -98, -7, 84};

} // namespace

LogoScreen::LogoScreen()
    : Menu(nullptr, false, false), mCreatedBy(GetImageByName("createdby")), mTrail(GetImageByName("Trail")),
      mTrademark(GetImageByName("VelmorTM")) {
    const std::string company = gKivoApp ? gKivoApp->mCompanyName : std::string();
    // At most five letters are made, fewer for a shorter company name. An empty name gives no
    // letters and hence no ball, and the screen then ends by its time limit or a click.
    for (size_t i = 0; i < std::size(kLetterOffsets) && i < company.size(); ++i) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(company[i]))));
        auto* widget =
            new LogoLetter(mWidth / 2 + kLetterOffsets[i], mHeight / 2 - 550, GetImageByName(letter));
        mLetters.push_back(widget);
        AddWidget(widget);
    }
    if (!mLetters.empty()) mLetters.front()->Drop();
}

void LogoScreen::UpdateSelf() {
    Menu::UpdateSelf();
    if (++mUpdateCount > kLastUpdate) Close();
}

void LogoScreen::UpdateSmoothSelf(float steps) {
    Menu::UpdateSmoothSelf(steps);
    // The last letter has no successor, so its flag is never read; writing the bound as i + 1 also
    // keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < mLetters.size(); ++i) {
        if (!mLetters[i]->mSettled) continue;
        // Cleared at once, or the next letter would be dropped afresh on every update.
        mLetters[i]->mSettled = false;
        mLetters[i + 1]->Drop();
        if (i == 0 && !mBall) {
            mBall = new LogoBall();
            AddWidget(mBall);
        }
    }
    if (!mBall || !mBall->mLanded) return;
    mBall->mLanded = false;
    // The ball knocks the second letter, then the fourth.
    const size_t knocked = mBall->mBounce == 1 ? 1 : mBall->mBounce == 2 ? 3 : 0;
    // The third landing maps to 0 and tilts nothing, as does a letter that a short name did not
    // produce.
    if (knocked == 0 || knocked >= mLetters.size()) return;
    LogoLetter* letter = mLetters[knocked];
    // The name is read before StartTilt replaces the image; a letter image named "A" leads to
    // "A_Tilt".
    const std::string tilt = (letter->mImage ? letter->mImage->mName : std::string()) + "_Tilt";
    if (knocked == 1)
        letter->StartTilt(-4, 5, mBall->mVelocityY, mBall, GetImageByName(tilt));
    else
        letter->StartTilt(-6, 17, mBall->mVelocityY, mBall, GetImageByName(tilt));
}

void LogoScreen::Draw(Graphics* g) {
    g->SetColor(Color::White);
    g->FillRect(0, 0, mWidth, mHeight);
    if (mCreatedBy) g->DrawImage(mCreatedBy, (mWidth - mCreatedBy->mWidth) / 2, mHeight / 2 - 130);
    if (!mBall || !mTrail) return;

    // The trail grows behind the ball: along the letters' tops, then down past the last one.
    const int start = mWidth / 2 - 229;
    const int top = mHeight / 2 - 73;
    const int bend = start + 408;
    // The ball's centre, not its left edge, decides how much trail shows. On a screen 1280 wide
    // the trail starts at 411 and bends at 819, so a centre at 500 shows 89 pixels.
    int centre = static_cast<int>(mBall->mX) + mBall->mWidth / 2;
    if (centre <= start) return;
    if (centre > bend) {
        const int centreY = static_cast<int>(mBall->mY) + mBall->mHeight / 2;
        // Before the ball has come down that far there is nothing of the descent to show.
        const int height = std::clamp(centreY - top, 0, mTrail->mHeight);
        // Columns from 408 onwards hold the descending part, revealed from the top down; a
        // narrower image has no such part.
        if (height > 0 && mTrail->mWidth > 408)
            g->DrawImage(mTrail, bend, top, Rect(408, 0, mTrail->mWidth - 408, height));
        if (mBall->HasStopped() && mTrademark)
            g->DrawImage(mTrademark, static_cast<int>(mBall->mX) + mBall->mWidth - 15,
                         static_cast<int>(mBall->mY) + mBall->mHeight - mTrademark->mHeight - 5);
        // Caps the horizontal part drawn below at 408 pixels, so it does not draw the descending
        // columns a second time.
        centre = bend;
    }
    g->DrawImage(mTrail, start, top, Rect(0, 0, std::min(centre - start, mTrail->mWidth), mTrail->mHeight));
}

void LogoScreen::MouseDownCount(int x, int y, int clickCount) {
    Menu::MouseDownCount(x, y, clickCount);
    if (clickCount > 0) Close();
}

void LogoScreen::Close() {
    // A click and the time limit can both arrive here; the flag keeps the next screen from being
    // requested twice.
    if (mClosed) return;
    mClosed = true;
    Remove();
    if (gGameApp) gGameApp->ShowNextSplash();
}
