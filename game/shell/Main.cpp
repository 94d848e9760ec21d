// The program entry. With BRINDLEWICK_SMOKE_TEST set, the program runs its own smoke test of
// the start-up road (see SmokeRun).

#include "engine/DistributorScreen.h"
#include "engine/GameApp.h"
#include "engine/LogoScreen.h"
#include "engine/TitleScreen.h"
#include "framework/WidgetManager.h"
#include "game/shell/GameDriver.h"
#include "game/shell/GameProgram.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"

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
    void AfterUpdate(GameApp* app) override {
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

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<SmokeRun> smoke;
    if (const char* folder = std::getenv("BRINDLEWICK_SMOKE_TEST"))
        smoke = std::make_unique<SmokeRun>(folder);
    const int status = RunGameProgram(argc, argv, smoke.get());
    if (smoke && smoke->mFailed) return 3;
    return status;
}
