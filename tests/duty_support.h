// Helpers for the duty tests: drive the plugin as a player does (keys held
// between frames) and read back what crossed the host interface.
#pragma once

#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "sim.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace duty_test {

// The model or weapon hash as the plugin passes it: the game's name hash.
inline int hash_of(const char* name) { return static_cast<int>(joaat(name)); }

// The menu's drawing and sound; left out when a test follows game actions.
inline bool is_drawing(const TraceEntry& entry) {
    static const char* const names[] = {"set_text_font",
                                        "set_text_scale",
                                        "set_text_colour",
                                        "set_text_wrap",
                                        "set_text_centre",
                                        "set_text_dropshadow",
                                        "set_text_edge",
                                        "begin_text_display",
                                        "add_text_component_string",
                                        "end_text_display",
                                        "begin_text_line_count",
                                        "end_text_line_count",
                                        "get_text_scale_height",
                                        "draw_rect",
                                        "play_sound_frontend",
                                        "get_screen_resolution"};
    for (const char* name : names) {
        if (std::strcmp(entry.native->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// "name(arg, ...)" with ints in decimal, bools as true/false, floats as %g,
// texts quoted and int* as &before->after.
inline std::string describe(const Sim& sim, const TraceEntry& entry) {
    std::string text = entry.native->name;
    text += '(';
    for (int n = 0; n < entry.argc; ++n) {
        if (n > 0) {
            text += ", ";
        }
        const std::uint64_t slot = entry.args[n];
        char buffer[64];
        switch (entry.native->args[n]) {
        case 'b':
            text += decode_int(slot) != 0 ? "true" : "false";
            continue;
        case 'f':
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(decode_float(slot)));
            break;
        case 's':
            text += '"' + decode_text(sim.trace(), slot) + '"';
            continue;
        case 'p':
            std::snprintf(buffer, sizeof buffer, "&%" PRId32 "->%" PRId32, decode_before(slot),
                          decode_after(slot));
            break;
        case 'v':
            std::snprintf(buffer, sizeof buffer, "&(%g,%g,%g)",
                          static_cast<double>(entry.written_vector[0]),
                          static_cast<double>(entry.written_vector[1]),
                          static_cast<double>(entry.written_vector[2]));
            break;
        default:
            std::snprintf(buffer, sizeof buffer, "%" PRId32, decode_int(slot));
        }
        text += buffer;
    }
    return text + ')';
}

struct Call {
    const TraceEntry* entry;
    std::string text;
};

// The calls one script made from trace entry `from` on, drawing left out.
inline std::vector<Call> game_calls(const Sim& sim, int script, std::size_t from = 0) {
    std::vector<Call> calls;
    const auto& entries = sim.trace().entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].script == script && !is_drawing(entries[i])) {
            calls.push_back(Call{&entries[i], describe(sim, entries[i])});
        }
    }
    return calls;
}

inline std::vector<std::string> texts_of(const std::vector<Call>& calls) {
    std::vector<std::string> texts;
    for (const Call& call : calls) {
        texts.push_back(call.text);
    }
    return texts;
}

inline std::size_t count_calls(const Sim& sim, const char* name, int script = -1,
                               std::size_t from = 0) {
    std::size_t count = 0;
    const auto& entries = sim.trace().entries;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (std::strcmp(entries[i].native->name, name) == 0 &&
            (script < 0 || entries[i].script == script)) {
            ++count;
        }
    }
    return count;
}

// Runs frames until the trace holds a call of the named native made at or
// after trace entry `from`; false after limit_ms.
inline bool run_until_called(Sim& sim, const char* name, std::size_t from,
                             std::uint32_t limit_ms = 10000) {
    return run_until(
        sim, [&] { return count_calls(sim, name, -1, from) > 0; }, limit_ms);
}

inline std::size_t trace_size(const Sim& sim) { return sim.trace().entries.size(); }

// The runtime library's generator as the game's players know it: state
// starts at 1, state = state * 214013 + 2531011, value = bits 16..30. Written
// again here, not taken from the plugin, so that a wrong constant in either
// shows (random_test.cpp holds the plugin's to the published first values).
struct Lcg {
    std::uint32_t state = 1;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

// The calls of one random outfit on ped, after its frame wait: per component
// up to 100 (drawable, texture) draws, each tried against the game's rule.
// The search is the oracle as written because its calls (up to 4800 for
// twelve components) are too many to state by hand; Outfit.DrawsDrawableThenTexture
// states its first draws as numbers.
inline std::vector<std::string> outfit_search(int ped, Lcg& lcg, const VariationRule& rule) {
    std::vector<std::string> calls;
    const std::string p = std::to_string(ped);
    for (int c = 0; c < 12; ++c) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int d = lcg.next() % 10;
            const int t = lcg.next() % 10;
            const std::string cdt =
                std::to_string(c) + ", " + std::to_string(d) + ", " + std::to_string(t);
            calls.push_back("player_ped_id()");
            calls.push_back("is_ped_component_variation_valid(" + p + ", " + cdt + ")");
            if (d < rule.drawable_limit[c] && t < rule.texture_limit[c]) {
                calls.push_back("player_ped_id()");
                calls.push_back("set_ped_component_variation(" + p + ", " + cdt + ", 0)");
                break;
            }
        }
    }
    return calls;
}

inline void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The seven duty weapons, as get_hash_key sees their names.
inline const std::vector<std::string>& duty_weapon_names() {
    static const std::vector<std::string> names = {
        "WEAPON_NIGHTSTICK",      "WEAPON_COMBATPISTOL",          "WEAPON_PUMPSHOTGUN",
        "WEAPON_STUNGUN",         "WEAPON_GRENADELAUNCHER_SMOKE", "WEAPON_SMOKEGRENADE",
        "WEAPON_FIREEXTINGUISHER"};
    return names;
}

} // namespace duty_test
