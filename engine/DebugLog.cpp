#include "engine/DebugLog.h"

#include "base/Utilities.h"
#include "engine/Constants.h"
#include "platform/win32/RegistryStore.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::atomic<bool> sEnabled{false};
std::atomic<DebugLogClock> sClock{LocalNow};
// Guards only the path text: the loading thread sets it while the main thread may read it.
std::mutex sPathLock;
std::string sPath;
std::atomic<bool> sForwardSettingsReports{false}; // set by opening, until the first line

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string Stamp(const std::tm& when) {
    char stamp[64];
    if (std::strftime(stamp, sizeof(stamp), "%m/%d/%y %H:%M:%S", &when) == 0) return "";
    return stamp;
}

// One write call per line, so appenders never interleave within a line and a crash can at
// most lose the line in flight.
void AppendLine(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // A line cut short (a full disk) is taken back, so the next line does not run on from it.
    if (done > 0 && done < line.size()) {
        off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(done)) ftruncate(fd, end - static_cast<off_t>(done));
    }
    fdatasync(fd);
    close(fd);
}

} // namespace

bool DebugLogWanted() {
    return GetConstantInt("logging") > 0;
}

void OpenDebugLog(bool loggingEnabled, const std::string& productName) {
    if (!loggingEnabled || !IsPlainFileName(productName)) {
        CloseDebugLog();
        return;
    }
    char desktop[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) != S_OK) {
        CloseDebugLog();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sPathLock);
        sPath = std::string(desktop) + "/" + productName + ".log";
    }
    sForwardSettingsReports = true;
    sEnabled = true;
}

void CloseDebugLog() {
    sEnabled = false;
    sForwardSettingsReports = false;
    RegistryStore::SetReportHook(nullptr);
    std::lock_guard<std::mutex> lock(sPathLock);
    sPath.clear();
}

void WriteDebugLog(const std::string& text, bool stamped) {
    if (!sEnabled) return;
    std::string path = GetDebugLogPath();
    if (path.empty()) return;
    std::string line;
    if (stamped) line = "[" + Stamp(sClock.load()()) + "] ";
    line += text;
    line += "\r\n";
    AppendLine(path, line);
    // What the settings store reported (a settings folder it cannot write, a damaged file)
    // follows the run's first line, including what it said before the log was opened.
    if (sForwardSettingsReports.exchange(false))
        RegistryStore::SetReportHook([](const std::string& report) { WriteDebugLog(report, true); });
}

void DebugLogLine(const std::string& text) {
    DebugPrint("%s\r\n", text.c_str());
    WriteDebugLog(text, true);
}

std::string GetDebugLogPath() {
    std::lock_guard<std::mutex> lock(sPathLock);
    return sPath;
}

void SetDebugLogClock(DebugLogClock clock) {
    sClock = clock ? clock : LocalNow;
}
