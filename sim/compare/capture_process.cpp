// The capture of one build's run, played in a game process: the child sends
// what each frame did as it goes, the parent puts the run together again.
#include "compare/capture.h"

#include "compare/call_stream.h"
#include "compare/frame_changes.h"
#include "game/plugin_facts.h"
#include "host/trace.h"
#include "platform/files.h"
#include "platform/game_process.h"
#include "platform/growing_file.h"
#include "platform/stop_signals.h"
#include "platform/wire.h"
#include "scenario/build_label.h"
#include "scenario/drawing_wire.h"
#include "scenario/game_run.h"
#include "scenario/run_output.h"
#include "scenario/run_watch.h"
#include "scenario/runner.h"
#include "scenario/words.h"
#include "sim.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

namespace {

// What a capturing game process sends its parent: one table, read and
// written here.
enum class CaptureMessage : std::uint8_t {
    // A frame's native calls (or those after the last frame), before its
    // end: each its number (u64), with fresh_call set when its readable text
    // follows (the first time the number is given).
    calls = 1,
    calls_again = 7, // a frame's calls: the same as the frame before's
    drawing = 2,     // a frame's drawing that differs from the one before
    frame = 3,       // a frame's end: its tick
    log = 4,         // the log from an offset on: what it grew by
    end = 5,         // the run's failures, once it has ended
    fault = 6,       // a fault report, in place of the end
};
constexpr FrameChangeKinds change_kinds{static_cast<std::uint8_t>(CaptureMessage::drawing),
                                        static_cast<std::uint8_t>(CaptureMessage::log)};

// The child's side: what each frame did, sent a frame at a time.
constexpr std::size_t batch_bytes = 32 << 10;

int capture_in_child(int to_parent, const Scenario& scenario, const std::string& plugin_path,
                     const std::string& scratch, const CaptureSettings& settings) {
    std::string pending;
    FrameCalls calls;
    const auto send = [&pending](CaptureMessage kind, std::string_view payload) {
        game_message(pending, static_cast<std::uint8_t>(kind), payload);
    };
    const auto send_calls = [&] {
        if (!calls.message.bytes.empty()) {
            send(CaptureMessage::calls, calls.message.bytes);
            calls.message.bytes.clear();
        }
    };
    const auto write_pending = [&] {
        game_process_write(to_parent, pending);
        pending.clear();
    };
    // A fault's flush: the calls of the frame it cut short go too.
    const auto flush = [&] {
        frame_calls_so_far(calls);
        send_calls();
        write_pending();
    };
    send_faults_to_parent(to_parent, static_cast<std::uint8_t>(CaptureMessage::fault),
                          watchdog_hang_text(settings.watchdog_ms), flush);

    RunOptions options;
    options.plugin_path = plugin_path;
    options.scratch_dir = scratch;
    options.trace_limit_bytes = 0;
    if (settings.max_game_ms != 0) {
        options.max_game_ms = settings.max_game_ms;
    }
    options.stop_requested = stop_signal_name;
    options.on_native = [&calls](const Trace& trace, const TraceEntry& entry) {
        frame_call(calls, trace, entry);
    };
    FrameChangesSent sent;
    options.after_frame = [&](Sim& sim, const RunWatch& watch) {
        if (frame_calls_end(calls)) {
            send(CaptureMessage::calls_again, {});
        }
        send_calls();
        send_frame_changes(sent, sim.world().screen.current, watch.log, change_kinds, pending);
        WireWriter frame;
        frame.u64(sim.now());
        send(CaptureMessage::frame, frame.bytes);
        // Sent a batch of frames at a time: a write and a wake-up per frame
        // cost more than the frames. A fault flushes what is left.
        if (pending.size() >= batch_bytes) {
            write_pending();
        }
    };
    std::ostringstream timeline;
    const RunResult result = run_scenario(scenario, options, timeline);
    // Calls after the last frame's end, and what the plugin logged after it
    // (as it was unloaded, say), differ as much as a frame's.
    frame_calls_so_far(calls);
    send_calls();
    std::string log;
    read_growing_file((std::filesystem::path(scratch) / log_file_name).string(), log);
    send_frame_changes(sent, sent.last_drawing, log, change_kinds, pending);
    WireWriter end;
    end.u64(result.ended == RunEnd::cap_reached ? 1 : 0);
    end.u64(result.failures.size());
    for (const std::string& failure : result.failures) {
        end.text(failure);
    }
    send(CaptureMessage::end, end.bytes);
    write_pending();
    return 0;
}

// Notes a frame's calls, numbered by the game process, by their numbers
// among the texts.
void take_calls(RunsCompared& compared, StreamedRun& run, std::string_view payload) {
    WireReader in{payload};
    while (!in.bytes.empty()) {
        const std::uint64_t word = in.u64();
        const auto number = static_cast<std::size_t>(word & (fresh_call - 1));
        if (!in.ok() || number >= CallNumbers::max_call_numbers) {
            return; // not one the child gives
        }
        if (run.sent_texts.size() <= number) {
            run.sent_texts.resize(number + 1);
            run.text_numbers.resize(number + 1, StreamedRun::none_yet);
        }
        std::uint32_t& text_number = run.text_numbers[number];
        if ((word & fresh_call) != 0) {
            run.sent_texts[number] = in.text();
            text_number = StreamedRun::none_yet;
        }
        if (text_number == StreamedRun::none_yet) {
            text_number = call_text_number(compared.texts, run.sent_texts[number]);
        }
        capture_call_numbered(run.pending, text_number);
    }
}

// Takes the whole messages the game process sent so far into its run.
void take_messages(RunsCompared& compared, StreamedRun& run, std::string& received) {
    std::string_view rest = received;
    std::uint8_t kind = 0;
    std::string_view payload;
    while (game_process_next_message(rest, kind, payload)) {
        switch (static_cast<CaptureMessage>(kind)) {
        case CaptureMessage::calls:
            take_calls(compared, run, payload);
            break;
        case CaptureMessage::calls_again:
            run.pending.calls.insert(run.pending.calls.end(), run.calls_before.calls.begin(),
                                     run.calls_before.calls.end());
            break;
        case CaptureMessage::drawing:
            run.drawing = decode_drawing(payload);
            break;
        case CaptureMessage::log: {
            WireReader in{payload};
            run.log_from = static_cast<std::size_t>(in.u64());
            run.log_growth = in.text();
            break;
        }
        case CaptureMessage::frame: {
            WireReader in{payload};
            const auto tick = static_cast<std::uint32_t>(in.u64());
            run.started = true;
            run.calls_before.calls = run.pending.calls;
            capture_frame(run.capture, compared.texts, run.pending, last_frame(run.capture) + 1,
                          tick, run.drawing, run.log_growth, run.log_from);
            compare_ready_frames(compared);
            break;
        }
        case CaptureMessage::end: {
            WireReader in{payload};
            run.capped = in.u64() != 0;
            const std::uint64_t failures = in.u64();
            for (std::uint64_t i = 0; i < failures && in.ok(); ++i) {
                run.failures.push_back(in.text());
            }
            run.finished = true;
            break;
        }
        case CaptureMessage::fault:
            run.fault = "FAULT: " + std::string(payload);
            break;
        }
    }
    received.erase(0, received.size() - rest.size());
}

} // namespace

void compare_in_game_processes(const Scenario& scenario, const std::string& old_plugin,
                               const std::string& new_plugin, const CaptureSettings& settings,
                               RunsCompared& compared) {
    begin_comparison(compared, shown_path(scenario.path), build_label(old_plugin),
                     build_label(new_plugin), scenario.start_tick);
    StreamedRun* const runs[] = {&compared.old_run, &compared.new_run};
    const std::string* const plugins[] = {&old_plugin, &new_plugin};
    std::vector<GameProcess> processes;
    std::vector<std::string> scratches;
    std::vector<StreamedRun*> playing; // the runs whose game process started
    for (std::size_t i = 0; i < 2; ++i) {
        StreamedRun& run = *runs[i];
        // The scratch folder is the parent's, so that it goes whatever ends the child.
        std::string scratch = make_temp_dir("varnel-compare");
        if (scratch.empty()) {
            run.failures.push_back(temp_dir_problem());
            run.ended = true;
            continue;
        }
        GameProcess process;
        std::string error;
        if (!game_process_start(
                process,
                [&](int to_parent) {
                    // Not the parent's other pipes: an end is seen when its own child ends.
                    for (const GameProcess& other : processes) {
                        close(other.from_child);
                    }
                    return capture_in_child(to_parent, scenario, *plugins[i], scratch, settings);
                },
                error)) {
            remove_dir_tree(scratch);
            run.failures.push_back(error);
            run.ended = true;
            continue;
        }
        processes.push_back(process);
        scratches.push_back(std::move(scratch));
        playing.push_back(&run);
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point told = Clock::now();
    GameProcessReader reader;
    reader.take = [&](std::size_t i, std::string& received, bool open) {
        StreamedRun& run = *playing[i];
        take_messages(compared, run, received);
        if (!open && !run.ended) {
            run.ended = true; // the rest is told by how it ended
            compare_ready_frames(compared);
        }
        if (settings.progress && Clock::now() - told >= std::chrono::seconds(2)) {
            told = Clock::now();
            settings.progress(compared);
        }
    };
    reader.holds = [&](std::size_t i) { return run_is_ahead(compared, *playing[i]); };
    const std::vector<GameProcessEnd> ends =
        game_processes_wait(processes, settings.watchdog_ms, settings.stop_requested, reader);
    for (std::size_t n = 0; n < playing.size(); ++n) {
        remove_dir_tree(scratches[n]);
        StreamedRun& run = *playing[n];
        run.stopped = ends[n].stopped;
        if (!run.finished && run.fault.empty()) {
            run.fault =
                "FAULT: " + silent_end_text(ends[n], watchdog_hang_text(settings.watchdog_ms));
        }
    }
    finish_comparison(compared);
}
