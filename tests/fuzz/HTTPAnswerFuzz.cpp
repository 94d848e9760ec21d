// The HTTP answer reader over arbitrary bytes, fed through a socket pair as a server would
// send them and then close: it ends, keeps no more body than its limit, and leaves a result
// from its table.
#include "framework/crash/HTTPTransfer.h"

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class AnswerReader : public HTTPTransfer {
public:
    // Reads the answer from the given socket as the worker does once the request is sent.
    int Read(int socket) {
        mSocket = socket;
        mResult = kResultRunning;
        mStopRequested = false;
        mContentLength = 0;
        mResponseBody.clear();
        Receive();
        mSocket = -1;
        return mResult.load();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    // The whole answer waits in the pair before reading starts; what the pair cannot hold
    // is left out, as a server cut off there would send it.
    const int buffer = 1 << 20;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(pair[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 1) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    AnswerReader reader;
    const int result = reader.Read(pair[0]);
    close(pair[0]);
    close(pair[1]);
    if (result != HTTPTransfer::kResultRunning && result != HTTPTransfer::kResultNotFound &&
        result != HTTPTransfer::kResultBadStatus)
        __builtin_trap();
    if (reader.GetResponseBody().size() > static_cast<size_t>(HTTPTransfer::kMaxResponseBody) ||
        reader.GetResponseBody().size() > sent)
        __builtin_trap();
    return 0;
}
