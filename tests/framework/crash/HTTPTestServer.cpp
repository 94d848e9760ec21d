/*
 * Serves one scripted loopback connection on a thread that the constructor starts. Serve() accepts
 * a client, then follows the script: it idles, resets the connection, or reads a full request and
 * answers it. Waits for the socket are cut into short polls so that mStop is noticed soon.
 * mRequest has no lock; it is written by the thread and handed out by Request() only after the
 * join.
 */
#include "tests/framework/crash/HTTPTestServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// sin_port stays 0, so the system picks a free port and getsockname() reports which one. A failed
// setup aborts the process, as no test could go on without the socket.
int ListenOnLoopback(int* port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) std::abort();
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    *port = ntohs(a.sin_port);
    return s;
}

// Waits up to 100 ms for the descriptor; false on time-out.
bool Ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, 100) > 0;
}

// Gives npos until the blank line has arrived. With the blank line at 40 and a Content-Length of
// 5, the result is 40 + 4 + 5 = 49; without that header the body counts as empty. A match behind
// the blank line is body text and is ignored. 16 is the length of "Content-Length: ".
size_t ExpectedRequestSize(const std::string& request) {
    size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos) return std::string::npos;
    size_t body = 0;
    size_t at = request.find("Content-Length: ");
    if (at != std::string::npos && at < end) body = std::strtoul(request.c_str() + at + 16, nullptr, 10);
    return end + 4 + body;
}

} // namespace

HTTPTestServer::HTTPTestServer(Script script) : mScript(std::move(script)) {
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns.
    mListen = ListenOnLoopback(&mPort);
    mThread = std::thread([this] { Serve(); });
}

HTTPTestServer::~HTTPTestServer() {
    // Must be set before the join, or a server that no client visited would wait for one forever.
    // The listening socket is closed last because Serve() polls it.
    mStop = true;
    if (mThread.joinable()) mThread.join();
    close(mListen);
}

std::string HTTPTestServer::Address() const {
    return "127.0.0.1:" + std::to_string(mPort);
}

std::string HTTPTestServer::Request() {
    if (mThread.joinable()) mThread.join();
    return mRequest;
}

void HTTPTestServer::Serve() {
    int client = -1;
    while (!mStop && client < 0) {
        if (Ready(mListen, POLLIN)) client = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    mAccepted = true;

    if (mScript.neverRead) {
        while (!mStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        close(client);
        return;
    }

    // Read the request (or, for a reset, the first bytes of it).
    char data[4096];
    while (!mStop) {
        // Worked out anew on each pass, since the size becomes known only once the headers are
        // complete.
        size_t want = mScript.resetAfterBytes ? mScript.resetAfterBytes : ExpectedRequestSize(mRequest);
        if (want != std::string::npos && mRequest.size() >= want) break;
        if (!Ready(client, POLLIN)) continue;
        ssize_t n = recv(client, data, sizeof data, 0);
        if (n <= 0) break;
        mRequest.append(data, static_cast<size_t>(n));
    }

    if (mScript.resetAfterBytes) {
        // Close our side first, so the client is half-closed when the reset comes: its next
        // send then fails with EPIPE, the error that raises SIGPIPE unless suppressed.
        shutdown(client, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Lingering switched on with a time of zero makes close() send a reset instead of an
        // orderly end.
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(client);
        return;
    }

    // Keeps the single bytes of a dribbled response from being gathered into larger segments while
    // earlier ones await acknowledgement.
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (mScript.dribble) {
        for (char c : mScript.response) {
            send(client, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } else {
        send(client, mScript.response.data(), mScript.response.size(), MSG_NOSIGNAL);
    }
    std::string filler(4096, 'x');
    // Whole filler blocks are sent, so the total may pass streamBytes by less than one block. A
    // client that has had enough and closes ends the loop through the failed send; MSG_NOSIGNAL
    // keeps that from raising SIGPIPE.
    for (size_t sent = 0; sent < mScript.streamBytes && !mStop;) {
        if (!Ready(client, POLLOUT)) continue;
        ssize_t n = send(client, filler.data(), filler.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    // Ends the response for a client that reads to the close, while this side can still receive.
    // Closing with unread input could reset the connection and cost the client the end of the
    // answer.
    shutdown(client, SHUT_WR);
    // Let the client read to the end before the descriptor goes.
    while (!mStop && Ready(client, POLLIN) && recv(client, data, sizeof data, 0) > 0) {
    }
    close(client);
}

int ClosedLoopbackPort() {
    int port = 0;
    // Listening first and closing again yields a port that was free a moment ago, so that a
    // connect to it is refused.
    int s = ListenOnLoopback(&port);
    close(s);
    return port;
}
