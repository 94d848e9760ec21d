// The program entry, until the game's own application class takes its place: the engine's
// application on the sample content, with a title screen of its own that shows the loading
// bar while the game's data loads.

#include "base/Utilities.h"
#include "engine/AnimationStats.h"
#include "engine/Assets.h"
#include "engine/DistributorScreen.h"
#include "engine/GameApp.h"
#include "engine/LogoScreen.h"
#include "engine/TitleScreen.h"
#include "framework/WidgetManager.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/SceneStats.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"
#include "sound/MusicInterface.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The title screen of the sample game: its backdrop and logo, and the loading bar, which
// fills as the loading thread reads the data. The title music starts with it.
class ShellTitleScreen : public TitleScreen {
public:
    static constexpr int kBarY = 580;

    ShellTitleScreen()
        : TitleScreen(GetImageByName("TitleBackground")), mLogo(GetImageByName("GameLogo")),
          mBarBase(GetImageByName("LoadingBarBase")), mBar(GetImageByName("LoadingBar")) {}

    void AddedToManager(WidgetManager* manager) override {
        TitleScreen::AddedToManager(manager);
        if (gKivoApp && gKivoApp->mMusicInterface)
            gKivoApp->mMusicInterface->FadeIn(GetMusicId("title"), 0, 0.01, false);
    }

    void Draw(Graphics* g) override {
        TitleScreen::Draw(g);
        if (mLogo) g->DrawImage(mLogo, (mWidth - mLogo->mWidth) / 2, 120);
        if (mBarBase) g->DrawImage(mBarBase, (mWidth - mBarBase->mWidth) / 2, kBarY);
        if (!mBar || !gKivoApp) return;
        const int fill = static_cast<int>(gKivoApp->GetLoadingThreadProgress() * mBar->mWidth);
        if (fill > 0) g->DrawImage(mBar, (mWidth - mBar->mWidth) / 2, kBarY, Rect(0, 0, fill, mBar->mHeight));
    }

private:
    Image* mLogo; // the three are assets
    Image* mBarBase;
    Image* mBar;
};

// For the smoke test (BRINDLEWICK_SMOKE_TEST names a folder): the first frame of every screen
// of the start-up road is said on standard error, with the time since the application began
// and the monotonic clock's reading (the test compares that with its own from before the
// program was started), both of the moment the display shows the frame, and the screen is
// clicked away on the next update, so the logo's and the splashes' own times are not waited
// for. Each screen's first frame is captured, and the title screen's again once it shows the
// finished loading bar; then the window closes. The frames are written to the folder as the
// run ends. With the folder empty nothing is captured: a run for the time alone, as reading a
// frame back from the device costs the main thread time (and so its yield to the loading
// thread) that the start-up proper does not spend.
// Giving up after BRINDLEWICK_SMOKE_UPDATES updates (2000 by default) ends the run with 3.
class SmokeRun {
public:
    explicit SmokeRun(const char* folder) : mFolder(folder) {
        if (const char* limit = std::getenv("BRINDLEWICK_SMOKE_UPDATES")) mUpdateLimit = std::atoi(limit);
    }
    ~SmokeRun() {
        for (const auto& [screen, picture] : mShots)
            WritePngImage(mFolder + "/" + screen + ".png", *picture);
    }

    // After every drawn frame.
    void OnFrame(GameApp* app) {
        Widget* screen = app->mActiveModalMenu;
        const char* name = ScreenName(screen);
        if (!name || mDone) return;
        const bool title = std::strcmp(name, "title") == 0;
        if (screen != mLastScreen) {
            mLastScreen = screen;
            const long long shownUs = ShownUs(app);
            // The tick count is the same clock in milliseconds.
            std::fprintf(stderr, "smoke: %s drawn %u ms after start, update %d, monotonic %lld us\n", name,
                         static_cast<unsigned>(shownUs / 1000) - app->mStartTick, app->mUpdateCount, shownUs);
            if (!title) {
                Capture(app, name);
                mClickPending = true;
            } else {
                // The display shows one frame a refresh: this many stood between the first
                // frame and the title's, whatever the start-up itself took.
                D3D9DeviceStats stats;
                if (app->mRenderer && D3D9GetDeviceStats(app->mRenderer->mDevice, &stats))
                    std::fprintf(stderr, "smoke: title after %llu presents at %d Hz\n",
                                 static_cast<unsigned long long>(stats.presents), app->mSyncRate);
            }
        }
        // The title screen once more when the bar is complete.
        if (title && app->mLoadingComplete) {
            Capture(app, name);
            std::fprintf(stderr, "smoke: loading %d of %d\n", app->mLoadingDone.load(),
                         app->mLoadingTotal.load());
            mDone = true;
            PostMessageA(app->mMainWindow, WM_CLOSE, 0, 0);
        }
    }

    // Once per update.
    void OnUpdate(GameApp* app) {
        if (mDone) return;
        if (mClickPending) {
            mClickPending = false;
            app->mWidgetManager->MouseDown(app->mWidth / 2, app->mHeight / 2, 1);
            app->mWidgetManager->MouseUp(app->mWidth / 2, app->mHeight / 2, 1);
        }
        if (app->mUpdateCount > mUpdateLimit) {
            std::fprintf(stderr, "smoke: no title screen after %d updates\n", mUpdateLimit);
            mFailed = true;
            mDone = true;
            app->Shutdown();
        }
    }

    bool mFailed = false;

private:
    static const char* ScreenName(Widget* screen) {
        if (dynamic_cast<LogoScreen*>(screen)) return "logo";
        if (auto* splash = dynamic_cast<DistributorScreen*>(screen))
            return splash->mSplash && splash->mSplash->mFileName == "splash" ? "splash" : "splash2";
        if (dynamic_cast<TitleScreen*>(screen)) return "title";
        return nullptr;
    }

    // When the frame just presented is on the display: the frames wait for their refresh in
    // the device's queue, so that may come after the present returned.
    static long long ShownUs(GameApp* app) {
        std::int64_t shown = 0;
        if (app->mRenderer && D3D9GetLastFrameShown(app->mRenderer->mDevice, &shown)) return shown;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    void Capture(GameApp* app, const char* screen) {
        if (mFolder.empty()) return;
        Image* shot = app->mRenderer ? app->mRenderer->CaptureScreen() : nullptr;
        const std::uint32_t* bits = shot ? shot->GetBits() : nullptr;
        auto data = std::make_unique<ImageData>();
        if (bits && data->Create(shot->mWidth, shot->mHeight)) {
            std::memcpy(data->Bits(), bits,
                        static_cast<size_t>(shot->mWidth) * static_cast<size_t>(shot->mHeight) * 4);
            mShots.emplace_back(screen, std::move(data));
        }
        delete shot;
    }

    std::string mFolder;
    int mUpdateLimit = 2000;
    Widget* mLastScreen = nullptr; // compared only, never used
    bool mClickPending = false;
    bool mDone = false;
    std::vector<std::pair<std::string, std::unique_ptr<ImageData>>> mShots; // written at the end
};

constexpr std::size_t kMmapThreshold = 32u << 20;

// Pictures are decoded, copied and made into textures through buffers of megabytes. Left to
// itself the allocator maps each such buffer afresh and hands it back to the system when it is
// freed, so every picture pays for the system's new zeroed pages once more; kept in the heap,
// the next picture reuses pages already mapped. One heap serves every thread, so that the
// pictures decoded ahead on other threads use the pages the heap's warm-up mapped, and what
// they free serves the main thread's next buffer.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
}

// The start-up road needs some thirty-five megabytes of fresh memory: the device's buffers, the
// display's and the start-up pictures' textures on the main thread, the pictures decoded ahead
// on others. The system's first touch of a page is slow, one page after another. The heap is
// grown by that much at once, and helper threads have the system map its pages
// (MADV_POPULATE_WRITE, which leaves what is there as it is) while the program starts and
// allocates from it: a page that a thread comes to first it maps itself, as it would have
// anyway. Without that request of the system nothing happens. The range is mapped in pages of
// two megabytes where the system allows it: on this kind of virtual machine even a page the
// system mapped ahead costs a slow first touch when it is small, and a large page costs one
// for all of its two megabytes.
class HeapWarmUp {
public:
    static constexpr int kBlocks = 2;
    static constexpr std::size_t kBlockBytes = 18u << 20;
    static_assert(kBlockBytes < kMmapThreshold);
    static constexpr std::uintptr_t kLargePage = 2u << 20;
    static constexpr std::size_t kChunk = kLargePage;
    static constexpr int kHelpers = 3;

    HeapWarmUp() {
        // Blocks below the allocator's mapping threshold, cut one after another from the top of
        // the heap and freed at once: the heap keeps them (KeepFreedMemory) as one free range.
        void* blocks[kBlocks] = {};
        for (void*& block : blocks)
            block = std::malloc(kBlockBytes);
        std::uintptr_t from = UINTPTR_MAX, to = 0;
        for (void* block : blocks) {
            if (!block) continue;
            const auto at = reinterpret_cast<std::uintptr_t>(block);
            from = std::min(from, at);
            to = std::max(to, at + kBlockBytes);
        }
        for (void* block : blocks)
            std::free(block);
        if (to == 0) return;
        const std::uintptr_t page = 4096;
        mFrom = (from + page - 1) & ~(page - 1);
        mTo = to & ~(page - 1);
        const std::uintptr_t largeFrom = (mFrom + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t largeTo = mTo & ~(kLargePage - 1);
        // Refused where large pages are off: the helpers then map small ones.
        if (largeTo > largeFrom)
            madvise(reinterpret_cast<void*>(largeFrom), largeTo - largeFrom, MADV_HUGEPAGE);
        for (int i = 0; i < kHelpers; ++i)
            mHelpers.emplace_back([this] { PopulateChunks(); });
    }
    ~HeapWarmUp() {
        for (std::thread& helper : mHelpers)
            helper.join();
    }
    HeapWarmUp(const HeapWarmUp&) = delete;
    HeapWarmUp& operator=(const HeapWarmUp&) = delete;

private:
    // In address order, the order in which buffers are cut from the heap. Only on processors
    // that would be idle otherwise: on a busy machine the helpers must not take the main
    // thread's share of the processor, and what they leave undone it does itself.
    void PopulateChunks() {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        for (;;) {
            const std::uintptr_t from = mFrom + mNext.fetch_add(kChunk);
            if (from >= mTo) return;
            if (madvise(reinterpret_cast<void*>(from), std::min<std::uintptr_t>(kChunk, mTo - from),
                        MADV_POPULATE_WRITE) != 0)
                return;
        }
    }

    std::uintptr_t mFrom = 0, mTo = 0;
    std::atomic<std::uintptr_t> mNext{0};
    std::vector<std::thread> mHelpers;
};

class ShellApp : public GameApp {
public:
    ShellApp() : GameApp("Brindlewick", "v1.0", 1280, 720) {
        mMusicVolume = 0.4;
        mWidgetManager->mIgnoreRightAndMiddle = true;
        SetGameLoadingStepHook([] {
            if (gGameApp) gGameApp->StepLoadingProgress();
        });
        // For scripted runs: close the window after this many milliseconds.
        if (const char* after = std::getenv("BRINDLEWICK_CLOSE_AFTER_MS")) mCloseAfter = std::atoi(after);
        if (const char* folder = std::getenv("BRINDLEWICK_SMOKE_TEST")) mSmoke = new SmokeRun(folder);
    }
    ~ShellApp() override {
        SetGameLoadingStepHook(nullptr);
        delete mSmoke;
    }

    int CountLoadSteps() override { return CountGameLoadSteps(); }

    void LoadResources() override {
        GameApp::LoadResources();
        { GameStats game; }
        StepLoadingProgress();
        { HiddenObjectStats hiddenObjects(false); }
        { MinigameStats minigames(false); }
        { MinigameScriptStats minigameScripts; }
        StepLoadingProgress();
        { SceneStats scenes(false); }
        StepLoadingProgress();
        if (!mScreenSaverMode) MyLocalization localization;
        StepLoadingProgress();
    }

    TitleScreen* CreateTitleScreen() override { return new ShellTitleScreen(); }

    void UpdateFrames() override {
        GameApp::UpdateFrames();
        if (mSmoke) mSmoke->OnUpdate(this);
        if (mCloseAfter > 0 && !mClosePosted &&
            static_cast<int>(GetTickCount() - mStartTick) >= mCloseAfter) {
            mClosePosted = true;
            PostMessageA(mMainWindow, WM_CLOSE, 0, 0);
        }
    }

    bool DrawIfDirty() override {
        const bool drew = GameApp::DrawIfDirty();
        if (drew && mSmoke) mSmoke->OnFrame(this);
        return drew;
    }

    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override {
        DebugPrint("Another instance asked for the window\r\n");
        GameApp::HandleNotifyMessage(wParam, lParam);
    }

    SmokeRun* mSmoke = nullptr; // owned; only for the smoke test

private:
    int mCloseAfter = 0;
    bool mClosePosted = false;
};

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemory();
    HeapWarmUp warmUp;
    SetCommandLineFromArgs(argc, argv);
    gHInstance = GetModuleHandleA(nullptr);
    auto* app = new ShellApp();
    app->Init();
    app->Start();
    const bool failed = app->mSmoke && app->mSmoke->mFailed;
    delete app;
    return failed ? 3 : 0;
}
