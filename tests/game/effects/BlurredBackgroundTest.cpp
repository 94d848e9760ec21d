// The popups' blurred background: the shared, counted widget over a sharp capture of the
// scene, the blur taken over on the main thread, the scene hidden, frozen and given back, a
// blur that comes after the close dropped, a new background opening beside a fading one, and a
// background removed while its worker still runs (also under ThreadSanitizer).
#include "game/effects/BlurredBackground.h"

#include "graphics/Image.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <chrono>
#include <thread>

namespace {

using scenetest::SceneFixture;

const char* const kScene = "<scene name='s'><scene-state name='a' background='bg'/></scene>";
// The first script brings "fg" to full opacity and then waits, so it stays current for the name
// checks; the second only lasts 30 updates, which gives the tests a fade of known length.
const char* const kScripts = "<animation name='draw_blurred'><change id='fg' property='opacity' end='1' "
                             "time='4'/><wait/></animation>"
                             "<animation name='fade_blurred'><pause time='30'/></animation>";

class BlurredBackgrounds : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Content(kScene, kScripts);
    }
    // Real time, not updates: the worker runs on its own thread.
    static bool WaitForBlur(const BlurredBackground* background) {
        // Gives up after 10000 sleeps of a millisecond, so a stuck worker fails the caller's
        // assertion instead of hanging the test.
        for (int i = 0; i < 10000 && !background->IsBlurDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return background->IsBlurDone();
    }
    // Frozen and Free are not each other's negation: a scene that is shown again but still has bit
    // 1 in its mask, or the reverse, is neither, so a half-finished hand-back fails both checks.
    static bool Frozen(const Scene* scene) { return !scene->mVisible && (scene->mFlagsRemoveMask & 1) != 0; }
    static bool Free(const Scene* scene) { return scene->mVisible && (scene->mFlagsRemoveMask & 1) == 0; }
};

TEST_F(BlurredBackgrounds, TheFirstOpenShowsTheSceneSharpThenBlurredAndTheLastCloseFadesItOut) {
    Scene* scene = Enter("s");
    OpenBlurredBackground();
    BlurredBackground* background = BlurredBackground::GetOpen();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->mParent, mHostWidget);
    EXPECT_EQ(background->mZOrder, scene->mZOrder);
    EXPECT_EQ(background->mWidth, 1280);
    EXPECT_EQ(background->mHeight, 720);
    // The background takes the mouse at the screen's centre, so clicks there do not reach what
    // lies below.
    EXPECT_EQ(Manager()->GetWidgetAt(640, 360, nullptr, nullptr), background);
    EXPECT_TRUE(Frozen(scene));
    ASSERT_NE(background->GetCapture(), nullptr);
    EXPECT_EQ(background->GetCapture()->GetBits()[5 * 1280 + 5], 0xFF204060u);
    ASSERT_NE(background->GetSharp(), nullptr);
    // The scripts address pictures by name, so the sharp and blurred widgets have to be registered
    // as "bg" and "fg" for a change such as the one in draw_blurred to find them.
    EXPECT_EQ(background->mObjects["bg"], background->GetSharp());
    EXPECT_EQ(background->GetSharp()->mImage, background->GetCapture());
    EXPECT_EQ(background->GetBlurred(), nullptr);

    ASSERT_TRUE(WaitForBlur(background));
    EXPECT_EQ(background->GetBlurred(), nullptr); // taken over at the next update
    Update(1);
    DynamicWidget* blurred = background->GetBlurred();
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(background->mObjects["fg"], blurred);
    EXPECT_EQ(background->mScript->mName, "draw_blurred");
    // Grey (77 x 0x20 + 151 x 0x40 + 28 x 0x60) >> 8 = 0x39, everywhere.
    const std::uint32_t* bits = blurred->mImage->GetBits();
    for (int i = 0; i < 1280 * 720; ++i)
        ASSERT_EQ(bits[i], 0xFF393939u) << i;

    // Two holders need two closes.
    OpenBlurredBackground();
    // The second open adds a reference to the same widget and makes no new one; the first close
    // only takes that reference away, and the scene stays frozen until the second.
    EXPECT_EQ(background->GetReferences(), 2);
    CloseBlurredBackground();
    EXPECT_EQ(BlurredBackground::GetOpen(), background);
    EXPECT_TRUE(Frozen(scene));
    CloseBlurredBackground();
    EXPECT_EQ(BlurredBackground::GetOpen(), nullptr);
    EXPECT_TRUE(Free(scene));
    EXPECT_EQ(background->mScript->mName, "fade_blurred");
    CloseBlurredBackground(); // nothing open
    // One update more than the fade's pause of 30, after which the widget has removed itself and
    // the centre of the screen is free again.
    Update(31);
    EXPECT_TRUE(HostChildren("fade_blurred").empty());
    EXPECT_EQ(Manager()->GetWidgetAt(640, 360, nullptr, nullptr), nullptr);
}

TEST_F(BlurredBackgrounds, TheBlurHasTheSizeOfTheSceneItCaptured) {
    Scene* scene = Enter("s");
    // The resize comes before the open because the capture takes the scene's size at that moment.
    scene->Resize(0, 0, 640, 360);
    OpenBlurredBackground();
    BlurredBackground* background = BlurredBackground::GetOpen();
    EXPECT_EQ(background->mWidth, 640);
    EXPECT_EQ(background->GetCapture()->mWidth, 640);
    EXPECT_EQ(background->GetCapture()->mHeight, 360);
    ASSERT_TRUE(WaitForBlur(background));
    Update(1);
    ASSERT_NE(background->GetBlurred(), nullptr);
    EXPECT_EQ(background->GetBlurred()->mImage->mWidth, 640);
    EXPECT_EQ(background->GetBlurred()->mImage->mHeight, 360);
    // The last pixel of the last row, which would be wrong or out of place if the blur still
    // worked with a width of 1280.
    EXPECT_EQ(background->GetBlurred()->mImage->GetBits()[359 * 640 + 639], 0xFF393939u);
}

TEST_F(BlurredBackgrounds, ABlurThatComesAfterTheCloseIsDroppedAndTheFadeGoesOn) {
    Scene* scene = Enter("s");
    OpenBlurredBackground();
    BlurredBackground* background = BlurredBackground::GetOpen();
    // No update runs between open and close, so even a worker that has already finished cannot
    // have had its blur taken over yet.
    CloseBlurredBackground();
    EXPECT_TRUE(Free(scene));
    ASSERT_TRUE(WaitForBlur(background));
    Update(1);
    EXPECT_EQ(background->GetBlurred(), nullptr);
    // Uses count, since operator[] would insert an empty "fg" entry and hide the difference.
    EXPECT_EQ(background->mObjects.count("fg"), 0u);
    EXPECT_EQ(background->mScript->mName, "fade_blurred");
    EXPECT_TRUE(background->IsClosing());
}

TEST_F(BlurredBackgrounds, ANewBackgroundOpensBesideAFadingOneAndBlursOnItsOwn) {
    Scene* scene = Enter("s");
    OpenBlurredBackground();
    BlurredBackground* fading = BlurredBackground::GetOpen();
    CloseBlurredBackground();
    Update(2);
    // Two updates into a fade of 30 the old widget is still alive, so for a while both exist; only
    // the new one is the open one, with a count starting again at 1.
    OpenBlurredBackground();
    BlurredBackground* fresh = BlurredBackground::GetOpen();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, fading);
    EXPECT_EQ(fresh->GetReferences(), 1);
    EXPECT_TRUE(Frozen(scene));
    ASSERT_TRUE(WaitForBlur(fresh));
    // Both workers have to be done before the single update, otherwise the fading background's
    // missing blur would prove nothing.
    ASSERT_TRUE(WaitForBlur(fading));
    Update(1);
    EXPECT_NE(fresh->GetBlurred(), nullptr);
    EXPECT_EQ(fading->GetBlurred(), nullptr);
    CloseBlurredBackground();
    EXPECT_TRUE(Free(scene));
}

TEST_F(BlurredBackgrounds, ABackgroundRemovedWhileItBlursWaitsForItsWorkerAndGivesTheSceneBack) {
    Scene* scene = Enter("s");
    // Each round opens on the scene the round before gave back, so anything left over from a
    // removal shows up in the next one.
    for (int round = 0; round < 3; ++round) {
        OpenBlurredBackground();
        BlurredBackground* background = BlurredBackground::GetOpen();
        ASSERT_NE(background, nullptr);
        // Removes the widget directly, without a close, so the removal itself has to clear the
        // open background and free the scene.
        background->Remove();
        EXPECT_EQ(BlurredBackground::GetOpen(), nullptr);
        // Checked with no wait in between: the worker must have ended by the time Remove returns,
        // and only then can the capture it reads be let go.
        EXPECT_TRUE(background->IsBlurDone());
        EXPECT_EQ(background->GetCapture(), nullptr);
        EXPECT_TRUE(Free(scene));
        Update(1);
    }
    // The host goes with one still blurring.
    OpenBlurredBackground();
    // Replacing the host's content takes the background down without Remove being called here; the
    // fixture's pointers are cleared because what they pointed to has gone.
    mRunner->Start(nullptr);
    mHostWidget = nullptr;
    mScene = nullptr;
    EXPECT_EQ(BlurredBackground::GetOpen(), nullptr);
}

TEST_F(BlurredBackgrounds, WithoutACurrentSceneNothingOpensAndTheCloseFindsNothing) {
    // Enter was not called, so there is no scene to capture; the open must leave no reference
    // behind, and the close after it must cope with none.
    OpenBlurredBackground();
    EXPECT_EQ(BlurredBackground::GetOpen(), nullptr);
    CloseBlurredBackground();
    EXPECT_EQ(BlurredBackground::GetOpen(), nullptr);
}

} // namespace
