// The live page's server on real loopback sockets: a taken port is refused
// with the documented message, and idle connections do not keep the page's
// requests waiting.
#include "live/server.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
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

} // namespace
