/*
 * Timeline lines come from two entry points: watch_native during a frame and watch_frame at its
 * end, both working on one RunWatch. A menu's sound is ambiguous when it plays, so it is only
 * marked as pending; a later native that changes the world, or the frame's drawing, settles
 * whether it was a choice or a move. The menu and HUD of the previous frame stay in the watch for
 * comparison and are replaced after their changes are told. New log lines are put in before the
 * event that follows them, which keeps the timeline in the plugin's order.
 */
#include "scenario/run_watch.h"

#include "game/plugin_facts.h"
#include "game/world_queries.h"
#include "platform/growing_file.h"
#include "scenario/scenario.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

int int_arg(const TraceEntry& entry, int n) { return decode_int(entry.args[n]); }
int int_result(const TraceEntry& entry) { return decode_int(entry.result[0]); }
float float_arg(const TraceEntry& entry, int n) { return decode_float(entry.args[n]); }

// Falls back to the hash as eight hex digits when the world has no name for it, so the line still
// tells models apart.
std::string model_text(const World& world, std::uint32_t hash) {
    if (std::string name = model_name(world, hash); !name.empty()) {
        return name;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hash));
    return hex;
}

std::string handle_text(int handle) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(handle));
    return hex;
}

// Who a ped handle is, in the words of a scenario.
std::string who(RunWatch& watch, int handle) {
    if (handle == watch.subject && handle != 0) {
        return "the subject";
    }
    for (std::size_t i = 0; i < watch.partners.size(); ++i) {
        if (watch.partners[i] == handle) {
            return "partner " + std::to_string(i + 1);
        }
    }
    if (handle == watch.world->player.ped) {
        return "the player";
    }
    return "ped " + handle_text(handle);
}

const char* service_name(int service) {
    for (const ServiceRow& row : service_rows) {
        if (row.code == service) {
            return row.name;
        }
    }
    return "service";
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// Names the menu as the last frame showed it, since the choice was made on that picture. Keeping
// its title lets on_menu leave out the "closed on" line for a menu that went away because it was
// answered.
void say_chose(RunWatch& watch, std::uint32_t tick) {
    note(watch, tick,
         "menu " + in_quotes(watch.menu.title) + ": chose " + in_quotes(watch.menu.highlighted));
    watch.answered_title = watch.menu.title;
}

// The natives the timeline tells of. Every call of a run passes here, so
// they are found once by name and then told apart by their table entry.
enum class Watched {
    play_sound_frontend,
    create_ped,
    create_vehicle,
    create_random_ped_as_driver,
    set_player_model,
    do_screen_fade_out,
    do_screen_fade_in,
    set_entity_coords_no_offset,
    freeze_entity_position,
    create_incident,
    create_incident_with_entity,
    delete_incident,
    set_fake_wanted_level,
    task_hands_up,
    task_vehicle_drive_wander,
    remove_blip,
    set_ped_as_no_longer_needed,
    count,
    other,
};

constexpr const char* watched_names[] = {
    "play_sound_frontend",
    "create_ped",
    "create_vehicle",
    "create_random_ped_as_driver",
    "set_player_model",
    "do_screen_fade_out",
    "do_screen_fade_in",
    "set_entity_coords_no_offset",
    "freeze_entity_position",
    "create_incident",
    "create_incident_with_entity",
    "delete_incident",
    "set_fake_wanted_level",
    "task_hands_up",
    "task_vehicle_drive_wander",
    "remove_blip",
    "set_ped_as_no_longer_needed",
};
static_assert(std::size(watched_names) == static_cast<std::size_t>(Watched::count));

// The table has one slot for each row of all_natives, filled on the first call; after that a
// lookup is one subtraction and one index. This needs native to point into that same table. A name
// in watched_names must exist there too, as its row number is taken from the pointer found.
Watched watched_of(const NativeInfo* native) {
    static const NativeInfo* const first_row = all_natives().data();
    static const std::vector<Watched> by_row = [] {
        std::vector<Watched> rows(all_natives().size(), Watched::other);
        for (std::size_t i = 0; i < std::size(watched_names); ++i) {
            rows[static_cast<std::size_t>(find_native_named(watched_names[i]) -
                                          all_natives().data())] = static_cast<Watched>(i);
        }
        return rows;
    }();
    return by_row[static_cast<std::size_t>(native - first_row)];
}

void on_native(RunWatch& watch, const TraceEntry& entry) {
    const Watched watched = watched_of(entry.native);
    // Natives outside the list leave a pending sound as it is, so they do not turn a move of the
    // highlight into a choice.
    if (watched == Watched::other) {
        return;
    }
    const World& world = *watch.world;
    // Timeline order follows the plugin's: an answer to a menu, then what it
    // logged, then the call itself. A menu's sound followed by a change to
    // the world was a select: moving the highlight changes nothing else.
    auto say = [&](const std::string& text) {
        if (watch.sound_pending && watch.menu.shown) {
            say_chose(watch, entry.tick);
        }
        watch.sound_pending = false;
        show_log_lines(watch, entry.tick);
        note(watch, entry.tick, text);
    };
    // The sound gets no line of its own. What was logged before it is told first, so those lines
    // stand ahead of the choice it may turn out to be.
    if (watched == Watched::play_sound_frontend) {
        show_log_lines(watch, entry.tick);
        watch.sound_pending = true;
    } else if (watched == Watched::create_ped) {
        const int ped = int_result(entry);
        watch.partners.push_back(ped);
        say("partner " + std::to_string(watch.partners.size()) +
            " created: " + model_text(world, static_cast<std::uint32_t>(int_arg(entry, 1))) +
            " (ped " + handle_text(ped) + ")");
    } else if (watched == Watched::create_vehicle) {
        say("vehicle created: " + model_text(world, static_cast<std::uint32_t>(int_arg(entry, 0))) +
            " (" + handle_text(int_result(entry)) + ")");
    } else if (watched == Watched::create_random_ped_as_driver) {
        // Subject and vehicle are replaced before say runs, so from here who() calls the new
        // driver the subject. Drivers of earlier callouts stay in callout_drivers but are told by
        // their handle.
        watch.subject = int_result(entry);
        watch.subject_vehicle = int_arg(entry, 0);
        watch.callout_drivers.push_back(watch.subject);
        watch.callout_vehicles.push_back(watch.subject_vehicle);
        say(watch.subject != 0 ? "callout subject: a driver (ped " + handle_text(watch.subject) +
                                     ") in vehicle " + handle_text(watch.subject_vehicle)
                               : "callout subject: no driver could be created");
    } else if (watched == Watched::set_player_model) {
        say("player model: " + model_text(world, static_cast<std::uint32_t>(int_arg(entry, 1))));
    } else if (watched == Watched::do_screen_fade_out) {
        say("screen fades out");
    } else if (watched == Watched::do_screen_fade_in) {
        say("screen fades in");
    } else if (watched == Watched::set_entity_coords_no_offset) {
        char where[96];
        std::snprintf(where, sizeof where, " moved to (%.1f, %.1f, %.1f)", float_arg(entry, 1),
                      float_arg(entry, 2), float_arg(entry, 3));
        say(who(watch, int_arg(entry, 0)) + where);
    } else if (watched == Watched::freeze_entity_position) {
        say(who(watch, int_arg(entry, 0)) +
            (int_arg(entry, 1) != 0 ? " is frozen" : " can move again"));
    } else if (watched == Watched::create_incident ||
               watched == Watched::create_incident_with_entity) {
        say(std::string("incident: ") + service_name(int_arg(entry, 0)) + " on the way");
    } else if (watched == Watched::delete_incident) {
        say("incident " + std::to_string(int_arg(entry, 0)) + " called off");
    } else if (watched == Watched::set_fake_wanted_level) {
        say("fake wanted level " + std::to_string(int_arg(entry, 0)));
    } else if (watched == Watched::task_hands_up) {
        say(who(watch, int_arg(entry, 0)) + " raises their hands");
    } else if (watched == Watched::task_vehicle_drive_wander) {
        say(who(watch, int_arg(entry, 0)) + " drives off");
    } else if (watched == Watched::remove_blip) {
        say("blip removed");
    } else if (watched == Watched::set_ped_as_no_longer_needed) {
        // The slot held the handle before the call.
        const int before = decode_before(entry.args[0]);
        say(who(watch, before) + " is handed back to the game");
    }
}

// A menu's sound that no change to the world followed: if the same menu
// shows its highlight elsewhere now, the sound was a move; otherwise a select
// (or a back that confirms), and the highlight stayed where it was.
void resolve_sound(RunWatch& watch, const FrameDrawing& frame, const MenuSeen& now) {
    const MenuSeen& before = watch.menu;
    const bool moved = now.shown && before.shown && now.title == before.title &&
                       now.highlighted != before.highlighted;
    if (watch.sound_pending && before.shown && !moved) {
        say_chose(watch, frame.tick);
    }
    watch.sound_pending = false;
}

// A menu that gives way to another title gets just the new one's "opens on" line; "closed on" is
// for a menu that leaves the screen with none in its place and was not answered.
void on_menu(RunWatch& watch, const FrameDrawing& frame, const MenuSeen& now) {
    const MenuSeen& before = watch.menu;
    auto say = [&](const std::string& text) { note(watch, frame.tick, text); };
    const bool same_menu = now.shown && before.shown && now.title == before.title;
    if (!now.shown && before.shown && watch.answered_title != before.title) {
        say("menu " + in_quotes(before.title) + " closed on " + in_quotes(before.highlighted));
    }
    if (same_menu && now.highlighted != before.highlighted) {
        say("menu " + in_quotes(now.title) + ": highlight " + in_quotes(now.highlighted));
    } else if (now.shown && !same_menu) {
        // The answered title outlives frames without a menu. If "Main" is answered, vanishes and
        // shows again, it is "back on"; had another menu been shown in between, the title would be
        // cleared and "Main" would open anew.
        const bool back = now.title == watch.answered_title;
        say("menu " + in_quotes(now.title) + (back ? " back on " : " opens on ") +
            in_quotes(now.highlighted));
    }
    if (now.shown) {
        watch.answered_title.clear();
    }
}

// Tells changes between two frames, so text that stays on screen is told once. A new banner text
// alone gives no line while the status lines stay up; a notification whose text is replaced is
// told again without a "gone" between.
void on_hud(RunWatch& watch, const FrameDrawing& frame, const HudSeen& now) {
    const HudSeen& before = watch.hud;
    auto say = [&](const std::string& text) { note(watch, frame.tick, text); };
    if (now.status && !before.status) {
        say("status lines shown: " + in_quotes(now.banner_text) + ", " +
            in_quotes(now.status_text));
    } else if (!now.status && before.status) {
        say("status lines gone");
    } else if (now.status && now.status_text != before.status_text) {
        say("status line: " + in_quotes(now.status_text));
    }
    if (now.notification &&
        (!before.notification || now.notification_text != before.notification_text)) {
        say("notification: " + in_quotes(now.notification_text));
    } else if (!now.notification && before.notification) {
        say("notification gone");
    }
}

} // namespace

// Minutes are not folded into hours: 3725250 ms is "62:05.250".
std::string format_game_time(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

// Times are relative to the scenario's start tick. The subtraction is unsigned, so it stays right
// if the tick counter wraps: start 4294967000 and tick 704 give 1000 ms. Without a timeline the
// text is dropped, while the watch's other state is still kept up.
void note(RunWatch& watch, std::uint32_t tick, const std::string& text) {
    if (watch.timeline != nullptr) {
        *watch.timeline << "  " << format_game_time(tick - watch.start_tick) << "  " << text
                        << '\n';
    }
}

void watch_native(RunWatch& watch, const Trace&, const TraceEntry& entry) {
    on_native(watch, entry);
}

// Both offsets count bytes in watch.log. When the file has started again they would point into
// text that is gone, so they return to 0 and the new log is told from its beginning.
void read_log(RunWatch& watch) {
    if (read_growing_file(watch.log_path, watch.log) == FileGrowth::restarted) {
        watch.log_cursor = 0;
        watch.log_shown = 0;
    }
}

// A line without its line feed waits for a later call: from "a\r\nb" this tells "a", sets
// log_shown to 3 and leaves "b". Empty lines are passed over but still counted in log_shown.
void show_log_lines(RunWatch& watch, std::uint32_t tick) {
    read_log(watch);
    // Whole lines only; the log stores each line feed as CR LF.
    std::size_t end;
    while ((end = watch.log.find('\n', watch.log_shown)) != std::string::npos) {
        std::string line = watch.log.substr(watch.log_shown, end - watch.log_shown);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            note(watch, tick, "log  " + line);
        }
        watch.log_shown = end + 1;
    }
}

void watch_frame(RunWatch& watch, const FrameDrawing& frame) {
    const MenuSeen menu = menu_seen(frame);
    resolve_sound(watch, frame, menu);
    show_log_lines(watch, frame.tick);
    on_menu(watch, frame, menu);
    watch.menu = menu;
    const HudSeen hud = hud_seen(frame);
    on_hud(watch, frame, hud);
    watch.hud = hud;
}
