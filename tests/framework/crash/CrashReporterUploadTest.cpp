/*
 * Runs the crash report flow against a loopback server, with scripted answers standing in for the
 * user. CrashReporter::ShowMainWindow calls back into ScriptedWindows for each decision, and the
 * upload itself goes through the global gHTTPTransfer, whose result the tests read once the flow
 * has returned. The server setting and that transfer outlive a test, so the CrashUpload fixture
 * resets both. Received bodies are split back into parts, so that the order and the exact bytes of
 * the form fields can be compared.
 */
#include "framework/KivoAppBase.h"
#include "framework/crash/CrashReporter.h"
#include "framework/crash/HTTPTransfer.h"
#include "platform/win32/CrashWindows.h"
#include "tests/framework/crash/HTTPTestServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Has to equal the boundary that CrashReporter writes, since both the header check and Parts()
// depend on it.
const std::string kBoundary = "---------------------------7d3e1f30eec";

// Plays the user: its answers are set before the flow runs; it records what it was shown.
class ScriptedWindows : public CrashWindows {
public:
    Choice RunCrashWindow(const std::string& header, const std::string&, bool showSend,
                          bool sendEnabled) override {
        mCrashHeader = header;
        mShowSend = showSend;
        mSendEnabled = sendEnabled;
        return mCrashChoice;
    }
    Choice RunDetailsWindow(const std::string&, bool continueEnabled, int maxLength,
                            std::string* userText) override {
        mDetailsShown = true;
        mContinueEnabled = continueEnabled;
        mMaxLength = maxLength;
        *userText = mUserText;
        return mDetailsChoice;
    }
    void RunProgressWindow(const PollFunction& poll, const std::function<std::string(int)>&,
                           const std::function<void()>& abort) override {
        // The loop ends only when poll() returns false. The 20 second limit is there for a
        // transfer that hangs: abort() is then called on each pass until poll() gives up, so the
        // test fails on its result instead of blocking for good.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (poll()) {
            if (mAbortAtOnce || std::chrono::steady_clock::now() > limit) abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool AskRetry(const std::string& text) override {
        mRetryText = text;
        // The decrement happens even when the answer is no, so the final value also counts the
        // questions: starting at 1, the first call answers true and leaves 0, the second answers
        // false and leaves -1.
        return mRetries-- > 0;
    }

    Choice mCrashChoice = kSendReport;
    Choice mDetailsChoice = kContinue;
    std::string mUserText = "It crashed when I opened the map.";
    int mRetries = 0;
    bool mAbortAtOnce = false;

    std::string mCrashHeader, mRetryText;
    bool mShowSend = false, mSendEnabled = false, mDetailsShown = false, mContinueEnabled = false;
    int mMaxLength = 0;
};

class FieldsApp : public KivoAppBase {
public:
    void GetCrashReportFields(std::map<std::string, std::string>& fields) override {
        // Set in reverse on purpose of the check below: std::map iterates by key, so "build" comes
        // before "zeta" in the request.
        fields["zeta"] = "last";
        fields["build"] = "1234";
    }
};

// Splits a multipart body into (Content-Disposition and other part headers, value) pairs.
std::vector<std::pair<std::string, std::string>> Parts(const std::string& body, bool* closed) {
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string open = "--" + kBoundary + "\r\n";
    size_t at = 0;
    while (body.compare(at, open.size(), open) == 0) {
        at += open.size();
        size_t headEnd = body.find("\r\n\r\n", at);
        // Searching from headEnd lets an empty value work: its delimiter starts at headEnd + 4 and
        // the length comes out as 0. If headEnd is npos this search finds nothing either, so one
        // test after both is enough.
        size_t next = body.find("\r\n--" + kBoundary, headEnd);
        if (headEnd == std::string::npos || next == std::string::npos) break;
        parts.emplace_back(body.substr(at, headEnd - at), body.substr(headEnd + 4, next - headEnd - 4));
        // The CRLF before a delimiter belongs to the delimiter, not to the value. Skipping these
        // two characters puts the position on "--", where the loop condition and the closing check
        // both expect it.
        at = next + 2;
    }
    *closed = body.substr(at) == "--" + kBoundary + "--\r\n";
    return parts;
}

class CrashUpload : public ::testing::Test {
protected:
    // Without this the next test would start with the address of a server that is gone and with
    // the result of an earlier upload. NothingIsSentWithoutServerOrApplication sets no server
    // before its first run and relies on it.
    void TearDown() override {
        CrashReporter::SetServer("");
        gHTTPTransfer.Abort();
    }
};

TEST_F(CrashUpload, ServerReceivesTheFormFieldByField) {
    HTTPTestServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    CrashReporter::SetServer(server.Address());
    FieldsApp app;
    app.mProductName = "Brindlewick";
    app.mProductVersion = "v1.0";
    ScriptedWindows windows;
    const std::string report =
        "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A\r\nEnd\r\n";
    CrashReporter::ShowMainWindow(report, "Exception at 0001:00000030", &app, windows);

    EXPECT_EQ(windows.mCrashHeader, "An unexpected error has occured!");
    EXPECT_TRUE(windows.mShowSend);
    EXPECT_TRUE(windows.mSendEnabled);
    EXPECT_TRUE(windows.mContinueEnabled);
    EXPECT_EQ(windows.mMaxLength, 8191);
    EXPECT_EQ(gHTTPTransfer.GetResult(), HTTPTransfer::kResultDone);

    // Request() joins the server thread, so the text is complete and no longer being written when
    // it is examined.
    std::string request = server.Request();
    size_t headEnd = request.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    std::string body = request.substr(headEnd + 4);
    // Compares the whole header block, so header order counts too. Content-Length is expected to
    // be the size of what really followed the blank line, which catches a length computed from
    // anything but the final body.
    EXPECT_EQ(request.substr(0, headEnd + 4), "POST /kortal_error.php HTTP/1.1\r\n"
                                              "Content-Type: multipart/form-data; boundary=" +
                                                  kBoundary +
                                                  "\r\n"
                                                  "User-Agent: Mozilla/4.0 (compatible; Orvane)\r\n"
                                                  "Host: " +
                                                  server.Address() +
                                                  "\r\n"
                                                  "Content-Length: " +
                                                  std::to_string(body.size()) +
                                                  "\r\n"
                                                  "Connection: close\r\n\r\n");

    bool closed = false;
    auto parts = Parts(body, &closed);
    auto field = [](const char* name) {
        return std::string("Content-Disposition: form-data; name=\"") + name + "\"";
    };
    // The application's own fields come first in key order, then the fixed ones. Comparing vectors
    // makes a changed order fail as well as a changed value.
    std::vector<std::pair<std::string, std::string>> expected = {
        {field("build"), "1234"},
        {field("zeta"), "last"},
        {field("prod"), "Brindlewick"},
        {field("version"), "v1.0"},
        {field("usertext"), "It crashed when I opened the map."},
        {field("errortitle"), "Exception at 0001:00000030"},
        {field("errortext"), report},
    };
    EXPECT_EQ(parts, expected);
    EXPECT_TRUE(closed);
}

TEST(CrashReporter, RequestCarriesTheDemoFileUnchanged) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The CRLF and two dashes look like the start of a delimiter but lack the boundary, so
    // they must stay part of the value.
    std::string demo("\x00\x01\r\n--\xff", 7);
    std::string request =
        CrashReporter::BuildReportRequest({}, "P", "V", "", "T", "R", &demo, "crash.example:8080");
    EXPECT_NE(request.find("\r\nHost: crash.example:8080\r\n"), std::string::npos);
    std::string body = request.substr(request.find("\r\n\r\n") + 4);
    bool closed = false;
    auto parts = Parts(body, &closed);
    // With no application fields there are five text parts, from "prod" to "errortext", and the
    // demo file follows them as index 5.
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[5].first, "Content-Disposition: form-data; name=\"demofile\"; filename=\"Orvane.dmo\"\r\n"
                              "Content-Type: application/octet-stream");
    EXPECT_EQ(parts[5].second, demo);
    EXPECT_TRUE(closed);
}

TEST_F(CrashUpload, FailureOffersRetryAndCancelEndsTheFlow) {
    CrashReporter::SetServer("127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    FieldsApp app;
    ScriptedWindows windows;
    windows.mRetries = 1; // one retry, then cancel
    CrashReporter::ShowMainWindow("report", "title", &app, windows);
    EXPECT_EQ(windows.mRetryText, "Failed to connect to server.");
    // Two questions were asked: one after the first failure and one after the failed retry.
    EXPECT_EQ(windows.mRetries, -1);
    // A failed connection alone would leave kResultConnectFailed; idle shows that cancelling also
    // reset the transfer.
    EXPECT_EQ(gHTTPTransfer.GetResult(), HTTPTransfer::kResultIdle);
}

TEST_F(CrashUpload, AbortStopsTheUpload) {
    HTTPTestServer::Script idle;
    idle.neverRead = true;
    HTTPTestServer server(idle);
    CrashReporter::SetServer(server.Address());
    FieldsApp app;
    ScriptedWindows windows;
    windows.mAbortAtOnce = true;
    // 32 MiB is far more than the socket buffers usually take, so with a server that reads nothing
    // the send is still under way when the progress window aborts.
    CrashReporter::ShowMainWindow(std::string(32u << 20, 'r'), "title", &app, windows);
    EXPECT_EQ(gHTTPTransfer.GetResult(), HTTPTransfer::kResultStopped);
    // An abort by the user is not a failure, so no retry question may appear.
    EXPECT_EQ(windows.mRetryText, "");
}

// The scripted user answers kSendReport in both runs, so it is the flow itself that must hold the
// report back. Without a server the send option is not shown; with a server but a null application
// it is shown disabled.
TEST_F(CrashUpload, NothingIsSentWithoutServerOrApplication) {
    FieldsApp app;
    ScriptedWindows windows;
    CrashReporter::ShowMainWindow("report", "title", &app, windows);
    EXPECT_FALSE(windows.mShowSend);
    EXPECT_FALSE(windows.mDetailsShown);

    HTTPTestServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    CrashReporter::SetServer(server.Address());
    ScriptedWindows noApp;
    CrashReporter::ShowMainWindow("report", "title", nullptr, noApp);
    EXPECT_TRUE(noApp.mShowSend);
    EXPECT_FALSE(noApp.mSendEnabled);
    EXPECT_FALSE(noApp.mDetailsShown);
    EXPECT_FALSE(server.Accepted());
}

} // namespace
