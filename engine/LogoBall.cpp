/*
 * Flies the ball along three arcs by alternating two states, flight and squash. UpdateSmoothSelf
 * integrates position and gravity until a landing height is passed, which starts the squash
 * counter and raises mLanded for the owner to consume. UpdateSelf then counts the squash out and
 * supplies the speeds of the next arc. The third landing zeroes both speeds for good.
 */
#include "engine/LogoBall.h"

#include "engine/Assets.h"
#include "framework/KivoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace {

constexpr int kCels = 3;

} // namespace

LogoBall::LogoBall() : PassiveWidget(0, 0, GetImageByName("Ball"), false) {
    const int width = gKivoApp ? gKivoApp->mWidth : 0;
    const int height = gKivoApp ? gKivoApp->mHeight : 0;
    if (mImage) {
        mImage->mColumns = kCels;
        // Cel size rather than image size; the max keeps a row count of 0 from dividing by zero.
        Resize(mX, mY, mImage->mWidth / kCels, mImage->mHeight / std::max(mImage->mRows, 1));
    }
    Resize(static_cast<float>(width / 2 - 740), static_cast<float>(height / 2 + 350), mWidth, mHeight);
    mLandingHeights[0] = height / 2 - 101;
    mLandingHeights[1] = height / 2 - 102;
    mLandingHeights[2] = height / 2 + 4;
}

void LogoBall::UpdateSmoothSelf(float steps) {
    PassiveWidget::UpdateSmoothSelf(steps);
    if (mVelocityX == 0) return;
    MarkDirty();
    // While squashing the ball slides on at half speed, and its height is left to the letter
    // carrying it.
    mX = static_cast<float>(mX + steps * mVelocityX * (IsSquashing() ? 0.5 : 1.0));
    if (IsSquashing() || mBounce >= kCels) return;
    mY = static_cast<float>(mY + steps * mVelocityY);
    mVelocityY += steps * 0.1;
    // Downward is positive. The ball starts below the landing heights, so without the velocity
    // test it would land while still rising.
    if (mVelocityY <= 0 || mY < mLandingHeights[mBounce]) return;
    static const int kUpdatesPerCel[] = {6, 7, 5};
    static const char* const kSounds[] = {"bounce", "bounce", "land"};
    mSquashCounter = 0;
    mLanded = true;
    mUpdatesPerCel = kUpdatesPerCel[mBounce];
    if (mBounce == 2) {
        mY = static_cast<float>(mLandingHeights[2]);
        mVelocityX = mVelocityY = 0;
    }
    if (gKivoApp) gKivoApp->PlaySample(GetSoundId(kSounds[mBounce]));
    ++mBounce;
}

void LogoBall::UpdateSelf() {
    PassiveWidget::UpdateSelf();
    if (!IsSquashing()) return;
    ++mSquashCounter;
    if (mSquashCounter % mUpdatesPerCel == 0) MarkDirty();
    // After the first landing this lasts 3 * 6 = 18 updates, and Draw shows cels 1, 2, 1 for six
    // updates each.
    if (mSquashCounter < kCels * mUpdatesPerCel) return;
    mSquashCounter = -1;
    // mBounce was already raised at the landing, so 1 here means that the first landing's squash
    // has ended.
    if (mBounce == 1) {
        mVelocityX = 2.76;
        mVelocityY = -2.8;
    } else if (mBounce == 2) {
        mVelocityX = 1.98;
        mVelocityY = -3.4;
    }
}

void LogoBall::Draw(Graphics* g) {
    if (!mImage) return;
    g->DrawImageCel(mImage, IsSquashing() ? (mSquashCounter / mUpdatesPerCel) % 2 + 1 : 0);
}
