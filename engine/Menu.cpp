/*
 * Ties a menu's life in the widget tree to the application's list of menus and to the focus.
 * Joining the tree registers the menu and usually takes the focus, GotFocus reports it to the
 * application as the active modal menu, and SetActive records the outcome in mActive. IsPaused
 * derives the frozen state from that, and RefreshModalFlags carries it over to the mouse flag, so
 * it must run after a change to what IsPaused reads.
 */
#include "engine/Menu.h"

#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <iterator>

namespace {

// A menu that joined after this one, outside it, holds the focus: a notice the script opened
// on its first command, which keeps the focus as the newest modal screen.
bool NewerMenuHasFocus(const Menu* self) {
    Menu* active = gGameApp ? gGameApp->mActiveModalMenu : nullptr;
    if (!active || active == self) return false;
    // An active menu nested inside this one does not count as newer, so it does not keep this one
    // from taking the focus.
    for (const WidgetContainer* c = active->mParent; c; c = c->mParent)
        if (c == self) return false;
    const std::list<Menu*>& menus = gGameApp->mRegisteredMenus;
    const auto at = std::find(menus.begin(), menus.end(), self);
    // Relies on the list being in order of joining. A menu that is not in the list gets false.
    return at != menus.end() && std::find(std::next(at), menus.end(), active) != menus.end();
}

} // namespace

Menu::Menu(Image* background, bool high, bool centre) : AnimationWidget("", 0, 0, 0) {
    SetPauseOwner(this, true);
    mMouseVisible = true;
    if (background) SetImage(background);
    if (high) mPriority = mZOrder = 2;
    const int appWidth = gKivoApp ? gKivoApp->mWidth : 0;
    const int appHeight = gKivoApp ? gKivoApp->mHeight : 0;
    // Without an image the menu spans the application's area. With one, centring subtracts half of
    // each size: an image 300 wide on a screen 800 wide goes to x = 400 - 150 = 250.
    if (!background) {
        SetPos(0, 0);
        Resize(0, 0, appWidth, appHeight);
    } else if (centre) {
        SetPos(static_cast<float>(appWidth / 2 - background->mWidth / 2),
               static_cast<float>(appHeight / 2 - background->mHeight / 2));
    } else {
        SetPos(0, 0);
    }
    if (gKivoApp) gKivoApp->SetCursor(0);
}

Menu::~Menu() {
    // Only the captured picture is deleted; the image given to the constructor went to SetImage
    // and is not touched here.
    delete mBackground;
}

// The global pause count freezes every menu, active or not. Otherwise only a menu that is in the
// tree, has modality enabled and is not active is paused, and a screen-saver preview is exempt
// because it may never become active.
bool Menu::IsPaused() {
    if (gGameApp && gGameApp->mPauseCount > 0) return true;
    const bool preview = gKivoApp && gKivoApp->mScreenSaverMode && gKivoApp->mPreviewParent;
    return mEnabledModal && mManager && !mActive && !preview;
}

void Menu::GotFocus() {
    AnimationWidget::GotFocus();
    if (gGameApp) gGameApp->SetActiveModalMenu(this);
    if (mManager) mManager->MarkDirty();
}

void Menu::KeyChar(char c) {
    AnimationWidget::KeyChar(c);
    mTypedKeys += c;
    // A sliding window: after eight keys, each further key hands over the latest eight, so typing
    // "abcdefghi" reports "abcdefgh" and then "bcdefghi".
    if (mTypedKeys.size() > kTypedCodeLength) mTypedKeys.erase(0, mTypedKeys.size() - kTypedCodeLength);
    if (mTypedKeys.size() == kTypedCodeLength && gGameApp) gGameApp->HandleTypedCode(mTypedKeys);
}

void Menu::MouseDownCount(int x, int y, int clickCount) {
    AnimationWidget::MouseDownCount(x, y, clickCount);
    if (IsPaused()) {
        if (mManager) mManager->SetFocus(this);
        RefreshModalFlags();
    }
}

void Menu::AddedToManager(WidgetManager* manager) {
    // Registered before the base call, which starts the script: a menu opened by the script then
    // stands later in the list, where NewerMenuHasFocus looks for it.
    if (gGameApp) gGameApp->RegisterMenu(this);
    AnimationWidget::AddedToManager(manager);
    // The script has started by now and may have opened a menu of its own.
    if (!mRemoveRequested && mManager && !NewerMenuHasFocus(this)) mManager->SetFocus(this);
}

void Menu::RemovedFromManager(WidgetManager* manager) {
    AnimationWidget::RemovedFromManager(manager);
    if (gGameApp) gGameApp->UnregisterMenu(this);
}

void Menu::Remove() {
    // Set first, so that a removal requested by the script during AddedToManager keeps the menu
    // from taking the focus afterwards.
    mRemoveRequested = true;
    // A menu the game added as a plain child is no dialog; it leaves its parent as any widget.
    if (!gKivoApp || !gKivoApp->KillDialogById(mId)) AnimationWidget::Remove();
}

Widget* Menu::MakeTransition() {
    return gGameApp ? gGameApp->CreateScreenTransition(this) : this;
}

void Menu::Show() {
    Widget* shown = mUseTransition ? MakeTransition() : this;
    if (gGameApp) gGameApp->ShowMenu(shown);
}

ButtonWidget* Menu::AddButton(int x, int y, const std::string& imageBase, const std::string& label,
                              bool localize) {
    ButtonWidget* button = ButtonWidget::ButtonWidgetFromAssets(x, y, imageBase, label, localize);
    AddWidget(button);
    return button;
}

ButtonWidget* Menu::AddAppButton(int x, int y, const std::string& label) {
    ButtonWidget* button = gGameApp ? gGameApp->CreateButton(x, y, label) : nullptr;
    if (button) AddWidget(button);
    return button;
}

ButtonWidget* Menu::AddCenteredButton(int x, int y, const std::string& label) {
    ButtonWidget* button = gGameApp ? gGameApp->CreateCenteredButton(x, y, label) : nullptr;
    if (button) AddWidget(button);
    return button;
}

void Menu::SetActive(bool active) {
    mActive = active;
    RefreshModalFlags();
}

bool Menu::SetEnabledModal(bool enabled) {
    const bool before = mEnabledModal;
    // Flags are refreshed only on a real change; the returned old value lets a caller restore the
    // state later.
    if (enabled != before) {
        mEnabledModal = enabled;
        RefreshModalFlags();
    }
    return before;
}

void Menu::RefreshModalFlags() {
    if (IsPaused()) {
        // Takes the mouse flag only if nobody else has put it into the mask, and remembers having
        // done so. Unpausing then clears just that bit; with mOwnMouseBit at 0 the mask stays as
        // it was. Repeated calls in the same state change nothing.
        if (mOwnMouseBit == 0 && (mFlagsRemoveMask & kWidgetFlagMouse) == 0) {
            mOwnMouseBit = kWidgetFlagMouse;
            mFlagsRemoveMask |= kWidgetFlagMouse;
        }
    } else {
        mFlagsRemoveMask &= ~mOwnMouseBit;
        mOwnMouseBit = 0;
    }
}

void Menu::CaptureBackground(bool render) {
    delete mBackground;
    // Nulled at once because the paths below may create no new picture, and the destructor would
    // delete the old one again.
    mBackground = nullptr;
    if (!gKivoApp) return;
    if (render) {
        mBackground = new Image(false);
        mBackground->Create(mWidth, mHeight);
        mBackground->Clear();
        // Falls back to the application's manager, so a menu can capture the screen before it has
        // joined the tree.
        if (WidgetManager* manager = mManager ? mManager : gKivoApp->mWidgetManager) {
            Graphics g(mBackground);
            manager->DrawWidgetsTo(&g);
        }
    } else if (gKivoApp->mRenderer) {
        mBackground = gKivoApp->mRenderer->CaptureScreen();
    }
}
