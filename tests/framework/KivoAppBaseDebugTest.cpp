/*
 * Checks the application's debug facilities without a real window: the function keys, screenshot
 * numbering, and the image memory reports. Key tests send a message into WindowProc, drain the
 * deferred queue, then look at both the application's state and whether the focused widget logged
 * the key. The report tests call static functions on hand-made image records, so their byte totals
 * can be checked exactly.
 */
#include "base/SectionProfiler.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "platform/win32/WinUser.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// A window-less application whose focus widget logs the keys that reach it.
class DebugKeysFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mWidget = new RecWidget(&mLog, "w");
        mApp.mWidgetManager->AddWidget(mWidget);
        mApp.mWidgetManager->SetFocus(mWidget);
        mApp.mDebugKeys = true;
        // Adding and focusing the widget may already have logged events; they are dropped so that
        // the tests see just their own.
        mLog.Take();
    }
    // A key press through the window procedure, held keys as given.
    bool Press(int key, bool shift = false, bool control = false) {
        // Held keys are written straight into the manager's key state, so every call sets both
        // modifiers afresh and none stays held from the last press.
        mApp.mWidgetManager->mKeyDown[VK_SHIFT] = shift;
        mApp.mWidgetManager->mKeyDown[VK_CONTROL] = control;
        HWND window = reinterpret_cast<HWND>(0x10);
        // Windows reports F10 as a system key, so it has to enter by that message to take the real
        // path.
        mApp.WindowProc(window, key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        // WindowProc may only queue the key, so the queue is run until it is empty before anything
        // is checked.
        while (mApp.ProcessDeferredMessages()) {
        }
        return !mLog.Take("KeyDown").empty(); // whether the widgets saw it
    }

    // Declared before the application so that it is destroyed after it; the widget holds a pointer
    // to this log.
    EventLog mLog;
    KivoAppBase mApp;
    RecWidget* mWidget = nullptr;
};

} // namespace

TEST_F(DebugKeysFixture, KeysActAndOnlySomeReachTheWidgets) {
    EXPECT_TRUE(Press(VK_F1));
    EXPECT_TRUE(mApp.mWaitForVSync);

    // F3 with Shift from the off state: mouse position, then the frame rate again.
    EXPECT_TRUE(Press(VK_F3, true));
    EXPECT_TRUE(mApp.mOverlayOn);
    EXPECT_EQ(mApp.mOverlayMode, 1);
    // Cleared first, so the later check shows that changing the overlay mode itself asks for a
    // redraw.
    mApp.mWidgetManager->mDirty = false;
    Press(VK_F3, true);
    EXPECT_EQ(mApp.mOverlayMode, 0);
    EXPECT_TRUE(mApp.mWidgetManager->mDirty);
    Press(VK_F3);
    EXPECT_FALSE(mApp.mOverlayOn);

    EXPECT_FALSE(Press(VK_F10));
    EXPECT_EQ(mApp.mSingleStep, 1);
    Press(VK_F10, true); // Shift leaves single stepping
    EXPECT_EQ(mApp.mSingleStep, 0);
    // Ctrl+F10 switches between quarter and normal speed without entering single stepping.
    Press(VK_F10, false, true);
    EXPECT_EQ(mApp.mSpeedFactor, 0.25);
    Press(VK_F10, false, true);
    EXPECT_EQ(mApp.mSpeedFactor, 1.0);

    // F2 starts the profiler; the second press stops it and shows its report.
    EXPECT_TRUE(Press(VK_F2));
    EXPECT_TRUE(gSectionProfiler.IsActive());
    // The profiler is a global, so this second press also keeps it from running on into other
    // tests.
    Press(VK_F2);
    EXPECT_FALSE(gSectionProfiler.IsActive());

    // Consumed even without a renderer to capture.
    EXPECT_FALSE(Press(VK_F11));
    EXPECT_FALSE(Press(VK_F8));

    // With debug keys off, F10 goes to the widgets like any other key and starts no stepping.
    mApp.mDebugKeys = false;
    EXPECT_TRUE(Press(VK_F10));
    EXPECT_EQ(mApp.mSingleStep, 0);
}

TEST(Screenshots, NumberingContinuesAfterTheLargest) {
    const struct {
        // The result is the largest valid number plus one, not the first gap: 1 and 7 give 8.
        // Another extension, a capital in the name, a missing number, a negative one or one too
        // large for an int does not count.
        std::vector<std::string> mFiles;
        int mNext;
    } cases[] = {
        {{}, 1},
        {{"image1.png", "image7.png", "notes.png"}, 8},
        {{"image2.png", "image20.jpg", "Image30.png", "imagefoo.png"}, 3},
        {{"image12.PNG", "image3.png"}, 13}, // the search ignores letter case, the name does not
        {{"image4.png", "image99999999999999.png", "image-8.png"}, 5},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, as files left from another case would change the largest
        // number.
        const std::string folder = MakeTestFolder("shots" + std::to_string(run++));
        for (const std::string& file : c.mFiles)
            ASSERT_TRUE(WriteTestFile(folder + "/" + file, "x"));
        EXPECT_EQ(KivoAppBase::NextScreenshotNumber(folder), c.mNext) << folder;
    }
    EXPECT_EQ(KivoAppBase::NextScreenshotNumber(TestHome() + "/no such folder"), 1);
}

namespace {

// The records cover memory held in bits, in a surface and in textures. Each carries its original
// position in mSetIndex, so a test can still identify it after sorting.
std::vector<KivoAppBase::ImageMemory> SampleImages() {
    KivoAppBase::ImageMemory small;
    small.mWidth = 2, small.mHeight = 3, small.mBitsBytes = 24, small.mName = "images/small",
    small.mSetIndex = 0;
    KivoAppBase::ImageMemory big;
    big.mWidth = 1280, big.mHeight = 720, big.mSurfaceBytes = 3686400, big.mHasTextures = true;
    big.mTextureFormat = "A8R8G8B8", big.mTextureBytes = 4194304, big.mSetIndex = 1;
    KivoAppBase::ImageMemory back; // the back buffer: left out of the dump
    back.mWidth = 1280, back.mHeight = 720, back.mSurfaceBytes = 3686400, back.mExternalSurface = true;
    back.mSetIndex = 2;
    KivoAppBase::ImageMemory odd; // same total as small: keeps its place after it
    odd.mWidth = 4, odd.mHeight = 1, odd.mHasTextures = true, odd.mTextureBytes = 24, odd.mName = "odd";
    odd.mSetIndex = 3;
    return {small, big, back, odd};
}

} // namespace

TEST(ImageDump, PageListsImagesLargestFirst) {
    std::vector<KivoAppBase::ImageMemory> images = SampleImages();
    // The page builder also reorders the vector it is given and removes the external surface. The
    // time is passed in as text, which keeps the page the same on each run.
    const std::string page = KivoAppBase::ImageDumpPage(&images, "Wed Dec 16 10:00:00 2026\n");
    // The big image takes 3,686,400 + 4,194,304 = 7,880,704 bytes, and the two small ones add 24
    // each for 7,880,752. The closing row splits this by kind and prints it without separators.
    const std::string expected =
        "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Wed Dec 16 10:00:00 2026\n"
        "</B></FONT><BR>\n"
        "Total Image Allocation: 7,880,752 bytes<BR>\n"
        "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n"
        "<TR>\n"
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>1280 x 720<BR>7,880,704 bytes</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>DDSurface<BR>3,686,400</TD>\n"
        "<TD>Texture<BR>A8R8G8B8<BR>4,194,304</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "</TR>\n"
        "<TR>\n"
        "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>2 x 3<BR>24 bytes</TD>\n"
        "<TD>mBits<BR>24</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>images/small</TD>\n"
        "</TR>\n"
        "<TR>\n"
        "<TD><A HREF=img0002.png><IMG SRC=thumb0002.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>4 x 1<BR>24 bytes</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>Texture<BR><BR>24</TD>\n" // a format with no name
        "<TD>odd</TD>\n"
        "</TR>\n"
        "<TD>Totals</TD>\n"
        "<TD>7880752</TD>\n"
        "<TD>24</TD>\n"
        "<TD>3686400</TD>\n"
        "<TD>4194328</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "</TABLE></CENTER></BODY></HTML>\n";
    EXPECT_EQ(page, expected);
    ASSERT_EQ(images.size(), 3u); // the files follow the page's order
    EXPECT_EQ(images[0].mSetIndex, 1);
    EXPECT_EQ(images[2].mSetIndex, 3);
}

TEST(ImageDump, VideoStatsCountEveryImage) {
    std::vector<KivoAppBase::ImageMemory> images = SampleImages();
    images[3].mTextureFormat = "A4R4G4B4"; // counted nowhere but in the image count
    // Unlike the dump, this text includes the back buffer: two surfaces of 3,686,400 bytes make
    // 7,200 KB. Sizes round down to whole KB, so the extra 1023 bytes vanish and the 24 bytes in
    // RAM show as 0.
    EXPECT_EQ(KivoAppBase::VideoStatsText(images, 3, 256 * 1024 * 1024 + 1023, false),
              "Num Images: 4\r\n"
              "Num Sounds: 3\r\n"
              "Available Texture Memory: 262,144 KB\r\n"
              "Texture A8R8G8B8: 1 - 4,096 KB\r\n"
              "Surface A4R4G4B4: 2 - 7,200 KB\r\n"
              "RAM: 1 - 0 KB\r\n");
}
