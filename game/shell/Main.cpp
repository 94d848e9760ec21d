// The program entry. With BRINDLEWICK_SMOKE_TEST set, the program runs its own smoke test of
// the start-up road to the main menu (see SmokeRun).

#include "engine/DistributorScreen.h"
#include "engine/GameApp.h"
#include "engine/LogoScreen.h"
#include "engine/TitleScreen.h"
#include "engine/Transition.h"
#include "framework/WidgetManager.h"
#include "game/shell/GameDriver.h"
#include "game/shell/GameProgram.h"
#include "game/shell/MainMenu.h"
#include "game/shell/MyTitleScreen.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSmokeName = "Smoke Run";

long long MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// For the smoke test (BRINDLEWICK_SMOKE_TEST names a folder): the first frame of every screen
// of the start-up road is said on standard error, with the time since the application began
// and the monotonic clock's reading (the test compares that with its own from before the
// program was started), both of the moment the display shows the frame, and the screen is
// clicked away on the next update, so the logo's and the splashes' own times are not waited
// for. Once loading is done the title screen either asks for a name, which is typed as key
// events with Enter after it, or goes on by itself; the main menu's first frame is said in the
// same way, and once its transition is over the window closes. The longest pass of the main
// loop while the loading thread runs (see TimePass) is said when loading is done.
// Each screen's first frame is captured ("title" once loading is done, "main_menu" after its
// transition); the frames are written to the folder as the run ends. With the folder empty
// nothing is captured: a run for the time alone, as reading a frame back from the device costs
// the main thread time (and so its yield to the loading thread) that the start-up proper does
// not spend. Giving up after BRINDLEWICK_SMOKE_UPDATES updates (2000 by default) ends the run
// with 3.
class SmokeRun : public GameDriver {
public:
    explicit SmokeRun(const char* folder) : mFolder(folder) {
        if (const char* limit = std::getenv("BRINDLEWICK_SMOKE_UPDATES")) mUpdateLimit = std::atoi(limit);
    }
    ~SmokeRun() override {
        for (const auto& [screen, picture] : mShots)
            WritePngImage(mFolder + "/" + screen + ".png", *picture);
    }

    // After every drawn frame.
    void AfterFrame(GameApp* app) override {
        TimePass(app);
        if (mDone) return;
        if (MainMenu* menu = FindMenu<MainMenu>(app)) {
            MainMenuFrame(app, menu);
            return;
        }
        Widget* screen = app->mActiveModalMenu;
        const char* name = ScreenName(screen);
        if (!name) return;
        const bool title = std::strcmp(name, "title") == 0;
        if (screen != mLastScreen) {
            mLastScreen = screen;
            Say(app, name);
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
        // The title screen once more when loading is done: with the name field, or on its way.
        if (title && app->mLoadingComplete && !mTitleDone) {
            mTitleDone = true;
            Capture(app, name);
            std::fprintf(stderr, "smoke: loading %d of %d\n", app->mLoadingDone.load(),
                         app->mLoadingTotal.load());
            std::fprintf(stderr, "smoke: longest pass while loading %lld us of %d\n", mLongestPassUs,
                         mLoadingPasses);
            auto* titleScreen = dynamic_cast<MyTitleScreen*>(screen);
            if (titleScreen && titleScreen->mNameField) {
                std::fprintf(stderr, "smoke: name entry\n");
                mTypePending = true;
            }
        }
    }

    // Once per update.
    void AfterUpdate(GameApp* app) override {
        TimePass(app);
        if (mDone) return;
        if (mClickPending) {
            mClickPending = false;
            app->mWidgetManager->MouseDown(app->mWidth / 2, app->mHeight / 2, 1);
            app->mWidgetManager->MouseUp(app->mWidth / 2, app->mHeight / 2, 1);
        }
        if (mTypePending) {
            mTypePending = false;
            TypeName(app);
        }
        if (app->mUpdateCount > mUpdateLimit) {
            std::fprintf(stderr, "smoke: no main menu after %d updates\n", mUpdateLimit);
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

    // The main loop's passes are timed by the driver's calls, which every pass that updates or
    // draws makes: the longest time between two calls stands for the longest pass. A time
    // counts as loading when the loading thread ran at the call that began it.
    void TimePass(GameApp* app) {
        const long long now = MonotonicUs();
        if (mLoadingAtLastCall) {
            mLongestPassUs = std::max(mLongestPassUs, now - mLastCallUs);
            ++mLoadingPasses;
        }
        mLastCallUs = now;
        mLoadingAtLastCall = app->mLoadingThreadStarted && !app->mLoadingThreadDone;
    }

    template <typename T> static T* FindMenu(GameApp* app) {
        for (Menu* menu : app->mRegisteredMenus)
            if (auto* found = dynamic_cast<T*>(menu)) return found;
        return nullptr;
    }

    // The tick count is the same clock as the application's start in milliseconds.
    static void Say(GameApp* app, const char* name) {
        const long long shownUs = ShownUs(app);
        std::fprintf(stderr, "smoke: %s drawn %u ms after start, update %d, monotonic %lld us\n", name,
                     static_cast<unsigned>(shownUs / 1000) - app->mStartTick, app->mUpdateCount, shownUs);
    }

    void MainMenuFrame(GameApp* app, MainMenu* menu) {
        if (menu != mLastScreen) {
            mLastScreen = menu;
            Say(app, "main menu");
        }
        // The menu as it stays, once the transition over it has gone.
        if (FindMenu<Transition>(app)) return;
        Capture(app, "main_menu");
        mDone = true;
        PostMessageA(app->mMainWindow, WM_CLOSE, 0, 0);
    }

    // As a player types: a key down, its character and the key up, for each letter; then Enter.
    static void TypeName(GameApp* app) {
        auto key = [app](WPARAM virtualKey, char c) {
            PostMessageA(app->mMainWindow, WM_KEYDOWN, virtualKey, 0);
            if (c) PostMessageA(app->mMainWindow, WM_CHAR, static_cast<unsigned char>(c), 0);
            PostMessageA(app->mMainWindow, WM_KEYUP, virtualKey, 0);
        };
        for (const char* c = kSmokeName; *c; ++c) {
            const char upper = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
            key(static_cast<WPARAM>(upper == ' ' ? VK_SPACE : upper), *c);
        }
        key(VK_RETURN, 0);
    }

    // When the frame just presented is on the display: the frames wait for their refresh in
    // the device's queue, so that may come after the present returned.
    static long long ShownUs(GameApp* app) {
        std::int64_t shown = 0;
        if (app->mRenderer && D3D9GetLastFrameShown(app->mRenderer->mDevice, &shown)) return shown;
        return MonotonicUs();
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
    bool mTypePending = false;
    bool mTitleDone = false;
    bool mDone = false;
    long long mLastCallUs = 0;
    bool mLoadingAtLastCall = false;
    long long mLongestPassUs = 0;
    int mLoadingPasses = 0;
    std::vector<std::pair<std::string, std::unique_ptr<ImageData>>> mShots; // written at the end
};

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<SmokeRun> smoke;
    if (const char* folder = std::getenv("BRINDLEWICK_SMOKE_TEST"))
        smoke = std::make_unique<SmokeRun>(folder);
    const int status = RunGameProgram(argc, argv, smoke.get());
    if (smoke && smoke->mFailed) return 3;
    return status;
}
