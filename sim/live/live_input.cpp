// The page's inputs: controls, keys and game events, each checked and, when
// it plays, recorded as the scenario line that replays it.
#include "live/live_run.h"

#include "platform/files.h"
#include "platform/stop_signals.h"
#include "platform/wall_clock.h"
#include "scenario/key_names.h"
#include "scenario/run_output.h"
#include "scenario/words.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string utc_stamp() { return utc_text(wall_seconds_now(), "%Y%m%d-%H%M%S"); }

} // namespace

LiveRun::LiveRun(const LiveOptions& opts, LiveShared& sh) : options(opts), shared(sh) {
    recording = recording_from(options.first, options.first_text, default_frame_ms);
    pace.paused = options.start_paused;
    // One frame of the game, as the line "wait 16ms" reads.
    frame_command.op = Command::Op::wait;
    frame_command.ms = recording.frame_ms;
    frame_command.line = 1;
    frame_command.source = "wait " + format_duration(recording.frame_ms);
    checkpoints.policy.every = options.checkpoint_every;
}

// An input's command, numbered by its line in the recording.
bool LiveRun::command_of(const LiveInput& input, Command& command) {
    if (!input_command(input, command, notice)) {
        return false;
    }
    command.line = static_cast<int>(recording.header_lines() + recording.played.size() + 1 +
                                    (recording.pending_frames > 0 ? 1 : 0));
    return true;
}

// What an event points at must exist now, or the runner would stop the run.
std::string LiveRun::event_refused(const LiveInput& input) const {
    const std::string_view needs = event_needs(input.action);
    const DoneReport& game = part->game.state;
    if (needs == event_needs_subject && game.subject == 0) {
        return "there is no callout driver yet";
    }
    if (needs == event_needs_subject_vehicle && game.subject_vehicle == 0) {
        return "there is no callout vehicle yet";
    }
    if (needs == event_needs_partner && input.number > static_cast<int>(game.partners)) {
        return "partner " + std::to_string(input.number) + " has not been created";
    }
    return {};
}

void LiveRun::note_speed() {
    recording.add(pace.paused       ? "# paused"
                  : pace.speed == 0 ? "# pace.speed: as fast as possible"
                                    : "# pace.speed x" + std::to_string(pace.speed));
}

bool LiveRun::save() {
    const std::string text = recording.text(build);
    shared.saved_whole = false;
    if (!recording.has_commands()) {
        shared.saved = "nothing played yet: no recording to save";
        return true;
    }
    if (options.out_dir.empty()) {
        shared.saved = "no --out folder was given: use Download to keep the recording";
        return true;
    }
    const fs::path path = fs::path(options.out_dir) / ("live-" + utc_stamp() + ".scn");
    const std::string shown = shown_path(path.string());
    if (const std::string reason = write_new_file(path.string(), text); !reason.empty()) {
        shared.saved = "could not write " + shown + ": " + reason;
        std::fprintf(stderr, "varnel-sim: cannot write %s: %s; the recording is not saved\n",
                     shown.c_str(), reason.c_str());
        return false;
    }
    shared.saved = shown;
    shared.saved_whole = true;
    std::printf("recording saved: %s\n", shown.c_str());
    std::fflush(stdout);
    return true;
}

void LiveRun::take_input(const LiveInput& input) {
    using Kind = LiveInput::Kind;
    // A refusal is shown until the next action.
    notice.clear();
    if (input.kind == Kind::break_point) {
        if (!input.remove_break) {
            add_break_point(breaks, input.break_point, notice);
        } else if (!remove_break_point(breaks, input.number)) {
            notice = "that break point was removed already";
        }
        game_link_order(link, GameOrder::breaks, encode(breaks.list));
        part->published.due = true;
        return;
    }
    if (input.kind == Kind::control) {
        const Control control = input.control;
        if (control != Control::pause && control != Control::save && control != Control::speed) {
            // Played on or gone elsewhere: the stop, and what a search found, are past.
            breaks.stopped.clear();
            breaks.searched.clear();
        }
        if (travel_control(input)) {
            return;
        }
        switch (control) {
        case Control::pause:
        case Control::resume:
            if (pace.paused != (control == Control::pause)) {
                pace.paused = control == Control::pause;
                pace.next_due = LiveClock::now();
                note_speed();
            }
            break;
        case Control::step:
            pace.steps = pace.paused && pace.steps < 60 ? pace.steps + 1 : pace.steps;
            break;
        case Control::speed:
            if (pace.speed != input.number) {
                pace.speed = input.number;
                pace.next_due = LiveClock::now();
                note_speed();
            }
            break;
        case Control::save: {
            std::lock_guard lock(shared.mutex);
            save();
            break;
        }
        case Control::clock_wrap:
            part->end = End::clock_wrap;
            break;
        case Control::restart:
            part->end = End::restart;
            break;
        case Control::go_to:
        case Control::back:
        case Control::undo:
        case Control::back_to_break:
            break; // travel_control's
        }
        part->published.due = true;
        return;
    }
    if (input.kind == Kind::key && input.tap) {
        if (part->keys_down[key_code_of(input.key)]) {
            notice = input.key + " is held: a tap needs it up";
            part->published.due = true;
            return;
        }
    } else if (input.kind == Kind::key) {
        const int code = key_code_of(input.key);
        if (part->keys_down[code] == input.down) {
            return; // a repeat, or the release of a key pressed before a restart
        }
        part->keys_down[code] = input.down;
    } else if (const std::string refused = event_refused(input); !refused.empty()) {
        notice = input.action + ": " + refused;
        part->published.due = true;
        return;
    }
    if (travel.ahead()) {
        cut_branch(); // played on from a past frame: a new branch
    }
    Command command;
    if (command_of(input, command)) {
        const std::string line = command.source;
        recording.add(line);
        part->pending.push_back(command);
        // The frame that sees it runs now, not at the next tick: the game
        // gets the same frames, the page its answer up to a frame sooner.
        pace.next_due = std::min(pace.next_due, LiveClock::now());
    }
    part->published.due = true;
}

void LiveRun::take_waiting(std::deque<LiveInput> inputs) {
    // Inputs that waited together (sent while the first file or a go-to
    // replayed, or while a command played) reach the game with no frame
    // between them, so a key's down and up among them would never be seen:
    // each such pair plays as a tap, one menu input window, where its down was.
    bool held[256];
    std::copy(std::begin(part->keys_down), std::end(part->keys_down), held);
    for (std::size_t at = 0; at < inputs.size(); ++at) {
        LiveInput& input = inputs[at];
        if (input.kind != LiveInput::Kind::key || input.tap) {
            continue;
        }
        const int code = key_code_of(input.key);
        const auto same_key = [&](const LiveInput& later) {
            return later.kind == LiveInput::Kind::key && !later.tap && later.key == input.key;
        };
        const auto up =
            std::find_if(inputs.begin() + static_cast<std::ptrdiff_t>(at) + 1, inputs.end(),
                         [&](const LiveInput& later) { return same_key(later) && !later.down; });
        if (!input.down || held[code] || up == inputs.end()) {
            held[code] = input.down;
            continue;
        }
        // Repeats of the down before its up go with it.
        inputs.erase(
            std::remove_if(inputs.begin() + static_cast<std::ptrdiff_t>(at) + 1, up + 1, same_key),
            up + 1);
        inputs[at].tap = true;
    }
    for (auto input = inputs.begin(); input != inputs.end(); ++input) {
        if ((part->end != End::none && part->end != End::quit) || travel.replaying) {
            // A go-to or Start over: the rest is played where the game goes
            // on from, first in line.
            std::lock_guard lock(shared.mutex);
            shared.inputs.insert(shared.inputs.begin(), input, inputs.end());
            return;
        }
        take_input(*input);
    }
}

int LiveRun::key_code_of(const std::string& name) {
    const int code = key_code(name);
    return code < 0 || code > 255 ? 0 : code;
}

void LiveRun::wait_while_stopped() {
    while (part->end == End::none) {
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait_for(lock, plugin_look_every);
        }
        for (const LiveInput& input : take_inputs()) {
            if (input.kind != LiveInput::Kind::control) {
                continue;
            }
            const Control control = input.control;
            if (control == Control::go_to || control == Control::back) {
                // Back to a frame before the run stopped.
                travel_to = std::min<std::uint64_t>(control == Control::back
                                                        ? frame - (frame > 0)
                                                        : static_cast<std::uint64_t>(input.number),
                                                    frame);
                part->end = End::travel;
                // Paused there, as going to a frame always is: not played on
                // into what stopped the run.
                pace.paused = true;
                pace.steps = 0;
            } else if (control == Control::undo) {
                undo();
            } else if (control == Control::back_to_break) {
                back_to_break(); // from the frame the run stopped at
                pace.paused = true;
                publish();
            } else if (control == Control::restart) {
                part->end = End::restart;
            } else if (control == Control::save) {
                std::lock_guard lock(shared.mutex);
                save();
            }
        }
        if (part->end == End::none &&
            plugin_rebuilt(plugin_watch, options.plugin_path, LiveClock::now())) {
            part->end = End::reload;
        }
    }
}
