// The live page's server on real loopback sockets: a taken port is refused
// with the documented message, and idle connections do not keep the page's
// requests waiting.
#include "live/connections.h"
#include "live/server.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Server {
    LiveShared shared;
    LiveServer* server = nullptr;
    std::string error;
    explicit Server(int port) { server = start_live_server(shared, port, error); }
    ~Server() {
        if (server != nullptr) {
            stop_live_server(server);
        }
    }
};

TEST(LiveServer, ATakenPortIsRefusedSayingWhatToDo) {
    Server first(0);
    ASSERT_NE(first.server, nullptr) << first.error;
    const int port = live_server_port(first.server);
    Server second(port);
    EXPECT_EQ(second.server, nullptr);
    EXPECT_NE(second.error.find("port " + std::to_string(port) + " on 127.0.0.1 is taken"),
              std::string::npos)
        << second.error;
    EXPECT_NE(second.error.find("--port"), std::string::npos);
}

// Held open and silent, as a stalled or hostile client would: more of them
// than the library's fixed pool had threads. The page's next request is still
// answered, long before the idle ones are let go. The bound is on whether it
// is answered at all; bench/live_bench.py measures how soon.
TEST(LiveServer, IdleConnectionsDoNotStallThePage) {
    Server live(0);
    ASSERT_NE(live.server, nullptr) << live.error;
    const int port = live_server_port(live.server);
    constexpr int idle_count = 200;
    std::vector<int> idle;
    for (int i = 0; i < idle_count; ++i) {
        const int sock = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(sock);
    }
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(3, 0);
    const Clock::time_point asked = Clock::now();
    const auto reply = client.Get("/");
    const auto waited = Clock::now() - asked;
    for (const int sock : idle) {
        close(sock);
    }
    ASSERT_TRUE(reply) << "no answer while " << idle_count << " connections were idle";
    EXPECT_EQ(reply->status, 200);
    EXPECT_LT(waited, std::chrono::seconds(3));
}

// Connections held open by as many clients as the cap allows are each served
// at once, by a thread of their own; one more waits for a thread to come
// free rather than starting another, and is served once one does.
TEST(LiveServer, ConnectionThreadsStopAtTheirCap) {
    ConnectionThreads threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t serving = 0, served = 0;
    bool released = false;
    const auto hold = [&] {
        std::unique_lock lock(mutex);
        ++serving;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        ++served;
        changed.notify_all();
    };
    for (std::size_t i = 0; i < max_connections; ++i) {
        threads.enqueue(hold);
    }
    {
        std::unique_lock lock(mutex);
        // Only a cap below its value leaves one waiting; the wait is that long.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return serving == max_connections;
        })) << serving;
    }
    EXPECT_EQ(threads.thread_count(), max_connections);
    threads.enqueue(hold);
    EXPECT_EQ(threads.thread_count(), max_connections);
    {
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return served == max_connections + 1;
        })) << served;
    }
    threads.shutdown();
}

// Sends one raw request to the server on loopback and returns the status
// of its answer (0: none).
int raw_status(int port, const std::string& request) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return 0;
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    char answer[64] = {};
    const ssize_t got = recv(sock, answer, sizeof answer - 1, 0);
    close(sock);
    const std::string line(answer, got > 0 ? static_cast<std::size_t>(got) : 0);
    return line.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(line.c_str() + 9) : 0;
}

// What the server refuses before any page code sees it: a request that
// names no host (so no page of another site can reach it through a name
// that points here), and a body past its limit, tried at the limit and one
// byte past it.
TEST(LiveServer, RequestsWithoutAHostOrWithTooLargeABodyAreRefused) {
    Server live(0);
    ASSERT_NE(live.server, nullptr) << live.error;
    const int port = live_server_port(live.server);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const auto post = [&](std::size_t size) {
        return "POST /api/input HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n" +
               "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n" +
               std::string(size, ' ');
    };
    struct Case {
        const char* what;
        std::string request;
        std::vector<int> statuses; // the answers that hold
    };
    const std::size_t limit = max_input_bytes * 4;
    const Case cases[] = {
        {"the page, asked as a browser does",
         "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
         {200}},
        {"the page, asked with no Host", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", {400, 403}},
        {"the state, asked with no Host",
         "GET /api/state HTTP/1.1\r\nConnection: close\r\n\r\n",
         {400, 403}},
        // Read whole, then refused for want of the controlling tab's token.
        {"a body at its limit", post(limit), {403}},
        {"a body one byte past its limit", post(limit + 1), {413}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = raw_status(port, c.request);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
            << status;
    }
}

} // namespace
