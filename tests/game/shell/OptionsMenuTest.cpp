// The options dialog through the widget manager's input: the controls its script places with
// the application's values, the live volumes and mouse speed, the screen settings applied on
// closing, full screen where no window is possible, and scripts that make controls twice, of
// no known type or not at all.

#include "game/shell/OptionsMenu.h"

#include "base/Utilities.h"
#include "engine/ConfirmMenu.h"
#include "engine/Localization.h"
#include "framework/Checkbox.h"
#include "framework/Slider.h"
#include "graphics/D3DInterface.h"
#include "sound/MusicInterface.h"
#include "tests/game/shell/FrontEndTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// The screen mode is recorded instead of building a window.
class OptionsApp : public TestGameApplication {
public:
    using TestGameApplication::TestGameApplication;
    // Keeps the arguments in the order of the calls. mWindowed follows the request, so a dialog
    // opened later shows the new mode; with mForcedFullScreen set it stays as it was, as where no
    // window can be made.
    void SwitchScreenMode(bool windowed, bool force) override {
        mSwitches.emplace_back(windowed, force);
        if (!mForcedFullScreen) mWindowed = windowed;
    }
    std::vector<std::pair<bool, bool>> mSwitches;
};

class RecordingVoices : public MusicInterface {
public:
    // Reports success without opening a file, so the voice "ding" needs nothing playable behind
    // it.
    bool LoadMusic(int, const std::string&) override { return true; }
    void PlayMusic(int id, int offset, bool noLoop) override { mPlayed.push_back({id, offset, noLoop}); }
    struct Play {
        int id, offset;
        bool noLoop;
    };
    std::vector<Play> mPlayed;
};

// Draws nothing; remembers every string drawn and where.
class RecordingFont : public WideFont {
public:
    // The list is borrowed: it must live as long as anything is drawn with this font. The font's
    // destructor doesn't touch it, so the font itself may be deleted later than the list.
    explicit RecordingFont(std::vector<std::string>* drawn) : mDrawn(drawn) {}
    int DrawString(Graphics*, int x, int y, const std::string& text, const Color&, const FRect&) override {
        // One entry reads like "full_screen @93,306", so a single comparison checks text, place
        // and drawing order.
        mDrawn->push_back(text + FormatString(" @%d,%d", x, y));
        return StringWidth(text);
    }
    // The copy writes into the same list, so text drawn through a duplicate isn't missed.
    Font* Duplicate() override { return new RecordingFont(mDrawn); }
    std::vector<std::string>* mDrawn;
};

const char* const kAllControls = "<animation name='options_menu'>"
                                 "<slider x='200' y='40' type='music'/>"
                                 "<slider x='200' y='90' type='sound'/>"
                                 "<slider x='200' y='140' type='voice'/>"
                                 "<slider x='200' y='190' type='mouse-speed'/>"
                                 "<checkbox x='60' y='240' type='custom-cursors'/>"
                                 "<checkbox x='60' y='280' type='full-screen'/>"
                                 "<checkbox x='300' y='280' type='stretch-screen'/>"
                                 "</animation>";

class OptionsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because the fixture is built anew for each test: the applications are named
        // options1, options2 and so on instead of sharing one name.
        static int counter = 0;
        mApp = std::make_unique<OptionsApp>("options" + std::to_string(++counter));
        mVoices = new RecordingVoices();
        mApp->mVoiceInterface = mVoices; // the application's from now on
        // These sizes carry the numbers of the tests. A slider 200 wide with a thumb 20 wide
        // leaves 180 of travel, so a thumb at 45 means 45 / 180 = 0.25. Whoever changes an image
        // size must change Drag and the expected values too.
        StoreTestImages(mApp->mFolder,
                        {{"Dialog", 620, 380},
                         {"Slider", 200, 20},
                         {"Slider_Thumb", 20, 30},
                         {"Checkbox", 26, 26},
                         {"Checkbox_hover", 26, 26},
                         {"Checkbox_checked", 26, 26},
                         {"Checkbox_Checked_hover", 26, 26}},
                        "<voice name='ding' path='sounds'/>");
        // Each label's text is its own key, so a drawn string tells which label it is.
        for (const char* key : {"music_volume", "sound_volume", "voice_volume", "mouse_speed",
                                "custom_cursors", "full_screen", "stretch_screen"})
            gLocalizedTexts[key] = key;
        gLocalizedTexts["no_windowed_mode_title"] = "Full screen only";
        gLocalizedTexts["no_windowed_mode_text"] = "No window fits";
    }

    // The dialog of the script shown, its opening done.
    OptionsMenu* Open(const std::string& script = kAllControls) {
        // The opening and closing animations are cut to a pause of 2, which the five steps below
        // outlast. The notice's script is empty but present, for the test that makes the dialog
        // open a notice. Scripts are stored anew on each call, so one test can open dialogs with
        // different controls.
        StoreTestScripts(mApp->mFolder, "<animation name='popup_intro'><pause time='2'/></animation>"
                                        "<animation name='popup_outro'><pause time='2'/></animation>"
                                        "<animation name='notice_menu'/>" +
                                            script);
        auto* menu = new OptionsMenu();
        menu->Show();
        mApp->Steps(5);
        return menu;
    }

    WidgetManager* Manager() const { return mApp->mWidgetManager; }
    // Turns a point inside a widget into the screen coordinates that the widget manager's mouse
    // calls expect.
    WidgetPoint Absolute(Widget* widget, int x, int y) const {
        const WidgetPoint origin = widget->GetAbsolutePosition();
        return {origin.x + static_cast<float>(x), origin.y + static_cast<float>(y)};
    }
    // Clicks the widget's middle through the manager, so a wrongly placed widget or one that takes
    // no input fails the test, which calling its handler directly would hide.
    void Click(Widget* widget) {
        const WidgetPoint p = Absolute(widget, widget->mWidth / 2, widget->mHeight / 2);
        Manager()->MouseMove(static_cast<int>(p.x), static_cast<int>(p.y));
        Manager()->MouseDown(static_cast<int>(p.x), static_cast<int>(p.y), 1);
        Manager()->MouseUp(static_cast<int>(p.x), static_cast<int>(p.y), 1);
    }
    // Grabs the thumb in its middle and drags it so that its left edge lands at x (slider
    // coordinates); the release follows when asked.
    void Drag(Slider* slider, int x, bool release = true) {
        // The thumb's left edge lies at value * 180 and its middle 10 further: at 0.25 the grab is
        // at 45 + 10 = 55. The target gets the same 10, so x = 90 moves the mouse to 100 and
        // leaves the value at 90 / 180 = 0.5.
        const int grab = static_cast<int>(slider->mValue * 180) + 10;
        const WidgetPoint from = Absolute(slider, grab, 10);
        const WidgetPoint to = Absolute(slider, x + 10, 10);
        Manager()->MouseMove(static_cast<int>(from.x), static_cast<int>(from.y));
        Manager()->MouseDown(static_cast<int>(from.x), static_cast<int>(from.y), 1);
        Manager()->MouseMove(static_cast<int>(to.x), static_cast<int>(to.y));
        // Without the release the button stays down, which lets a test look at the values in
        // mid-drag; that test must then send the MouseUp itself.
        if (release) Manager()->MouseUp(static_cast<int>(to.x), static_cast<int>(to.y), 1);
    }
    // A renderer that never starts, with the two shapes the stretch box compares.
    void Display(int bufferWidth, int bufferHeight, int desktopWidth, int desktopHeight) {
        // The application owns its renderer, so the old one is deleted before the pointer is
        // replaced. The tests call this before Open, so that the dialog finds the shapes in place.
        delete mApp->mRenderer;
        mApp->mRenderer = new D3DInterface(mApp.get()); // the application's
        // Reduced ratios make sizes comparable: 1280 by 720 and 1920 by 1080 are both 16:9, the
        // same shape, while 1600 by 1200 is 4:3.
        mApp->mRenderer->mDrawBufferAspect.SetReduced(bufferWidth, bufferHeight);
        mApp->mRenderer->mDesktopAspect.SetReduced(desktopWidth, desktopHeight);
    }

    // Destroyed with the fixture, after the locals of the test body are gone. An object handed to
    // the application must not need such a local when it is deleted.
    std::unique_ptr<OptionsApp> mApp;
    RecordingVoices* mVoices = nullptr; // the application's
};

TEST_F(OptionsMenuTest, TheControlsShowTheApplicationsSettingsAndTheScreenControlsOnlyForFullScreen) {
    mApp->mMusicVolume = 0.25;
    mApp->mSfxVolume = 0.5;
    mApp->mVoiceVolume = 0.75;
    mApp->mGameMouseSpeed = 11;
    mApp->mCustomCursors = true;
    mApp->mStretchFullscreen = true;
    struct Case {
        bool windowed;
        bool sameShape; // the display's shape is the game's: nothing to stretch
        bool speedShown, stretchShown;
    };
    // The speed slider depends on full screen alone, the stretch box on full screen and a display
    // of another shape. The box is disabled for an equal shape even in a window, where it is
    // hidden anyway, so the two states are checked apart.
    for (const Case& c : {Case{false, false, true, true}, Case{false, true, true, false},
                          Case{true, false, false, false}, Case{true, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "windowed " << c.windowed << " same shape " << c.sameShape);
        mApp->mWindowed = c.windowed;
        Display(1280, 720, c.sameShape ? 1920 : 1600, c.sameShape ? 1080 : 1200);
        OptionsMenu* menu = Open();
        ASSERT_NE(menu->mMusicSlider, nullptr);
        ASSERT_NE(menu->mSoundSlider, nullptr);
        ASSERT_NE(menu->mVoiceSlider, nullptr);
        ASSERT_NE(menu->mMouseSpeedSlider, nullptr);
        ASSERT_NE(menu->mCustomCursorsBox, nullptr);
        ASSERT_NE(menu->mFullScreenBox, nullptr);
        ASSERT_NE(menu->mStretchBox, nullptr);
        EXPECT_EQ(menu->mMusicSlider->mValue, 0.25);
        EXPECT_EQ(menu->mSoundSlider->mValue, 0.5);
        EXPECT_EQ(menu->mVoiceSlider->mValue, 0.75);
        // Speeds 1 to 20 are 19 steps apart, so speed 11 stands at (11 - 1) / 19.
        EXPECT_EQ(menu->mMouseSpeedSlider->mValue, 10.0 / 19.0);
        // As wide as the slider's image, 200, and as high as the taller thumb, 30.
        EXPECT_TRUE(menu->mMusicSlider->GetRect().Equals(FRect(200, 40, 200, 30)));
        EXPECT_TRUE(menu->mStretchBox->GetRect().Equals(FRect(300, 280, 26, 26)));
        EXPECT_TRUE(menu->mCustomCursorsBox->mChecked);
        EXPECT_EQ(menu->mFullScreenBox->mChecked, !c.windowed);
        EXPECT_TRUE(menu->mStretchBox->mChecked);
        EXPECT_EQ(menu->mStretchBox->mDisabled, c.sameShape);
        EXPECT_EQ(menu->mMouseSpeedSlider->mVisible, c.speedShown);
        EXPECT_EQ(menu->mStretchBox->mVisible, c.stretchShown);
        // The steps let the closing animation end, so the next case doesn't open its dialog over
        // this one.
        menu->Remove();
        mApp->Steps(5);
    }
}

TEST_F(OptionsMenuTest, VolumesApplyWhileTheSliderMovesAndTheReleasePlaysTheDing) {
    OptionsMenu* menu = Open();
    // 45 of 180 is 0.25; the drags to 90 and 135 below give 0.5 and 0.75 in the same way.
    Drag(menu->mMusicSlider, 45, false);
    EXPECT_EQ(mApp->mMusicVolume, 0.25); // before the release
    Manager()->MouseUp(0, 0, 1);
    Drag(menu->mSoundSlider, 90, false);
    EXPECT_EQ(mApp->mSfxVolume, 0.5);
    // Counted while the button is still down, so the one sound added can come from nothing but the
    // release. That release is at 0,0, far from the slider, and still ends its drag.
    const size_t soundsBefore = mApp->mSounds.size();
    Manager()->MouseUp(0, 0, 1);
    ASSERT_EQ(mApp->mSounds.size(), soundsBefore + 1);
    EXPECT_EQ(mApp->mSounds.back(), GetSoundId("ding"));
    Drag(menu->mVoiceSlider, 135);
    EXPECT_EQ(mApp->GetVoiceVolume(), 0.75);
    // The voice slider's ding goes through the voice interface, not the sounds. A count of one
    // also shows that the two earlier releases played no voice.
    ASSERT_EQ(mVoices->mPlayed.size(), 1u);
    EXPECT_EQ(mVoices->mPlayed[0].id, GetVoiceId("ding"));
    EXPECT_GE(GetVoiceId("ding"), 0);
    EXPECT_TRUE(mVoices->mPlayed[0].noLoop);
    // The music's release plays nothing.
    EXPECT_EQ(mApp->mSounds.size(), soundsBefore + 1);
}

TEST_F(OptionsMenuTest, TheMouseSpeedRunsFromOneToTwentyAndTheThumbSnapsToTheSpeedOnRelease) {
    mApp->mWindowed = false;
    mApp->mGameMouseSpeed = 11;
    OptionsMenu* menu = Open();
    struct Case {
        int x;     // where the thumb's left edge is dragged, of 180
        int speed; // while dragging
    };
    // The speed is 1 plus the nearest whole number to x * 19 / 180. For 90 that is 9.5, rounded up
    // to 10, so 11; for 4 it is 0.42, so 1; for 170 it is 17.9, so 19; for 176 it is 18.6, so 20.
    // Dragging to -50 or 400 stops at the ends of the travel.
    for (const Case& c :
         {Case{-50, 1}, Case{400, 20}, Case{90, 11}, Case{4, 1}, Case{170, 19}, Case{176, 20}}) {
        SCOPED_TRACE(c.x);
        Drag(menu->mMouseSpeedSlider, c.x, false);
        EXPECT_EQ(mApp->GetMouseSpeed(), c.speed);
        Manager()->MouseUp(0, 0, 1);
        // The release moves the thumb to the exact place of the whole speed: dropped at 90 with
        // speed 11, it goes on to 10 / 19 of 180, about 94.7.
        EXPECT_EQ(menu->mMouseSpeedSlider->mValue, (c.speed - 1) / 19.0);
    }
}

TEST_F(OptionsMenuTest, TheScreenSettingsWaitForTheCloseButFullScreenShowsItsControlsAtOnce) {
    mApp->mWindowed = true;
    mApp->mStretchFullscreen = false;
    mApp->mCustomCursors = false;
    // 1680 by 1050 is 8:5 and the game's shape 16:9, so there is something to stretch and the box
    // can appear.
    Display(1280, 720, 1680, 1050);
    OptionsMenu* menu = Open();
    EXPECT_FALSE(menu->mMouseSpeedSlider->mVisible);
    EXPECT_FALSE(menu->mStretchBox->mVisible);
    Click(menu->mFullScreenBox);
    EXPECT_TRUE(menu->mFullScreenBox->mChecked);
    EXPECT_TRUE(menu->mMouseSpeedSlider->mVisible);
    EXPECT_TRUE(menu->mStretchBox->mVisible);
    Click(menu->mStretchBox);
    Click(menu->mCustomCursorsBox);
    // Three boxes are clicked, yet the application's own settings are untouched: until the close,
    // the choices live in the boxes.
    EXPECT_TRUE(mApp->mSwitches.empty());
    EXPECT_FALSE(mApp->mStretchFullscreen);
    EXPECT_FALSE(mApp->mCustomCursors);

    menu->HandleButtonAction("close", "", 0);
    EXPECT_EQ(mApp->mSwitches, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(mApp->mStretchFullscreen);
    EXPECT_TRUE(mApp->mCustomCursors);
    // The dialog goes once its closing animation is over. The limit of 20 steps turns a dialog
    // that never closes into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && mApp->FindMenu<OptionsMenu>(); ++i)
        mApp->Step();
    EXPECT_EQ(mApp->FindMenu<OptionsMenu>(), nullptr);

    // Unchecking hides them again, before any close.
    menu = Open();
    // The close above left mWindowed false, so the box starts checked in the new dialog and this
    // click unchecks it.
    Click(menu->mFullScreenBox);
    EXPECT_FALSE(menu->mFullScreenBox->mChecked);
    EXPECT_FALSE(menu->mMouseSpeedSlider->mVisible);
    EXPECT_FALSE(menu->mStretchBox->mVisible);
    EXPECT_EQ(mApp->FindMenu<NoticeMenu>(), nullptr);
}

TEST_F(OptionsMenuTest, WhereNoWindowIsPossibleUncheckingFullScreenTellsSoAndChecksItAgain) {
    mApp->mWindowed = false;
    mApp->mForcedFullScreen = true;
    // 1280 by 1024 is 5:4, so the stretch box is visible here and must stay so through the refused
    // change.
    Display(1280, 720, 1280, 1024);
    OptionsMenu* menu = Open();
    Click(menu->mFullScreenBox);
    auto* notice = mApp->FindMenu<NoticeMenu>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mVariables["title"], "Full screen only");
    EXPECT_EQ(notice->mVariables["text"], "No window fits");
    EXPECT_EQ(notice->mVariables["text-font"], "menu");
    // The click itself unchecked the box; the dialog has set it back, and the controls that depend
    // on it are still shown.
    EXPECT_TRUE(menu->mFullScreenBox->mChecked);
    EXPECT_TRUE(menu->mMouseSpeedSlider->mVisible);
    EXPECT_TRUE(menu->mStretchBox->mVisible);
    menu->ApplyAndClose();
    // Closing requests full screen although the application is in it already: the request isn't
    // skipped for an unchanged mode.
    EXPECT_EQ(mApp->mSwitches, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_FALSE(mApp->mWindowed);
}

TEST_F(OptionsMenuTest, ControlsMadeTwiceOfNoKnownTypeOrNotAtAllAreSkippedAndOnlyTheMadeOnesHaveLabels) {
    std::vector<std::string> drawn;
    // In the wide font's place; the application's exit deletes it.
    delete gFonts["menu"];
    // The former font is deleted first, since overwriting the map's entry would lose the last way
    // to reach it.
    gFonts["menu"] = new RecordingFont(&drawn);
    mApp->mWindowed = true;
    mApp->mMusicVolume = 0.5;

    // Nothing made: the labels, the drags and the close have nothing to act on.
    OptionsMenu* empty = Open("<animation name='options_menu'/>");
    TestGameApplication::Draw(empty);
    EXPECT_TRUE(drawn.empty());
    // The dialog's own id belongs to no control, and the pointers to the controls are null, so
    // these calls must find no match and change nothing.
    empty->SliderValueChanged(empty->mId, 0.1);
    empty->CheckboxChecked(empty->mId, false);
    empty->ApplyAndClose();
    // Without a full-screen box there is no choice to apply, so closing doesn't touch the screen
    // mode.
    EXPECT_TRUE(mApp->mSwitches.empty());
    EXPECT_EQ(mApp->mMusicVolume, 0.5);
    mApp->Steps(10);

    OptionsMenu* menu = Open("<animation name='options_menu'>"
                             "<slider x='200' y='40' type='music'/><slider x='200' y='90' type='music'/>"
                             "<slider x='200' y='140' type='bass'/><checkbox x='60' y='240' type='sideways'/>"
                             "<slider x='200' y='190' type='mouse-speed'/>"
                             "<checkbox x='60' y='280' type='full-screen'/></animation>");
    // The dialog keeps one pointer per known type, so the replaced music slider and the one of
    // type "bass" can be found just among its children, by their height in the script.
    Slider* first = nullptr;
    Slider* unknown = nullptr;
    for (Widget* child : menu->mChildren) {
        auto* slider = dynamic_cast<Slider*>(child);
        if (slider && slider->mY == 40) first = slider;
        if (slider && slider->mY == 140) unknown = slider;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(unknown, nullptr);
    ASSERT_NE(menu->mMusicSlider, nullptr);
    // The later of two controls of one type takes the dialog's pointer. The earlier stays on the
    // dialog, but dragging it no longer changes the volume.
    EXPECT_EQ(menu->mMusicSlider->mY, 90);
    Drag(first, 0);
    Drag(unknown, 0);
    EXPECT_EQ(mApp->mMusicVolume, 0.5);
    // 36 of 180 is 0.2.
    Drag(menu->mMusicSlider, 36);
    EXPECT_EQ(mApp->mMusicVolume, 0.2);

    // The dialog's own coordinates: the labels of the second music slider and of the full-screen
    // box; the mouse-speed slider is hidden in a window, and so is its label.
    drawn.clear();
    TestGameApplication::Draw(menu);
    // Slider labels end at the same place: mouse_speed is one character shorter than music_volume
    // and starts 10 further right, at 79 instead of 69. Both stand 20 below their slider's top, 90
    // + 20 = 110. The box's label starts 7 right of the box, 60 + 26 + 7 = 93, and 26 below its
    // top. The controls of unknown type add no entry.
    EXPECT_EQ(drawn, (std::vector<std::string>{"music_volume @69,110", "full_screen @93,306"}));
    Click(menu->mFullScreenBox);
    drawn.clear();
    TestGameApplication::Draw(menu);
    // Now in full screen, the speed slider is visible and its label comes between the other two,
    // whose places haven't moved.
    EXPECT_EQ(drawn, (std::vector<std::string>{"music_volume @69,110", "mouse_speed @79,210",
                                               "full_screen @93,306"}));
}

} // namespace
