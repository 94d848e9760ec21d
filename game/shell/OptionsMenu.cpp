/*
 * Builds the options dialog from the "options_menu" script and passes the player's choices to the
 * application. The sliders take effect while they move, whereas the check boxes are only read in
 * ApplyAndClose. The full-screen box also decides, before it is applied, which other controls are
 * visible. The script may leave any control out, so its pointer is tested before each use.
 */
#include "game/shell/OptionsMenu.h"

#include "engine/Assets.h"
#include "engine/ConfirmMenu.h"
#include "engine/DebugLog.h"
#include "engine/Fonts.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "framework/Checkbox.h"
#include "framework/Slider.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {

constexpr int kLabelGap = 10;    // between a slider's label and the slider
constexpr int kBoxLabelGap = 7;  // between a box and its label
constexpr int kBoxBaseline = 26; // a box label's baseline below the box's top

int ImageWidth(const Image* image) {
    return image ? image->mWidth : 0;
}
int ImageHeight(const Image* image) {
    return image ? image->mHeight : 0;
}

} // namespace

OptionsMenu::OptionsMenu() : DialogMenu(nullptr) {
    // Run from this constructor and not from a base one, since only here do virtual calls reach
    // this class's HandleScriptCommand.
    RunScriptNamed("options_menu");
}

// Answers 2 for the two words it handles and 0 for any other, without asking DialogMenu.
int OptionsMenu::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord == "slider") {
        AddSlider();
        return 2;
    }
    if (command.mWord == "checkbox") {
        AddCheckbox();
        return 2;
    }
    return 0;
}

void OptionsMenu::AddSlider() {
    Image* track = GetImageByName("Slider");
    Image* thumb = GetImageByName("Slider_Thumb");
    auto* slider = new Slider(track, thumb, this);
    // Every slider starts at the music volume, and the branches below replace it for the other
    // types. A slider of unknown type therefore keeps showing the music volume.
    if (gKivoApp) slider->SetValue(gKivoApp->GetMusicVolume());
    // The width is the track's but the height is the thumb's; a missing image counts as 0.
    slider->Resize(static_cast<float>(GetAttributeInt("x")), static_cast<float>(GetAttributeInt("y")),
                   ImageWidth(track), ImageHeight(thumb));
    AddWidget(slider);
    const std::string type = GetAttribute("type");
    if (type == "music") {
        mMusicSlider = slider;
    } else if (type == "sound") {
        mSoundSlider = slider;
        if (gKivoApp) slider->SetValue(gKivoApp->GetSfxVolume());
    } else if (type == "voice") {
        mVoiceSlider = slider;
        if (gGameApp) slider->SetValue(gGameApp->GetVoiceVolume());
    } else if (type == "mouse-speed") {
        mMouseSpeedSlider = slider;
        SyncMouseSpeedSlider();
    } else {
        DebugLogLine("options_menu: a slider of no known type \"" + type + "\" does nothing");
    }
    // Run after each control is added, because the script may list the full-screen box before or
    // after the controls that depend on it.
    RefreshScreenControls();
}

void OptionsMenu::AddCheckbox() {
    Image* unchecked = GetImageByName("Checkbox");
    auto* box = new Checkbox(unchecked, GetImageByName("Checkbox_hover"), GetImageByName("Checkbox_checked"),
                             GetImageByName("Checkbox_Checked_hover"), this);
    box->Resize(static_cast<float>(GetAttributeInt("x")), static_cast<float>(GetAttributeInt("y")),
                ImageWidth(unchecked), ImageHeight(unchecked));
    AddWidget(box);
    const std::string type = GetAttribute("type");
    if (type == "custom-cursors") {
        mCustomCursorsBox = box;
        box->mChecked = gKivoApp && gKivoApp->mCustomCursors;
    } else if (type == "full-screen") {
        mFullScreenBox = box;
        box->mChecked = gKivoApp && !gKivoApp->mWindowed;
    } else if (type == "stretch-screen") {
        mStretchBox = box;
        box->mChecked = gKivoApp && gKivoApp->mStretchFullscreen;
        // Nothing to stretch where the display has the game's shape (or there is no display).
        const D3DInterface* renderer = gKivoApp ? gKivoApp->mRenderer : nullptr;
        // Disabling also hides the box, as RefreshScreenControls shows it only when it is enabled.
        box->SetDisabled(!renderer || renderer->mDrawBufferAspect == renderer->mDesktopAspect);
    } else {
        DebugLogLine("options_menu: a check box of no known type \"" + type + "\" does nothing");
    }
    RefreshScreenControls();
}

// Until the script has made the full-screen box, or if it makes none, the mode now in use is the
// answer.
bool OptionsMenu::FullScreenChosen() const {
    if (mFullScreenBox) return mFullScreenBox->mChecked;
    return gKivoApp && !gKivoApp->mWindowed;
}

void OptionsMenu::RefreshScreenControls() {
    const bool fullScreen = FullScreenChosen();
    if (mMouseSpeedSlider) mMouseSpeedSlider->SetVisible(fullScreen);
    if (mStretchBox) mStretchBox->SetVisible(!mStretchBox->mDisabled && fullScreen);
}

void OptionsMenu::SyncMouseSpeedSlider() {
    if (!mMouseSpeedSlider || !gKivoApp) return;
    // Speeds 1 to 20 become slider positions 0 to 1: speed 1 gives 0, speed 20 gives 1, and speed
    // 11 gives 10/19, about 0.526.
    mMouseSpeedSlider->SetValue((gKivoApp->GetMouseSpeed() - 1) / 19.0);
}

void OptionsMenu::SliderValueChanged(int id, double value) {
    if (mMusicSlider && id == mMusicSlider->mId) {
        if (gKivoApp) gKivoApp->SetMusicVolume(value);
    } else if (mSoundSlider && id == mSoundSlider->mId) {
        if (gKivoApp) gKivoApp->SetSfxVolume(value);
    } else if (mMouseSpeedSlider && id == mMouseSpeedSlider->mId) {
        // The inverse of SyncMouseSpeedSlider: the 1.5 is the offset of 1 plus a half, so the cast
        // rounds to the nearest speed. Position 0 gives 1, 0.5 gives 11, and 1 gives 20.5, cut to
        // 20.
        if (gKivoApp) gKivoApp->SetMouseSpeed(static_cast<int>(value * 19.0 + 1.5));
    } else if (mVoiceSlider && id == mVoiceSlider->mId) {
        if (gGameApp) gGameApp->SetVoiceVolume(value);
    }
}

void OptionsMenu::SliderReleased(int id, double) {
    if (mSoundSlider && id == mSoundSlider->mId) {
        // A sample at the new volume, played on release so that it does not repeat throughout the
        // drag.
        PlaySoundByName("ding");
    } else if (mVoiceSlider && id == mVoiceSlider->mId) {
        if (gGameApp) gGameApp->PlayVoice(GetVoiceId("ding"));
    } else if (mMouseSpeedSlider && id == mMouseSpeedSlider->mId) {
        // Moves the thumb to the whole speed that was set: let go at 0.5, which means speed 11, it
        // settles at about 0.526.
        SyncMouseSpeedSlider();
    }
}

void OptionsMenu::CheckboxChecked(int id, bool checked) {
    // The other boxes need nothing here; their state is read when the menu closes.
    if (!mFullScreenBox || id != mFullScreenBox->mId) return;
    RefreshScreenControls();
    MarkDirty();
    if (checked || !gKivoApp || !gKivoApp->mForcedFullScreen) return;
    // There is no window to go back to: say so, and the box comes back with what it shows.
    (new NoticeMenu("no_windowed_mode", nullptr, "menu"))->Show();
    // If this reports back here, checked is true and the test above returns, so no second notice
    // opens.
    mFullScreenBox->SetChecked(true, true);
}

// Closing this way applies the choices too, with no fade.
void OptionsMenu::FadeOutAndClose() {
    ApplyAndClose();
}

void OptionsMenu::ApplyAndClose() {
    if (gKivoApp) {
        // The box means full screen while the argument means windowed, hence the negation.
        if (mFullScreenBox) gKivoApp->SwitchScreenMode(!mFullScreenBox->mChecked, false);
        // Applied even while the box is hidden; it then still holds its state from creation or the
        // last click.
        if (mStretchBox) gKivoApp->SetStretchFullscreen(mStretchBox->mChecked);
        if (mCustomCursorsBox) gKivoApp->EnableCustomCursors(mCustomCursorsBox->mChecked);
    }
    Remove();
}

void OptionsMenu::Draw(Graphics* g) {
    DialogMenu::Draw(g);
    g->SetFont(FindFont("menu"));
    g->SetColor(Color(255, 255, 255, 255));
    // Labels end 10 to the left of the slider and sit 10 above its bottom edge: for a slider at
    // (300, 200) and 40 high, that is (290, 230). Hidden sliders get no label.
    auto sliderLabel = [g](const Slider* slider, const char* key) {
        if (!slider || !slider->mVisible) return;
        g->WriteString(GetLocalizedString(key), static_cast<int>(slider->mX) - kLabelGap,
                       static_cast<int>(slider->mY) + slider->mHeight - kLabelGap, -1, kJustifyRight);
    };
    sliderLabel(mMusicSlider, "music_volume");
    sliderLabel(mSoundSlider, "sound_volume");
    sliderLabel(mMouseSpeedSlider, "mouse_speed");
    sliderLabel(mVoiceSlider, "voice_volume");
    // Here the text starts to the right: a box at (100, 50) and 30 wide has its label at (137,
    // 76).
    auto boxLabel = [g](const Checkbox* box, const char* key) {
        if (!box || !box->mVisible) return;
        g->DrawString(GetLocalizedString(key), static_cast<int>(box->mX) + box->mWidth + kBoxLabelGap,
                      static_cast<int>(box->mY) + kBoxBaseline);
    };
    boxLabel(mCustomCursorsBox, "custom_cursors");
    boxLabel(mFullScreenBox, "full_screen");
    boxLabel(mStretchBox, "stretch_screen");
}
