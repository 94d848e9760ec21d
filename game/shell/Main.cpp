// The program entry, until the game's own application class takes its place: one
// application object of a minimal class, initialised, started and deleted.

#include <cstdlib>

#include "framework/KivoAppBase.h"
#include "framework/Utilities.h"
#include "framework/WidgetManager.h"
#include "platform/win32/WinUser.h"

namespace {

class ShellApp : public KivoAppBase {
public:
    ShellApp() {
        mCompanyName = "Velmor";
        mProductName = "Brindlewick";
        mTitle = "Brindlewick";
        mRegistryKey = mCompanyName + "\\" + mProductName;
        mWidth = 1280;
        mHeight = 720;
        mMusicVolume = 0.4;
        mWidgetManager->mIgnoreRightAndMiddle = true;
        // For scripted runs: close the window after this many milliseconds.
        if (const char* after = std::getenv("BRINDLEWICK_CLOSE_AFTER_MS")) mCloseAfter = std::atoi(after);
    }

    void UpdateFrames() override {
        KivoAppBase::UpdateFrames();
        if (mCloseAfter > 0 && !mClosePosted && static_cast<int>(GetTickCount() - mStartTick) >= mCloseAfter) {
            mClosePosted = true;
            PostMessageA(mMainWindow, WM_CLOSE, 0, 0);
        }
    }

    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override {
        DebugPrint("Another instance asked for the window\r\n");
        KivoAppBase::HandleNotifyMessage(wParam, lParam);
    }

private:
    int mCloseAfter = 0;
    bool mClosePosted = false;
};

} // namespace

int main(int argc, char** argv) {
    SetCommandLineFromArgs(argc, argv);
    gHInstance = GetModuleHandleA(nullptr);
    KivoAppBase* app = new ShellApp();
    app->Init();
    app->Start();
    delete app;
    return 0;
}
