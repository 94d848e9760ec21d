// The title screen's three ways on once loading is done (a screen saver, a selected profile,
// name entry) and the rule of what a name may hold, typed and pasted.

#include "game/shell/MyTitleScreen.h"

#include "engine/Localization.h"
#include "framework/ButtonWidget.h"
#include "framework/EditWidget.h"
#include "game/shell/MainMenu.h"
#include "game/shell/PlayerName.h"
#include "tests/game/shell/FrontEndTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Ctrl+V reaches a widget as a control character: 'V' is 86, and 86 - 64 = 22. It is sent with
// KeyChar, while Enter is sent with KeyDown.
constexpr char kPaste = 22;
constexpr int kEnter = 13;

// The title screen shown as the application shows it, with loading just done.
MyTitleScreen* ShowTitleAndFinishLoading(TestGameApplication& app) {
    // The caller gets a plain pointer and doesn't own the title. It may be used until a step
    // replaces the title by what comes next.
    auto* title = new MyTitleScreen();
    app.mTitleScreen = title;
    app.ShowMenu(title);
    app.LoadingThreadCompleted();
    return title;
}

} // namespace

TEST(PlayerName, LettersOfASCIIAndInnerBlanksUpToTenCharacters) {
    struct Case {
        const char* text;
        char c;
        bool allowed;
    };
    // The limit counts the text already there: nine letters take a tenth, ten take no eleventh,
    // not even a blank. '@', '[', '`' and '{' are the direct neighbours of A, Z, a and z in ASCII,
    // so they catch a range that is off by one. Bytes from 0x80 are negative where char is signed.
    const Case cases[] = {
        {"", 'A', true},
        {"", 'z', true},
        {"", ' ', false},
        {"A", ' ', true},
        {"Ann ", ' ', true},
        {"abcdefghi", 'j', true},
        {"abcdefghij", 'k', false},
        {"abcdefghij", ' ', false},
        {"a", '7', false},
        {"a", '-', false},
        {"a", '\t', false},
        {"a", '\0', false},
        {"a", '@', false},
        {"a", '[', false},
        {"a", '`', false},
        {"a", '{', false},
        {"a", '\x80', false},
        {"a", '\xC0', false},
        {"a", '\xE9', false},
        {"a", '\xFF', false},
    };
    for (const Case& c : cases) {
        // The character is shown as a number because '\0' and the bytes from 0x80 don't print.
        // Without the cast '\xE9' would read -23 instead of 233 where char is signed.
        SCOPED_TRACE(std::string(c.text) + " + " + std::to_string(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(IsAllowedNameChar(c.text, c.c), c.allowed);
    }
    EXPECT_TRUE(IsAllowedName(""));
    // A blank at the end passes, as it must while a second word is still to be typed; a blank at
    // the front doesn't.
    EXPECT_TRUE(IsAllowedName("Ann Lee "));
    EXPECT_TRUE(IsAllowedName("abcdefghij"));
    EXPECT_FALSE(IsAllowedName(" Ann"));
    EXPECT_FALSE(IsAllowedName("abcdefghijk"));
    EXPECT_FALSE(IsAllowedName("Zo\xEB"));
}

TEST(MyTitleScreen, TheNameFieldTakesOnlyANameWhateverIsTypedOrPasted) {
    TestGameApplication app("title-name-rules");
    MyTitleScreen* title = ShowTitleAndFinishLoading(app);
    EditWidget* field = title->mNameField;
    ASSERT_NE(field, nullptr);
    // The keys below go to the widget manager, which passes them to the focused widget, so without
    // the focus the cases would prove nothing about this field.
    ASSERT_EQ(app.mWidgetManager->mFocusWidget, field);

    struct Case {
        const char* name;
        const char* before;
        int cursor;
        const char* typed; // typed, else pasted
        const char* pasted;
        const char* after;
    };
    // Typing checks each character against the text so far. A paste is checked twice: its
    // characters against the text before the paste, then the whole result. So "  Bo b" into the
    // empty field loses even its inner blank and gives "Bob". Twelve letters each pass against the
    // empty text, but the result is too long and the field stays empty instead of being cut to
    // ten. " x" before "Ann" would give " xAnn", which starts with a blank, so "Ann" stays.
    const Case cases[] = {
        {"typed name with a blank", "", 0, "Ann Lee", nullptr, "Ann Lee"},
        {"typed leading blank", "", 0, " Ann", nullptr, "Ann"},
        {"typed digits", "", 0, "R2D2", nullptr, "RD"},
        {"typed eleventh letter", "", 0, "abcdefghijkl", nullptr, "abcdefghij"},
        {"typed bytes from 0x80", "", 0, "Jos\xE9\x80\xFF", nullptr, "Jos"},
        {"pasted name", "", 0, nullptr, "Bob", "Bob"},
        {"pasted blanks against the empty text", "", 0, nullptr, "  Bo b", "Bob"},
        {"pasted bytes from 0x80", "", 0, nullptr, "Zo\xEB\xC0", "Zo"},
        {"pasted past ten", "", 0, nullptr, "abcdefghijkl", ""},
        {"pasted onto nine", "abcdefghi", 9, nullptr, "xy", "abcdefghi"},
        {"pasted blank to the front", "Ann", 0, nullptr, " x", "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, past the name rule, so that a case starts from its own text and cursor and
        // inherits no selection from the case before.
        field->mText = c.before;
        field->mCursor = c.cursor;
        field->mHighlight = -1;
        if (c.typed) {
            for (const char* p = c.typed; *p; ++p)
                app.mWidgetManager->KeyChar(*p);
        } else {
            // The clipboard must hold the text before the key is sent, since the paste takes it
            // from there.
            app.CopyToClipboard(c.pasted);
            app.mWidgetManager->KeyChar(kPaste);
        }
        EXPECT_EQ(field->mText, c.after);
    }
}

TEST(MyTitleScreen, WithoutAProfileTheNameTypedMakesTheFirstProfileOnce) {
    TestGameApplication app("title-name-entry");
    // Slot 0 has no name and counts as free although slot 1 is taken; the new name must go into
    // slot 0 and leave "Old" alone.
    app.Profiles({"", "Old"}, -1);
    gLocalizedTexts["EnterNameOk"] = "OK";
    MyTitleScreen* title = ShowTitleAndFinishLoading(app);
    ASSERT_NE(title->mNameField, nullptr);
    ASSERT_NE(title->mOkButton, nullptr);

    // Enter and OK in an empty field do nothing.
    app.mWidgetManager->KeyDown(kEnter);
    title->ButtonDepress(title->mOkButton->mId);
    EXPECT_EQ(ProfileManager::CurrentPlayerState(), nullptr);
    EXPECT_EQ(title->mFinishState, MyTitleScreen::kRunning);

    for (char c : std::string("Ann"))
        app.mWidgetManager->KeyChar(c);
    app.mWidgetManager->KeyDown(kEnter);
    EXPECT_EQ(gProfileTable.mSelected, 0);
    EXPECT_EQ(gProfileTable.mSlots[0].mName, "Ann");
    EXPECT_EQ(app.mPlayerName, "Ann");
    EXPECT_EQ(title->mNameField->mText, "Ann"); // Enter went no further
    EXPECT_EQ(title->mFinishState, MyTitleScreen::kFinishRequested);

    // A click on the OK button after Enter takes no second slot.
    ButtonWidget* ok = title->mOkButton;
    // The middle of the button, on the screen. This click goes through the widget manager, unlike
    // the direct ButtonDepress above.
    const int x = static_cast<int>(ok->mX) + ok->mWidth / 2, y = static_cast<int>(ok->mY) + ok->mHeight / 2;
    app.mWidgetManager->MouseMove(x, y);
    app.mWidgetManager->MouseDown(x, y, 1);
    app.mWidgetManager->MouseUp(x, y, 1);
    EXPECT_EQ(gProfileTable.mSlots[1].mName, "Old");
    EXPECT_EQ(gProfileTable.mSelected, 0);
}

TEST(MyTitleScreen, TheOkButtonCommitsTheName) {
    TestGameApplication app("title-name-ok");
    app.Profiles({}, -1);
    gLocalizedTexts["EnterNameOk"] = "OK";
    MyTitleScreen* title = ShowTitleAndFinishLoading(app);
    for (char c : std::string("Wren"))
        app.mWidgetManager->KeyChar(c);
    ButtonWidget* ok = title->mOkButton;
    // A bare label centred on the screen's middle.
    EXPECT_EQ(ok->mUpImage, nullptr);
    // The label "OK" is 20 wide, so centred on 640 it starts at 630 and ends at 650. A different
    // label text or font would change both numbers.
    EXPECT_EQ(static_cast<int>(ok->mX), 640 - 10);
    EXPECT_EQ(ok->mWidth, 20);
    const int x = static_cast<int>(ok->mX) + 5, y = static_cast<int>(ok->mY) + 5;
    app.mWidgetManager->MouseMove(x, y);
    app.mWidgetManager->MouseDown(x, y, 1);
    app.mWidgetManager->MouseUp(x, y, 1);
    EXPECT_EQ(gProfileTable.mSlots[0].mName, "Wren");
    EXPECT_EQ(title->mFinishState, MyTitleScreen::kFinishRequested);
}

TEST(MyTitleScreen, WithAProfileTheBoardComesAfterOneMoreDrawnFrame) {
    TestGameApplication app("title-profile");
    app.Profiles({"Ann"}, 0);
    MyTitleScreen* title = ShowTitleAndFinishLoading(app);
    // With a profile selected there is no name to ask for: the end of loading alone requests the
    // finish.
    EXPECT_EQ(title->mNameField, nullptr);
    EXPECT_EQ(title->mFinishState, MyTitleScreen::kFinishRequested);

    app.Step(); // no frame yet: the title stays
    EXPECT_EQ(app.mBoard, nullptr);
    // Drawing is what moves the title from kFinishRequested to kFinishNow, and a step acts on the
    // latter state. A step before the draw therefore changes nothing, and the step after it makes
    // the board and drops the title.
    TestGameApplication::Draw(title);
    EXPECT_EQ(title->mFinishState, MyTitleScreen::kFinishNow);
    app.Step();
    ASSERT_NE(app.mBoard, nullptr);
    EXPECT_EQ(app.mTitleScreen, nullptr);
    EXPECT_EQ(app.FindMenu<MyTitleScreen>(), nullptr);
    EXPECT_NE(app.FindMenu<MainMenu>(), nullptr); // behind the first transition

    // The board advances the profile's play time.
    const int before = gCurrentPlayerState->mPlayTime.mCentiseconds;
    app.Step();
    EXPECT_EQ(gCurrentPlayerState->mPlayTime.mCentiseconds, before + 1);
}

TEST(MyTitleScreen, AScreenSaverHandsOverToTheHostOnTheSavedSceneAndSavesNothing) {
    // Held by pointer so that the test can end the application itself and then read the file that
    // its exit might have written.
    auto app = std::make_unique<TestGameApplication>("title-screen-saver");
    app->mScreenSaverMode = true;
    const std::string path = app->ProfilesFile();
    // Valid but not as the game writes it: any save would change the bytes.
    const std::string file = "<profiles selected=\"-1\" screensaver=\"cellar\" screensaver-music=\"1\">\n"
                             "  <profile name=\"Bob\"><state expert=\"1\"/></profile>\n"
                             "</profiles>\n";
    ASSERT_TRUE(WriteTestFile(path, file));

    {
        // Without a host the screen saver goes on showing the title.
        FakeInGameHost none;
        none.mCanMake = false;
        { ProfileManager profiles; }
        MyTitleScreen* title = ShowTitleAndFinishLoading(*app);
        EXPECT_NE(app->FindMenu<MyTitleScreen>(), nullptr);
        // Nothing replaced this title, so it has to be taken away here; otherwise the later check
        // that no title is left would find it.
        title->Remove();
        app->Step();
    }

    FakeInGameHost host;
    { ProfileManager profiles; }
    // Constructing a ProfileManager fills the global table from the file, and the object itself
    // can go at once. Loading again gives the second run the file's state, whatever the first one
    // did to the table.
    ASSERT_EQ(gProfileTable.mSlots[0].mName, "Bob");
    ShowTitleAndFinishLoading(*app);
    // No profile was selected: slot 0, emptied, plays the saved screen-saver scene.
    EXPECT_EQ(gProfileTable.mSelected, 0);
    EXPECT_EQ(gProfileTable.mSlots[0].mName, "");
    ASSERT_NE(gCurrentPlayerState, nullptr);
    // The universe pointer leads into the selected profile's own state, not to a copy. Its scene
    // "cellar" is the screensaver attribute of the file.
    EXPECT_EQ(gCurrentUniverse, &gCurrentPlayerState->mUniverses[0]);
    EXPECT_EQ(gCurrentUniverse->mScene, "cellar");
    EXPECT_EQ(host.mMade, 1);
    EXPECT_NE(app->FindMenu<FakeSceneMenu>(), nullptr);
    EXPECT_EQ(app->FindMenu<MyTitleScreen>(), nullptr);
    EXPECT_EQ(app->mTitleScreen, nullptr);
    EXPECT_EQ(app->mBoard, nullptr);

    app->Step();
    app.reset(); // the exit, which saves where saving is allowed
    // In memory slot 0 is now selected and has lost its name, so a save would have cost Bob his
    // profile. Comparing the whole text also catches a save that changed nothing but the layout.
    EXPECT_EQ(ReadTestFile(path), file);
}
