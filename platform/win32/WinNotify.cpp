// Registered window messages and their broadcast between processes: each process that
// registers a name listens on a datagram socket "<name>.<pid>" in the runtime folder's
// "messages" folder; a broadcast of that message goes to every other such socket.

#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens every packet; PollBroadcasts drops a datagram that does not start with these eight bytes.
constexpr char kMagic[8] = {'B', 'W', 'M', 'S', 'G', '0', '0', '1'};

// mSocket and mPath are set together at the end of Listen. While they are -1 and empty the name is
// still registered and can be broadcast, but this process hears nothing from others.
struct Registration {
    std::string mName;     // as registered
    std::string mFileName; // sanitised, for the socket files
    int mSocket = -1;
    std::string mPath;
};

// Guards gRegistered. It is not recursive, and the public functions take it themselves, so none of
// them may be called with it held.
std::mutex gMutex;
std::map<UINT, Registration> gRegistered;

// The datagram as it travels, in the machine's own byte order: 8 + 4 + 4 + 8 + 8 = 32 bytes. mPad
// keeps the 64-bit fields aligned without hidden padding. Sender and receiver must agree on this
// layout, as the size is checked on arrival.
struct Packet {
    char mMagic[8];
    uint32_t mMessageNumber;
    uint32_t mPad;
    uint64_t mWParam;
    int64_t mLParam;
};

// The same number for the same name in every process: FNV-1a of the lower-cased name,
// folded into 0xC000..0xFFFF.
UINT NumberFor(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 16777619u;
    }
    return 0xC000u + (hash % 0x4000u);
}

// Dots become underscores too, so the first dot in a socket's file name is the one before the pid:
// "My Msg.1" gives "My_Msg_1". Different names can give the same result; the message number in the
// packet tells them apart.
std::string SafeFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '-' || c == '_') ? c : '_';
    }
    if (out.size() > 40) out.resize(40);
    return out.empty() ? "_" : out;
}

// The result of mkdir is ignored because the folder usually exists already; if it cannot be made,
// the later bind or opendir fails instead.
std::string MessagesFolder() {
    std::string folder = RuntimeFolder() + "/messages";
    mkdir(folder.c_str(), 0700);
    return folder;
}

// The path must fit with its terminating zero, hence >=: with the 108 bytes Linux gives sun_path,
// the longest path accepted has 107 characters. False means the address must not be used.
bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Called with gMutex held. Each failure returns with the registration untouched, so the name
// simply stays without a socket.
void Listen(Registration* registration) {
    std::string path = MessagesFolder() + "/" + registration->mFileName + "." + std::to_string(getpid());
    sockaddr_un address;
    if (!FillAddress(path, &address)) return;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str()); // a socket left by an earlier process with our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return;
    }
    registration->mSocket = fd;
    registration->mPath = path;
}

// Closes the sockets and removes their files at normal exit. gCleanUp is defined after gMutex and
// gRegistered in this file, so it is destroyed before them and can still use both.
struct CleanUp {
    ~CleanUp() {
        std::lock_guard<std::mutex> lock(gMutex);
        for (auto& [number, registration] : gRegistered) {
            if (registration.mSocket >= 0) close(registration.mSocket);
            if (!registration.mPath.empty()) unlink(registration.mPath.c_str());
        }
    }
} gCleanUp;

} // namespace

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    UINT number = NumberFor(name);
    // operator[] makes an empty entry for a new number; the empty mName marks it as new, so a
    // repeated registration returns the number without opening another socket.
    Registration& registration = gRegistered[number];
    if (registration.mName.empty()) {
        registration.mName = name;
        registration.mFileName = SafeFileName(name);
        Listen(&registration);
    }
    return number;
}

// Clipboard formats draw on the same numbers as messages, so a name registered both ways gives one
// number and one socket.
UINT RegisterClipboardFormatA(LPCSTR name) {
    return RegisterWindowMessageA(name);
}

namespace win32 {

bool IsRegisteredMessage(UINT message) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gRegistered.count(message) != 0;
}

void SendBroadcastToOtherProcesses(UINT message, WPARAM wParam, LPARAM lParam) {
    // The file prefix and our own path are copied under the lock, which is released before the
    // folder scan and the sends. The dot in the prefix keeps "Foo" from matching "FooBar.123".
    std::string prefix, own;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = gRegistered.find(message);
        if (found == gRegistered.end()) return;
        prefix = found->second.mFileName + ".";
        own = found->second.mPath;
    }
    std::string folder = MessagesFolder();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Targets are gathered before anything is sent, as the sending loop may unlink files from the
    // folder being read.
    std::vector<std::string> targets;
    while (dirent* entry = readdir(dir)) {
        std::string file = entry->d_name;
        if (file.compare(0, prefix.size(), prefix) != 0) continue;
        std::string path = folder + "/" + file;
        if (path != own) targets.push_back(path);
    }
    closedir(dir);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    Packet packet{};
    std::memcpy(packet.mMagic, kMagic, sizeof(kMagic));
    packet.mMessageNumber = message;
    packet.mWParam = wParam;
    packet.mLParam = lParam;
    for (const std::string& path : targets) {
        sockaddr_un address;
        if (!FillAddress(path, &address)) continue;
        // MSG_DONTWAIT keeps a receiver with a full queue from holding up the sender: that
        // receiver misses the message, but its socket file stays.
        ssize_t sent = sendto(fd, &packet, sizeof(packet), MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // Nobody listens there any more: the process ended without removing its socket.
        if (sent < 0 && (errno == ECONNREFUSED || errno == ENOENT)) unlink(path.c_str());
    }
    close(fd);
}

// The descriptors are lent for waiting on; the registrations still own and close them.
void BroadcastSockets(std::vector<int>* out) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [number, registration] : gRegistered)
        if (registration.mSocket >= 0) out->push_back(registration.mSocket);
}

void PollBroadcasts(std::vector<MSG>* out) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [number, registration] : gRegistered) {
        if (registration.mSocket < 0) continue;
        // Each socket is drained until recv fails, normally because nothing is left to read. A
        // rejected datagram, even an empty one, is consumed and the loop goes on to the next.
        for (;;) {
            Packet packet;
            ssize_t n = recv(registration.mSocket, &packet, sizeof(packet), MSG_DONTWAIT);
            if (n < 0) break;
            // Anything else on the socket is not ours to act on.
            if (n != static_cast<ssize_t>(sizeof(packet)) ||
                std::memcmp(packet.mMagic, kMagic, sizeof(kMagic)) != 0 || packet.mMessageNumber != number)
                continue;
            MSG msg{};
            msg.hwnd = HWND_BROADCAST;
            msg.message = number;
            msg.wParam = static_cast<WPARAM>(packet.mWParam);
            msg.lParam = static_cast<LPARAM>(packet.mLParam);
            // The time is that of reading, not of sending; the packet carries none.
            msg.time = GetTickCount();
            out->push_back(msg);
        }
    }
}

} // namespace win32
