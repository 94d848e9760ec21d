/*
 * Checks how sounds are played once, guarded against quick repeats, and looped for several owners,
 * using a sound manager whose output is rendered on request. Two clocks run apart: the sound
 * advances when a test renders samples, and the repeat guard advances with Update. Results are
 * judged by the number of instance slots in use, by the instance found for an id, and by the peak
 * of the rendered samples. The manager has to be given to the application, and the ids loaded,
 * before the player can start anything.
 */
#include "engine/SoundPlayer.h"

#include "framework/KivoAppBase.h"
#include "tests/sound/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using soundtest::FakeWindow;
using soundtest::SoundTest;

constexpr int kTone = 1;  // a second long
constexpr int kClick = 2; // 100 frames
// Loaded from the same file as kTone, so a difference between the two can only come from the id.
constexpr int kOther = 3;

class SoundPlayerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Write("tone.wav", audiotest::Wav(1, 44100, 16, audiotest::Sine16(44100, 1, 1000, 44100)));
        Write("click.wav", audiotest::Wav(1, 44100, 16, audiotest::Sine16(100, 1, 1000, 44100)));
        mManager = new DSoundManager(FakeWindow());
        mApp.mSoundManager = mManager;
        ASSERT_TRUE(mManager->Initialized());
        ASSERT_TRUE(mManager->LoadSound(kTone, "tone"));
        ASSERT_TRUE(mManager->LoadSound(kClick, "click"));
        ASSERT_TRUE(mManager->LoadSound(kOther, "tone"));
    }

    // Instance slots in use, found by taking every free one and giving it back.
    int BusySlots() {
        std::vector<SoundInstance*> taken;
        // Each instance taken has to be released below, or the next count would find every slot
        // busy.
        while (SoundInstance* instance = mManager->GetSoundInstance(kTone))
            taken.push_back(instance);
        for (SoundInstance* instance : taken)
            instance->Release();
        return SoundManager::kMaxChannels - static_cast<int>(taken.size());
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            mPlayer.Update();
    }

    KivoAppBase mApp;
    DSoundManager* mManager = nullptr; // owned by the application
    // Declared after mApp, whose address it takes, so it is built later and destroyed earlier.
    SoundPlayer mPlayer{&mApp};
};

// A play starts only when more than minUpdates updates have passed since the last start of its id:
// with 10, the tenth is too early and the eleventh is not. With 4, the play at update 3 is dropped
// without resetting the count, so the one at update 5 starts.
TEST_F(SoundPlayerTest, RepeatGuardCountsUpdatesSinceTheLastStart) {
    struct Step {
        int updatesBefore;
        int id;
        int minUpdates;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        int starts;
    } cases[] = {
        {"twice in one update", {{0, kTone, 0}, {0, kTone, 0}}, 1},
        {"in consecutive updates", {{0, kTone, 0}, {1, kTone, 0}}, 2},
        {"within the minimum", {{0, kTone, 10}, {10, kTone, 10}}, 1},
        {"past the minimum", {{0, kTone, 10}, {11, kTone, 10}}, 2},
        {"the guard is the later caller's", {{0, kTone, 0}, {3, kTone, 5}, {3, kTone, 2}}, 2},
        {"ignored plays do not restart the wait", {{0, kTone, 4}, {3, kTone, 4}, {2, kTone, 4}}, 2},
        {"ids are guarded apart", {{0, kTone, 10}, {0, kOther, 10}}, 2},
        {"the first play of an id always starts", {{5, kTone, 100}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mManager->ReleaseChannels();
        // A new player remembers no earlier starts, and the channels have just been released, so
        // each case counts from zero.
        SoundPlayer player(&mApp);
        for (const Step& step : c.steps) {
            for (int i = 0; i < step.updatesBefore; ++i)
                player.Update();
            player.Play(step.id, step.minUpdates);
        }
        // Nothing is rendered in between, so no sound has ended and the busy slots equal the
        // starts.
        EXPECT_EQ(BusySlots(), c.starts);
    }
}

TEST_F(SoundPlayerTest, PlaysOnceAndTheManagerReclaimsTheInstance) {
    mPlayer.Play(kClick, 0);
    SoundInstance* playing = mManager->FindPlayingInstance(kClick);
    ASSERT_NE(playing, nullptr);
    EXPECT_GT(audiotest::Peak(audiotest::Render(100), 0), 16000);
    audiotest::Render(441);
    EXPECT_FALSE(playing->IsPlaying()); // not looping
    EXPECT_EQ(BusySlots(), 0);          // auto-released
}

TEST_F(SoundPlayerTest, LoopsStopWithTheirLastOwner) {
    SoundPlayer::Loop* first = mPlayer.StartLoop(kClick);
    ASSERT_NE(first, nullptr);
    SoundInstance* instance = first->mInstance;
    EXPECT_EQ(first->mRefCount, 1);
    SoundPlayer::Loop* second = mPlayer.StartLoop(kClick);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->mRefCount, 2);
    EXPECT_EQ(BusySlots(), 1);

    audiotest::Render(441); // well past the click's end: it loops and is not reclaimed
    EXPECT_TRUE(instance->IsPlaying());
    mPlayer.StopLoop(kClick);
    EXPECT_TRUE(instance->IsPlaying());
    mPlayer.StopLoop(kClick);
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_EQ(audiotest::Peak(audiotest::Render(441), 0), 0);
    EXPECT_EQ(BusySlots(), 0);

    // Surplus stops must not leave a count behind: the loop started after them begins at 1 again.
    mPlayer.StopLoop(kClick); // already gone
    mPlayer.StopLoop(kOther); // never looped
    SoundPlayer::Loop* again = mPlayer.StartLoop(kClick);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mRefCount, 1);
    EXPECT_TRUE(again->mInstance->IsPlaying());
}

// The loop's record outlives StopAllSounds. A second StartLoop finds it, raises the count to 2 and
// restarts the same instance instead of taking another slot.
TEST_F(SoundPlayerTest, ALoopStoppedWithEverySoundPlaysAgainForANewOwner) {
    SoundPlayer::Loop* loop = mPlayer.StartLoop(kTone);
    ASSERT_NE(loop, nullptr);
    mManager->StopAllSounds();
    EXPECT_FALSE(loop->mInstance->IsPlaying());
    EXPECT_EQ(mPlayer.StartLoop(kTone), loop);
    EXPECT_EQ(loop->mRefCount, 2);
    EXPECT_TRUE(loop->mInstance->IsPlaying());
    EXPECT_GT(audiotest::Peak(audiotest::Render(441), 0), 16000);
    EXPECT_EQ(BusySlots(), 1);
}

TEST_F(SoundPlayerTest, WithEverySlotBusyNothingPlaysButTheStartIsRecorded) {
    std::vector<SoundInstance*> held;
    while (SoundInstance* instance = mManager->GetSoundInstance(kTone))
        held.push_back(instance);
    ASSERT_EQ(held.size(), static_cast<size_t>(SoundManager::kMaxChannels));

    mPlayer.Play(kClick, 0);
    EXPECT_EQ(mManager->FindPlayingInstance(kClick), nullptr);
    EXPECT_EQ(mPlayer.StartLoop(kClick), nullptr);
    mPlayer.StopLoop(kClick); // nothing was recorded

    held.back()->Release(); // the manager may delete it from now on
    held.pop_back();
    // A slot is free by now, so it is the guard alone that blocks: the play that found no slot
    // still counted as a start.
    mPlayer.Play(kClick, 0); // the same update: still guarded
    EXPECT_EQ(mManager->FindPlayingInstance(kClick), nullptr);
    mPlayer.Update();
    mPlayer.Play(kClick, 0);
    EXPECT_NE(mManager->FindPlayingInstance(kClick), nullptr);
    for (SoundInstance* instance : held)
        instance->Release();
}

TEST_F(SoundPlayerTest, WithoutASoundManagerNothingHappens) {
    mApp.mSoundManager = nullptr;
    mPlayer.Play(kTone, 0);
    EXPECT_EQ(mPlayer.StartLoop(kTone), nullptr);
    mPlayer.StopLoop(kTone);
    mApp.mSoundManager = mManager;
    Updates(1);
    mPlayer.Play(kTone, 0);
    EXPECT_EQ(BusySlots(), 1);
    delete mManager;
    // The application owns the manager, so its pointer is cleared after the delete to keep it from
    // being deleted twice.
    mApp.mSoundManager = nullptr;
    SoundPlayer noApp(nullptr);
    noApp.Play(kTone, 0);
    EXPECT_EQ(noApp.StartLoop(kTone), nullptr);
}

} // namespace
