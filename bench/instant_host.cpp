/*
 * Plays the script host for the plugin: the extern "C" functions at the end are its imports, and
 * they all reach the active host through one global pointer. That pointer must be set before a
 * script runs, which instant_start does before it loads the library. Each frame moves the clock
 * and switches to the fibers that are due; a script keeps control until scriptWait sets its wake
 * tick and yields. In between, nativeInit and nativePush64 collect a call in the host's fields and
 * nativeCall answers it from a small table.
 */
#include "instant_host.h"

#include "game/native_call.h"
#include "host/plugin_loader.h"
#include "platform/host.h"

#include <cstring>
#include <iterator>
#include <string>

InstantHost* instant_host = nullptr;

namespace {

PluginLibrary plugin;

constexpr std::int32_t player_ped = 0x100;
constexpr std::int32_t created_entity = 0x200;

void script_entry(void* argument) { static_cast<InstantScript*>(argument)->entry(); }

void return_int(InstantHost& h, std::int32_t value) {
    h.result[0] = static_cast<std::uint32_t>(value);
}

void return_float(InstantHost& h, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    h.result[0] = bits;
}

// Each component takes a 64-bit slot of its own. The copies for y and z fill only four bytes, so
// the rest of those slots relies on answer having zeroed them.
void return_vector(InstantHost& h, float x, float y, float z) {
    return_float(h, x);
    std::memcpy(&h.result[1], &y, sizeof y);
    std::memcpy(&h.result[2], &z, sizeof z);
}

void write_int(std::uint64_t slot, std::int32_t value) {
    std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof value);
}

// How the game answers a native the plugin relies on; every other native
// answers 0.
enum class Answer { player, yes, variation, position, created, resolution, one_line, line_height };
struct AnswerRow {
    const char* name; // as the game model's table names it
    Answer answer;
    std::uint64_t hash = 0; // found in the game model's table at the start
};
AnswerRow answers[] = {
    {"player_ped_id", Answer::player},
    {"does_entity_exist", Answer::yes},
    {"is_model_in_cdimage", Answer::yes},
    {"is_model_valid", Answer::yes},
    {"has_model_loaded", Answer::yes},
    {"is_ped_component_variation_valid", Answer::variation},
    {"get_entity_coords", Answer::position},
    {"get_offset_from_entity_in_world_coords", Answer::position},
    {"create_ped", Answer::created},
    {"create_vehicle", Answer::created},
    {"create_random_ped_as_driver", Answer::created},
    {"get_screen_resolution", Answer::resolution},
    {"end_text_line_count", Answer::one_line},
    {"get_text_scale_height", Answer::line_height},
};

// Calls arrive as hashes, so the names are resolved once here; one unknown name makes
// instant_start fail before the plugin is loaded.
bool find_answers() {
    for (AnswerRow& row : answers) {
        const NativeInfo* native = find_native_named(row.name);
        if (native == nullptr) {
            return false;
        }
        row.hash = native->hash;
    }
    return true;
}

void answer(InstantHost& h) {
    // The result slots are shared by all calls, so an earlier answer must not show through in a
    // native without a row.
    h.result[0] = h.result[1] = h.result[2] = 0;
    const AnswerRow* row = nullptr;
    for (const AnswerRow& candidate : answers) {
        if (candidate.hash == h.hash) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) {
        return;
    }
    switch (row->answer) {
    case Answer::player:
        return_int(h, player_ped);
        break;
    case Answer::yes:
        return_int(h, 1);
        break;
    case Answer::variation:
        return_int(h, h.variations_valid ? 1 : 0);
        break;
    case Answer::position:
        return_vector(h, 440.0f, -981.0f, 30.0f);
        break;
    case Answer::created:
        return_int(h, created_entity);
        break;
    case Answer::resolution:
        write_int(h.args[0], 1920);
        write_int(h.args[1], 1080);
        break;
    case Answer::one_line:
        return_int(h, 1);
        break;
    case Answer::line_height:
        return_float(h, 0.0135f);
        break;
    }
}

} // namespace

bool instant_start(InstantHost& host, const char* plugin_path) {
    instant_host = &host;
    fiber_init_thread();
    std::string error;
    return find_answers() && load_plugin(plugin_path, plugin, error);
}

void instant_stop(InstantHost& host) {
    for (int i = 0; i < host.script_count; ++i) {
        // The fibers go before the library, whose code their entries run.
        fiber_destroy(host.scripts[i].fiber);
    }
    host.script_count = 0;
    unload_plugin(plugin);
    instant_host = nullptr;
}

void instant_register(InstantHost& host, void (*entry)()) {
    if (host.script_count == static_cast<int>(std::size(host.scripts))) {
        return;
    }
    // The fiber keeps this address, so the host must stay where it is while its scripts exist.
    InstantScript& script = host.scripts[host.script_count++];
    script.entry = entry;
    script.wake_tick = host.now;
    script.fiber = fiber_create(script_entry, &script, 256 * 1024);
}

void instant_run_frame(InstantHost& host) {
    host.now += host.frame_ms;
    host.frame_natives = 0;
    for (int i = 0; i < host.script_count; ++i) {
        InstantScript& script = host.scripts[i];
        // The signed difference keeps the order across the 32-bit wrap: with wake tick 5, a clock
        // of 0xFFFFFFF0 gives -21, not yet due, and a clock of 16 gives 11, due.
        if (static_cast<std::int32_t>(host.now - script.wake_tick) >= 0) {
            host.current = i;
            fiber_switch_to(script.fiber);
            host.current = -1;
        }
    }
}

// Runs whole frames, so it can overshoot: 1000 ms in 16 ms frames takes 63 frames, 1008 ms.
// frame_ms must not be 0, or the loop never ends.
void instant_run_ms(InstantHost& host, std::uint32_t ms) {
    const std::uint32_t start = host.now;
    while (host.now - start < ms) {
        instant_run_frame(host);
    }
}

// The plugin's imports.
extern "C" void scriptRegister(HINSTANCE, void (*script)()) {
    instant_register(*instant_host, script);
}

extern "C" void scriptWait(DWORD milliseconds) {
    InstantHost& h = *instant_host;
    ++h.host_calls;
    // A wait of 0 is due again in the next frame, since the clock stands still within one.
    h.scripts[h.current].wake_tick = h.now + static_cast<std::uint32_t>(milliseconds);
    fiber_yield();
}

extern "C" void nativeInit(std::uint64_t hash) {
    InstantHost& h = *instant_host;
    ++h.host_calls;
    h.hash = hash;
    h.argc = 0;
}

extern "C" void nativePush64(std::uint64_t slot) {
    InstantHost& h = *instant_host;
    ++h.host_calls;
    if (h.argc < static_cast<int>(std::size(h.args))) {
        h.args[h.argc++] = slot;
    }
}

extern "C" std::uint64_t* nativeCall() {
    InstantHost& h = *instant_host;
    ++h.host_calls;
    ++h.frame_natives;
    answer(h);
    // Points into the host, so the next nativeCall overwrites it.
    return h.result;
}

extern "C" DWORD GetTickCount() { return instant_host->now; }

extern "C" SHORT GetAsyncKeyState(int virtual_key) {
    const bool down = virtual_key >= 0 && virtual_key < 256 && instant_host->keys[virtual_key];
    return down ? static_cast<SHORT>(0x8000) : SHORT{0};
}
