// The note puzzle: the waves laid on the staff, the bells struck in order (a wrong one starts
// the wave again), the playback after the last note and the next wave after it, the solve
// after the last wave, and the scripts' faults it lives with.
#include "game/minigames/NotePuzzle.h"

#include "framework/ButtonWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>

namespace {

using minigametest::MinigameFixture;

// The 400 x 300 box lies at (440, 210) in its popup; bells c, d, e (40 square) at (20, 200),
// (80, 200) and (140, 200). The staff's window is (50, 20) to (350, 120), three rows.
constexpr int kLeft = 440;
constexpr int kTop = 210;

class NotePuzzleTest : public MinigameFixture {
protected:
    void Box(const std::string& first, const std::string& notes) {
        AddImage("bell_off", 40, 40, 0xFF806020u);
        AddImage("bell_on", 40, 40, 0xFFFFD040u);
        AddImage("note_off", 10, 10, 0xFF101010u);
        AddImage("note_on", 10, 10, 0xFFFFFF80u);
        AddImage("staff", 300, 500, 0xFFF0F0F0u);
        std::string bells;
        const char* names[] = {"c", "d", "e"};
        for (int i = 0; i < 3; ++i)
            bells += "<object name='bell_" + std::string(names[i]) +
                     "'><object-state name='off' image='bell_off' x='" + std::to_string(20 + 60 * i) +
                     "' y='200'/><object-state name='on' image='bell_on'/></object>";
        Content(
            "<scene name='box' minigame='note-puzzle' background='bg' auto-start='true'>" + bells +
                "<object name='staff'><object-state name='s' image='staff' x='50' y='20' trigger='true'>"
                "<point x='50' y='20'/><point x='350' y='20'/><point x='350' y='120'/><point x='50' y='120'/>"
                "</object-state></object><object name='lid'><object-state name='s' image='red' x='300' "
                "y='180'/></object></scene>",
            "<minigame name='box' pause='4' notes='3' play='np' move='nm' on='non' off='noff' " + first +
                "><staff name='staff'/><key name='bell_c' note='c' on='note_on' off='note_off'/>"
                "<key name='bell_d' note='d' on='note_on' off='note_off'/>"
                "<key name='bell_e' note='e' on='note_on' off='note_off'/><image name='lid'/>" +
                notes + "</minigame>",
            "<animation name='non'><show id='self'/><pause time='2'/><signal "
            "message='note-played'/></animation>"
            "<animation name='noff'><hide id='self'/></animation>"
            "<animation name='np'><pause time='wait-time'/></animation>"
            "<animation name='nm'><change id='self' property='x,y' offset='dx,dy' time='5'/></animation>");
    }
    // Two waves: c d, then e c d; notes outside the waves or of no bell are left out.
    NotePuzzle* TwoWaves() {
        Box("waves='2' speed='10'",
            "<note name='c' wave='1'/><note name='d' wave='1'/><note name='e' wave='2'/>"
            "<note name='x' wave='2'/><note name='c' wave='2'/><note name='c' wave='3'/>"
            "<note name='d' wave='0'/><note name='d' wave='2'/>");
        return dynamic_cast<NotePuzzle*>(Popup("box"));
    }
    void Strike(const std::string& note) {
        const int i = note == "c" ? 0 : note == "d" ? 1 : 2;
        Click(kLeft + 40 + 60 * i, kTop + 220);
    }
    static std::vector<std::string> Scripts(const std::vector<StaffNote>& notes) {
        std::vector<std::string> names;
        for (const StaffNote& note : notes) {
            AnimationWidget* play = note.mPlay.Get();
            names.push_back(play->mScript != nullptr ? play->mScript->mName : "");
        }
        return names;
    }
};

} // namespace

TEST_F(NotePuzzleTest, AWaveIsLaidAcrossTheStaffEachNoteOnItsBellsRow) {
    NotePuzzle* box = TwoWaves();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetWaves().size(), 2u);
    EXPECT_EQ(box->GetWaves()[0].size(), 2u);
    ASSERT_EQ(box->GetWaves()[1].size(), 3u);
    EXPECT_EQ(box->GetWaves()[1][1].mNote, "c");
    // The bells took their entities' places with the states' pictures; the picture stayed.
    ASSERT_EQ(box->GetKeys().size(), 3u);
    ButtonWidget* bell = box->GetKeys()[1].mButton;
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->mX, 80.0f);
    EXPECT_EQ(bell->mY, 200.0f);
    EXPECT_EQ(bell->mUpImage, GetImageByName("bell_off"));
    EXPECT_EQ(bell->mDownImage, GetImageByName("bell_on"));
    EXPECT_EQ(box->FindObject("bell_d"), nullptr);
    EXPECT_NE(box->FindObject("lid"), nullptr);
    EXPECT_EQ(box->GetStaffRect(), (Rect{50, 20, 300, 100}));
    ASSERT_NE(box->GetStaff(), nullptr);
    EXPECT_EQ(box->GetStaff()->mY, 20.0f);

    // Note k of n centred at (k + 0.5) / n of the staff's width; c on the lowest row, d above.
    const struct {
        size_t note;
        float cx, cy;
    } cases[] = {{0, 50 + 75.0f, 20 + 3 * 25.0f}, {1, 50 + 225.0f, 20 + 2 * 25.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const StaffNote& note = box->GetWaves()[0][c.note];
        for (AnimationWidget* widget : {note.mStaff.Get(), note.mPlay.Get()}) {
            ASSERT_NE(widget, nullptr);
            EXPECT_FLOAT_EQ(widget->mX, c.cx - 5);
            EXPECT_FLOAT_EQ(widget->mY, c.cy - 5);
            EXPECT_FLOAT_EQ(widget->mAbsClip.y1, 20.0f);
            EXPECT_FLOAT_EQ(widget->mAbsClip.y2, 120.0f);
        }
        EXPECT_TRUE(note.mStaff.Get()->mVisible);
        EXPECT_FALSE(note.mPlay.Get()->mVisible);
        EXPECT_EQ(note.mPlay.Get()->mVariables.at("sfx"), "keyboard_note_" + std::to_string(c.note + 1));
        EXPECT_EQ(note.mPlay.Get()->mVariables.at("bell"), "bell_placed_" + std::to_string(c.note + 1));
    }
    // The first wave does not slide.
    EXPECT_TRUE(Running(box, "nm").empty());
}

TEST_F(NotePuzzleTest, TheBellsInOrderPlayTheWaveBackAndTheNextSlidesInAfterIt) {
    NotePuzzle* box = TwoWaves();
    // A wrong bell first, then a wrong one after a right one: the wave starts again each time.
    Strike("d");
    EXPECT_EQ(box->GetNotesPlayed(), 0);
    Strike("c");
    EXPECT_EQ(box->GetNotesPlayed(), 1);
    EXPECT_EQ(Scripts(box->GetWaves()[0]), (std::vector<std::string>{"non", "noff"}));
    Strike("e");
    EXPECT_EQ(box->GetNotesPlayed(), 0);
    EXPECT_EQ(Scripts(box->GetWaves()[0]), (std::vector<std::string>{"noff", "noff"}));
    Strike("c");
    Strike("d");
    EXPECT_EQ(box->GetNotesPlayed(), 2);
    // More bells change nothing until the last note's script has signalled.
    Strike("e");
    EXPECT_EQ(box->GetNotesPlayed(), 2);
    EXPECT_EQ(box->GetCountdown(), 0);
    Update(3);
    EXPECT_EQ(box->GetCountdown(), (2 + 1) * 10 - 1);
    EXPECT_EQ(box->GetNotesPlayed(), 0);
    EXPECT_EQ(Scripts(box->GetWaves()[0]), (std::vector<std::string>{"np", "np"}));
    EXPECT_EQ(box->GetWaves()[0][0].mPlay.Get()->mVariables.at("wait-time"), "10");
    EXPECT_EQ(box->GetWaves()[0][1].mPlay.Get()->mVariables.at("wait-time"), "20");
    // Bells during the playback do nothing.
    Strike("e");
    EXPECT_EQ(box->GetNotesPlayed(), 0);
    Update(28);
    EXPECT_EQ(box->GetCurrentWave(), 1);
    Update(1);
    EXPECT_EQ(box->GetCurrentWave(), 2);
    // The old notes slide out, the new ones and the staff slide in by twice the staff's height.
    EXPECT_EQ(box->GetWaves()[0][0].mStaff.Get()->mVariables.at("dy"), "-200");
    for (const StaffNote& note : box->GetWaves()[1])
        EXPECT_EQ(note.mPlay.Get()->mVariables.at("dy"), "-200");
    ASSERT_NE(box->GetStaff()->mScript, nullptr);
    EXPECT_EQ(box->GetStaff()->mScript->mName, "nm");
    Update(6);
    EXPECT_FLOAT_EQ(box->GetStaff()->mY, 20.0f - 200.0f);
    // e, c and d on their rows, started below the window.
    const float rows[] = {45.0f, 95.0f, 70.0f};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(box->GetWaves()[1][k].mStaff.Get()->mY + 5, rows[k]) << k;

    // The last wave: solved once its playback is through.
    for (const char* note : {"e", "c", "d"})
        Strike(note);
    // The last note's script signals in the second update; the playback lasts (3 + 1) x 10.
    Update(2 + (3 + 1) * 10 - 1);
    EXPECT_FALSE(box->IsSolvePending());
    Update(1);
    EXPECT_TRUE(box->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(box), 4);
    // Nothing is kept: entered again it starts at wave 1.
    mScreens.EndClose();
    Update();
    box = dynamic_cast<NotePuzzle*>(Popup("box"));
    EXPECT_EQ(box->GetCurrentWave(), 1);
}

TEST_F(NotePuzzleTest, WavesItCannotPlayAreNoTrap) {
    struct Case {
        const char* first;
        const char* notes;
        size_t waves;
        int countdown; // at once
    };
    const Case cases[] = {
        // No waves: nothing is built.
        {"waves='0' speed='10'", "<note name='c' wave='1'/>", 0, 0},
        {"waves='-3' speed='10'", "", 0, 0},
        // A first wave that no bell can play moves on by itself after its pause.
        {"waves='2' speed='10'", "<note name='x' wave='1'/><note name='c' wave='2'/>", 2, 10},
        // Without a speed the countdown still ends.
        {"waves='1' speed='0'", "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Box(c.first, c.notes);
        auto* box = dynamic_cast<NotePuzzle*>(Popup("box"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetWaves().size(), c.waves);
        EXPECT_EQ(box->GetCountdown(), c.countdown);
        Strike("c");
        Update(c.countdown + 1);
        if (c.waves == 2) {
            EXPECT_EQ(box->GetCurrentWave(), 2);
        }
        if (c.waves == 1) {
            EXPECT_TRUE(box->IsSolvePending());
        }
        mScreens.Remove();
        Update();
        // A fresh content folder and runner for the next case.
        TearDown();
        mHostWidget = nullptr;
        mAssets.clear();
        SetUp();
    }
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleMusicBox : public SampleMinigameFixture {
protected:
};

} // namespace

TEST_F(SampleMusicBox, TheDesksMusicBoxOpensItsThreeWavesWhichTheBellsPlayThrough) {
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    ASSERT_NE(cottage, nullptr);
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    Host()->AddWidget(new Scene(*cottage));
    Update(10);
    Picture("cottage_music_box_desk");
    mHost.mCalls.clear();
    Click(545, 370);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"popup 2 cottage_music_box"});

    for (const char* script :
         {"mg_bells_note_on", "mg_bells_note_off", "mg_bells_note_play", "mg_bells_note_move"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    LoadResources("cottage_music_box");
    auto* box = dynamic_cast<NotePuzzle*>(Popup("cottage_music_box"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetState(), kMinigamePlaying);
    ASSERT_EQ(box->GetKeys().size(), 5u);
    ASSERT_EQ(box->GetWaves().size(), 3u);
    // The 800 x 500 box lies at (240, 110); bell k at (110 + 120 k, 262), 100 x 110.
    const std::string notes = "cdega";
    for (int wave = 1; wave <= 3; ++wave) {
        SCOPED_TRACE(wave);
        EXPECT_EQ(box->GetCurrentWave(), wave);
        for (const StaffNote& note : box->GetWaves()[static_cast<size_t>(wave - 1)]) {
            const int k = static_cast<int>(notes.find(note.mNote));
            Click(240 + 110 + 120 * k + 50, 110 + 262 + 60);
            Update(5);
        }
        Update(40);
        if (wave == 1) Picture("cottage_music_box");
        Update(static_cast<int>(box->GetWaves()[static_cast<size_t>(wave - 1)].size() + 1) * 30);
    }
    EXPECT_TRUE(box->IsSolvePending());
    EXPECT_GT(UpdatesUntilComplete(box), 0);
    mScreens.EndClose();
    EXPECT_EQ(Entry("music_box").mState, "playing");
}
