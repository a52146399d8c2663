/*
 * Drives scripts as fibers on a simulated clock and carries out the native calls they make. After
 * host_start, each host_run_frame moves the clock and switches to the fibers that are due; control
 * comes back when a script waits or is parked. A script builds a native call in three steps, init,
 * pushes and call, which fill one shared buffer in Host. The last step checks the call against its
 * row, runs the handler on the world and records it in the trace. After the first failure no
 * further frame runs.
 */
#include "host/host.h"

#include "game/plugin_facts.h"
#include "platform/game_process.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

Host* active_host = nullptr;

namespace {

// A fault inside a script: host_fail parks the script's fiber for good (its
// slot is stopped, and a stopped slot is never switched to again), so the code
// after a call of this may rely on it not returning.
[[noreturn]] void fail_script(Host& h, const char* message) {
    assert(h.current_script >= 0 && "only a script's own call can park it");
    host_fail(h, message);
    std::abort(); // not reached
}

void script_entry(void* argument) {
    auto* slot = static_cast<ScriptSlot*>(argument);
    slot->entry();
    // A script that returns is finished: it never runs again. A fiber's entry
    // must not return, and this one does not.
    fail_script(*active_host, "a script returned from its loop");
}

Host& host() { return *active_host; }

// Marks the host's own work inside a call from a script: the flag is back to
// what it was (the script's code) once the call returns to it.
struct HostCallScope {
    Host& h;
    bool was_in_plugin;
    explicit HostCallScope(Host& host) : h(host), was_in_plugin(host.in_plugin) {
        h.in_plugin = false;
    }
    ~HostCallScope() { h.in_plugin = was_in_plugin; }
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;
};

// Outside a script there is no fiber to park, so this records the failure and returns false; the
// caller must then leave without touching the call being built.
bool in_script(Host& h, const char* what) {
    if (h.current_script < 0) {
        char message[64];
        std::snprintf(message, sizeof message, "%s called outside a script", what);
        host_fail(h, message);
        return false;
    }
    return true;
}

// Runs before in_script in each native step, so calls from outside a script count too.
// host_run_frame puts calls_since_wait back to 0 at each turn. With a limit of 1000, the 1000th
// call passes and the 1001st fails.
void count_call(Host& h) {
    ++h.counters.calls_since_wait;
    if (h.counters.calls_since_wait > h.counters.most_calls_between_waits) {
        h.counters.most_calls_between_waits = h.counters.calls_since_wait;
    }
    if (h.watchdog_calls != 0 && h.counters.calls_since_wait > h.watchdog_calls) {
        char message[96];
        std::snprintf(message, sizeof message, "watchdog: more than %llu host calls without a wait",
                      static_cast<unsigned long long>(h.watchdog_calls));
        host_fail(h, message);
    }
}

} // namespace

const char* script_name(int index) {
    return index >= 0 && index < script_count ? script_names[index] : "script";
}

bool host_start(Host& host, std::uint32_t start_tick) {
    if (active_host != nullptr) {
        host.failure = "another simulated session is running in this process";
        return false;
    }
    active_host = &host;
    host.start_tick = start_tick;
    host.now = start_tick;
    host.world.tick = start_tick;
    world_init(host.world);
    screen_next_frame(host.world.screen, 0, start_tick);
    host.world.screen.history.clear();
    host.scripts.reserve(max_scripts);
    fiber_init_thread();
    return true;
}

bool host_run_frame(Host& host) {
    if (!host.failure.empty()) {
        return false;
    }
    host.now += host.frame_ms;
    ++host.frame;
    host.world.frame = host.frame;
    host.world.tick = host.now;
    screen_next_frame(host.world.screen, host.frame, host.now);
    world_begin_frame(host.world);
    for (std::size_t i = 0; i < host.scripts.size(); ++i) {
        ScriptSlot& slot = host.scripts[i];
        // The signed difference keeps the order right when the 32-bit clock wraps. At now
        // 0xFFFFFFF0 a wait of 32 gives wake_tick 0x00000010; the difference is -32, so the script
        // sleeps on, where a plain now < wake_tick would be false and wake it at once. This holds
        // for waits of up to 2^31 ms.
        if (slot.stopped || static_cast<std::int32_t>(host.now - slot.wake_tick) < 0) {
            continue;
        }
        host.current_script = static_cast<int>(i);
        host.counters.calls_since_wait = 0;
        host.in_plugin = true;
        game_watch_turn_begins(host.frame, host.now - host.start_tick);
        fiber_switch_to(slot.fiber);
        game_watch_turn_ends();
        host.in_plugin = false;
        host.current_script = -1;
        if (!host.failure.empty()) {
            return false;
        }
    }
    return true;
}

void host_stop(Host& host) {
    for (ScriptSlot& slot : host.scripts) {
        fiber_destroy(slot.fiber);
    }
    host.scripts.clear();
    // A host that host_start refused can be stopped without taking the active one away.
    if (active_host == &host) {
        active_host = nullptr;
    }
}

// Only the first failure is kept; a later one leaves the text alone. The message is copied before
// the fiber is parked, so callers may pass a buffer on their own stack. A full text reads "frame
// 12, tick 4200, host: too many scripts registered".
void host_fail(Host& h, const char* message) {
    if (h.failure.empty()) {
        char where[96];
        std::snprintf(where, sizeof where,
                      "frame %llu, tick %u, %s: ", static_cast<unsigned long long>(h.frame),
                      static_cast<unsigned>(h.now),
                      h.current_script >= 0 ? script_name(h.current_script) : "host");
        h.failure = where;
        h.failure += message;
    }
    if (h.current_script >= 0) {
        h.scripts[static_cast<std::size_t>(h.current_script)].stopped = true;
        // Each yield hands control back to host_run_frame, which sees the failure and ends the
        // frame. Leaving this loop would return into the script code that just failed.
        for (;;) {
            fiber_yield();
        }
    }
}

void host_script_register(void (*script)()) {
    Host& h = host();
    // Each fiber points at its slot, so the slots must never move.
    if (h.scripts.size() == h.scripts.capacity()) {
        host_fail(h, "too many scripts registered");
        return;
    }
    // The wake time is the present tick, so the script is due as soon as a frame next reaches it.
    h.scripts.push_back(ScriptSlot{script, Fiber{}, h.now, false});
    // The slot goes into the vector first, because the fiber keeps its address from here on.
    ScriptSlot& slot = h.scripts.back();
    slot.fiber = fiber_create(script_entry, &slot, h.stack_size);
}

void host_script_wait(std::uint32_t milliseconds) {
    Host& h = host();
    const HostCallScope scope(h);
    ++h.counters.script_wait;
    if (!in_script(h, "scriptWait")) {
        return;
    }
    // Scripts share one call buffer: a half-built call left open here would make the next script's
    // nativeInit fail.
    if (h.call_open) {
        fail_script(h, "scriptWait inside a native call");
    }
    // Counted from the frame's tick, so the script resumes in the first frame at or after that
    // time: at tick 1000 with 16 ms frames, a wait of 40 sets 1040 and the script goes on at 1048.
    // A wait of 0 lasts until the next frame.
    h.scripts[static_cast<std::size_t>(h.current_script)].wake_tick =
        h.now + static_cast<std::uint32_t>(milliseconds);
    fiber_yield();
}

void host_native_init(std::uint64_t hash) {
    Host& h = host();
    const HostCallScope scope(h);
    ++h.counters.native_init;
    count_call(h);
    if (!in_script(h, "nativeInit")) {
        return;
    }
    if (h.call_open) {
        fail_script(h, "nativeInit before the previous call was made");
    }
    h.call_open = true;
    h.call_hash = hash;
    h.call_argc = 0;
}

void host_native_push(std::uint64_t slot) {
    Host& h = host();
    const HostCallScope scope(h);
    ++h.counters.native_push;
    count_call(h);
    if (!in_script(h, "nativePush64")) {
        return;
    }
    if (!h.call_open) {
        fail_script(h, "nativePush64 without nativeInit");
    }
    if (h.call_argc >= max_pushed_args) {
        fail_script(h, "more than 32 arguments pushed");
    }
    h.call_args[h.call_argc++] = slot;
}

std::uint64_t* host_native_call() {
    Host& h = host();
    const HostCallScope scope(h);
    ++h.counters.native_call;
    count_call(h);
    static std::uint64_t no_result[3] = {};
    if (!in_script(h, "nativeCall")) {
        return no_result;
    }
    if (!h.call_open) {
        fail_script(h, "nativeCall without nativeInit");
    }
    h.call_open = false;
    const NativeInfo* native = find_native(h.call_hash);
    if (native == nullptr) {
        char message[64];
        std::snprintf(message, sizeof message, "unknown native 0x%016llX",
                      static_cast<unsigned long long>(h.call_hash));
        fail_script(h, message);
    }
    const int expected = static_cast<int>(std::char_traits<char>::length(native->args));
    if (h.call_argc != expected) {
        // No heap temporaries here: a failing script's stack is never unwound.
        char message[128];
        std::snprintf(message, sizeof message, "%s takes %d arguments, got %d", native->name,
                      expected, h.call_argc);
        fail_script(h, message);
    }

    TraceEntry entry;
    entry.frame = h.frame;
    entry.tick = h.now;
    entry.script = h.current_script;
    entry.native = native;
    entry.argc = expected;
    for (int n = 0; n < expected; ++n) {
        const std::uint64_t slot = h.call_args[n];
        switch (native->args[n]) {
        case 's':
            entry.args[n] = trace_text(h.trace, reinterpret_cast<const char*>(slot));
            break;
        case 'p':
            // Goes through uint32 so that a negative value does not sign-extend into the upper
            // half, which is kept for the value after the call: -1 must be stored as
            // 0x00000000FFFFFFFF.
            entry.args[n] = static_cast<std::uint32_t>(*reinterpret_cast<std::int32_t*>(slot));
            break;
        default:
            entry.args[n] = slot;
        }
    }

    h.call = NativeCall{};
    h.call.args = h.call_args;
    h.call.argc = h.call_argc;
    h.call.kinds = native->args;
    h.call.result_kind = native->result;
    h.native_running = native;
    native->handler(h.world, h.call);
    h.native_running = nullptr;
    // The game model's own fault, not the plugin's: its handler strayed from
    // the game's signature.
    if (h.call.misread >= 0) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "the handler of %s read argument %d as another kind than the game's",
                      native->name, h.call.misread + 1);
        fail_script(h, message);
    }
    if (h.call.misanswered) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "the handler of %s answered in another kind than the game's", native->name);
        fail_script(h, message);
    }

    for (int n = 0; n < expected; ++n) {
        if (native->args[n] == 'p') {
            const auto after =
                static_cast<std::uint32_t>(*reinterpret_cast<std::int32_t*>(h.call_args[n]));
            // A value of 5 before the call and 7 after it gives 0x0000000700000005, which
            // decode_before and decode_after take apart.
            entry.args[n] |= static_cast<std::uint64_t>(after) << 32;
        } else if (native->args[n] == 'v') {
            const SlotVector* v = reinterpret_cast<const SlotVector*>(h.call_args[n]);
            entry.written_vector[0] = v->x;
            entry.written_vector[1] = v->y;
            entry.written_vector[2] = v->z;
        }
    }
    for (int r = 0; r < 3; ++r) {
        entry.result[r] = h.call.result[r];
    }
    // Reached only by calls that succeeded, since each failure above parks the script first.
    // Observers run inside this call, still on the script's fiber.
    trace_add(h.trace, entry);
    // Points into the host's own NativeCall, which the next native call by any script resets, so
    // the result must be read before then.
    return h.call.result;
}

// The clock moves only at the start of a frame, so a script reads the same tick however long its
// turn takes.
std::uint32_t host_tick() {
    Host& h = host();
    const HostCallScope scope(h);
    return h.now;
}

std::int16_t host_key_state(int virtual_key) {
    Host& h = host();
    const HostCallScope scope(h);
    if (virtual_key < 0 || virtual_key > 255) {
        return 0;
    }
    // The top bit means the key is down, as with GetAsyncKeyState, and makes the result negative
    // (-32768); the low bit is never set.
    return h.keys[virtual_key] ? static_cast<std::int16_t>(0x8000) : std::int16_t{0};
}
