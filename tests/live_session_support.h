// A whole live session on a thread of its test, with the real plugin in its
// game process: a first file played, paused at its end; inputs given as the
// page gives them; the state the page would be shown, waited for.
#pragma once

#include "live/session.h"
#include "live/shared.h"
#include "scenario/parser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct LiveSessionThread {
    LiveOptions options;
    LiveShared shared;
    std::thread thread;

    // setup changes the options before the session starts; waiting are
    // inputs the page sent before it could take them, as while the first
    // file replays.
    explicit LiveSessionThread(const std::string& first_text,
                               const std::function<void(LiveOptions&)>& setup = {},
                               const std::vector<LiveInput>& waiting = {}) {
        options.plugin_path = VARNEL_PLUGIN_PATH;
        options.first_text = first_text;
        std::vector<std::string> errors;
        EXPECT_TRUE(parse_scenario_text(options.first_text, "first.scn", options.first, errors));
        options.start_paused = true;
        if (setup) {
            setup(options);
        }
        if (!options.out_dir.empty()) {
            // varnel-sim makes the session's folder before the session starts.
            std::filesystem::create_directories(std::filesystem::path(options.out_dir) / "live");
        }
        shared.inputs.assign(waiting.begin(), waiting.end());
        thread = std::thread([this] { run_live_session(options, shared); });
    }
    ~LiveSessionThread() {
        {
            std::lock_guard lock(shared.mutex);
            shared.quit = true;
        }
        shared.wake.notify_all();
        thread.join();
    }

    // Inputs given together are taken together, before the next frame.
    void inputs(const std::vector<LiveInput>& given) {
        std::lock_guard lock(shared.mutex);
        shared.inputs.insert(shared.inputs.end(), given.begin(), given.end());
        shared.wake.notify_all();
    }
    void controls(const std::vector<Control>& controls, int number = 0) {
        std::vector<LiveInput> given;
        for (const Control control : controls) {
            LiveInput input;
            input.kind = LiveInput::Kind::control;
            input.control = control;
            input.number = number;
            given.push_back(input);
        }
        inputs(given);
    }
    void control(Control control, int number = 0) { controls({control}, number); }

    // The first state published once every input was taken that holds to
    // what (under the lock, so shared's other fields go with it); null after
    // a minute without one.
    nlohmann::json state_when(const std::function<bool(const nlohmann::json&)>& what,
                              const std::string& waited_for) {
        std::unique_lock lock(shared.mutex);
        nlohmann::json state;
        const bool came = shared.wake.wait_for(lock, std::chrono::seconds(60), [&] {
            if (!shared.inputs.empty()) {
                return false;
            }
            state = shared.state;
            return !state.empty() && what(state);
        });
        EXPECT_TRUE(came) << waited_for << " never shown; last: " << shared.state.dump();
        return came ? state : nlohmann::json();
    }
};
