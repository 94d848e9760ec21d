/*
 * Carries one HTTP request and its answer over a non-blocking IPv4 socket on a worker thread,
 * while the caller polls a result code. SendRaw ends any earlier transfer, splits the server
 * setting into its parts, stores the request and starts the worker, which connects, sends, then
 * parses headers and body out of one buffer. The two threads meet in atomics: the result code and
 * a stop flag that ends the worker's loops. SetResult raises that same flag, so a failure found
 * while parsing ends the transfer too. The strings have no lock and may be touched from outside
 * only once the worker has ended.
 */
#include "framework/crash/HTTPTransfer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HTTPTransfer gHTTPTransfer;

namespace {

constexpr int kReceiveStep = 256;
// A chunk-size line longer than this is not HTTP.
constexpr size_t kMaxChunkLine = 1024;

void SleepStep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// compare clamps the range to the text's length, so a text shorter than the prefix is simply
// unequal.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Decimal with an optional sign, stopping at the first other character (as atoi does), but
// saturating instead of overflowing: the value comes from the peer.
long long ParseDecimal(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value reaches 2^40, further digits are consumed but ignored, so it stays below
        // about 1.1e13 and cannot overflow.
        if (value < (1LL << 40)) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Hexadecimal chunk size; stops at the first other character (a chunk extension). -1 when
// there is no digit at all; saturates far above any size we accept.
long long ParseChunkSize(const std::string& text) {
    long long value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // The same cap as in ParseDecimal: one more digit on a value below 2^40 stays below 2^44.
        // "1A;x" gives 1 * 16 + 10 = 26.
        if (value < (1LL << 40)) value = value * 16 + digit;
    }
    return i == 0 ? -1 : value;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char above 127
        // may be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

HTTPTransfer::~HTTPTransfer() {
    RequestStop();
    while (mThreadStarted.load())
        SleepStep();
    // The flag falls shortly before the thread function returns, and destroying a std::thread that
    // is still joinable terminates the program.
    if (mThread.joinable()) mThread.join();
}

void HTTPTransfer::SendRaw(const std::string& request) {
    // Prepare must come first: through Abort it clears mRequest, and it ends the worker that might
    // still be reading it.
    Prepare();
    mRequest = request;
    StartThread();
}

void HTTPTransfer::Abort() {
    if (mThreadStarted.load()) {
        RequestStop();
        WaitDone();
    }
    // A worker that ended by itself still has to be joined, or StartThread's assignment to mThread
    // would terminate the program. The resets below rely on no worker running.
    if (mThread.joinable()) mThread.join();
    mResult = kResultIdle;
    mResponseBody.clear();
    mURL.clear();
    mRequest.clear();
    mPath.clear();
    mStopRequested = false;
    mStoppedByRequest = false;
}

// Sets two flags because SetResult raises mStopRequested as well; mStoppedByRequest lets Run tell
// a caller's stop from a failure.
void HTTPTransfer::RequestStop() {
    mStopRequested = true;
    mStoppedByRequest = true;
}

void HTTPTransfer::WaitDone() {
    while (mWorkerAlive.load())
        SleepStep();
}

void HTTPTransfer::SetResult(int code) {
    mResult = code;
    mStopRequested = true;
}

void HTTPTransfer::Prepare() {
    Abort();
    mURL = mServer;
    mResult = kResultRunning;
    mContentLength = 0;
    mPort = 80;
    mResponseBody.clear();
    mStopRequested = false;
    mStoppedByRequest = false;

    mProtocol.clear();
    std::string rest = mURL;
    size_t i = mURL.find("//");
    if (i != std::string::npos) {
        mProtocol = i >= 1 ? mURL.substr(0, i - 1) : std::string();
        rest = mURL.substr(i + 2);
    }
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        mHost = rest.substr(0, slash);
        mPath = rest.substr(slash);
    } else {
        mHost = rest;
        mPath.assign(1, '/');
    }
    size_t colon = mHost.find(':');
    if (colon != std::string::npos) {
        long long port = ParseDecimal(mHost.substr(colon + 1));
        // 0 marks an unusable port, such as 70000 or an empty one after the colon; Connect then
        // refuses it.
        mPort = port < 0 || port > 65535 ? 0 : static_cast<int>(port);
        mHost.resize(colon);
    }
}

void HTTPTransfer::StartThread() {
    // Both flags go up before the thread exists, so a WaitDone or Abort right after SendRaw cannot
    // miss the worker.
    mWorkerAlive = true;
    mThreadStarted = true;
    mThread = std::thread([this] { Run(); });
}

// Waits until the socket is ready. False means an error whose result is already set; true means
// ready or stopped, so callers test mStopRequested before relying on the socket.
bool HTTPTransfer::WaitSocket(bool readable, bool writable) {
    // poll rather than select: a descriptor number above FD_SETSIZE must not overrun a set.
    while (!mStopRequested.load()) {
        pollfd p{};
        p.fd = mSocket;
        p.events = POLLPRI | (readable ? POLLIN : 0) | (writable ? POLLOUT : 0);
        // The 100 ms limit bounds how long a stop request goes unnoticed on a silent connection.
        int n = poll(&p, 1, 100);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetResult(kResultSocketError);
            return false;
        }
        if (n == 0) continue;
        if (p.revents & (POLLPRI | POLLNVAL)) {
            SetResult(kResultSocketError);
            return false;
        }
        // An error or hang-up makes the socket readable and writable, as select reports it;
        // the next call on it tells what happened.
        const short errorBits = POLLERR | POLLHUP;
        if ((readable && (p.revents & (POLLIN | errorBits))) ||
            (writable && (p.revents & (POLLOUT | errorBits))))
            return true;
    }
    return true;
}

bool HTTPTransfer::Connect() {
    // Only plain HTTP is spoken here; a setting naming another scheme must not send the
    // report unencrypted to port 80.
    if ((!mProtocol.empty() && !EqualsIgnoringCase(mProtocol, "http")) || mPort <= 0) {
        SetResult(kResultConnectFailed);
        return false;
    }

    // A dotted address is used without a lookup. INADDR_NONE serves as the "no address" mark, also
    // after the lookup below.
    in_addr address{};
    if (inet_aton(mHost.c_str(), &address) == 0 || address.s_addr == INADDR_NONE) {
        addrinfo hints{};
        // The socket is IPv4, and the cast to sockaddr_in below depends on getting that family
        // only.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        address.s_addr = INADDR_NONE;
        if (!mHost.empty() && getaddrinfo(mHost.c_str(), nullptr, &hints, &found) == 0 && found) {
            address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        }
        if (found) freeaddrinfo(found);
        if (address.s_addr == INADDR_NONE) {
            SetResult(kResultNoHost);
            return false;
        }
    }

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = address;
    target.sin_port = htons(static_cast<uint16_t>(mPort));
    // On a non-blocking socket EINPROGRESS is the normal answer; the outcome is known once the
    // socket turns writable.
    if (connect(mSocket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
        SetResult(kResultConnectFailed);
        return false;
    }
    if (!WaitSocket(false, true)) {
        SetResult(kResultConnectFailed);
        return false;
    }
    if (mStopRequested.load()) return false;
    // A refused or unreachable connect shows as writable; only the socket error tells.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        SetResult(kResultConnectFailed);
        return false;
    }
    return true;
}

// send may take part of the data: if 600 of 1000 bytes go out, the next round waits again and
// continues at byte 600.
void HTTPTransfer::Send() {
    size_t sent = 0;
    while (sent < mRequest.size() && !mStopRequested.load()) {
        if (!WaitSocket(false, true) || mStopRequested.load()) break;
        // MSG_NOSIGNAL: a peer that closed or reset must give an error here, not SIGPIPE.
        ssize_t n = send(mSocket, mRequest.data() + sent, mRequest.size() - sent, MSG_NOSIGNAL);
        if (n < 1) {
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            SetResult(kResultSendFailed);
            break;
        }
        sent += static_cast<size_t>(n);
    }
    mRequest.erase(0, sent);
}

// What Receive has read and where it stands in the response.
struct HTTPTransfer::ReceiveState {
    std::string buffer;
    // Everything before this offset is already parsed; the steps advance it instead of cutting the
    // buffer each time.
    size_t pos = 0;
    bool chunked = false;
    bool headersDone = false;
    // 0 means that a chunk-size line comes next, not data.
    long long chunkRemaining = 0;
    long long lengthRemaining = 0;
    size_t pendingSkip = 0; // the CRLF after a chunk's data, when it has not arrived yet
    size_t headerBytes = 0;
    // Raised by a step that cannot go on with the bytes at hand, lowered by ReadMore. Without it,
    // half a line would be parsed again and again with no read between.
    bool needMore = true;
};

void HTTPTransfer::Receive() {
    ReceiveState state;
    while (!mStopRequested.load()) {
        // Drops parsed bytes in larger batches, so the remaining text is not moved for every line.
        // pos is the sole offset into the buffer, so nothing else needs adjusting.
        if (state.pos >= 4096) {
            state.buffer.erase(0, state.pos);
            state.pos = 0;
        }
        if (state.needMore || state.pos >= state.buffer.size()) {
            const ReadResult read = ReadMore(state);
            if (read == ReadResult::kClosed) break;
            if (read == ReadResult::kAgain) continue;
        }
        // In "5\r\nhello\r\n0\r\n" the CRLF after "hello" must go before the next size line is
        // read. If only '\r' has arrived, one byte stays pending for the next read.
        if (state.pendingSkip > 0) {
            size_t skip = std::min(state.pendingSkip, state.buffer.size() - state.pos);
            state.pos += skip;
            state.pendingSkip -= skip;
            if (state.pendingSkip > 0) {
                state.needMore = true;
                continue;
            }
        }
        const bool goOn = !state.headersDone ? ReceiveHeaderLine(state)
                          : state.chunked    ? ReceiveChunked(state)
                                             : ReceivePlain(state);
        if (!goOn) break;
    }
}

// kAgain covers a socket reported ready that then yields nothing; Receive simply waits again.
HTTPTransfer::ReadResult HTTPTransfer::ReadMore(ReceiveState& state) {
    if (!WaitSocket(true, false) || mStopRequested.load()) return ReadResult::kClosed;
    char data[kReceiveStep];
    ssize_t n = recv(mSocket, data, sizeof data, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadResult::kAgain;
    if (n < 1) return ReadResult::kClosed; // the server closed (or reset) the connection
    state.buffer.append(data, static_cast<size_t>(n));
    state.needMore = false;
    return ReadResult::kRead;
}

// The limit is tested before appending, so the body never exceeds it. The caller keeps count
// within the unread part of the buffer.
bool HTTPTransfer::AppendBody(ReceiveState& state, size_t count) {
    if (mResponseBody.size() + count > static_cast<size_t>(kMaxResponseBody)) {
        SetResult(kResultBadStatus);
        return false;
    }
    mResponseBody.append(state.buffer, state.pos, count);
    state.pos += count;
    return true;
}

bool HTTPTransfer::ReceiveHeaderLine(ReceiveState& state) {
    size_t end = state.buffer.find("\r\n", state.pos);
    if (end == std::string::npos) {
        // Unfinished text counts too, so an endless line without CRLF is also refused. Returning
        // true is enough, since SetResult's stop flag ends Receive's loop.
        if (state.headerBytes + (state.buffer.size() - state.pos) > static_cast<size_t>(kMaxHeaderBytes))
            SetResult(kResultBadStatus);
        state.needMore = true;
        return true;
    }
    std::string line = state.buffer.substr(state.pos, end - state.pos);
    state.pos = end + 2;
    state.headerBytes += line.size() + 2;
    if (state.headerBytes > static_cast<size_t>(kMaxHeaderBytes)) {
        SetResult(kResultBadStatus);
        return false;
    }
    if (StartsWith(line, "HTTP/1.")) {
        // "HTTP/1.1 200": the status is the three characters from position 9.
        std::string status = line.size() >= 12 ? line.substr(9, 3) : std::string();
        if (status == "404")
            SetResult(kResultNotFound);
        else if (status != "200")
            SetResult(kResultBadStatus);
    } else if (line == "Transfer-Encoding: chunked" ||
               (StartsWith(line, "Transfer-Encoding: ") && line.substr(19) != "identity")) {
        state.chunked = true;
    } else if (StartsWith(line, "Content-Length: ")) {
        mContentLength = ParseDecimal(line.substr(16));
        if (mContentLength > kMaxResponseBody) SetResult(kResultBadStatus);
    } else if (line.empty()) {
        state.headersDone = true;
        // The blank line ends the headers; from the next round on, Receive goes to a body step.
        state.lengthRemaining = mContentLength;
    }
    return true;
}

bool HTTPTransfer::ReceiveChunked(ReceiveState& state) {
    if (state.chunkRemaining == 0) {
        size_t end = state.buffer.find("\r\n", state.pos);
        if (end == std::string::npos) {
            if (state.buffer.size() - state.pos > kMaxChunkLine) SetResult(kResultBadStatus);
            state.needMore = true;
            return true;
        }
        long long size = ParseChunkSize(Trim(state.buffer.substr(state.pos, end - state.pos)));
        if (size <= 0) return false; // the last chunk, or no size at all
        // Refuses a chunk by its announced size, before reading its data. The subtraction cannot
        // go negative, as AppendBody keeps the body within the limit.
        if (size > kMaxResponseBody - static_cast<long long>(mResponseBody.size())) {
            SetResult(kResultBadStatus);
            return false;
        }
        state.chunkRemaining = size;
        state.pos = end + 2;
        return true;
    }
    size_t take =
        static_cast<size_t>(std::min<long long>(state.chunkRemaining, state.buffer.size() - state.pos));
    if (take == 0) {
        state.needMore = true;
        return true;
    }
    if (!AppendBody(state, take)) return false;
    state.chunkRemaining -= static_cast<long long>(take);
    if (state.chunkRemaining == 0) state.pendingSkip = 2;
    return true;
}

bool HTTPTransfer::ReceivePlain(ReceiveState& state) {
    size_t available = state.buffer.size() - state.pos;
    if (available == 0) {
        state.needMore = true;
        return true;
    }
    if (mContentLength < 1) {
        // No length: the body ends when the connection closes.
        return AppendBody(state, available);
    }
    // With 300 bytes due and 256 available, all 256 are taken and 44 remain; of a next 256, just
    // 44 are taken and the answer is false, which ends Receive.
    size_t take = static_cast<size_t>(std::min<long long>(state.lengthRemaining, available));
    if (!AppendBody(state, take)) return false;
    state.lengthRemaining -= static_cast<long long>(take);
    return state.lengthRemaining != 0;
}

void HTTPTransfer::Run() {
    mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (mSocket < 0) {
        // The exits below are shared by failure and success, so the socket is closed and the flags
        // are lowered on each path.
        SetResult(kResultSocketError);
    } else if (fcntl(mSocket, F_SETFL, fcntl(mSocket, F_GETFL) | O_NONBLOCK) != 0) {
        SetResult(kResultSocketError);
    } else if (!mStopRequested.load() && Connect()) {
        Send();
        if (!mStopRequested.load()) Receive();
    }

    if (mSocket >= 0) close(mSocket);
    mSocket = -1;
    if (mStoppedByRequest.load()) {
        mResult = kResultStopped;
    } else {
        int running = kResultRunning;
        // Becomes kResultDone only if still running, so an error code set on the way survives.
        mResult.compare_exchange_strong(running, kResultDone);
    }
    // Lowered last: whoever sees WaitDone return finds the socket closed and the result final.
    mThreadStarted = false;
    mWorkerAlive = false;
}
