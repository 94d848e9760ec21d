#pragma once

// The base of every full-screen or pop-up screen of the engine and the game: a scripted
// widget shown as a modal dialog of the application. While it is in the tree it stands in the
// application's list of menus; the one that has the focus is the active modal menu, and every
// other menu freezes (no updates, no script, no mouse) until a click or the focus makes it
// active again. Typed keys reach the application's typed-code handler. Main thread only.

#include "engine/AnimationWidget.h"

#include <string>

class ButtonWidget;
class Image;

class Menu : public AnimationWidget {
public:
    // high: above siblings of z-order 0 and 1; centre: the image's size, centred on the screen.
    Menu(Image* background, bool high, bool centre);
    ~Menu() override;

    bool IsPaused() override;
    void GotFocus() override;
    void KeyChar(char c) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Remove() override;

    // What Show puts on the screen when it goes through a transition.
    virtual Widget* MakeTransition();
    bool IsModal() override { return mModal; }
    bool OnDialogAdded() override { return true; }

    void Show();
    // A button of the image base's four images, added as a child.
    ButtonWidget* AddButton(int x, int y, const std::string& imageBase, const std::string& label,
                            bool localize);
    // The application's standard buttons, added as children; null (nothing added) without one.
    ButtonWidget* AddAppButton(int x, int y, const std::string& label);
    ButtonWidget* AddCenteredButton(int x, int y, const std::string& label);
    void SetActive(bool active);
    // The value before.
    bool SetEnabledModal(bool enabled);
    // The mouse flag follows the paused state.
    void RefreshModalFlags();
    // render: the widget tree drawn into a new image of the menu's size; else a copy of the
    // renderer's draw buffer.
    void CaptureBackground(bool render);

    bool mUseTransition = false;
    bool mModal = true;
    bool mActive = false;
    int mOwnMouseBit = 0;         // the mouse flag RefreshModalFlags itself put into the remove mask
    std::string mTypedKeys;       // the last typed characters, at most 8
    Image* mBackground = nullptr; // owned
    bool mEnabledModal = true;

    static constexpr size_t kTypedCodeLength = 8;
};
