/*
 * Draws the loading screen and leads it to its end through mFinishState. OnLoadingDone or
 * CommitName requests the finish, Draw turns the request into kFinishNow, and the next Update
 * starts the game, so a frame has to be drawn in between. The screen saver takes none of these
 * steps and replaces the title with the host directly. Once mNameField exists, name entry has
 * begun and the bar is no longer drawn.
 */
#include "game/shell/MyTitleScreen.h"

#include "engine/Assets.h"
#include "engine/Fonts.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/PassiveWidget.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/EditWidget.h"
#include "framework/WidgetManager.h"
#include "game/shell/GameTexts.h"
#include "game/shell/InGameHost.h"
#include "game/shell/PlayerName.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "sound/MusicInterface.h"

#include <algorithm>

namespace {

constexpr int kLogoY = 50;
constexpr int kBarY = 580;
constexpr int kKeyEnter = 13;

} // namespace

MyTitleScreen::MyTitleScreen()
    : TitleScreen(GetImageByName("TitleBackground")),
      mLogo(new PassiveWidget(0, kLogoY, GetImageByName("GameLogo"), false)),
      mBarBase(GetImageByName("LoadingBarBase")), mBar(GetImageByName("LoadingBar")) {
    // The logo is made at x 0 and centred afterwards, once its width can be read from it: 600 wide
    // on a 1280 screen puts it at 340.
    mLogo->Move(static_cast<float>((mWidth - mLogo->mWidth) / 2), static_cast<float>(kLogoY));
    AddWidget(mLogo);
}

void MyTitleScreen::AddedToManager(WidgetManager* manager) {
    TitleScreen::AddedToManager(manager);
    if (gKivoApp && gKivoApp->mMusicInterface)
        gKivoApp->mMusicInterface->FadeIn(GetMusicId("title"), 0, 0.01, false);
}

void MyTitleScreen::Update() {
    TitleScreen::Update();
    // The state stays kFinishNow, so the removal flag is what keeps StartGame from being called
    // again while the screen waits to go.
    if (mFinishState == kFinishNow && !mRemoveRequested) StartGame();
}

void MyTitleScreen::Draw(Graphics* g) {
    TitleScreen::Draw(g);
    if (!mNameField && mFinishState == kRunning) {
        if (mBarBase) g->DrawImage(mBarBase, (mWidth - mBarBase->mWidth) / 2, kBarY);
        const double progress = gKivoApp ? gKivoApp->GetLoadingThreadProgress() : 0.0;
        // The bar is cut, not scaled: at progress 0.25 a 400-wide image shows its first 100
        // columns, with the left edge fixed where the full bar would start. A missing image gives
        // 0, so mBar is not touched below.
        const int fill = mBar ? static_cast<int>(progress * mBar->mWidth) : 0;
        if (fill > 0) g->DrawImage(mBar, (mWidth - mBar->mWidth) / 2, kBarY, Rect(0, 0, fill, mBar->mHeight));
    }
    if (mFinishState == kFinishRequested) mFinishState = kFinishNow;
}

void MyTitleScreen::OnLoadingDone() {
    TitleScreen::OnLoadingDone();
    if (gKivoApp && gKivoApp->mScreenSaverMode) {
        // With no profile to show, slot 0 is given an empty name and selected.
        if (!ProfileManager::CurrentPlayerState()) {
            ProfileManager::RenameProfileChecked(0, "");
            ProfileManager::SelectProfile(0);
        }
        if (gCurrentPlayerState) {
            // The universe is selected first because the scene is written through
            // gCurrentUniverse.
            gCurrentPlayerState->SelectUniverse(0);
            gCurrentUniverse->mScene = gProfileTable.mScreensaverScene;
        }
        // Without a host the screen saver goes on showing the title.
        Menu* host = GetInGameHost()->MakeSceneMenu();
        if (!host) return;
        Remove();
        host->Show();
        return;
    }
    // MyProfileHost::SetPlayerName fills this name in, so an empty one sends the player to name
    // entry.
    if (gGameApp && !gGameApp->mPlayerName.empty()) {
        mFinishState = kFinishRequested;
        return;
    }
    StartNameEntry();
}

void MyTitleScreen::StartNameEntry() {
    // A second call would add another label, field and button over the first.
    if (mNameField) return;
    if (Image* banner = GetImageByName("EnterName")) {
        mLogo->mImage = banner;
        // The image may be a sheet of cells, so the size of one cell is used; the max guards
        // against dividing by 0.
        const int width = banner->mWidth / std::max(banner->mColumns, 1);
        const int height = banner->mHeight / std::max(banner->mRows, 1);
        mLogo->Resize(static_cast<float>((mWidth - width) / 2), mLogo->mY, width, height);
    }
    // The label, field and button hang from the logo's top. With the logo at 50 they sit at 301,
    // 342 and 378.
    const int y = static_cast<int>(mLogo->mY);
    AddWidget(
        new TextLabel(GetLocalizedString(GameTexts::kEnterName.mKey), mWidth / 2, y + 251, "button", 0));

    mNameField = new EditWidget(this);
    mNameField->SetFont(FindFont("menu"));
    mNameField->SetColor(0, Color(0, 0, 0, 0));
    mNameField->SetColor(1, Color(0, 0, 0, 0));
    mNameField->SetColor(2, Color::White);
    mNameField->SetColor(3, Color::Black);
    mNameField->SetColor(4, Color::White);
    mNameField->Resize(mWidth / 2 - 130, y + 292, 260, 26);
    mNameField->mVisible = true;
    AddWidget(mNameField);

    mOkButton = AddCenteredButton(mWidth / 2, y + 328, "EnterNameOk");
    if (mManager) mManager->SetFocus(mNameField);
    MarkDirty();
}

// False before name entry too, so the Allow methods then let everything through.
bool MyTitleScreen::IsNameField(int id) const {
    return mNameField && id == mNameField->mId;
}

bool MyTitleScreen::AllowKey(int id, int key) {
    // Enter in an empty field takes this return as well, so no nameless profile is made.
    if (!IsNameField(id) || key != kKeyEnter || mNameField->mText.empty()) return true;
    CommitName();
    return false;
}

bool MyTitleScreen::AllowChar(int id, char c) {
    return !IsNameField(id) || IsAllowedNameChar(mNameField->mText, c);
}

bool MyTitleScreen::AllowText(int id, const std::string& text) {
    return !IsNameField(id) || IsAllowedName(text);
}

void MyTitleScreen::ButtonDepress(int id) {
    if (mOkButton && id == mOkButton->mId) CommitName();
}

void MyTitleScreen::CommitName() {
    // Once: a second press must not take another slot for the same name.
    if (!mNameField || mNameField->mText.empty() || mFinishState != kRunning) return;
    ProfileManager::UseFirstEmptySlot(mNameField->mText);
    mFinishState = kFinishRequested;
    // Asks for a redraw, because only Draw moves the requested finish on.
    MarkDirty();
}
