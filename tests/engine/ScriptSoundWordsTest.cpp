// The sound, music, signal and button words and the buttons' events, through the runner with
// its silent output pumped in step with the updates (one update plays 441 frames).
#include "base/Utilities.h"
#include "engine/Assets.h"
#include "framework/ButtonWidget.h"
#include "platform/audio/AudioOutput.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "tests/engine/ScriptTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The application's music interface, silent, with its calls logged.
class LoggingMusic : public MusicInterface {
public:
    bool LoadMusic(int, const std::string&) override { return true; }
    void FadeIn(int id, int offset, double speed, bool noLoop) override {
        mCalls.push_back(FormatString("fade-in %d %d %g %s", id, offset, speed, noLoop ? "once" : "loop"));
    }
    void FadeOut(int id, bool stopWhenFaded, double speed) override {
        mCalls.push_back(FormatString("fade-out %d %s %g", id, stopWhenFaded ? "stop" : "keep", speed));
    }
    void FadeOutAll(bool stopWhenFaded, double speed) override {
        mCalls.push_back(FormatString("fade-out-all %s %g", stopWhenFaded ? "stop" : "keep", speed));
    }
    void PauseAllMusic() override { mCalls.push_back("pause-all"); }
    void ResumeAllMusic() override { mCalls.push_back("resume-all"); }

    std::vector<std::string> mCalls;
};

class ScriptSoundWordsTest : public ScriptFixture {
protected:
    // "beep" lasts ten updates, "hum" a second.
    HostWidget* Run(const std::string& commands, const std::string& others = "") {
        SoundAsset("beep", 4410);
        SoundAsset("hum", 44100);
        ImageAsset("btn", 40, 20, 0xFF808080u);
        Library("<animation name='s'>" + commands + "</animation>" + others);
        return Start("s");
    }

    // The loudest sample of the next update's worth of output.
    static int Peak() {
        std::vector<int16_t> mix(441 * AudioOutput::kChannels);
        AudioOutput::Shared().Render(mix.data(), 441);
        int peak = 0;
        for (int16_t sample : mix)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    }

    static bool Playing(const std::string& sound) {
        return gKivoApp->mSoundManager->FindPlayingInstance(GetSoundId(sound)) != nullptr;
    }
};

TEST_F(ScriptSoundWordsTest, TheSameSoundStartsOncePerUpdateAndAgainAfterItsDelay) {
    // The tone's amplitude is 1000: two instances at once would reach 2000.
    Run("<sound name='hum'/><sound name='hum'/><sound name='hum' delay='0'/><pause time='1'/>"
        "<sound name='hum' delay='5'/><pause time='1'/><sound name='hum'/><persist/>");
    EXPECT_EQ(Peak(), 1000);
    Update(); // within the delay
    EXPECT_EQ(Peak(), 1000);
    Update(); // a later update: a second instance
    EXPECT_EQ(Peak(), 2000);
    gKivoApp->mSoundManager->StopAllSounds();
    // A name that is no sound plays nothing.
    Run("<sound name='nothing'/><persist/>");
    EXPECT_EQ(Peak(), 0);
}

TEST_F(ScriptSoundWordsTest, WaitForASoundResumesWhenItEndsOrAtOnceWhenItIsSilent) {
    Run("<sound name='beep'/><wait-for sound='beep'/><define done='1'/>");
    EXPECT_EQ(mRunner->mRoot->mWaitState, Animator::kWaitSound);
    Update(5);
    EXPECT_EQ(Var("done"), "-");
    Update(8);
    EXPECT_EQ(Var("done"), "1");

    Run("<wait-for sound='beep' clicked='c'/><define done='1'/>");
    Update();
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(Var("c"), "0");

    // A click ends the wait when the command says so, and says it was a click.
    Run("<sound name='hum'/><wait-for sound='hum' click='true' clicked='c'/><define done='1'/>");
    Update();
    Manager()->MouseDown(5, 5, 1);
    Manager()->MouseUp(5, 5, 1);
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(Var("c"), "1");
}

TEST_F(ScriptSoundWordsTest, AVoiceThatFailedToLoadWaitsItsFallback) {
    mAssets = "<voice name=\"lost\" path=\"voices\"/>"; // no such file
    Run("<wait-for voice='lost' fallback='3'/><define done='1'/>"
        "<wait-for voice='lost' click='true' clicked='c'/><define clicked='1'/>"
        "<wait-for voice='lost' fallback='0'/><wait-for voice='undeclared'/><define end='1'/>");
    ASSERT_LT(GetVoiceId("lost"), 0);
    EXPECT_EQ(mRunner->mRoot->mWaitState, Animator::kWaitTimer);
    Update(2);
    EXPECT_EQ(Var("done"), "-");
    Update();
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(mRunner->mRoot->mWaitState, Animator::kWaitClick);
    Update(10);
    Manager()->MouseDown(5, 5, 1);
    Manager()->MouseUp(5, 5, 1);
    EXPECT_EQ(Var("c"), "1");
    // No fallback time is no wait; an undeclared voice (id 0) is silent and ends at the next update.
    EXPECT_EQ(Var("end"), "-");
    Update();
    EXPECT_EQ(Var("end"), "1");
}

TEST_F(ScriptSoundWordsTest, LoopingSoundsAreCountedAndLetGoWithTheirScript) {
    HostWidget* host = Run("<start-soundloop name='hum'/><start-soundloop name='hum'/>"
                           "<stop-soundloop name='hum'/><persist/>");
    EXPECT_EQ(host->mSoundLoops, (std::map<int, int>{{GetSoundId("hum"), 1}}));
    EXPECT_TRUE(Playing("hum"));
    Update(2);
    EXPECT_TRUE(Playing("hum"));
    host->Remove();
    Update();
    EXPECT_FALSE(Playing("hum"));
    // Stopping more often than starting leaves no negative count.
    host = Run("<stop-soundloop name='hum'/><stop-soundloop name='hum'/><persist/>");
    EXPECT_TRUE(host->mSoundLoops.empty());
    host = Run("<sound name='hum'/><stop-sound name='hum'/><persist/>");
    EXPECT_FALSE(Playing("hum"));
}

TEST_F(ScriptSoundWordsTest, PressAndDepressWaitForTheScriptsButtonInsteadOfItsAction) {
    Run("<add button='b' image='btn' x='0' y='0' launch='other'/><press button='b'/><define pressed='1'/>"
        "<depress button='b'/><define released='1'/><press button='b' time='3'/><define timed='1'/>",
        "<animation name='other'><define other='1'/><persist/></animation>");
    Update();
    EXPECT_EQ(Var("pressed"), "-");
    Manager()->MouseMove(10, 10);
    Manager()->MouseDown(10, 10, 1);
    EXPECT_EQ(Var("pressed"), "1");
    EXPECT_EQ(Var("released"), "-");
    Manager()->MouseUp(10, 10, 1);
    EXPECT_EQ(Var("released"), "1");
    EXPECT_EQ(Var("other"), "-");
    Update(2);
    EXPECT_EQ(Var("timed"), "-");
    Update(2);
    EXPECT_EQ(Var("timed"), "1");
}

TEST_F(ScriptSoundWordsTest, MusicWordsFadeWithTheirDefaultsAndPauseAndResumeTheMusic) {
    auto* music = new LoggingMusic; // the application's from now on
    delete gKivoApp->mMusicInterface;
    gKivoApp->mMusicInterface = music;
    mAssets += "<music name=\"theme\" path=\"music\"/><music name=\"storm\" path=\"music\"/>";
    Run("<play-music name='theme'/><play-music name='storm' sole='false' fade='0' loop='false'/>"
        "<stop-music name='theme' fade='0.5'/><stop-music/><pause-music/><resume-music/><persist/>");
    const std::string theme = std::to_string(GetMusicId("theme"));
    const std::string storm = std::to_string(GetMusicId("storm"));
    ASSERT_NE(theme, storm);
    // Sole by default: the others fade out first; a fade of 0 starts at full volume at once.
    EXPECT_EQ(music->mCalls, (std::vector<std::string>{
                                 "fade-out-all stop 0.004",
                                 "fade-in " + theme + " -1 0.004 loop",
                                 "fade-in " + storm + " -1 1 once",
                                 "fade-out " + theme + " stop 0.5",
                                 "fade-out-all stop 0.004",
                                 "pause-all",
                                 "resume-all",
                             }));
}

// A button's hover and leave scripts, its three kinds of action, and "do" from a script the
// host's script played.
TEST_F(ScriptSoundWordsTest, ButtonEventsRunTheirScriptsAndActionsAndDoReachesTheHostThroughAParent) {
    HostWidget* host =
        Run("<add button='h' image='btn' x='50' y='0' hover='in' leave='out'/>"
            "<add button='e' image='btn' x='150' y='0' leave='out'/>"
            "<add button='l' image='btn' x='250' y='0' launch='launched'/>"
            "<add button='c' image='btn' x='350' y='0' call='called'/>"
            "<add button='a' image='btn' x='450' y='0' action='go' parameter='far' object='7'/>"
            "<play animation='child'/><persist/>",
            "<animation name='in'><define entered='button-id'/></animation>"
            "<animation name='out'><tick/></animation>"
            "<animation name='launched'><define launched='1'/><persist/></animation>"
            "<animation name='called'><define called='launched'/></animation>"
            "<animation name='child'><do action='from-child' parameter='near' "
            "object='3'/><persist/></animation>");
    EXPECT_EQ(host->mActions, std::vector<std::string>{"from-child near 3"});
    const auto click = [this](int x) {
        Manager()->MouseMove(x, 10);
        Manager()->MouseDown(x, 10, 1);
        Manager()->MouseUp(x, 10, 1);
    };

    // Entering runs the leave script, then the hover script, which knows the button by name.
    Manager()->MouseMove(50, 10);
    EXPECT_EQ(Var("ticks"), "1");
    EXPECT_EQ(Var("entered"), "h");
    Manager()->MouseMove(100, 100);
    EXPECT_EQ(Var("ticks"), "2");
    // Without a hover script entering runs nothing, not even the leave script; leaving does.
    Manager()->MouseMove(150, 10);
    EXPECT_EQ(Var("ticks"), "2");
    Manager()->MouseMove(150, 100);
    EXPECT_EQ(Var("ticks"), "3");
    EXPECT_EQ(Var("entered"), "h");

    click(250);
    EXPECT_EQ(Var("launched"), "1");
    EXPECT_EQ(host->mScript->mName, "launched");
    // A call runs now and goes back to the command it interrupted.
    click(350);
    EXPECT_EQ(Var("called"), "1");
    EXPECT_FALSE(host->IsFinished());
    EXPECT_EQ(host->mWaitState, Animator::kWaitTimer);
    click(450);
    EXPECT_EQ(host->mActions, (std::vector<std::string>{"from-child near 3", "go far 7"}));
}

TEST_F(ScriptSoundWordsTest, ButtonWordsMoveMeasureAndReparentTheScriptsButtons) {
    Run("<add button='b' image='btn' x='0' y='0'/><add id='p' image='btn' x='100' y='50'/>"
        "<move button='b' x='200' y='100' align='center' valign='bottom' dx='1' dy='2'/>"
        "<analyze button='b' x='bx' bottom='bb' width='bw' up-image='bu' over-image='bo'/>"
        "<add button='c' image='btn' x='10' y='10'/><set-layer id='p'/><attach button='c' to='p'/>"
        "<hide button='c'/><persist/>");
    ButtonWidget* b = mRunner->mRoot->mButtonsByName.at("b").mButton;
    EXPECT_EQ(b->mX, 181.0f);
    EXPECT_EQ(b->mY, 82.0f);
    EXPECT_EQ(Var("bx"), "181.000000");
    EXPECT_EQ(Var("bb"), "102.000000");
    EXPECT_EQ(Var("bw"), "40");
    EXPECT_NE(Var("bu").find("btn"), std::string::npos);
    EXPECT_EQ(Var("bo"), "-");
    // Attached, the button stays where it was on the screen, still the script's.
    ButtonWidget* c = mRunner->mRoot->mButtonsByName.at("c").mButton;
    EXPECT_EQ(c->mParent, mRunner->mRoot->mObjects.at("p"));
    EXPECT_EQ(c->GetAbsolutePosition().x, 10.0f);
    EXPECT_EQ(c->GetAbsolutePosition().y, 10.0f);
    EXPECT_FALSE(c->mVisible);
    EXPECT_EQ(mRunner->mRoot->mButtonsById.count(c->mId), 1u);
}

TEST_F(ScriptSoundWordsTest, ASignalReachesTheListenerAndCompleteEndsTheCallersWait) {
    HostWidget* host = Run("<play animation='child' id='c'/><wait-for-animations/><define done='1'/>",
                           "<animation name='child'><pause time='2'/><signal message='complete'/>"
                           "<signal message='hello' stop='true'/><define after='1'/></animation>");
    auto* child = dynamic_cast<AnimationWidget*>(host->mObjects.at("c"));
    ASSERT_NE(child, nullptr);
    Update(4);
    EXPECT_EQ(Var("done"), "1");
    // The child stands on its stopping signal, still in the tree.
    EXPECT_TRUE(host->HasChild(child));
    EXPECT_FALSE(child->IsFinished());
    EXPECT_EQ(child->mVariables.count("after"), 0u);
    // Without a listener a signal does nothing.
    Run("<signal message='complete' stop='true'/><define done='1'/>");
    EXPECT_EQ(Var("done"), "1");
}

} // namespace
