#include "framework/CrashWindows.h"

#include <cstdio>

namespace {

// Without a display: the windows' texts go to standard error and the answer is "Close Now".
class HeadlessCrashWindows : public CrashWindows {
public:
    Choice RunCrashWindow(const std::string& header, const std::string& report, bool, bool) override {
        std::fprintf(stderr, "Fatal Error!\n%s\n%s\n", header.c_str(), report.c_str());
        return kClose;
    }
    Choice RunDetailsWindow(const std::string&, bool, int, std::string*) override { return kAbort; }
    void RunProgressWindow(const PollFunction&, const std::function<std::string(int)>&,
                           const std::function<void()>& abort) override {
        abort();
    }
    bool AskRetry(const std::string&) override { return false; }
};

} // namespace

std::unique_ptr<CrashWindows> CrashWindows::Create() { return std::make_unique<HeadlessCrashWindows>(); }
