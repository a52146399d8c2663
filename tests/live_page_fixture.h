// The live page's server as a test calls it: a request at a time, on the
// session's shared record, at a time the test sets.
#pragma once

#include "live/server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <string>

constexpr int live_test_port = 8765;

struct LivePage : ::testing::Test {
    LiveShared shared;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

    void SetUp() override { shared.port = live_test_port; }

    LiveReply get(const std::string& path, const std::string& token = "",
                  std::map<std::string, std::string> params = {}) {
        LiveRequest request{"GET", path, "127.0.0.1:8765", "", token, "", std::move(params)};
        return handle_request(shared, request, now);
    }
    LiveReply post(const std::string& body, const std::string& token) {
        LiveRequest request{
            "POST", "/api/input", "127.0.0.1:8765", "http://127.0.0.1:8765", token, body, {}};
        return handle_request(shared, request, now);
    }
    // The first tab to ask for the state is given control.
    std::string take_control() {
        const auto json = nlohmann::json::parse(get("/api/state").body);
        EXPECT_EQ(json["role"], "control");
        return json.value("token", "");
    }
};
