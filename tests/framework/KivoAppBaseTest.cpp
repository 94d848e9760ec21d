/*
 * Exercises the application object from construction to destruction, with its error reporting,
 * clipboard, crash text and images. The tests set public fields directly, then read back fields,
 * captured stderr or a written file. Work asked for on a worker thread waits until Process runs on
 * the test's own thread, so those tests store the current thread id as the primary one before the
 * worker starts. The object registers itself in gKivoApp, so a test has to destroy its application
 * before the next one builds another.
 */
#include "framework/KivoAppBase.h"

#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "sound/MusicInterface.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Records how often the shutdown hook ran and on which thread, which tells a mere request from the
// shutdown itself. Plain fields are enough because the worker is joined before they are read.
class CountingApp : public KivoAppBase {
public:
    void PreShutdownHook() override {
        ++mShutdowns;
        mShutdownThread = GetCurrentThreadId();
    }
    int mShutdowns = 0;
    DWORD mShutdownThread = 0;
};

} // namespace

TEST(KivoAppBase, ConstructionPublishesTheOneApplication) {
    EXPECT_EQ(gKivoApp, nullptr);
    {
        KivoAppBase app;
        EXPECT_EQ(gKivoApp, &app);
        EXPECT_NE(app.mWidgetManager, nullptr);
        EXPECT_EQ(app.mWidgetManager->mApp, &app);
        EXPECT_NE(app.mExecutablePath.find("framework_tests"), std::string::npos);
        // The folder keeps its trailing slash through the + 1: /a/b/framework_tests gives /a/b/.
        EXPECT_EQ(app.mStartFolder, app.mExecutablePath.substr(0, app.mExecutablePath.rfind('/') + 1));
        EXPECT_EQ(app.mProductVersion, "1.0.0");
        EXPECT_FALSE(app.mScreenSaverMode); // no ".scr"
        EXPECT_EQ(app.mSystemMouseSpeed, 10);
        EXPECT_EQ(app.mWidth, 640);
        EXPECT_EQ(app.mUpdatePeriod, 10);
        EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    }
    EXPECT_EQ(gKivoApp, nullptr);
}

TEST(KivoAppBase, ShutdownFromAnotherThreadHappensOnceOnTheMainThread) {
    FakeClock clock;
    auto* app = new CountingApp();
    app->mPrimaryThreadId = GetCurrentThreadId();
    std::thread other([app] {
        app->Shutdown();
        app->Shutdown();
    });
    other.join();
    EXPECT_FALSE(app->mShuttingDown);
    EXPECT_TRUE(app->mShutdownRequested);
    EXPECT_EQ(app->mShutdowns, 0);

    app->Process(true); // the loop's next timing step performs it
    EXPECT_TRUE(app->mShuttingDown);
    EXPECT_TRUE(app->mLeaveLoops);
    EXPECT_EQ(app->mShutdowns, 1);
    EXPECT_EQ(app->mShutdownThread, GetCurrentThreadId());
    app->Shutdown();
    delete app; // the destructor does not shut down again
    EXPECT_EQ(gKivoApp, nullptr);
}

TEST(KivoAppBase, DestructorWaitsForTheLoadingThreadBeforeFreeingWhatItUses) {
    // Under the sanitizers, a thread still reading the music interface after it was freed
    // is an error; the destructor has to join the loading thread first.
    struct LoadingApp : KivoAppBase {
        // Twenty rounds of 2 ms keep the thread reading for at least 40 ms, to overlap the delete
        // below. After setting mStarted it touches only a base class member, since mStarted is
        // gone before the base destructor begins.
        void LoadingThreadProc() override {
            mStarted = true;
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                mMusicInterface->IsPlaying(1);
            }
        }
        std::atomic<bool> mStarted{false};
    };
    auto* app = new LoadingApp();
    app->mMusicInterface = new MusicInterface();
    app->StartLoadingThread();
    // Without this wait the derived part could be destroyed before the thread makes its virtual
    // call, and this override would not run.
    while (!app->mStarted)
        std::this_thread::yield();
    delete app;
}

TEST(KivoAppBase, ImageSetStaysWholeUnderTwoThreads) {
    KivoAppBase app;
    // The addresses are made up and point to no Image, so nothing may dereference them, the
    // application's destructor included. The threads' ranges, 0x100010 to 0x107D00 and 0x900010 to
    // 0x907D00, do not overlap.
    auto churn = [&app](uintptr_t base) {
        for (uintptr_t i = 1; i <= 2000; ++i) {
            auto* image = reinterpret_cast<Image*>(base + i * 16);
            app.AddImage(image);
            if (i % 2 == 0) app.RemoveImage(image);
        }
    };
    std::thread a(churn, 0x100000), b(churn, 0x900000);
    a.join();
    b.join();
    // Each thread adds 2000 entries and removes the 1000 with even i, so 1000 remain from each.
    EXPECT_EQ(app.mImageSet.size(), 2000u);
}

TEST(KivoAppBase, CrashInformationText) {
    FakeClock clock;
    KivoAppBase app;
    app.mProductName = "Brindlewick";
    app.mProductVersion = "1.0.0";
    // Chosen with letters in it to show that the id is printed as upper-case hex without a prefix.
    app.mPrimaryThreadId = 0x1A2B;
    app.mStartTick = clock.mNow - 3725000; // started 1 h 2 min 5 s ago
    EXPECT_EQ(app.GetCrashInfoText(), "Product: Brindlewick\r\nVersion: 1.0.0\r\nTime Loaded: 01:02:05\r\n"
                                      "Fullscreen: No\r\nPrimary ThreadId: 1A2B\r\n");
    app.mWindowIsWindowed = false;
    EXPECT_NE(app.GetCrashInfoText().find("Fullscreen: Yes\r\n"), std::string::npos);
}

TEST(KivoAppBase, ScreenSaverErrorsGoToTheFileAndEachRunStartsIt) {
    std::string folder = MakeTestFolder("screen-saver-errors");
    // Each run is a separate process, so chdir does not move the test program itself. The child
    // leaves through _exit, which keeps it from returning into the test runner or flushing output
    // buffers inherited from the parent. Its code is 0 when MsgBox answers 1, 1 for another answer
    // and 2 when the folder cannot be entered.
    auto run = [&folder](const char* first, const char* second) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(2);
            KivoAppBase app;
            app.mScreenSaverMode = true;
            app.ShowFatalError(first);
            int answer = app.MsgBox("Caption", second);
            _exit(answer == 1 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    };
    ASSERT_EQ(run("first run", "more"), 0);
    ASSERT_EQ(run("second run", "again"), 0);
    std::string text = ReadTestFile(folder + "/ScrError.txt");
    // The first message of a run replaces the old file and later ones are appended, so only the
    // second run's two entries remain.
    EXPECT_EQ(text.find("first run"), std::string::npos) << text;
    ASSERT_EQ(text.rfind("second run ", 0), 0u) << text;
    EXPECT_NE(text.find("\nagain "), std::string::npos) << text;
    // "%s %s %u\n": the text, the time of day, the tick count.
    int h, m, s;
    unsigned tick;
    char rest[64];
    // The fifth conversion succeeds only if something follows the tick count, here the word
    // "again" of the next entry.
    EXPECT_EQ(std::sscanf(text.c_str(), "second run %d:%d:%d %u%63s", &h, &m, &s, &tick, rest), 5) << text;
}

TEST(KivoAppBase, FatalErrorShowsTheBoxAndReturns) {
    KivoAppBase app;
    testing::internal::CaptureStderr();
    app.ShowFatalError("Something broke");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FATAL ERROR: Something broke"), std::string::npos);
    app.mShuttingDown = true; // no box once shutting down
    testing::internal::CaptureStderr();
    app.ShowFatalError("Late");
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Late"), std::string::npos);
}

TEST(KivoAppBase, FatalErrorOfAnotherThreadIsShownByTheMainLoop) {
    FakeClock clock;
    KivoAppBase app;
    app.mPrimaryThreadId = GetCurrentThreadId();
    app.mWidgetManager->mKeyDown[int{'A'}] = true; // what the box resets must stay until it shows
    testing::internal::CaptureStderr();
    // Joining first means both calls have finished, so an empty capture shows that the worker
    // printed nothing.
    std::thread([&app] {
        app.ShowFatalError("Broken file");
        app.ShowFatalError("Second broken file");
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(app.mWidgetManager->mKeyDown[int{'A'}]);

    testing::internal::CaptureStderr();
    app.mLoopState = 1;
    app.Process(false);
    const std::string shown = testing::internal::GetCapturedStderr();
    const size_t first = shown.find("FATAL ERROR: Broken file");
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_GT(shown.find("FATAL ERROR: Second broken file"), first) << shown;
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[int{'A'}]);

    testing::internal::CaptureStderr();
    app.ShowPendingErrors(); // shown once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KivoAppBase, ClipboardKeepsTheProgramsEightBitText) {
    KivoAppBase app;
    // The space before the 5 is needed: a hex escape takes every hex digit after it, so without
    // the space it would read as 0x805.
    const std::string text = "caf\xE9 \x80 5"; // Windows-1252: e acute, euro sign
    app.CopyToClipboard(text);
    EXPECT_EQ(app.GetClipboard(), text);
}

TEST(KivoAppBase, LoadsAndCopiesImages) {
    HeadlessApp app(64, 48);
    app.Init();
    ASSERT_NE(app.mRenderer, nullptr);
    auto pixelsOf = [](Image* image) {
        const std::uint32_t* bits = image->GetBits();
        return bits ? std::vector<std::uint32_t>(bits, bits + image->mWidth * image->mHeight)
                    : std::vector<std::uint32_t>();
    };
    const std::string path = std::string(BW_SOURCE_DIR) + "/content/data/images/sample_glow";
    std::unique_ptr<Image> glow(app.GetImage(path, true, 2, 1, kImageFlagMinimalSubdivision));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->mName, path);
    EXPECT_EQ(glow->mWidth, 32);
    EXPECT_EQ(glow->mColumns, 2);
    EXPECT_EQ(glow->mFlags, static_cast<unsigned int>(kImageFlagMinimalSubdivision));
    EXPECT_TRUE(glow->mPremultiplied);
    EXPECT_EQ(app.mImageSet.count(glow.get()), 1u);
    EXPECT_EQ(app.GetImage(path + "_missing"), nullptr);

    // Its memory copy goes once it is uploaded; a copy still has every pixel.
    ASSERT_TRUE(app.mRenderer->EnsureTextures(glow.get()));
    // From here the pixels cannot come from mBits, so CopyImage and GetBits have to obtain them
    // another way.
    EXPECT_EQ(glow->mBits, nullptr);
    std::unique_ptr<Image> copy(app.CopyImage(glow.get()));
    const std::vector<std::uint32_t> pixels = pixelsOf(copy.get());
    EXPECT_EQ(pixels, pixelsOf(glow.get()));
    // Premultiplied: no channel above its alpha.
    for (std::uint32_t p : pixels)
        ASSERT_LE((p >> 16) & 0xFF, p >> 24);
    EXPECT_EQ(copy->mColumns, 2);

    // A render target's pixels cannot be read: its copy is clear.
    Image target(true);
    target.Create(4, 4);
    target.FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), nullptr);
    std::unique_ptr<Image> blank(app.CopyImage(&target));
    // The 16 is 4 x 4 pixels; the target was filled with red, so zeros show that none of it
    // reached the copy.
    EXPECT_EQ(pixelsOf(blank.get()), std::vector<std::uint32_t>(16, 0u));
    EXPECT_EQ(app.CopyImage(nullptr), nullptr);
}
