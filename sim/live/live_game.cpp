// The session's side of its game process: the commands it is given, what it
// reports of each frame (the trace, the comparison's capture, the break
// points, what the page shows), and how a run of it ends.
#include "live/live_compare.h"
#include "live/live_run.h"

#include "platform/stop_signals.h"
#include "scenario/drawing_wire.h"
#include "scenario/game_run.h"
#include "scenario/words.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// How long the session waits on its game process in one pass before it
// looks at the page's inputs and the stop signals again.
constexpr int pass_ms = 20;

// The escaped report as the terminal shows it, line by line.
void print_fault(const std::string& report) {
    std::size_t from = 0;
    while (from < report.size()) {
        const std::size_t end = std::min(report.find('\n', from), report.size());
        std::printf("  %s\n",
                    printable(report.substr(from, end - from), std::string::npos).c_str());
        from = end + 1;
    }
    std::fflush(stdout);
}

} // namespace

bool LiveRun::start_game(const LiveGameSettings& settings, RunResult& result) {
    // Before its first frame the game shows an empty screen of its size.
    part->game.drawing.width = settings.scenario.screen_w;
    part->game.drawing.height = settings.scenario.screen_h;
    std::string error;
    if (!game_link_start(link, settings, error)) {
        result.failures.push_back(error);
        return false;
    }
    // The plugin is loaded and its scripts registered before the first report.
    GameReport kind{};
    std::string payload;
    while (!part->game.started && link.running) {
        if (stop_signal_name() != nullptr) {
            part->end = End::quit;
            return false;
        }
        if (game_link_next(link, pass_ms, kind, payload)) {
            take_report(kind, payload);
        }
    }
    return part->game.started && part->game.state.going;
}

std::deque<LiveInput> LiveRun::take_inputs() {
    std::deque<LiveInput> inputs;
    std::lock_guard lock(shared.mutex);
    inputs.swap(shared.inputs);
    if (shared.quit || stop_signal_name() != nullptr) {
        part->end = End::quit;
    }
    return inputs;
}

bool LiveRun::play(const Command& command) {
    PlayOrder order;
    order.command = command;
    order.live = part->frame_ran && !travel.replaying;
    // The trace and the capture hold the frames before: a replay of them
    // needs none of their calls.
    order.calls_after =
        std::min<std::uint64_t>(trace.frames(), compare_frames_kept(shared.compare));
    order.scan = search.scanning && travel.replaying;
    order.trace_after = trace.frames();
    order.trace_room = live_trace_room(trace);
    if (!game_link_order(link, GameOrder::play, encode(order))) {
        return false;
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.playing = true;
        shared.last_progress = LiveClock::now();
    }
    std::uint64_t frame_seen = part->game.frame;
    GameReport kind{};
    std::string payload;
    for (;;) {
        if (!game_link_next(link, pass_ms, kind, payload)) {
            if (!link.running) {
                break;
            }
            // Still playing, or spinning: the recording can be saved meanwhile.
            if (!inputs_while_busy()) {
                break;
            }
            std::lock_guard lock(shared.mutex);
            if (part->game.frame != frame_seen) {
                frame_seen = part->game.frame;
                shared.last_progress = LiveClock::now();
            }
            continue;
        }
        if (kind == GameReport::done) {
            take_report(kind, payload);
            break;
        }
        take_report(kind, payload);
    }
    std::lock_guard lock(shared.mutex);
    shared.playing = false;
    return link.running && part->game.state.going && part->end != End::quit;
}

bool LiveRun::inputs_while_busy() {
    std::deque<LiveInput> inputs = take_inputs();
    if (part->end == End::quit) {
        return false;
    }
    std::lock_guard lock(shared.mutex);
    for (auto input = inputs.begin(); input != inputs.end();) {
        if (input->kind == LiveInput::Kind::control && input->control == Control::save) {
            save();
            input = inputs.erase(input);
        } else {
            ++input;
        }
    }
    // The rest waits, first in line.
    shared.inputs.insert(shared.inputs.begin(), inputs.begin(), inputs.end());
    return true;
}

void LiveRun::take_report(GameReport kind, const std::string& payload) {
    GameMirror& game = part->game;
    switch (kind) {
    case GameReport::started: {
        StartedReport started;
        decode(payload, started);
        game.started = true;
        game.state.going = started.going;
        game.models = std::move(started.models);
        break;
    }
    case GameReport::call: {
        CallReport call;
        decode(payload, call);
        live_trace_call(trace, call.frame, call.tick, call.call);
        if (call.number < CallNumbers::max_call_numbers) {
            std::vector<std::string>& texts = part->call_texts;
            if (texts.size() <= call.number) {
                texts.resize(call.number + 1);
            }
            if (!call.readable.empty()) {
                texts[call.number] = std::move(call.readable);
            }
            compare_call(shared.compare, call.frame, texts[call.number]);
        }
        break;
    }
    case GameReport::drawing:
        game.drawing = decode_drawing(payload);
        break;
    case GameReport::log: {
        LogReport log;
        decode(payload, log);
        // Its lines' frame is told by the frame's report, which follows.
        game.log.cut(
            static_cast<std::size_t>(std::min<std::uint64_t>(log.from, game.log.text.size())));
        game.log.append(log.text);
        break;
    }
    case GameReport::timeline: {
        std::vector<FramedLine> lines;
        decode(payload, lines);
        for (const FramedLine& line : lines) {
            part->timeline.append(line.text, line.frame);
        }
        break;
    }
    case GameReport::frame: {
        FrameReport frame;
        decode(payload, frame);
        game.frame = frame.frame;
        game.tick = frame.tick;
        game.frame_before_fault = frame.frame;
        game.log.frame_lines(frame.frame);
        if (search.scanning) {
            search_frame(search, frame.frame, frame.break_held);
        } else if (!frame.break_held.empty()) {
            breaks.stopped = "stopped by " + frame.break_held;
            part->break_watch.fired = true;
        }
        after_frame(frame.frame);
        compare_frame_end(shared.compare, frame.frame, frame.tick, game.drawing, game.log.text);
        break;
    }
    case GameReport::done:
        decode(payload, game.state);
        break;
    case GameReport::natives:
    case GameReport::checkpoint:
        break;
    case GameReport::result:
        part->result_bytes = payload;
        break;
    case GameReport::fault:
        break;
    }
}

FramedText LiveRun::natives_text() {
    // A note of the session's own has no frame.
    const auto note = [](std::string_view text) {
        FramedText framed;
        framed.append(text);
        return framed;
    };
    if (!game_link_order(link, GameOrder::natives)) {
        return note("(no game runs now)\n");
    }
    GameReport kind{};
    std::string payload;
    const auto until = LiveClock::now() + 1s;
    while (link.running && LiveClock::now() < until) {
        if (game_link_next(link, pass_ms, kind, payload)) {
            if (kind == GameReport::natives) {
                std::vector<FramedLine> lines;
                decode(payload, lines);
                FramedText natives;
                for (const FramedLine& line : lines) {
                    natives.append(line.text, line.frame);
                }
                return natives;
            }
            take_report(kind, payload);
        }
    }
    return note("(the game did not answer in time)\n");
}

void LiveRun::finish_game(RunResult& result) {
    if (part->end == End::travel) {
        // Going back: what the game would say of its end is of no use.
        game_link_end(link);
        return;
    }
    game_link_finish(
        link, [this](GameReport kind, const std::string& payload) { take_report(kind, payload); });
    if (!part->result_bytes.empty()) {
        decode_run_result(part->result_bytes, result);
    }
    if (!link.fault.empty()) {
        part->fault = link.fault;
        result.fault = link.fault;
        result.failures.push_back(link.fault.substr(0, link.fault.find('\n')));
        std::printf("session: the plugin faulted in frame %llu\n",
                    static_cast<unsigned long long>(part->game.frame_before_fault + 1));
        print_fault(link.fault);
    }
}
