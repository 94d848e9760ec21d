#pragma once

// Pop-ups and dialogs. A PopupMenu is a centred menu above its siblings that grows in with
// the script "popup_intro" and, when it is closed, plays "popup_outro" before it goes; both
// run on an overlay that calls the pop-up "menu". A DialogMenu opened by another widget (its
// owner) cross-fades with it instead: the owner's picture fades out while the dialog's fades
// in, and the other way round when it closes; without an owner it is a plain pop-up. Its
// script's buttons with the action "close" close it. Main thread only.

#include "engine/Menu.h"

#include <string>

class DynamicWidget;
class OverlayAnimation;

class PopupMenu : public Menu {
public:
    explicit PopupMenu(Image* image);

    // Closes once the outro is done.
    void Update() override;
    void AddedToManager(WidgetManager* manager) override;
    // With the outro first unless it is off, already running, or the pop-up cannot be seen.
    void Remove() override;
    void OnAnimationDone(int id) override;

    bool mAnimate = true;
    OverlayAnimation* mOutro = nullptr; // a child while it runs
    // The outro said it is done while it was leaving the tree; the pop-up follows at the next
    // update rather than inside that removal.
    bool mOutroDone = false;
};

class DialogMenu : public PopupMenu {
public:
    enum State { kNoOwner = 0, kOpening = 1, kOpen = 2, kClosing = 3 };

    // On the image asset "Dialog".
    explicit DialogMenu(Widget* owner);

    // The cross-fades' ends, once per update.
    void Update() override;
    void AddedToManager(WidgetManager* manager) override;
    void HandleButtonAction(const std::string& action, const std::string& parameter, int object) override;
    virtual void FadeOutAndClose();

    // kOpen also before it is shown (the owner given, no fade yet).
    int mState = kNoOwner;
    Widget* mOwner = nullptr;             // not owned
    DynamicWidget* mOwnerLayer = nullptr; // a child: the owner's picture
    DynamicWidget* mOwnLayer = nullptr;   // the owner layer's child: the dialog's picture
};
