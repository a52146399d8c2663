// What the live session and the web server share: the inputs the page sent,
// waiting for the next frame, and what the session published for the page to
// read. The session thread alone talks to the game process; the server's threads
// only to this record, under its mutex.
#pragma once

#include "live/live_compare.h"
#include "live/request.h"
#include "live/text_sink.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// Inputs waiting for the session: more is refused, so a flood can't grow it.
constexpr std::size_t max_pending_inputs = 256;
// The most of the timeline or the log one answer carries.
constexpr std::size_t max_text_chunk = 64 * 1024;

struct LiveShared {
    std::mutex mutex;
    std::condition_variable wake; // an input, a request or the end
    int port = 0;
    bool quit = false;

    std::deque<LiveInput> inputs;
    // Why no game runs now (its run stopped, or it faulted); empty while one
    // does. Inputs for the game are refused with it instead of waiting.
    std::string stopped;
    // A command is being played, and when the game last showed it goes on
    // (a frame): a game that shows nothing for long is spinning.
    bool playing = false;
    std::chrono::steady_clock::time_point last_progress{};
    // The last native calls, formatted by the session when a page asks.
    bool natives_wanted = false;
    std::uint64_t natives_serial = 0;
    FramedText natives;

    // Published by the session, at most every few tens of milliseconds.
    std::uint64_t run = 0;     // counts restarts: the timeline and log begin anew
    std::uint64_t version = 0; // counts publications: a page waits for the next
    // The frame's overlays, the map, the controls' state; {} until a run's first frame.
    nlohmann::json state = nlohmann::json::object();
    std::string svg;          // the frame as drawn
    std::uint64_t svg_id = 0; // changes when the drawing does
    // Each line with its frame: the page goes to it by its number.
    FramedText timeline;
    FramedText log;
    std::string recording;               // the scenario played so far, but for its last frames
    std::uint64_t recording_wait_ms = 0; // those frames: the wait that ends it
    std::string saved;                   // where the last save went, or why it failed
    bool saved_whole = false;            // the last save is written in full at saved
    std::string cut_recording;           // the branch undo puts back; empty before a cut

    // Each run's frames as played, and the previous build's (its own mutex).
    LiveCompare compare;

    // The tab that controls the session; every other one watches.
    std::string controller;
    std::chrono::steady_clock::time_point controller_seen{};
};
