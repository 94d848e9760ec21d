// Every sample minigame whose type has a class, entered and left a hundred times at random
// moments: idle, in the middle of its animations, during the pause after a solve, while it
// cross-fades into its next minigame, after its screen began to close. Each time it leaves, the
// HUD's skip count is back to nothing, the mouse is the application's again, no minigame is
// current and the HUD shows; a board it stored comes back the same when it is entered again. A
// new puzzle type is covered as soon as its class is entered and the sample game holds one of
// it. The sanitizer build runs this too, so whatever the widgets leave behind shows as a leak.
#include "game/scenes/HiddenObjectValues.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <random>
#include <set>

namespace {

using minigametest::SampleMinigameFixture;

constexpr int kRounds = 100;

// The items the minigame's entities take, with one that none takes.
std::vector<std::string> ItemsTaken(const MinigameSceneRecord& record) {
    std::set<std::string> items = {"brass_medal"};
    for (const SceneEntity& entity : record.mEntities) {
        for (const ObjectState& state : entity.mObjectStates)
            for (const Interaction& interaction : state.mInteractions)
                if (!interaction.mInventory.empty()) items.insert(interaction.mInventory);
        for (const EntityState& state : entity.mTriggerStates)
            for (const Interaction& interaction : state.mInteractions)
                if (!interaction.mInventory.empty()) items.insert(interaction.mInventory);
    }
    return {items.begin(), items.end()};
}

// Whether a tornado's stored wave has nothing left that would fly in again.
bool TornadoWaveIsOver(const MinigameProgress& stored) {
    if (stored.empty()) return false;
    const HiddenObjectInstance* wave = FindHiddenObjectScene("mg_tornado_wave" + std::to_string(stored[0]));
    if (wave == nullptr || stored.size() != wave->mScene->mObjects.size() + 1) return false;
    for (size_t i = 0; i < wave->mScene->mObjects.size(); ++i) {
        const int value = HiddenObjectValue(wave->mScene->mObjects[i], *wave);
        if (stored[i + 1] != 0 && (value == kHogCandidate || value == kHogListed)) return false;
    }
    return true;
}

class MinigameEnterLeave : public SampleMinigameFixture {
protected:
    int Random(int below) { return std::uniform_int_distribution<int>(0, below - 1)(mRandom); }

    // A few moves on the open minigame: waits, clicks and drops where its picture lies, a skip.
    void Play(const std::vector<std::string>& items) {
        const int moves = Random(8);
        for (int move = 0; move < moves; ++move) {
            Minigame* minigame = GetCurrentMinigame();
            WidgetContainer* container = mScreens.Container();
            if (minigame == nullptr || container == nullptr) return;
            const int x = static_cast<int>(container->mX) + Random(std::max(minigame->mWidth, 1));
            const int y = static_cast<int>(container->mY) + Random(std::max(minigame->mHeight, 1));
            switch (Random(5)) {
            case 0:
                Update(1 + Random(120));
                break;
            case 1:
                Manager()->mLastPressedButton = Random(2) == 0 ? 1 : -1;
                Click(x, y);
                break;
            case 2:
                Drop(x, y, items[static_cast<size_t>(Random(static_cast<int>(items.size())))]);
                break;
            case 3:
                if (Random(3) == 0 && minigame->IsSkippable()) minigame->FinishMinigame();
                break;
            default:
                if (minigame->GetState() == kMinigamePlaying && Random(3) == 0) minigame->OnScriptFinished();
                break;
            }
        }
    }

    // The popup goes, as the in-game host takes it away: after its close has played, or at once.
    void Leave() {
        if (!mScreens.mCloses.empty() && Random(2) == 0) {
            mScreens.EndClose();
        } else {
            mScreens.mEffects = nullptr;
            mScreens.Remove();
        }
        mScreens.mCloses.clear();
        Update();
        EXPECT_EQ(mHud.mShows, 0);
        EXPECT_FALSE(MouseBlocked());
        EXPECT_EQ(GetCurrentMinigame(), nullptr);
        EXPECT_TRUE(mHud.mVisible);
    }

    std::mt19937 mRandom{20240611u};
};

} // namespace

TEST_F(MinigameEnterLeave, EverySampleMinigameLeftAtAnyMomentLeavesNothingBehindAndRestoresItsBoard) {
    int covered = 0;
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        if (!MinigameTypes::Instance().Has(record.mMinigame)) continue;
        SCOPED_TRACE(record.mName);
        ++covered;
        LoadResources(record.mName);
        const std::vector<std::string> items = ItemsTaken(record);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            World().Reset();
            if (Random(2) == 0) World().mEntityStates[record.mName] = {"start", 0};
            ASSERT_NE(Popup(record.mName), nullptr);
            Play(items);
            Leave();

            // What it stored comes back: entered again and left at once, it stores the same.
            const MinigameProgress stored = World().mMinigames[record.mName];
            Minigame* again = Popup(record.mName);
            ASSERT_NE(again, nullptr);
            if (!stored.empty() && again->GetState() == kMinigamePlaying) {
                again->SaveProgress();
                // The circuit board deals afresh on every entry: only its board's size comes back.
                if (record.mMinigame == "circuitboard") EXPECT_EQ(again->GetProgress().size(), stored.size());
                // A tornado wave left with nothing still to fly in is over: the next one comes.
                else if (record.mMinigame == "tornado" && TornadoWaveIsOver(stored))
                    EXPECT_EQ(again->GetProgress().front(), stored.front() + 1);
                else
                    EXPECT_EQ(again->GetProgress(), stored);
            }
            Leave();
        }
    }
    // The attic's five at the least.
    EXPECT_GE(covered, 5);
}
