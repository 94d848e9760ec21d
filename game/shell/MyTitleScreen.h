#pragma once

// The screen the player sees while the game loads: the backdrop, the game's logo, the title
// music and a loading bar fed by the loading thread. Once loading is done it decides how the
// program goes on: a screen saver hands over to the in-game host on the saved screen-saver
// scene; with a profile selected the title screen finishes (after one more drawn frame) and
// the application makes its board; on a first run it asks for the player's name, makes the
// first profile of it, and then finishes. Main thread only.

#include "engine/TitleScreen.h"
#include "framework/EditListener.h"

class ButtonWidget;
class EditWidget;
class PassiveWidget;

class MyTitleScreen : public TitleScreen, public EditListener {
public:
    enum FinishState { kRunning = 0, kFinishRequested = 1, kFinishNow = 2 };

    MyTitleScreen();

    void AddedToManager(WidgetManager* manager) override;
    // At a finish state of kFinishNow the game starts: the board comes, the title goes.
    void Update() override;
    // The bar while loading; a requested finish becomes kFinishNow here, so the decision is
    // on the screen for one frame before the title goes.
    void Draw(Graphics* g) override;
    void OnLoadingDone() override;

    // Enter in a field with a name commits it, as the OK button does; the key goes no further.
    bool AllowKey(int id, int key) override;
    // Typed or pasted characters, each against the field's text as it is (IsAllowedNameChar).
    bool AllowChar(int id, char c) override;
    // The text a key or a paste leaves must be a name as a whole: a paste checks each of its
    // characters against the unchanged text, so it could pass the length or put a blank first.
    bool AllowText(int id, const std::string& text) override;
    // The OK button's release.
    void ButtonDepress(int id) override;

    PassiveWidget* mLogo;              // a child
    Image* mBarBase;                   // an asset
    Image* mBar;                       // an asset
    EditWidget* mNameField = nullptr;  // a child during name entry
    ButtonWidget* mOkButton = nullptr; // a child during name entry
    int mFinishState = kRunning;

private:
    void StartNameEntry();
    // The first free slot (the last when all are named) becomes the typed name's profile.
    void CommitName();
    bool IsNameField(int id) const;
};
