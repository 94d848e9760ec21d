#pragma once

// The options dialog: its script "options_menu" places the controls with two words, "slider"
// (x, y, type "music", "sound", "voice" or "mouse-speed") and "checkbox" (x, y, type
// "custom-cursors", "full-screen" or "stretch-screen"). The volumes and the mouse speed apply
// while a slider moves; the screen mode, the stretch and the cursors apply when the dialog
// closes (its "close" action). A control the script did not make is skipped everywhere, and a
// second control of a type takes the first one's place. Main thread only.

#include "engine/PopupMenu.h"
#include "framework/CheckboxListener.h"
#include "framework/SliderListener.h"

class Checkbox;
class Slider;

class OptionsMenu : public DialogMenu, public SliderListener, public CheckboxListener {
public:
    OptionsMenu();

    int HandleScriptCommand(const ScriptCommand& command) override;
    void SliderValueChanged(int id, double value) override;
    void SliderReleased(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;
    // The close: ApplyAndClose.
    void FadeOutAndClose() override;
    // The dialog's panel, then the controls' labels.
    void Draw(Graphics* g) override;

    // The screen mode, the stretch and the cursors as the boxes say, then the dialog goes.
    void ApplyAndClose();
    // The thumb at the application's mouse speed: (speed - 1) / 19.
    void SyncMouseSpeedSlider();

    // Children once made; none until the script makes them.
    Checkbox* mFullScreenBox = nullptr;
    Checkbox* mStretchBox = nullptr;
    Checkbox* mCustomCursorsBox = nullptr;
    Slider* mMusicSlider = nullptr;
    Slider* mSoundSlider = nullptr;
    Slider* mMouseSpeedSlider = nullptr;
    Slider* mVoiceSlider = nullptr;

private:
    void AddSlider();
    void AddCheckbox();
    // The full-screen box's state, or the application's mode while there is no box.
    bool FullScreenChosen() const;
    // The mouse-speed slider shows only for full screen, the stretch box only for full screen
    // on a display whose shape differs from the game's.
    void RefreshScreenControls();
};
