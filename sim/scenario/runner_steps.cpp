/*
 * Plays a scenario's commands in the running game and records what fails. Control enters at
 * run_line, which passes the command to execute; that changes the game's world directly or runs
 * frames, with before_frame and after_frame around each. A failed expectation is only written down
 * and the run goes on, while whatever keeps a command from going on is thrown as a Stop and caught
 * in run_line, which ends the run. Both kinds of failure end up in the shared result and on the
 * watch's timeline.
 */
#include "scenario/runner_steps.h"

#include "driving.h"
#include "game/world.h"
#include "scenario/conditions.h"
#include "scenario/key_names.h"
#include "scenario/pictures.h"
#include "scenario/run_output.h"
#include "scenario/run_watch.h"
#include "scenario/words.h"
#include "sim.h"

namespace {

// Stops the run: a scenario step that cannot go on, the game-time cap, or
// a signal to stop.
struct Stop {
    std::string message;
    // Stays completed when a step cannot go on, since that value also covers a run ended by a
    // failure; the cap and a signal set their own.
    RunEnd end = RunEnd::completed;
};

} // namespace

// Unsigned subtraction stays right when the tick counter wraps: from a start of 0xFFFFFF00 to a
// now of 0x100 it gives 512 ms.
std::uint32_t RunSteps::elapsed() const { return sim.now() - scenario.start_tick; }

void RunSteps::say(const std::string& text) { note(watch, sim.now(), text); }

// Only records; ending the run is left to run_line. The same text goes to the result and to the
// timeline.
void RunSteps::fail(const Command& line, const std::string& message) {
    const std::string text =
        scenario.path + ":" + std::to_string(line.line) + ": " + line.source + "\n    " + message;
    result.failures.push_back(text);
    *watch.timeline << "  " << format_game_time(elapsed()) << "  FAILED " << text << '\n';
}

void RunSteps::check_signal() const {
    if (const char* signal = options.stop_requested ? options.stop_requested() : nullptr) {
        throw Stop{std::string("stopped by ") + signal, RunEnd::interrupted};
    }
}

void RunSteps::before_frame() {
    check_signal();
    // Tested before a frame, so the last one may end past the cap: at 16 ms a frame and a cap of
    // 1000 ms, the frame begun at 992 is played to 1008 and the next is refused.
    if (elapsed() >= options.max_game_ms) {
        throw Stop{"the run reached its cap of " + format_duration(options.max_game_ms) +
                       " of game time; --max-game-time raises it",
                   RunEnd::cap_reached};
    }
}

void RunSteps::after_frame() {
    // Comes first, so that a frame in which the game failed is neither watched nor passed to the
    // callbacks.
    if (!sim.ok()) {
        throw Stop{"the game stopped: " + sim.failure()};
    }
    watch_frame(watch, sim.world().screen.current);
    if (options.progress) {
        options.progress(RunProgress{&scenario, command, elapsed(), sim.frame()});
    }
    if (options.after_frame) {
        options.after_frame(sim, watch);
    }
}

void RunSteps::key_note(int key, bool down) {
    say("key " + key_name(key) + (down ? " down" : " up"));
}

void RunSteps::set_key(int key, bool down) {
    sim.set_key(key, down);
    key_note(key, down);
}

// Gives the game's handle for what a command points at, or 0 for none. A subject, vehicle or
// partner named before it was created stops the run.
int RunSteps::entity(const EntityRef& ref) {
    switch (ref.kind) {
    case EntityRef::Kind::player:
        return sim.world().player.ped;
    case EntityRef::Kind::subject:
        if (watch.subject == 0) {
            throw Stop{"no callout subject has been created yet"};
        }
        return watch.subject;
    case EntityRef::Kind::subject_vehicle:
        if (watch.subject_vehicle == 0) {
            throw Stop{"no callout vehicle has been created yet"};
        }
        return watch.subject_vehicle;
    case EntityRef::Kind::partner:
        if (ref.number > static_cast<int>(watch.partners.size())) {
            throw Stop{"partner " + std::to_string(ref.number) + " has not been created"};
        }
        // Numbers count from 1, so partner 2 is partners[1]; the number must be at least 1 here.
        return watch.partners[static_cast<std::size_t>(ref.number - 1)];
    case EntityRef::Kind::none:
        break;
    }
    return 0;
}

std::string RunSteps::entity_words(const EntityRef& ref) {
    switch (ref.kind) {
    case EntityRef::Kind::player:
        return "the player";
    case EntityRef::Kind::subject:
        return "the subject";
    case EntityRef::Kind::subject_vehicle:
        return "the subject's vehicle";
    case EntityRef::Kind::partner:
        return "partner " + std::to_string(ref.number);
    case EntityRef::Kind::none:
        break;
    }
    return "nothing";
}

void RunSteps::wait_until(const Command& line) {
    const std::uint32_t start = sim.now();
    const auto holds = [&] {
        return condition_holds(line.condition, watch, sim.world().screen.current);
    };
    if (!run_until(sim, holds, line.ms)) {
        throw Stop{"not seen within " + format_duration(line.ms) + " (waited from " +
                   format_game_time(start - scenario.start_tick) + " to " +
                   format_game_time(elapsed()) + "); the game shows " +
                   condition_found(line.condition, watch, sim.world().screen.current)};
    }
}

void RunSteps::expect(const Command& line) {
    const FrameDrawing& frame = sim.world().screen.current;
    if (condition_holds(line.condition, watch, frame)) {
        ++result.expectations_held;
    } else {
        fail(line, "the game shows " + condition_found(line.condition, watch, frame));
    }
}

void RunSteps::picture(const Command& line) {
    const std::string& name = line.names.front();
    // Without a folder the picture is only noted, so the same scenario plays on whether or not its
    // files are kept.
    if (out_dir.empty()) {
        say("picture " + name + " (not kept: no --out folder)");
        return;
    }
    std::string error;
    if (!save_picture(sim.world().screen, out_dir.string(), name, error)) {
        result.unwritten = error;
        throw Stop{"picture " + name + ": cannot write " + error};
    }
    say("picture " + name);
}

void RunSteps::execute(const Command& line) {
    World& world = sim.world();
    using Op = Command::Op;
    switch (line.op) {
    case Op::hold:
        // The pieces are a key-down, a wait and a key-up, so this calls itself one level deep. A
        // Stop during the wait leaves the loop before the key-up is played.
        for (const Command& piece : hold_pieces(line)) {
            execute(piece);
        }
        break;
    case Op::key_down:
        set_key(line.key, true);
        break;
    case Op::key_up:
        set_key(line.key, false);
        break;
    case Op::wait:
        // Rounded up to whole frames: 100 ms at 16 ms a frame is 115 / 16 = 7 frames, 112 ms of
        // game time.
        sim.run_frames(wait_frames(line.ms, sim.frame_ms()));
        break;
    case Op::wait_until:
        wait_until(line);
        break;
    case Op::expect:
        expect(line);
        break;
    case Op::kill:
        if (line.entity.kind == EntityRef::Kind::player) {
            kill_player(world);
        } else {
            kill_entity(world, entity(line.entity));
        }
        say(entity_words(line.entity) + " dies");
        break;
    case Op::revive:
        revive_player(world);
        say("the player comes back to life");
        break;
    case Op::remove:
        delete_entity(world, entity(line.entity));
        // Named from the reference, not the handle, so it can still be said once the entity is
        // gone.
        say(entity_words(line.entity) + " leaves the world");
        break;
    case Op::models:
        for (const std::string& name : line.names) {
            ModelInfo* model = find_model(world, name);
            model->in_cdimage = line.available;
            model->valid = line.available;
            say("model " + name + (line.available ? " available" : " unavailable"));
        }
        break;
    case Op::target:
        // Both are cleared first, so a new lock-on leaves no older free aim in place, nor the
        // reverse; with no entity given, nothing more is needed.
        world.player.locked_on_target = 0;
        world.player.free_aim_target = 0;
        if (line.entity.kind == EntityRef::Kind::none) {
            say("the player targets nothing");
        } else {
            const int handle = entity(line.entity);
            (line.free_aim ? world.player.free_aim_target : world.player.locked_on_target) = handle;
            say(std::string("the player ") + (line.free_aim ? "aims at " : "locks on to ") +
                entity_words(line.entity));
        }
        break;
    case Op::screen_size:
        world.screen.width = line.width;
        world.screen.height = line.height;
        say("screen " + std::to_string(line.width) + "x" + std::to_string(line.height));
        break;
    case Op::canvas_size:
        world.screen.canvas_width = line.width;
        world.screen.canvas_height = line.height;
        say("canvas " + std::to_string(line.width) + "x" + std::to_string(line.height));
        break;
    case Op::give_wanted:
        world.player.wanted_level = line.number;
        say("the player gets wanted level " + std::to_string(line.number));
        break;
    case Op::picture:
        picture(line);
        break;
    }
}

bool RunSteps::run_line(const Command& line) {
    try {
        // Needed besides before_frame, because commands such as expect or a key press play no
        // frame and would not notice a signal.
        check_signal();
        execute(line);
    } catch (const Stop& stop) {
        // A Stop arrives here from any depth below execute, even out of a frame in the middle of a
        // wait; exceptions of other types pass through.
        fail(line, stop.message);
        *watch.timeline << "  the run stops here\n";
        result.ended = stop.end;
        result.stopped_at = scenario.path + ":" + std::to_string(line.line);
        return false;
    }
    return true;
}
