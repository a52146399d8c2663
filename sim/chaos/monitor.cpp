#include "chaos/monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const NativeInfo* native_named(const char* name) {
    for (auto part : {player_natives(), entity_natives(), ped_natives(), vehicle_natives(),
                      model_natives(), blip_natives(), screen_natives()}) {
        for (const NativeInfo& info : part) {
            if (std::strcmp(info.name, name) == 0) {
                // The host's own copy of the row: the one trace entries point at.
                return find_native(info.hash);
            }
        }
    }
    return nullptr;
}

// The natives the monitor follows, looked up once by name.
struct Followed {
    const NativeInfo* is_entity_dead = native_named("is_entity_dead");
    const NativeInfo* does_entity_exist = native_named("does_entity_exist");
    const NativeInfo* freeze = native_named("freeze_entity_position");
    const NativeInfo* fade_out = native_named("do_screen_fade_out");
    const NativeInfo* fade_in = native_named("do_screen_fade_in");
    const NativeInfo* default_outfit = native_named("set_ped_default_component_variation");
    const NativeInfo* create_incident = native_named("create_incident");
    const NativeInfo* create_incident_with_entity = native_named("create_incident_with_entity");
    const NativeInfo* delete_incident = native_named("delete_incident");
    const NativeInfo* has_model_loaded = native_named("has_model_loaded");
    const NativeInfo* request_model = native_named("request_model");
    const NativeInfo* release_model = native_named("set_model_as_no_longer_needed");
    const NativeInfo* fake_wanted = native_named("set_fake_wanted_level");
    const NativeInfo* create_group = native_named("create_group");
    const NativeInfo* a18afb39 = native_named("native_a18afb39");
    const NativeInfo* create_ped = native_named("create_ped");
    const NativeInfo* create_vehicle = native_named("create_vehicle");
    const NativeInfo* create_driver = native_named("create_random_ped_as_driver");
    const NativeInfo* add_blip = native_named("add_blip_for_entity");
    const NativeInfo* release_ped = native_named("set_ped_as_no_longer_needed");
    const NativeInfo* release_vehicle = native_named("set_vehicle_as_no_longer_needed");
    const NativeInfo* remove_blip = native_named("remove_blip");
    const NativeInfo* offset = native_named("get_offset_from_entity_in_world_coords");
    const NativeInfo* target = native_named("get_player_target_entity");
    const NativeInfo* free_aim = native_named("get_entity_player_is_free_aiming_at");
    const NativeInfo* text_component = native_named("add_text_component_string");
    const NativeInfo* end_text = native_named("end_text_display");
    const NativeInfo* draw_rect = native_named("draw_rect");
    const NativeInfo* spot_light = native_named("draw_spot_light");
};

const Followed& followed() {
    static const Followed natives;
    return natives;
}

// Which arguments of each native name a game entity or blip, by position.
struct RoleRow {
    const char* name;
    std::uint32_t entity;
    std::uint32_t entity_ptr;
    std::uint32_t blip;
    std::uint32_t blip_ptr;
};

constexpr std::uint32_t arg(int n) { return 1u << n; }

const RoleRow role_rows[] = {
    {"does_entity_exist", arg(0), 0, 0, 0},
    {"is_entity_dead", arg(0), 0, 0, 0},
    {"get_entity_coords", arg(0), 0, 0, 0},
    {"get_offset_from_entity_in_world_coords", arg(0), 0, 0, 0},
    {"set_entity_coords_no_offset", arg(0), 0, 0, 0},
    {"set_entity_rotation", arg(0), 0, 0, 0},
    {"freeze_entity_position", arg(0), 0, 0, 0},
    {"create_random_ped_as_driver", arg(0), 0, 0, 0},
    {"set_ped_into_vehicle", arg(0) | arg(1), 0, 0, 0},
    {"set_ped_as_group_member", arg(0), 0, 0, 0},
    {"set_ped_never_leaves_group", arg(0), 0, 0, 0},
    {"set_ped_combat_ability", arg(0), 0, 0, 0},
    {"set_ped_can_switch_weapon", arg(0), 0, 0, 0},
    {"set_driver_aggressiveness", arg(0), 0, 0, 0},
    {"give_delayed_weapon_to_ped", arg(0), 0, 0, 0},
    {"set_ped_as_no_longer_needed", 0, arg(0), 0, 0},
    {"set_ped_default_component_variation", arg(0), 0, 0, 0},
    {"is_ped_component_variation_valid", arg(0), 0, 0, 0},
    {"set_ped_component_variation", arg(0), 0, 0, 0},
    {"task_hands_up", arg(0) | arg(2), 0, 0, 0},
    {"task_vehicle_drive_wander", arg(0) | arg(1), 0, 0, 0},
    {"native_340e61de", arg(0), 0, 0, 0},
    {"native_39ff19c6", arg(0), 0, 0, 0},
    {"native_e0a7d1e4", arg(0), 0, 0, 0},
    {"set_vehicle_on_ground_properly", arg(0), 0, 0, 0},
    {"set_vehicle_as_no_longer_needed", 0, arg(0), 0, 0},
    {"add_blip_for_entity", arg(0), 0, 0, 0},
    {"create_incident_with_entity", arg(1), 0, 0, 0},
    // The callout passes its driver where a player is expected.
    {"set_dispatch_cops_for_player", arg(0), 0, 0, 0},
    {"set_blip_sprite", 0, 0, arg(0), 0},
    {"remove_blip", 0, 0, 0, arg(0)},
};

int low(std::uint64_t slot) { return static_cast<int>(static_cast<std::uint32_t>(slot)); }
int high(std::uint64_t slot) { return static_cast<int>(static_cast<std::uint32_t>(slot >> 32)); }

float float_arg(std::uint64_t slot) {
    const auto bits = static_cast<std::uint32_t>(slot);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Wrap-safe: a is later than b.
bool later(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

// A deadline 0 means none, so one that lands on 0 moves to 1.
std::uint32_t deadline(std::uint32_t now, std::uint32_t ms) {
    const std::uint32_t until = now + ms;
    return until == 0 ? 1 : until;
}

int service_slot(int service) {
    switch (service) {
    case 3:
        return 1;
    case 5:
        return 2;
    case 7:
        return 3;
    default:
        return 0;
    }
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

constexpr std::uint32_t notification_ms = 3500;
constexpr std::uint32_t fake_wanted_ms = 20000;
constexpr std::uint32_t callout_minute_ms = 60000;
constexpr std::uint32_t callout_poll_ms = 500;

} // namespace

const char* made_kind_name(MadeKind kind) {
    static const char* const names[] = {"partner",         "patrol car",     "patrol car blip",
                                        "callout vehicle", "callout driver", "callout blip",
                                        "incident"};
    return names[static_cast<int>(kind)];
}

const char* outcome_name(Outcome outcome) {
    static const char* const names[] = {"handed back",
                                        "removed by the game first",
                                        "kept: callout vehicle (specified)",
                                        "kept: partners 5 and 6 (specified)",
                                        "kept: patrol car blip (specified)",
                                        "kept: blip of a vanished driver (specified)",
                                        "kept: newest incident of its service (specified)",
                                        "kept: made after a death reset, slot reused (specified)",
                                        "held: partner of the last shift",
                                        "held: callout still running",
                                        "held: duty start still running",
                                        "UNEXPLAINED"};
    return names[static_cast<int>(outcome)];
}

void Tally::add(const Tally& other) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
        for (std::size_t o = 0; o < counts[k].size(); ++o) {
            counts[k][o] += other.counts[k][o];
        }
    }
    models_requested += other.models_requested;
    models_released += other.models_released;
}

Monitor::Monitor(Sim& session, MonitorOptions opts) : sim(session), options(opts) {
    for (const RoleRow& row : role_rows) {
        const NativeInfo* native = native_named(row.name);
        if (native != nullptr) {
            Roles& roles = roles_[native];
            roles.entity = row.entity;
            roles.entity_ptr = row.entity_ptr;
            roles.blip = row.blip;
            roles.blip_ptr = row.blip_ptr;
            roles.existence_test = std::strcmp(row.name, "does_entity_exist") == 0;
        }
    }
    Trace& trace = sim.host->trace;
    auto kind_of = [&](std::span<const char* const> texts, TextKind kind) {
        for (const char* text : texts) {
            text_kinds_[trace_text(trace, text)] = kind;
        }
    };
    kind_of(duty_menu_texts(), TextKind::duty_menu);
    kind_of(offer_texts(), TextKind::offer);
    text_kinds_[trace_text(trace, banner_text)] = TextKind::banner;
    text_kinds_[trace_text(trace, available_text)] = TextKind::available;
    text_kinds_[trace_text(trace, "Unavailable")] = TextKind::unavailable;
    for (std::size_t n = 0; n < 3; ++n) {
        notification_index_[n] = trace_text(trace, notification_texts()[n]);
        text_kinds_[notification_index_[n]] = TextKind::notification;
    }
    player_ped_ = sim.world().player.ped;
    // The generator starts idle: as quiet as if it had just finished.
    last_callout_call_ = sim.now();
    log_path_ = sim.options.work_dir + "/KORVAN.log";
    trace.sink = [this](const Trace&, const TraceEntry& entry) { on_call(entry); };
}

Monitor::~Monitor() { sim.host->trace.sink = nullptr; }

void Monitor::violate(const char* rule, const std::string& detail) {
    ++violation_count;
    ++violations_by_rule[rule];
    if (violations.size() >= options.keep_violations) {
        return;
    }
    Violation violation;
    violation.rule = rule;
    violation.detail = detail;
    violation.frame = sim.frame();
    violation.tick = sim.now();
    const auto& entries = sim.host->trace.entries;
    const std::size_t from =
        entries.size() > options.trace_tail ? entries.size() - options.trace_tail : 0;
    for (std::size_t i = from; i < entries.size(); ++i) {
        violation.trace_tail.push_back(format_trace_entry(sim.host->trace, entries[i]));
    }
    violations.push_back(std::move(violation));
}

void Monitor::set_log_blocked(bool blocked) {
    if (blocked) {
        log_gap_ = true;
    }
    log_blocked_ = blocked;
}

std::uint32_t Monitor::frame_ms_bound() const { return longest_frame_ + 16; }

void Monitor::capture_watch_results() {
    captured_ = true;
    duty_at_hud_ = duty_on;
    reset_at_watch_ = in_reset;
}

void Monitor::on_call(const TraceEntry& entry) {
    auto mix = [this](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            digest = (digest ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
        }
    };
    mix(entry.tick);
    mix(static_cast<std::uint64_t>(entry.script));
    mix(entry.native->hash);
    for (int n = 0; n < entry.argc; ++n) {
        mix(entry.args[n]);
    }
    mix(entry.result[0]);
    if (entry.script >= 2 && !captured_) {
        capture_watch_results();
    }
    const auto roles = roles_.find(entry.native);
    if (roles != roles_.end()) {
        check_handles(entry, roles->second);
    }
    // A handle the game gives back (a target) is the plugin's to use again.
    if (entry.native == followed().target || entry.native == followed().free_aim) {
        released_entities_.erase(high(entry.args[1]));
    }
    follow_state(entry);
    follow_tally(entry);
    const int ped = sim.world().player.ped;
    if (ped != player_ped_) {
        former_player_peds_.insert(player_ped_);
        player_ped_ = ped;
    }
}

void Monitor::check_handles(const TraceEntry& entry, const Roles& roles) {
    char detail[160];
    for (int n = 0; n < entry.argc; ++n) {
        const std::uint32_t bit = arg(n);
        const int handle = low(entry.args[n]);
        if (handle == 0) {
            continue;
        }
        if ((roles.entity & bit) != 0 && !roles.existence_test) {
            if (released_entities_.count(handle) != 0) {
                std::snprintf(detail, sizeof detail, "%s got entity %d, which it had released",
                              entry.native->name, handle);
                violate("handle used after release", detail);
            }
            if (former_player_peds_.count(handle) != 0) {
                std::snprintf(detail, sizeof detail,
                              "%s got %d, a player ped the game had already replaced",
                              entry.native->name, handle);
                violate("stale player ped", detail);
            }
        }
        if ((roles.entity_ptr & bit) != 0) {
            if (released_entities_.count(handle) != 0) {
                std::snprintf(detail, sizeof detail, "%s released entity %d a second time",
                              entry.native->name, handle);
                violate("handle used after release", detail);
            }
            released_entities_.insert(handle);
        }
        if ((roles.blip & bit) != 0 && released_blips_.count(handle) != 0) {
            std::snprintf(detail, sizeof detail, "%s got blip %d, which it had removed",
                          entry.native->name, handle);
            violate("handle used after release", detail);
        }
        if ((roles.blip_ptr & bit) != 0) {
            if (released_blips_.count(handle) != 0) {
                std::snprintf(detail, sizeof detail, "%s removed blip %d a second time",
                              entry.native->name, handle);
                violate("handle used after release", detail);
            }
            released_blips_.insert(handle);
        }
    }
}

void Monitor::follow_state(const TraceEntry& entry) {
    const Followed& f = followed();
    const int script = entry.script;
    const NativeInfo* native = entry.native;
    const bool result = low(entry.result[0]) != 0;

    if (native == f.has_model_loaded && !result) {
        signs_.model_waiting = true;
    }
    if (native == f.request_model) {
        ++tally.models_requested;
    } else if (native == f.release_model) {
        ++tally.models_released;
    }
    if (native == f.text_component) {
        last_component_[script & 7] = static_cast<std::uint32_t>(entry.args[0]);
    } else if (native == f.end_text) {
        on_drawn_text(script, last_component_[script & 7]);
    } else if (native == f.draw_rect) {
        if (script == 3) {
            signs_.duty_menu_drawn = true;
        } else if (script == 4) {
            signs_.offer_drawn = true;
        } else {
            stray_drawing_ = true;
            stray_what_ = "a rectangle from script " + std::to_string(script);
        }
    } else if (native == f.spot_light) {
        if (script != 1 || in_reset) {
            stray_drawing_ = true;
            stray_what_ = "a spotlight from script " + std::to_string(script);
        }
    }
    if (script == 4) {
        last_callout_call_ = entry.tick;
    }

    switch (script) {
    case 1: // duty watch: the death reset and the fake wanted level's end
        if (native == f.is_entity_dead) {
            if (result && !in_reset) {
                in_reset = true;
                set_model_in_reset_ = false;
            } else if (!result && in_reset) {
                in_reset = false;
                duty_on = false;
                ++resets_completed;
                reset_ended_this_frame_ = true;
                if (sequence_running) {
                    duty_ended_in_sequence_ = true;
                }
            }
        } else if (native == f.fake_wanted) {
            fake_ended_this_frame_ = true;
            fake_until_ = 0;
        }
        break;
    case 3: // keybind: the duty start and the service requests
        if (native == f.freeze) {
            if (low(entry.args[1]) != 0) {
                ++shifts;
                duty_on = true;
                sequence_running = true;
                duty_ended_in_sequence_ = false;
                last_on_duty_tick_ = entry.tick;
                was_on_duty_ = true;
            } else {
                sequence_running = false;
            }
        } else if (native == f.fade_out || native == f.fade_in) {
            signs_.fade_started = true;
        } else if (native == f.default_outfit) {
            signs_.outfit_started = true;
        } else if (native == f.create_incident || native == f.create_incident_with_entity) {
            signs_.service_requested = true;
            const int slot = service_slot(low(entry.args[0]));
            notify_until_ = deadline(entry.tick, notification_ms);
            notify_text_ = slot - 1;
            if (slot == 3) {
                fake_until_ = deadline(entry.tick, fake_wanted_ms);
            }
        }
        break;
    case 4: // callout
        if (native == f.create_group && low(entry.args[0]) == 50) {
            ++callouts;
            callout_running = true;
            current_driver = 0;
            current_callout_vehicle = 0;
            current_blip_ = 0;
        } else if (native == f.a18afb39 && low(entry.args[0]) == 0) {
            callout_running = false;
        } else if (native == f.does_entity_exist && !result && callout_running &&
                   low(entry.args[0]) == current_driver) {
            vanished_callouts_.insert(callouts);
        }
        break;
    default:
        break;
    }
}

void Monitor::hand_back(std::map<int, MadeThing>& things, int handle) {
    const auto found = things.find(handle);
    if (found != things.end()) {
        found->second.handed_back = true;
    }
}

MadeThing& Monitor::make(std::map<int, MadeThing>& things, MadeKind kind, int handle) {
    MadeThing& thing = things[handle];
    thing = MadeThing{};
    thing.kind = kind;
    thing.handle = handle;
    thing.callout = callouts;
    return thing;
}

void Monitor::follow_tally(const TraceEntry& entry) {
    const Followed& f = followed();
    const NativeInfo* native = entry.native;
    const int script = entry.script;
    const int made = low(entry.result[0]);

    if (native == f.offset && script == 3) {
        partner_offset_ = static_cast<int>(float_arg(entry.args[1]));
    } else if (native == f.create_ped && script == 3) {
        const int slot = partner_offset_;
        if (slot >= 0 && slot < 6) {
            // Whatever the slot held is out of the plugin's hands now.
            const auto old = entities_.find(partner_slots[static_cast<std::size_t>(slot)]);
            if (old != entities_.end() && !old->second.handed_back) {
                old->second.overwritten = true;
            }
            partner_slots[static_cast<std::size_t>(slot)] = made;
        }
        if (made != 0) {
            make(entities_, MadeKind::partner, made).slot = slot;
        }
    } else if (native == f.create_vehicle && made != 0) {
        if (script == 3) {
            make(entities_, MadeKind::patrol_car, made);
            patrol_car = made;
        } else {
            make(entities_, MadeKind::callout_vehicle, made);
            current_callout_vehicle = made;
        }
    } else if (native == f.create_driver) {
        current_driver = made;
        if (made != 0) {
            make(entities_, MadeKind::callout_driver, made);
        }
    } else if (native == f.add_blip && made != 0) {
        make(blips_, script == 3 ? MadeKind::patrol_car_blip : MadeKind::callout_blip, made);
        if (script == 4) {
            current_blip_ = made;
        }
    } else if (native == f.release_ped || native == f.release_vehicle) {
        const int handle = low(entry.args[0]);
        hand_back(entities_, handle);
        for (int& slot : partner_slots) {
            if (slot == handle) {
                slot = high(entry.args[0]);
            }
        }
    } else if (native == f.remove_blip) {
        hand_back(blips_, low(entry.args[0]));
    } else if (native == f.delete_incident) {
        hand_back(incidents_, low(entry.args[0]));
    } else if (native == f.create_incident || native == f.create_incident_with_entity) {
        const int out = native == f.create_incident ? 6 : 4;
        const int id = high(entry.args[out]);
        const int slot = service_slot(low(entry.args[0]));
        const int older = newest_incident_[static_cast<std::size_t>(slot)];
        const auto found = incidents_.find(older);
        if (found != incidents_.end() && !found->second.handed_back) {
            const auto game = sim.world().incidents.find(older);
            if (game != sim.world().incidents.end() && game->second.valid) {
                violate("older incident left running", "a service request replaced incident " +
                                                           std::to_string(older) +
                                                           " without ending it");
            }
        }
        newest_incident_[static_cast<std::size_t>(slot)] = id;
        if (id != 0) {
            make(incidents_, MadeKind::incident, id).slot = slot;
        }
    }
}

void Monitor::on_drawn_text(int script, std::uint32_t text) {
    const auto found = text_kinds_.find(text);
    const TextKind kind = found == text_kinds_.end() ? TextKind::other : found->second;
    bool allowed = false;
    switch (script) {
    case 1:
        if (kind == TextKind::notification && !in_reset) {
            allowed = true;
            ++notifications_drawn_;
            for (int n = 0; n < 3; ++n) {
                if (notification_index_[n] == text) {
                    notification_drawn_ = n;
                }
            }
        }
        break;
    case 2:
        allowed = kind == TextKind::banner || kind == TextKind::available ||
                  kind == TextKind::unavailable;
        if (kind == TextKind::banner) {
            banner_ = true;
        } else if (kind == TextKind::available) {
            availability_ = 1;
        } else if (kind == TextKind::unavailable) {
            availability_ = 2;
        }
        break;
    case 3:
        allowed = kind == TextKind::duty_menu;
        if (!signs_.duty_menu_drawn) {
            signs_.duty_menu_title = trace_text_at(sim.host->trace, text);
        }
        signs_.duty_menu_drawn = true;
        break;
    case 4:
        allowed = kind == TextKind::offer;
        signs_.offer_drawn = true;
        break;
    default:
        break;
    }
    if (!allowed) {
        stray_drawing_ = true;
        stray_what_ = "text \"" + trace_text_at(sim.host->trace, text) + "\" from script " +
                      std::to_string(script);
    }
}

bool Monitor::end_frame() {
    if (!sim.ok()) {
        violate("host failure", sim.failure());
        return false;
    }
    longest_frame_ = std::max(longest_frame_, sim.host->frame_ms);
    if (!captured_) {
        capture_watch_results();
    }
    check_frame();
    read_log();
    if (yes_this_frame_ && !area_this_frame_) {
        violate("log order", "YES: the accepted callout did not choose its area at once");
    }

    signs_.banner = banner_;
    signs_.available = availability_ == 1;
    captured_ = false;
    reset_ended_this_frame_ = false;
    fake_ended_this_frame_ = false;
    banner_ = false;
    availability_ = 0;
    notification_drawn_ = -1;
    notifications_drawn_ = 0;
    stray_drawing_ = false;
    offer_last_frame_ = signs_.offer_drawn;
    last_frame = std::move(signs_);
    signs_ = FrameSigns{};
    yes_this_frame_ = false;
    area_this_frame_ = false;
    // What the duty watch will see at the start of the next frame.
    notify_until_at_watch_ = notify_until_;
    notify_text_at_watch_ = notify_text_;
    fake_until_at_watch_ = fake_until_;
    return true;
}

void Monitor::check_frame() {
    const std::uint32_t now = sim.now();
    char detail[200];

    // The status lines show exactly while on duty, so they stop at the end
    // of every death reset.
    if (banner_ != duty_at_hud_ || (availability_ != 0) != duty_at_hud_) {
        violate(duty_at_hud_ ? "status lines missing on duty" : "status lines drawn off duty",
                duty_at_hud_ ? "on duty, but the banner or availability line is missing"
                             : "off duty (no shift, or a death reset has ended it)");
    }
    if (duty_at_hud_ && sim.world().player.wanted_level != 0) {
        violate("wanted level kept on duty", "the player's wanted level was not cleared");
    }
    if (banner_) {
        last_on_duty_tick_ = now;
        was_on_duty_ = true;
    }

    // The notification: from the frame after its request until 3500 ms are up.
    if (!reset_at_watch_) {
        const bool showing = notify_until_at_watch_ != 0 && later(notify_until_at_watch_, now);
        if (showing && notifications_drawn_ != 1) {
            std::snprintf(detail, sizeof detail, "%d notifications drawn, 1 expected until %u",
                          notifications_drawn_, notify_until_at_watch_);
            violate("notification missing", detail);
        } else if (showing && notification_drawn_ != notify_text_at_watch_) {
            violate("wrong notification", "not the text of the newest request");
        } else if (!showing && notifications_drawn_ != 0) {
            std::snprintf(detail, sizeof detail, "drawn at %u, its time ended at %u", now,
                          notify_until_at_watch_);
            violate("notification drawn after its time", detail);
        }
    }
    // The fake wanted level ends on the first frame after its 20 s.
    const bool fake_due =
        !reset_at_watch_ && fake_until_at_watch_ != 0 && later(now, fake_until_at_watch_);
    if (fake_due != fake_ended_this_frame_) {
        std::snprintf(detail, sizeof detail, "at %u, the level's time ends at %u", now,
                      fake_until_at_watch_);
        violate(fake_due ? "fake wanted level kept" : "fake wanted level ended early", detail);
    }

    // Off duty only the notification and the spotlight are drawn, besides
    // the two menus that can outlive a shift: the duty start's, when the
    // player died during it, and the offer, when the shift ended during the
    // generator's minute.
    if (signs_.duty_menu_drawn && !sequence_running) {
        violate("duty menu outside the duty start", "a duty menu was drawn");
    } else if (signs_.duty_menu_drawn && !duty_at_hud_ && !duty_ended_in_sequence_) {
        violate("duty menu drawn off duty", "the shift did not end during this duty start");
    }
    const bool offer_starts = signs_.offer_drawn && !offer_last_frame_;
    if (offer_starts) {
        ++offers;
        if (!duty_at_hud_ &&
            (!was_on_duty_ || static_cast<std::uint32_t>(now - last_on_duty_tick_) >
                                  callout_minute_ms + frame_ms_bound())) {
            std::snprintf(detail, sizeof detail, "offer at %u, last on duty at %u", now,
                          last_on_duty_tick_);
            violate("offer drawn off duty", detail);
        }
    }
    if (stray_drawing_) {
        violate("drawing the system never makes", stray_what_);
    }

    // The callout generator: while available on duty, an offer (or the
    // callout it started) keeps the callout script busy at least once a minute.
    if (banner_ && availability_ == 1) {
        if (!available_run_) {
            available_run_ = true;
            available_since_ = now;
        }
        const std::uint32_t since =
            later(last_callout_call_, available_since_) ? last_callout_call_ : available_since_;
        const std::uint32_t limit = callout_minute_ms + callout_poll_ms + 2 * frame_ms_bound();
        if (static_cast<std::uint32_t>(now - since) > limit) {
            std::snprintf(detail, sizeof detail, "available on duty since %u, no offer by %u",
                          since, now);
            violate("no offer while available", detail);
            available_since_ = now;
        }
    } else {
        available_run_ = false;
    }
}

void Monitor::read_log() {
    if (log_blocked_) {
        return;
    }
    struct stat info {};
    if (stat(log_path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) == log_bytes_.size()) {
        return;
    }
    std::ifstream file(log_path_, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string bytes = read.str();
    if (bytes.compare(0, log_bytes_.size(), log_bytes_) != 0 || bytes.size() < log_bytes_.size()) {
        // Started afresh: the first write of the run truncates.
        log_parsed_ = 0;
        log_texts_in_file_ = 0;
    }
    log_bytes_ = std::move(bytes);
    while (log_parsed_ < log_bytes_.size()) {
        bool matched = false;
        for (const LogTextInfo& info : log_texts()) {
            const std::size_t length = std::strlen(info.bytes);
            if (log_bytes_.compare(log_parsed_, length, info.bytes) == 0) {
                log_parsed_ += length;
                on_log_text(info.text);
                ++log_texts_in_file_;
                matched = true;
                break;
            }
        }
        if (!matched) {
            violate("unknown log text",
                    "\"" + printable(log_bytes_.substr(log_parsed_, 60)) + "\"");
            log_parsed_ = log_bytes_.size();
        }
    }
}

void Monitor::on_log_text(LogText text) {
    ++log_texts_seen;
    ++log_counts[log_text_name(text)];
    char detail[160];
    auto wrong = [&](const char* rule, const char* why) {
        std::snprintf(detail, sizeof detail, "%s: %s", log_text_name(text), why);
        violate(rule, detail);
    };

    switch (text) {
    case LogText::header:
        if (log_texts_in_file_ != 0) {
            wrong("log order", "a header text after the first line");
        }
        return;
    case LogText::help:
        if (log_texts_in_file_ != 1) {
            wrong("log order", "the help text not right after the header");
        }
        return;
    case LogText::kp0010:
        if (duty_at_hud_) {
            wrong("log order", "the duty start's code while on duty");
        }
        return;
    case LogText::kp0040:
    case LogText::kp0020:
    case LogText::kp0060:
    case LogText::kp0070:
    case LogText::kp0030:
    case LogText::kp0031:
    case LogText::kp0032:
        if (!duty_at_hud_) {
            wrong("log order", "an on-duty command's code while off duty");
        }
        return;
    default:
        break;
    }

    // The callout texts: one offer at a time, each in the order the offer
    // and the scenario write them. Texts lost while the log could not be
    // written leave the order unknown until the next one that fits.
    if (log_gap_) {
        callout_log_ = CalloutLog::unknown;
        log_gap_ = false;
    }
    const CalloutLog state = callout_log_;
    const bool unknown = state == CalloutLog::unknown;
    switch (text) {
    case LogText::generating:
        if (!unknown && state != CalloutLog::idle) {
            wrong("log order", "a new offer before the last one ended");
        }
        callout_log_ = CalloutLog::offered;
        break;
    case LogText::yes:
    case LogText::no:
        if (!unknown && state != CalloutLog::offered) {
            wrong("log order", "an answer without an offer");
        }
        callout_log_ = text == LogText::yes ? CalloutLog::accepted : CalloutLog::idle;
        yes_this_frame_ = yes_this_frame_ || text == LogText::yes;
        break;
    case LogText::c1_0010:
        if (!unknown && state != CalloutLog::accepted) {
            wrong("log order", "a call area without an accepted offer");
        }
        callout_log_ = CalloutLog::area;
        area_this_frame_ = true;
        break;
    case LogText::c1_0020:
        if (!unknown && state != CalloutLog::area) {
            wrong("log order", "a subject without a call area");
        }
        callout_log_ = CalloutLog::subject;
        break;
    case LogText::c1_0030:
        if (!unknown && state != CalloutLog::area && state != CalloutLog::subject) {
            wrong("log order", "a callout's end without its start");
        }
        callout_log_ = CalloutLog::idle;
        break;
    default:
        break;
    }
}

Outcome Monitor::classify(const MadeThing& thing) {
    if (thing.handed_back) {
        return Outcome::handed_back;
    }
    World& world = sim.world();
    const bool this_callout = callout_running && thing.callout == callouts;
    switch (thing.kind) {
    case MadeKind::incident: {
        const auto game = world.incidents.find(thing.handle);
        if (game == world.incidents.end() || !game->second.valid) {
            return Outcome::removed_by_game;
        }
        return newest_incident_[static_cast<std::size_t>(thing.slot)] == thing.handle
                   ? Outcome::kept_newest_incident
                   : Outcome::unexplained;
    }
    case MadeKind::patrol_car_blip:
        return Outcome::kept_patrol_blip;
    case MadeKind::callout_blip:
        if (this_callout) {
            return Outcome::held_by_callout;
        }
        return vanished_callouts_.count(thing.callout) != 0 ? Outcome::kept_vanished_blip
                                                            : Outcome::unexplained;
    default:
        break;
    }
    const Entity* entity = find_entity(world, thing.handle);
    if (entity == nullptr || entity->deleted) {
        return Outcome::removed_by_game;
    }
    switch (thing.kind) {
    case MadeKind::partner:
        if (thing.slot >= 4) {
            return Outcome::kept_partner_5_6;
        }
        return thing.overwritten ? Outcome::kept_slot_overwritten : Outcome::held_by_shift;
    case MadeKind::patrol_car:
        return sequence_running ? Outcome::held_in_setup : Outcome::unexplained;
    case MadeKind::callout_vehicle:
        return Outcome::kept_callout_vehicle;
    case MadeKind::callout_driver:
        return this_callout ? Outcome::held_by_callout : Outcome::unexplained;
    default:
        return Outcome::unexplained;
    }
}

void Monitor::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    for (auto* things : {&entities_, &blips_, &incidents_}) {
        for (const auto& [handle, thing] : *things) {
            const Outcome outcome = classify(thing);
            ++tally.counts[static_cast<std::size_t>(thing.kind)][static_cast<std::size_t>(outcome)];
            if (outcome == Outcome::unexplained) {
                violate("made and never handed back",
                        std::string(made_kind_name(thing.kind)) + " " + std::to_string(handle));
            }
        }
    }
}
