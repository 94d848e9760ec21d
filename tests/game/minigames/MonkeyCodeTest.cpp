// The keeper's combination: releases in the code's order light the indicators one by one; a
// wrong release puts them out from the last down and shows the error with the mouse off until
// "error-done"; the last step turns the skip off and shows the completion, whose "finish" is the
// solve. Buttons outside the panel are dropped from the code and missing objects keep their
// numbers.
#include "game/minigames/MonkeyCode.h"

#include "framework/ButtonWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup of the 400 x 300 panel lies at (440, 210); button n at (20 + 100 (n - 1), 20).
constexpr int kLeft = 440;
constexpr int kTop = 210;

const char* const kLibrary =
    "<animation name='mg_monkey_code_highlight_init'><persist/></animation>"
    "<animation name='mg_monkey_code_highlight'><persist/></animation>"
    "<animation name='mg_monkey_code_unhighlight'><persist/></animation>"
    "<animation name='mg_monkey_code_error'><pause time='5'/><signal message='error-done'/></animation>"
    "<animation name='mg_monkey_code_complete'><pause time='5'/><signal message='finish'/></animation>";

std::string Object(const std::string& name, const std::string& image, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'/></object>";
}

class MonkeyCodeTest : public MinigameFixture {
protected:
    // Three buttons (the second missing when asked) and a glow per step; the code's indexes.
    MonkeyCode* Open(const std::string& steps, bool secondButton = true,
                     const std::string& library = kLibrary) {
        AddImage("btn", 40, 40, 0xFF808080u);
        AddImage("btn_pressed", 40, 40, 0xFF404040u);
        AddImage("glow", 30, 30, 0xFFFFFF00u);
        std::string entities;
        for (int n = 1; n <= 3; ++n)
            if (n != 2 || secondButton)
                entities +=
                    Object("mg_monkey_code_button_" + std::to_string(n), "btn", 20 + 100 * (n - 1), 20);
        for (int n = 1; n <= 4; ++n)
            entities += Object("mg_monkey_code_glow_" + std::to_string(n), "glow", 20 + 50 * (n - 1), 200);
        Content("<scene name='code' minigame='monkey-code' background='bg' auto-start='true'>" + entities +
                    "</scene>",
                "<minigame name='code' buttons='3'>" + steps + "</minigame>", library);
        auto* code = dynamic_cast<MonkeyCode*>(Popup("code"));
        EXPECT_NE(code, nullptr);
        return code;
    }
    void Press(int button) { Click(kLeft + 40 + 100 * (button - 1), kTop + 40); }
    // The script each step's indicator ran last.
    std::vector<std::string> Indicators(MonkeyCode* code) {
        std::vector<std::string> scripts;
        for (size_t step = 0; step < code->GetCode().size(); ++step) {
            AnimationWidget* indicator = code->GetIndicator(static_cast<int>(step));
            scripts.push_back(
                indicator != nullptr && indicator->mScript != nullptr ? indicator->mScript->mName : "-");
        }
        return scripts;
    }
};

const char* const kThreeSteps = "<step index='2'/><step index='3'/><step index='1'/>";
const std::string kInit = "mg_monkey_code_highlight_init", kLit = "mg_monkey_code_highlight",
                  kOut = "mg_monkey_code_unhighlight";

} // namespace

TEST_F(MonkeyCodeTest, ReleasesLightTheStepsInOrderAndAWrongOnePutsThemOutAndShowsTheError) {
    struct Case {
        std::vector<int> presses;
        int count;
        std::vector<std::string> indicators;
        bool error;
    };
    const Case cases[] = {
        {{}, 0, {kInit, kInit, kInit}, false},
        {{2, 3}, 2, {kLit, kLit, kInit}, false},
        // Wrong at the first step: nothing to put out.
        {{1}, 0, {kInit, kInit, kInit}, true},
        {{2, 1}, 0, {kOut, kInit, kInit}, true},
        {{2, 3, 2}, 0, {kOut, kOut, kInit}, true},
    };
    MonkeyCode* code = Open(kThreeSteps);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.presses));
        mScreens.Remove();
        Update();
        code = dynamic_cast<MonkeyCode*>(Popup("code"));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->GetCode(), (std::vector<int>{1, 2, 0}));
        for (int press : c.presses)
            Press(press);
        EXPECT_EQ(code->GetCount(), c.count);
        EXPECT_EQ(Indicators(code), c.indicators);
        EXPECT_EQ(MouseBlocked(), c.error);
        EXPECT_EQ(Running(code, "mg_monkey_code_error").size(), c.error ? 1u : 0u);
    }
    // The error gives the mouse back when it is done; the code starts again at its first step.
    Update(10);
    EXPECT_FALSE(MouseBlocked());
    EXPECT_TRUE(Running(code, "mg_monkey_code_error").empty());
    Press(3);
    EXPECT_EQ(code->GetCount(), 0);
    Update(10);
    Press(2);
    EXPECT_EQ(code->GetCount(), 1);
}

TEST_F(MonkeyCodeTest, AnErrorThatIsDoneAtOnceGivesTheMouseBackAtOnce) {
    const std::string library = "<animation name='mg_monkey_code_highlight_init'><persist/></animation>"
                                "<animation name='mg_monkey_code_highlight'><persist/></animation>"
                                "<animation name='mg_monkey_code_unhighlight'><persist/></animation>"
                                "<animation name='mg_monkey_code_error'><signal message='error-done'/>"
                                "<pause time='5'/></animation>";
    MonkeyCode* code = Open(kThreeSteps, true, library);
    Press(2);
    Press(1);
    EXPECT_EQ(code->GetCount(), 0);
    EXPECT_FALSE(MouseBlocked());
    Press(2);
    EXPECT_EQ(code->GetCount(), 1);
}

TEST_F(MonkeyCodeTest, TheLastStepTurnsTheSkipOffAndFinishSolvesWithTheMouseOffThroughout) {
    MonkeyCode* code = Open(kThreeSteps);
    EXPECT_TRUE(mHud.SkipButtonShows());
    Press(2);
    Press(3);
    Press(1);
    EXPECT_EQ(code->GetCount(), 3);
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(Running(code, "mg_monkey_code_complete").size(), 1u);
    EXPECT_FALSE(code->IsSolvePending());
    // "finish" comes after 5 updates; the solve keeps the mouse until the minigame completes.
    Update(5);
    EXPECT_TRUE(code->IsSolvePending());
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(UpdatesUntilComplete(code), 1);
    // Left and opened again, it starts at the first step: nothing is kept.
    mScreens.Remove();
    Update();
    World().mEntityStates["code"] = {"start", 0};
    code = dynamic_cast<MonkeyCode*>(Popup("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetCount(), 0);
    EXPECT_TRUE(code->GetProgress().empty());
}

TEST_F(MonkeyCodeTest, ARepeatedButtonNeedsTwoReleasesAndStepsOutsideThePanelOrMissingButtonsAreHarmless) {
    // Steps 0 and 4 name no button of the three; the second button is missing.
    MonkeyCode* code =
        Open("<step index='3'/><step index='0'/><step index='3'/><step index='4'/><step index='2'/>", false);
    EXPECT_EQ(code->GetCode(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(code->GetButton(1), nullptr);
    ASSERT_NE(code->GetButton(2), nullptr);
    EXPECT_EQ(code->GetButton(2)->mX, 220.0f);
    // The glows of the three steps; the fourth glow stays a scene object.
    EXPECT_EQ(Indicators(code), (std::vector<std::string>{kInit, kInit, kInit}));
    EXPECT_NE(code->FindObject("mg_monkey_code_glow_4"), nullptr);
    EXPECT_EQ(code->FindObject("mg_monkey_code_button_1"), nullptr);
    Press(3);
    EXPECT_EQ(code->GetCount(), 1);
    Press(3);
    EXPECT_EQ(code->GetCount(), 2);
    // The missing button's place takes no press: the third step cannot be entered.
    Press(2);
    EXPECT_EQ(code->GetCount(), 2);
    EXPECT_FALSE(MouseBlocked());
}

TEST_F(MonkeyCodeTest, ACodeWithoutStepsOrMoreButtonsThanObjectsTakesNoPresses) {
    AddImage("btn", 40, 40, 0xFF808080u);
    Content("<scene name='code' minigame='monkey-code' background='bg' auto-start='true'>" +
                Object("mg_monkey_code_button_1", "btn", 20, 20) + "</scene>",
            "<minigame name='code' buttons='2000000000'/>", kLibrary);
    auto* code = dynamic_cast<MonkeyCode*>(Popup("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->GetCode().empty());
    ASSERT_NE(code->GetButton(0), nullptr);
    EXPECT_EQ(code->GetButton(1), nullptr);
    Press(1);
    EXPECT_FALSE(MouseBlocked());
    EXPECT_EQ(code->GetState(), kMinigamePlaying);
}
