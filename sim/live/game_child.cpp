#include "live/game_child.h"

#include "compare/frame_capture.h"
#include "compare/frame_changes.h"
#include "game/world_queries.h"
#include "live/game_protocol.h"
#include "live/page_view.h"
#include "live/text_sink.h"
#include "platform/fault_report.h"
#include "platform/game_fork.h"
#include "platform/game_process.h"
#include "platform/wire.h"
#include "scenario/game_run.h"
#include "scenario/run_watch.h"
#include "scenario/runner.h"
#include "sim.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The newest native calls shown when the page asks for them.
constexpr std::size_t natives_shown = 200;
// Reports are written once this much is pending, or when a command is done.
constexpr std::size_t flush_bytes = 512 * 1024;

struct LiveGame {
    int to_parent = -1;
    std::string pending;           // reports not written yet
    FramedSink timeline_text;      // the run's timeline, sent on a whole line at a time
    std::size_t timeline_sent = 0; // lines
    BreakPoints breaks;
    BreakWatch break_watch;
    PlayOrder playing;
    std::uint64_t trace_room = 0; // what is left of playing.trace_room
    WireWriter call_bytes;        // a call's report, reused from call to call
    FrameChangesSent sent;        // the drawing and log sent so far
    CallNumbers numbers;          // each distinct call's readable text is sent once
    // The fade the plugin asked for last and the tick it began, noted in
    // every frame, replayed or live, so a go-to shows the fade first play did.
    int fade_level = 0;
    std::uint32_t fade_tick = 0;
    bool apart = false; // GameOrder::scan_apart

    void report(GameReport kind, std::string_view payload) {
        game_message(pending, static_cast<std::uint8_t>(kind), payload);
    }
    void send_timeline() {
        const FramedText& timeline = timeline_text.lines;
        if (timeline.line_ends.size() == timeline_sent) {
            return;
        }
        std::vector<FramedLine> lines;
        for (; timeline_sent < timeline.line_ends.size(); ++timeline_sent) {
            const std::size_t begin =
                timeline_sent == 0 ? 0 : timeline.line_ends[timeline_sent - 1];
            lines.push_back(
                {timeline.line_frames[timeline_sent],
                 timeline.text.substr(begin, timeline.line_ends[timeline_sent] - begin)});
        }
        report(GameReport::timeline, encode(lines));
    }
    bool flush() {
        send_timeline();
        const bool sent = game_process_write(to_parent, pending);
        pending.clear();
        return sent;
    }

    void on_native(const Trace& trace, const TraceEntry& entry) {
        break_on_native(breaks, break_watch, entry);
        if (playing.calls_after != 0 && entry.frame <= playing.calls_after) {
            return;
        }
        CallReport call{entry.frame, entry.tick, {}, 0, {}};
        if (entry.frame > playing.trace_after && trace_room > 0) {
            call.call = format_trace_entry(trace, entry);
            // The line that does not fit cuts the trace; none after it is written.
            const std::size_t size = call.call.size();
            trace_room = size < trace_room ? trace_room - size - 1 : 0;
            // "frame tick s1 name(...) -> result": the frame and tick go apart.
            const std::size_t at = call.call.find(' ');
            call.call.erase(0, at == std::string::npos ? 0 : call.call.find(' ', at + 1) + 1);
        }
        bool fresh = false;
        call.number = call_number(numbers, entry, fresh);
        if (fresh) {
            call.readable = readable_trace_call(trace, entry);
        }
        call_bytes.bytes.clear();
        encode(call, call_bytes);
        report(GameReport::call, call_bytes.bytes);
    }

    void after_frame(Sim& sim, const RunWatch& watch) {
        if (sim.world().fade_level != fade_level) {
            // The fade began in the frame just drawn: one frame of it shows.
            fade_level = sim.world().fade_level;
            fade_tick = sim.now() - sim.frame_ms();
        }
        if (apart) {
            // A scan beside others wants the frames that held alone, at once:
            // a nearer stretch's answer ends those further back.
            if (break_after_frame(breaks, break_watch, watch, sim.frame(), sim.now(), true)) {
                report(GameReport::frame, encode(FrameReport{sim.frame(), sim.now(), breaks.held}));
                flush();
            }
            return;
        }
        send_frame_changes(sent, sim.world().screen.current, watch.log,
                           {static_cast<std::uint8_t>(GameReport::drawing),
                            static_cast<std::uint8_t>(GameReport::log)},
                           pending);
        FrameReport frame{sim.frame(), sim.now(), {}};
        if (break_after_frame(breaks, break_watch, watch, sim.frame(), sim.now(),
                              playing.live || playing.scan)) {
            frame.break_held = breaks.held;
        }
        send_timeline();
        report(GameReport::frame, encode(frame));
        // Written in pieces of many frames while a replay runs on: a fault
        // flushes what is pending before its report, so the parent still has
        // every frame up to it.
        if (playing.live || pending.size() >= flush_bytes) {
            flush();
        }
    }
};

DoneReport done_report(ScenarioRun& run, const LiveGame& game) {
    DoneReport done;
    done.going = run.going();
    if (!done.going) {
        return done;
    }
    Sim& sim = run.sim();
    const RunWatch& watch = run.watch();
    done.frame = sim.frame();
    done.tick = sim.now();
    done.fade_level = game.fade_level;
    done.fade_tick = game.fade_tick;
    done.subject = watch.subject;
    done.subject_vehicle = watch.subject_vehicle;
    done.partners = watch.partners.size();
    done.sounds = sim.world().screen.current.sounds;
    done.view = page_view(sim.world(), watch);
    return done;
}

std::vector<FramedLine> natives_lines(Sim& sim) {
    const Trace& trace = sim.trace();
    std::vector<FramedLine> lines;
    const std::size_t first =
        trace.entries.size() > natives_shown ? trace.entries.size() - natives_shown : 0;
    for (std::size_t i = first; i < trace.entries.size(); ++i) {
        const TraceEntry& entry = trace.entries[i];
        lines.push_back({entry.frame, std::to_string(entry.frame) + " " +
                                          std::to_string(entry.tick) + " " +
                                          readable_trace_call(trace, entry) + "\n"});
    }
    return lines;
}

} // namespace

int play_live_game(int to_parent, int from_parent, const LiveGameSettings& settings) {
    LiveGame game;
    game.to_parent = to_parent;
    game.breaks.list = settings.breaks;
    send_faults_to_parent(to_parent, static_cast<std::uint8_t>(GameReport::fault),
                          watchdog_hang_text(settings.watchdog_ms), [&game] { game.flush(); });

    RunOptions options;
    options.plugin_path = settings.plugin_path;
    options.out_dir = settings.out_dir;
    options.scratch_dir = settings.scratch_dir;
    // A live session lasts as long as the modder plays.
    options.max_game_ms = std::numeric_limits<std::uint32_t>::max();
    // The parent writes the trace: a replay skips what it holds.
    options.trace_limit_bytes = 0;
    options.on_native = [&game](const Trace& trace, const TraceEntry& entry) {
        game.on_native(trace, entry);
    };
    options.after_frame = [&game](Sim& sim, const RunWatch& watch) {
        game.after_frame(sim, watch);
    };
    std::ostream timeline(&game.timeline_text);
    ScenarioRun run(settings.scenario, options, timeline);
    // A line is the frame's in which it ends: the run's own lines before
    // and after its game are frame 0's and its last frame's.
    std::uint64_t last_frame = 0;
    game.timeline_text.frame_now = [&run, &last_frame] {
        return last_frame = run.going() ? run.sim().frame() : last_frame;
    };
    StartedReport started;
    started.going = run.going();
    if (started.going) {
        for (const auto& [hash, model] : run.sim().world().models) {
            started.models.push_back(model.name);
        }
        std::sort(started.models.begin(), started.models.end());
    }
    game.report(GameReport::started, encode(started));
    game.flush();

    std::string received;
    std::uint8_t kind = 0;
    std::string payload;
    while (game_process_read_message(from_parent, received, kind, payload)) {
        const auto order = static_cast<GameOrder>(kind);
        if (order == GameOrder::finish) {
            break;
        }
        if (order == GameOrder::play && decode(payload, game.playing)) {
            game.trace_room = game.playing.trace_room;
            game.break_watch.fired = false;
            run.play(game.playing.command);
            game.report(GameReport::done, encode(done_report(run, game)));
        } else if (order == GameOrder::breaks) {
            decode(payload, game.breaks.list);
        } else if (order == GameOrder::natives) {
            game.report(GameReport::natives,
                        encode(run.going() ? natives_lines(run.sim()) : std::vector<FramedLine>{}));
        } else if (order == GameOrder::scan_apart) {
            game.apart = true;
            if (!run.work_in(payload)) {
                std::_Exit(3); // its files are the session's: nothing more is written
            }
        } else if (order == GameOrder::checkpoint) {
            // Nothing buffered, in the files or for the parent, is left to be
            // written twice by a restored copy.
            run.flush_files();
            game.flush();
            const GameFork forked = game_fork_checkpoint();
            if (forked == GameFork::restored) {
                received.clear(); // orders for the game this copy was made of
                continue;
            }
            game.report(GameReport::checkpoint, forked == GameFork::game ? "made" : "");
        }
        if (!game.flush()) {
            break; // the parent is gone
        }
    }
    const RunResult result = run.finish();
    game.send_timeline();
    game.report(GameReport::result, encode_run_result(result));
    game.flush();
    return 0;
}
