/*
 * Shows one splash picture until a click or the update limit calls Close, which removes the screen
 * and asks gGameApp for the next one.
 */
#include "engine/DistributorScreen.h"

#include "engine/GameApp.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

DistributorScreen::DistributorScreen(const std::string& imageFile) : Menu(nullptr, false, false) {
    if (gKivoApp) mSplash = gKivoApp->GetImage(imageFile);
}

DistributorScreen::~DistributorScreen() {
    delete mSplash;
}

void DistributorScreen::UpdateSelf() {
    Menu::UpdateSelf();
    if (++mUpdateCount > kLastUpdate) Close();
}

void DistributorScreen::Draw(Graphics* g) {
    if (!mSplash) return;
    if (mSplash->mWidth < mWidth || mSplash->mHeight < mHeight) {
        g->SetColor(Color::White);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    // An 800x600 picture on a 1024x768 screen goes to 112, 84; a larger one gets a negative
    // corner.
    g->DrawImage(mSplash, (mWidth - mSplash->mWidth) / 2, (mHeight - mSplash->mHeight) / 2);
}

void DistributorScreen::MouseDownCount(int x, int y, int clickCount) {
    Menu::MouseDownCount(x, y, clickCount);
    if (clickCount > 0) Close();
}

void DistributorScreen::Close() {
    // A click and the update limit can both arrive here; the flag lets ShowNextSplash run once.
    if (mClosed) return;
    mClosed = true;
    Remove();
    if (gGameApp) gGameApp->ShowNextSplash();
}
