#include "live/session.h"

#include "live/recording.h"
#include "live/world_view.h"
#include "picture/frame_picture.h"
#include "platform/stop_signals.h"
#include "scenario/key_names.h"
#include "scenario/parser.h"
#include "scenario/run_watch.h"
#include "scenario/runner.h"
#include "sim.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <streambuf>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How often the page's view is refreshed while frames run (a little over 30
// times a second), and how often the plugin library is looked at.
constexpr auto publish_every = 30ms;
constexpr auto watch_plugin_every = 100ms;
// A rebuilt library is loaded once it has stopped changing for this long.
constexpr auto plugin_settle = 150ms;
// Real time falls behind (a slow frame, a machine busy building) by at most
// this much; beyond it the clock starts again from now instead of racing.
constexpr auto most_behind = 250ms;
constexpr std::size_t natives_shown = 200;

struct PluginStamp {
    fs::file_time_type mtime{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator==(const PluginStamp&) const = default;
};

PluginStamp stamp_of(const std::string& path) {
    PluginStamp stamp;
    std::error_code ec;
    stamp.mtime = fs::last_write_time(path, ec);
    stamp.exists = !ec;
    stamp.size = stamp.exists ? fs::file_size(path, ec) : 0;
    return stamp;
}

// "varnel.so, built 07:41:02, fnv 1a2b3c4d": which build runs.
std::string build_label(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ull;
        }
    }
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    char when[32] = "?";
    if (!ec) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            written - fs::file_time_type::clock::now() +
            std::chrono::system_clock::now().time_since_epoch());
        const std::time_t t = static_cast<std::time_t>(seconds.count());
        std::tm parts{};
        gmtime_r(&t, &parts);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &parts);
    }
    char hex[20];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash >> 32));
    return fs::path(path).filename().string() + ", built " + when + ", fnv " + hex;
}

std::string utc_stamp() {
    const std::time_t t = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The runner's timeline, kept for the page.
class TextSink : public std::streambuf {
  public:
    std::string text;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

enum class End { none, quit, reload, restart, clock_wrap };

struct LiveRun {
    const LiveOptions& options;
    LiveShared& shared;
    Recording recording;
    std::string build;
    TextSink timeline;
    std::size_t timeline_published = 0;
    std::size_t log_published = 0;

    bool paused = false;
    int speed = 1; // 0: as fast as possible
    int steps = 0;
    Clock::time_point next_due{};
    Clock::time_point last_publish{};
    Clock::time_point last_plugin_look{};
    PluginStamp plugin_stamp;
    PluginStamp changing_stamp;
    Clock::time_point changing_since{};
    bool unpublished = true;
    bool frame_ran = false;
    End end = End::none;
    std::string notice;
    std::string failure;
    bool keys_down[256] = {};

    int last_fade = 0;
    std::uint32_t fade_tick = 0;

    std::deque<Command> pending;
    Command frame_command;
    // The frame after an input is shown at once, not at the next refresh.
    bool input_before_frame = false;
    nlohmann::json models = nlohmann::json::array(); // the game's, once per run
    std::size_t recording_published = static_cast<std::size_t>(-1);

    LiveRun(const LiveOptions& opts, LiveShared& sh) : options(opts), shared(sh) {
        recording = recording_from(options.first, options.first_text, SimOptions{}.frame_ms);
        paused = options.start_paused;
        Scenario one_frame;
        std::vector<std::string> errors;
        parse_scenario_text("wait " + std::to_string(recording.frame_ms) + "ms\n", "live",
                            one_frame, errors);
        frame_command = one_frame.commands.front();
    }

    Clock::duration frame_period() const {
        return speed == 0 ? Clock::duration::zero()
                          : std::chrono::duration_cast<Clock::duration>(
                                std::chrono::milliseconds(recording.frame_ms)) /
                                speed;
    }

    // A scenario line as the runner will run it; the line is parsed like any
    // file's, after a first line that keeps `screen` from being a setting.
    bool command_of(const std::string& line, Command& command) {
        Scenario parsed;
        std::vector<std::string> errors;
        if (!parse_scenario_text("wait 0ms\n" + line + "\n", "live", parsed, errors) ||
            parsed.commands.size() != 2) {
            notice = errors.empty() ? "not a scenario line: " + line : errors.front();
            return false;
        }
        command = parsed.commands[1];
        command.line = static_cast<int>(recording.header_lines() + recording.played.size() + 1 +
                                        (recording.pending_frames > 0 ? 1 : 0));
        return true;
    }

    // What an event points at must exist now, or the runner would stop the run.
    std::string event_refused(const LiveInput& input, World& world, const RunWatch& watch) {
        const std::string& action = input.action;
        if ((action == "kill-subject" || action == "delete-subject") && watch.subject == 0) {
            return "there is no callout driver yet";
        }
        if (action == "delete-subject-vehicle" && watch.subject_vehicle == 0) {
            return "there is no callout vehicle yet";
        }
        if ((action == "kill-partner" || action == "delete-partner") &&
            input.number > static_cast<int>(watch.partners.size())) {
            return "partner " + std::to_string(input.number) + " has not been created";
        }
        if ((action == "model-unavailable" || action == "model-available") &&
            find_model(world, input.model) == nullptr) {
            return "the game has no model " + input.model;
        }
        return {};
    }

    void note_speed() {
        recording.add(paused       ? "# paused"
                      : speed == 0 ? "# speed: as fast as possible"
                                   : "# speed x" + std::to_string(speed));
    }

    void save() {
        const std::string text = recording.text(build);
        if (!recording.has_commands()) {
            shared.saved = "nothing played yet: no recording to save";
            return;
        }
        if (options.out_dir.empty()) {
            shared.saved = "no --out folder was given: use Download to keep the recording";
            return;
        }
        const fs::path path = fs::path(options.out_dir) / ("live-" + utc_stamp() + ".scn");
        std::ofstream file(path, std::ios::binary);
        file << text;
        file.close();
        shared.saved = file.fail() ? "could not write " + path.string() : path.string();
        std::printf("recording saved: %s\n", shared.saved.c_str());
        std::fflush(stdout);
    }

    void take_input(const LiveInput& input, Sim& sim, RunWatch& watch) {
        using Kind = LiveInput::Kind;
        if (input.kind == Kind::control) {
            const std::string& action = input.action;
            if (action == "pause" || action == "resume") {
                if (paused != (action == "pause")) {
                    paused = action == "pause";
                    next_due = Clock::now();
                    note_speed();
                }
            } else if (action == "step") {
                steps = paused && steps < 60 ? steps + 1 : steps;
            } else if (action == "speed") {
                if (speed != input.number) {
                    speed = input.number;
                    next_due = Clock::now();
                    note_speed();
                }
            } else if (action == "save") {
                std::lock_guard lock(shared.mutex);
                save();
            } else if (action == "clock-wrap") {
                end = End::clock_wrap;
            } else if (action == "restart") {
                end = End::restart;
            }
            unpublished = true;
            return;
        }
        if (input.kind == Kind::key) {
            const int code = key_code_of(input.key);
            if (keys_down[code] == input.down) {
                return; // a repeat, or the release of a key pressed before a restart
            }
            keys_down[code] = input.down;
        } else if (const std::string refused = event_refused(input, sim.world(), watch);
                   !refused.empty()) {
            notice = input.action + ": " + refused;
            unpublished = true;
            return;
        }
        Command command;
        const std::string line = scenario_line(input);
        if (command_of(line, command)) {
            recording.add(line);
            pending.push_back(command);
            // The frame that sees it runs now, not at the next tick: the game
            // gets the same frames, the page its answer up to a frame sooner.
            next_due = std::min(next_due, Clock::now());
        }
        unpublished = true;
    }

    static int key_code_of(const std::string& name);

    void publish(Sim& sim, RunWatch& watch) {
        World& world = sim.world();
        const FrameDrawing& frame = world.screen.current;
        std::string svg = frame_svg(frame, frame.width, frame.height);
        // Without the XML declaration: the page puts it into its document.
        svg.erase(0, svg.find("<svg"));
        if (models.empty()) {
            std::vector<std::string> names;
            for (const auto& [hash, model] : world.models) {
                names.push_back(model.name);
            }
            std::sort(names.begin(), names.end());
            models = names;
        }
        const std::uint32_t elapsed = sim.now() - recording.start_tick;
        nlohmann::json state = {
            {"frame", sim.frame()},
            {"tick", sim.now()},
            {"game_time", format_game_time(elapsed)},
            {"paused", paused},
            {"speed", speed},
            {"build", build},
            {"plugin", options.plugin_path},
            {"notice", notice},
            {"failure", failure},
            {"replay_on_reload", options.replay_on_reload},
            {"can_save", !options.out_dir.empty()},
            {"recorded_lines", recording.played.size() + (recording.pending_frames > 0 ? 1 : 0)},
            {"partners", watch.partners.size()},
            {"subject", watch.subject != 0},
            {"subject_vehicle", watch.subject_vehicle != 0},
            {"models", models},
            {"overlay", overlay_json(world, fade_alpha(last_fade, fade_tick, sim.now()))},
            {"map", map_json(world, watch)},
        };
        std::lock_guard lock(shared.mutex);
        shared.state_json = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The title holds the frame number: compare the drawing without it.
        const auto drawing = [](const std::string& text) {
            const std::size_t end = text.find("</title>");
            return end == std::string::npos ? std::string_view(text)
                                            : std::string_view(text).substr(end);
        };
        if (drawing(svg) != drawing(shared.svg)) {
            ++shared.svg_id;
        }
        shared.svg = std::move(svg);
        shared.timeline.append(timeline.text, timeline_published);
        timeline_published = timeline.text.size();
        shared.log.append(watch.log, log_published);
        log_published = watch.log.size();
        if (recording.played.size() != recording_published) {
            shared.recording = recording.settled_text(build);
            recording_published = recording.played.size();
        }
        shared.recording_wait_ms = recording.pending_frames * recording.frame_ms;
        ++shared.version;
        shared.wake.notify_all();
        if (shared.natives_wanted) {
            shared.natives_wanted = false;
            shared.natives = natives_text(sim);
            ++shared.natives_serial;
            shared.wake.notify_all();
        }
        last_publish = Clock::now();
        unpublished = false;
    }

    static std::string natives_text(Sim& sim) {
        const Trace& trace = sim.trace();
        std::string text;
        const std::size_t first =
            trace.entries.size() > natives_shown ? trace.entries.size() - natives_shown : 0;
        for (std::size_t i = first; i < trace.entries.size(); ++i) {
            text += format_trace_entry(trace, trace.entries[i]) + "\n";
        }
        return text;
    }

    // Looks at the library now and then; true once a rebuilt one has settled.
    bool plugin_rebuilt(Clock::time_point now) {
        if (now - last_plugin_look < watch_plugin_every) {
            return false;
        }
        last_plugin_look = now;
        const PluginStamp stamp = stamp_of(options.plugin_path);
        if (stamp == plugin_stamp || !stamp.exists) {
            changing_since = {};
            return false;
        }
        if (changing_since == Clock::time_point{} || !(stamp == changing_stamp)) {
            changing_stamp = stamp;
            changing_since = now;
            return false;
        }
        return now - changing_since >= plugin_settle;
    }

    // The runner asks for the next command: a key or event the page sent, or
    // the next frame once its time has come.
    bool next(Sim& sim, RunWatch& watch, Command& out) {
        if (frame_ran) {
            frame_ran = false;
            recording.frame();
            unpublished = true;
            if (sim.world().fade_level != last_fade) {
                // The fade began in the frame just drawn: one frame of it shows.
                last_fade = sim.world().fade_level;
                fade_tick = sim.now() - recording.frame_ms;
            }
            if (input_before_frame) {
                input_before_frame = false;
                publish(sim, watch);
            }
        }
        for (;;) {
            std::deque<LiveInput> inputs;
            bool natives_wanted = false;
            {
                std::lock_guard lock(shared.mutex);
                inputs.swap(shared.inputs);
                natives_wanted = shared.natives_wanted;
                if (shared.quit || stop_signal_name() != nullptr) {
                    end = End::quit;
                }
            }
            for (const LiveInput& input : inputs) {
                take_input(input, sim, watch);
            }
            const Clock::time_point now = Clock::now();
            if (end == End::none && plugin_rebuilt(now)) {
                end = End::reload;
            }
            if (end != End::none) {
                publish(sim, watch);
                return false;
            }
            if (!pending.empty()) {
                out = pending.front();
                pending.pop_front();
                input_before_frame = true;
                return true;
            }
            if (natives_wanted || (unpublished && now - last_publish >= publish_every)) {
                publish(sim, watch);
            }
            if (paused ? steps > 0 : now >= next_due) {
                if (paused) {
                    --steps;
                } else {
                    next_due = now - next_due > most_behind ? now + frame_period()
                                                            : next_due + frame_period();
                }
                frame_ran = true;
                out = frame_command;
                return true;
            }
            // Paused, nothing runs until an input: show what there is now.
            if (unpublished && paused) {
                publish(sim, watch);
            }
            std::unique_lock lock(shared.mutex);
            const auto until =
                paused ? now + watch_plugin_every : std::min(next_due, now + watch_plugin_every);
            shared.wake.wait_until(lock, until, [&] {
                return !shared.inputs.empty() || shared.quit || shared.natives_wanted;
            });
        }
    }
};

int LiveRun::key_code_of(const std::string& name) {
    const int code = key_code(name);
    return code < 0 || code > 255 ? 0 : code;
}

} // namespace

int run_live_session(const LiveOptions& options, LiveShared& shared) {
    LiveRun run(options, shared);
    const fs::path run_dir =
        options.out_dir.empty() ? fs::path{} : fs::path(options.out_dir) / "live";
    for (;;) {
        run.plugin_stamp = stamp_of(options.plugin_path);
        run.build = build_label(options.plugin_path);
        run.end = End::none;
        run.failure.clear();
        run.pending.clear();
        run.timeline.text.clear();
        run.timeline_published = run.log_published = 0;
        run.last_fade = 0;
        run.models = nlohmann::json::array();
        run.recording_published = static_cast<std::size_t>(-1);
        std::fill(std::begin(run.keys_down), std::end(run.keys_down), false);
        {
            std::lock_guard lock(shared.mutex);
            ++shared.run;
            shared.state_json.clear(); // until the new run's first frame
            shared.timeline.clear();
            shared.log.clear();
        }
        Scenario scenario;
        scenario.path = scenario.name = "live";
        scenario.start_tick = run.recording.start_tick;
        scenario.screen_w = run.recording.screen_w;
        scenario.screen_h = run.recording.screen_h;
        std::vector<std::string> errors;
        run.recording.flush();
        if (run.recording.has_commands() &&
            !parse_scenario_text(run.recording.text(run.build), "live", scenario, errors)) {
            for (const std::string& error : errors) {
                std::fprintf(stderr, "varnel-sim: %s\n", error.c_str());
            }
            return 1;
        }
        // Each run's files start empty: the plugin appends to its log.
        std::error_code ec;
        if (!run_dir.empty()) {
            fs::remove(run_dir / "KORVAN.log", ec);
        }
        RunOptions run_options;
        run_options.plugin_path = options.plugin_path;
        run_options.out_dir = run_dir.string();
        // A live session lasts as long as the modder plays.
        run_options.max_game_ms = std::numeric_limits<std::uint32_t>::max();
        run_options.next_command = [&run](Sim& sim, RunWatch& watch, Command& command) {
            return run.next(sim, watch, command);
        };
        run.next_due = Clock::now();
        std::ostream timeline(&run.timeline);
        const RunResult result = run_scenario(scenario, run_options, timeline);
        std::printf("session %s: %s\n",
                    run.end == End::reload ? "reloads the rebuilt plugin" : "run ended",
                    run.build.c_str());

        if (run.end == End::none) {
            // The run stopped by itself: show why, and wait for a rebuild,
            // a restart or the end.
            run.failure = result.failures.empty() ? "the run ended" : result.failures.back();
            {
                std::lock_guard lock(shared.mutex);
                shared.timeline.append(run.timeline.text, run.timeline_published);
                nlohmann::json state =
                    nlohmann::json::parse(shared.state_json.empty() ? "{}" : shared.state_json);
                state["failure"] = run.failure;
                shared.state_json =
                    state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            while (run.end == End::none) {
                std::unique_lock lock(shared.mutex);
                shared.wake.wait_for(lock, watch_plugin_every);
                if (shared.quit || stop_signal_name() != nullptr) {
                    run.end = End::quit;
                }
                for (const LiveInput& input : shared.inputs) {
                    if (input.kind == LiveInput::Kind::control && input.action == "restart") {
                        run.end = End::restart;
                    } else if (input.kind == LiveInput::Kind::control && input.action == "save") {
                        run.save();
                    }
                }
                shared.inputs.clear();
                lock.unlock();
                if (run.end == End::none && run.plugin_rebuilt(Clock::now())) {
                    run.end = End::reload;
                }
            }
        }
        switch (run.end) {
        case End::quit:
            if (!options.out_dir.empty()) {
                std::lock_guard lock(shared.mutex);
                run.save();
            }
            return 0;
        case End::reload:
            if (!options.replay_on_reload) {
                run.recording.restart();
            }
            break;
        case End::restart:
            run.recording.restart();
            break;
        case End::clock_wrap: {
            // The same play again, started so that it ends a minute before
            // the clock's 32-bit wrap.
            run.recording.flush();
            const std::uint32_t elapsed = static_cast<std::uint32_t>(result.game_ms);
            run.recording.start_tick = 0u - 60000u - elapsed;
            break;
        }
        case End::none:
            break;
        }
    }
}
