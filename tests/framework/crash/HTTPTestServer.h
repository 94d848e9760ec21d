#pragma once

// A one-connection HTTP server on 127.0.0.1 for tests, on a thread of its own: it accepts a
// single client, reads its request (headers and a Content-Length body), answers with a
// scripted byte string and closes. Variants reset the connection or never read.

#include <atomic>
#include <string>
#include <thread>

class HTTPTestServer {
public:
    struct Script {
        std::string response;       // sent once the whole request arrived
        bool dribble = false;       // send the response one byte at a time
        size_t resetAfterBytes = 0; // when not 0: read this much, then reset the connection
        bool neverRead = false;     // accept, then read nothing until stopped
        size_t streamBytes = 0;     // after the response, send this many more bytes
    };

    explicit HTTPTestServer(Script script);
    ~HTTPTestServer();

    int Port() const { return mPort; }
    // "127.0.0.1:<port>", for HTTPTransfer::SetServer.
    std::string Address() const;
    // Waits for the connection to end, then gives what the client sent.
    std::string Request();
    bool Accepted() const { return mAccepted.load(); }

private:
    void Serve();

    Script mScript;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAccepted{false};
    std::string mRequest;
    std::thread mThread;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedLoopbackPort();
