#pragma once

// Sends one prepared HTTP request over a non-blocking TCP socket on a worker thread of its
// own and reads the answer (status line, headers, chunked or length-delimited body). The
// caller never blocks on the network: it polls GetResult. One process-wide instance
// (gHTTPTransfer) serves the crash-report upload.

#include <atomic>
#include <string>
#include <thread>

class HTTPTransfer {
public:
    // Result codes, polled by the caller.
    enum Result {
        kResultDone = 0,        // ended without error (also before any transfer)
        kResultIdle = 1,        // reset by Abort, nothing running
        kResultRunning = 2,     // prepared or running
        kResultNotFound = 3,    // status 404
        kResultBadStatus = 4,   // any other status than 200, or a malformed or oversized answer
        kResultStopped = 5,     // stopped on request
        kResultSocketError = 6, // making the socket, or waiting on it, failed
        kResultNoHost = 7,      // the host name did not resolve
        kResultConnectFailed = 8,
        kResultSendFailed = 9,
    };

    // The answer's body is kept up to this size; a larger one fails the transfer.
    static constexpr int kMaxResponseBody = 1 << 20;
    // A status line plus headers beyond this size fail the transfer.
    static constexpr int kMaxHeaderBytes = 64 * 1024;

    HTTPTransfer() = default;
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // The server the next SendRaw connects to: a host name or dotted address, optionally
    // followed by ':' and a port; a leading "http://" and a path are accepted too.
    void SetServer(const std::string& server) { mServer = server; }
    const std::string& GetServer() const { return mServer; }

    // Ends any earlier transfer, then starts sending the complete request text.
    void SendRaw(const std::string& request);
    int GetResult() const { return mResult.load(); }
    // Stops a running worker and waits for it; leaves result 1.
    void Abort();
    // Asks the worker to stop at its next check (within 100 ms); returns at once.
    void RequestStop();
    // Sleeps in steps of 20 ms while a worker runs.
    void WaitDone();

    // Read these only while no worker runs (after WaitDone, or once GetResult is neither 2
    // nor 1 and WaitDone returned).
    const std::string& GetResponseBody() const { return mResponseBody; }
    const std::string& GetProtocol() const { return mProtocol; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }

protected:
    void Prepare();
    void StartThread();
    void SetResult(int code);
    bool WaitSocket(bool readable, bool writable);
    // Worker thread body.
    void Run();
    bool Connect();
    void Send();
    void Receive();
    // Receive's steps; the parsing ones answer false when the response is over (or refused).
    struct ReceiveState;
    enum class ReadResult { kRead, kAgain, kClosed };
    ReadResult ReadMore(ReceiveState& state);
    bool AppendBody(ReceiveState& state, size_t count);
    bool ReceiveHeaderLine(ReceiveState& state);
    bool ReceiveChunked(ReceiveState& state);
    bool ReceivePlain(ReceiveState& state);

    int mSocket = -1;     // open only while the worker runs
    std::string mRequest; // what is still to send; sent bytes are cut from its front
    std::string mURL;
    std::string mProtocol;
    std::string mHost;
    int mPort = 80;
    std::string mPath;
    long long mContentLength = 0;
    std::string mResponseBody;
    std::atomic<bool> mWorkerAlive{false};
    std::atomic<bool> mThreadStarted{false};
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mStoppedByRequest{false};
    std::atomic<int> mResult{kResultDone};

    std::string mServer;
    std::thread mThread;
};

// The process-wide instance, built during static initialisation.
extern HTTPTransfer gHTTPTransfer;
