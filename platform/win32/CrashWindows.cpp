#include "platform/win32/CrashWindows.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/SdlCrashWindows.h"
#include "platform/win32/WinInternal.h"

#include <SDL2/SDL.h>
#include <cstdio>

namespace {

// Without a display the report goes to standard error; with a display but no usable fonts,
// into a plain message box. Either way the answer is "Close Now".
class PlainCrashWindows : public CrashWindows {
public:
    explicit PlainCrashWindows(bool useBox) : mUseBox(useBox) {}
    Choice RunCrashWindow(const std::string& header, const std::string& report, bool, bool) override {
        std::string text = AnsiToUtf8(header + "\n\n" + report);
        if (!mUseBox ||
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fatal Error!", text.c_str(), nullptr) != 0) {
            std::fprintf(stderr, "Fatal Error!\n%s\n", text.c_str());
            std::fflush(stderr);
        }
        return kClose;
    }
    Choice RunDetailsWindow(const std::string&, bool, int, std::string*) override { return kAbort; }
    void RunProgressWindow(const PollFunction& poll, const std::function<std::string(int)>&,
                           const std::function<void()>& abort) override {
        abort();
        while (poll())
            SDL_Delay(20);
    }
    bool AskRetry(const std::string&) override { return false; }

private:
    bool mUseBox;
};

} // namespace

std::unique_ptr<CrashWindows> CrashWindows::Create() {
    // The same test the message boxes use.
    if (win32::Headless()) return std::make_unique<PlainCrashWindows>(false);
    auto windows = std::make_unique<SdlCrashWindows>();
    if (windows->Ready()) return windows;
    windows.reset();
    return std::make_unique<PlainCrashWindows>(SDL_WasInit(SDL_INIT_VIDEO) != 0 ||
                                               SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
}
