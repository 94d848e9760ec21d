/*
 * Drives HTTPTransfer over real loopback sockets. The usual path is SetServer(), SendRaw(), which
 * returns while the transfer is still running, then WaitDone(), after which result and body are
 * read. A table of scripted answers covers response parsing; the other tests cover the server
 * setting, failed connections, stopping, a reset by the peer and a second send that replaces the
 * first. Several tests reuse one transfer object, so they also check that an earlier outcome does
 * not leak into the next.
 */
#include "framework/crash/HTTPTransfer.h"

#include "tests/framework/crash/HTTPTestServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Has no Content-Length, so the test server takes it as complete at the blank line.
const char* kRequest = "GET / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";

// Makes Prepare() callable from a test, so that the split of the server setting can be checked
// without SendRaw().
struct ProbeTransfer : HTTPTransfer {
    using HTTPTransfer::Prepare;
};

struct AnswerCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::string response;
    int result;
    // Compared only when the expected result is kResultDone.
    std::string body;
    bool dribble = false;
    size_t streamBytes = 0;
};

class HTTPTransferAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HTTPTransferAnswer, EndsWithTheResultForTheAnswer) {
    const AnswerCase& c = GetParam();
    HTTPTestServer::Script script;
    script.response = c.response;
    script.dribble = c.dribble;
    script.streamBytes = c.streamBytes;
    HTTPTestServer server(script);

    HTTPTransfer transfer;
    transfer.SetServer(server.Address());
    transfer.SendRaw(kRequest);
    transfer.WaitDone();

    EXPECT_EQ(transfer.GetResult(), c.result);
    // After a failure the body may hold whatever arrived before it, so only its size limit is
    // checked then.
    if (c.result == HTTPTransfer::kResultDone) {
        EXPECT_EQ(transfer.GetResponseBody(), c.body);
    }
    EXPECT_LE(transfer.GetResponseBody().size(), static_cast<size_t>(HTTPTransfer::kMaxResponseBody));
    // Waits for the server's thread to end, and shows that the request arrived byte for byte
    // whatever the answer was.
    EXPECT_EQ(server.Request(), kRequest);
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Chunk sizes are hexadecimal: in ChunkedInPieces "4", "5" and "A" give 4 + 5 + 10 = 19
// characters, and ";ext=1" is dropped. HeaderCaseMatters expects all of "abcd", because the
// lower-case length header is not recognised and the body runs to the close. The huge sizes must
// fail and not wrap: 80000000 is 2147483648, one more than a signed 32-bit integer holds, and the
// twenty nines exceed 64 bits. The endless cases send 3 MiB of body and 1 MiB of one header line,
// to hit the limits on each.
INSTANTIATE_TEST_SUITE_P(
    Answers, HTTPTransferAnswer,
    ::testing::Values(
        AnswerCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, "hello"},
        AnswerCase{"LengthStopsReading", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", 0, "abc"},
        AnswerCase{"NoLengthReadsToClose", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nuntil close", 0,
                   "until close"},
        AnswerCase{"Chunked", kChunkedHead + "4\r\nWiki\r\n0\r\n\r\n", 0, "Wiki"},
        // Byte by byte, so a chunk's data often ends before its CRLF has arrived.
        AnswerCase{"ChunkedInPieces",
                   kChunkedHead + "4\r\nWiki\r\n5;ext=1\r\npedia\r\nA\r\n0123456789\r\n0\r\n\r\n", 0,
                   "Wikipedia0123456789", true},
        AnswerCase{"NotIdentityIsChunked",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", 0,
                   "ok"},
        AnswerCase{"HeaderCaseMatters", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nabcd", 0, "abcd"},
        AnswerCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 3, ""},
        AnswerCase{"ServerError", "HTTP/1.1 500 Internal Server Error\r\n\r\n", 4, ""},
        AnswerCase{"ShortStatusLine", "HTTP/1.1\r\n\r\n", 4, ""},
        AnswerCase{"ShortStatusCode", "HTTP/1.1 20\r\n\r\n", 4, ""},
        AnswerCase{"HugeChunk", kChunkedHead + "FFFFFFFFFFFFFFFF\r\nabc", 4, ""},
        AnswerCase{"ChunkOfTwoToThe31", kChunkedHead + "80000000\r\nabc", 4, ""},
        AnswerCase{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nab", 4, ""},
        AnswerCase{"EndlessBody", "HTTP/1.1 200 OK\r\n\r\n", 4, "", false, 3u << 20},
        AnswerCase{"EndlessHeaderLine", "HTTP/1.1 200 OK\r\nX-Junk: ", 4, "", false, 1u << 20}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A setting without a port means 80 and one without a path means "/". The protocol is empty unless
// "://" names one. 99999 is above 65535, the highest port, and must give 0 instead of a truncated
// number.
TEST(HTTPTransfer, ServerSettingGivesHostPortAndPath) {
    struct Case {
        const char* setting;
        const char* protocol;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"crash.example", "", "crash.example", 80, "/"},
        {"crash.example:8080", "", "crash.example", 8080, "/"},
        {"http://10.1.2.3:81/upload/here", "http", "10.1.2.3", 81, "/upload/here"},
        {"crash.example/x", "", "crash.example", 80, "/x"},
        {"crash.example:99999", "", "crash.example", 0, "/"},
    };
    for (const Case& c : cases) {
        ProbeTransfer transfer;
        transfer.SetServer(c.setting);
        transfer.Prepare();
        EXPECT_EQ(transfer.GetProtocol(), c.protocol) << c.setting;
        EXPECT_EQ(transfer.GetHost(), c.host) << c.setting;
        EXPECT_EQ(transfer.GetPort(), c.port) << c.setting;
        EXPECT_EQ(transfer.GetPath(), c.path) << c.setting;
        // The state is already running once Prepare() is through, before any result could exist.
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultRunning);
    }
}

TEST(HTTPTransfer, ConnectionFailuresGiveTheirResults) {
    HTTPTransfer transfer;

    transfer.SetServer("127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    transfer.SendRaw(kRequest);
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultConnectFailed);

    // A label over 63 characters fails in the resolver itself, so no query leaves the machine.
    transfer.SetServer(std::string(70, 'a') + ".invalid");
    transfer.SendRaw(kRequest);
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultNoHost);

    // This address has the same value that inet_addr() returns for text it cannot parse, and it is
    // expected to end as an unknown host, not as a connection attempt.
    transfer.SetServer("255.255.255.255");
    transfer.SendRaw(kRequest);
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultNoHost);

    HTTPTestServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    // The server is alive at this address, so the failure can only come from the protocol. That
    // nothing was accepted shows that the transfer did not try plain HTTP instead.
    transfer.SetServer("https://" + server.Address());
    transfer.SendRaw(kRequest);
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultConnectFailed);
    EXPECT_FALSE(server.Accepted());

    // Abort() also clears the result of a transfer that has already ended.
    transfer.Abort();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultIdle);
}

TEST(HTTPTransfer, StopDuringConnectOrSendEndsWithStopped) {
    // A listener whose backlog is full leaves the next connect pending.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // With a backlog of 0, Linux still queues one finished connection. The filler socket takes
    // that place and nobody accepts it, so the transfer's own connect stays pending.
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    HTTPTransfer transfer;
    transfer.SetServer("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    transfer.SendRaw(kRequest);
    // Gives the transfer time to reach the connect step. The check for running then proves that it
    // is stuck there and has not failed early.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultRunning);
    // Only asks for the stop; the result is reliable after WaitDone().
    transfer.RequestStop();
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultStopped);
    close(filler);
    close(listener);

    // A server that never reads: a large request stays in the send step.
    HTTPTestServer::Script script;
    script.neverRead = true;
    HTTPTestServer server(script);
    transfer.SetServer(server.Address());
    transfer.SendRaw(std::string(32u << 20, 'r'));
    // Waiting for the accept makes sure that the connect step is over, so the stop below hits the
    // send step.
    while (!server.Accepted())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultRunning);
    transfer.RequestStop();
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultStopped);
}

TEST(HTTPTransfer, PeerResetDuringSendFailsTheSendWithoutSignal) {
    HTTPTestServer::Script script;
    // The server resets after the first 1024 bytes of 32 MiB, so most of the request is still
    // unsent. An unsuppressed SIGPIPE would end the whole test process here, not just fail a
    // check.
    script.resetAfterBytes = 1024;
    HTTPTestServer server(script);
    HTTPTransfer transfer;
    transfer.SetServer(server.Address());
    transfer.SendRaw(std::string(32u << 20, 'r'));
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultSendFailed);
}

TEST(HTTPTransfer, NewSendEndsTheRunningOne) {
    HTTPTestServer::Script idle;
    idle.neverRead = true;
    HTTPTestServer first(idle);
    HTTPTestServer second({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});

    HTTPTransfer transfer;
    transfer.SetServer(first.Address());
    // The first server never reads, so this send cannot finish by itself. The second SendRaw() has
    // to end it, or WaitDone() would never return.
    transfer.SendRaw(std::string(32u << 20, 'r'));
    transfer.SetServer(second.Address());
    transfer.SendRaw(kRequest);
    transfer.WaitDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kResultDone);
    // The first server has no response to give, so "ok" proves that the answer came from the
    // second connection.
    EXPECT_EQ(transfer.GetResponseBody(), "ok");
}

} // namespace
