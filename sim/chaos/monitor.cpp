#include "chaos/monitor.h"

#include "game/plugin_facts.h"
#include "game/world_queries.h"

#include <cstring>

namespace {

// FNV-1a, byte by byte.
void mix(std::uint64_t& digest, std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
        digest = (digest ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
    }
}

void mix_bytes(std::uint64_t& digest, const std::string& bytes) {
    mix(digest, bytes.size());
    for (const char c : bytes) {
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
}

void mix_float(std::uint64_t& digest, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    mix(digest, bits);
}

// Every argument by what it says, never by an address: the same seed gives
// the same digest in any process on any machine.
void mix_call(std::uint64_t& digest, const Trace& trace, const TraceEntry& entry) {
    mix(digest, entry.tick);
    mix(digest, static_cast<std::uint64_t>(entry.script));
    mix(digest, entry.native->hash);
    for (int n = 0; n < entry.argc; ++n) {
        switch (entry.native->args[n]) {
        case 's': // the text's bytes (the trace keeps its index in the text pool)
            mix_bytes(digest, decode_text(trace, entry.args[n]));
            break;
        case 'v': // the position written through the pointer
            for (const float value : entry.written_vector) {
                mix_float(digest, value);
            }
            break;
        default: // a value; for an int*, the values before and after the call
            mix(digest, entry.args[n]);
            break;
        }
    }
    const int results = entry.native->result == 'v' ? 3 : 1;
    for (int n = 0; n < results; ++n) {
        mix(digest, entry.result[n]);
    }
}

} // namespace

Monitor::Monitor(Sim& session, MonitorOptions options)
    : sim(session), violations{session, options, {}, 0, {}} {
    start_drawing_rules(drawing, sim);
    handles.player_ped = sim.world().player.ped;
    // The generator starts idle: as quiet as if it had just finished.
    state.last_callout_call = sim.now();
    log.path = sim.options.work_dir + "/" + log_file_name;
    observation_ = sim.observe_trace(
        [this](const Trace& trace, const TraceEntry& entry) { on_call(trace, entry); });
}

void Monitor::set_log_blocked(bool blocked) { ::set_log_blocked(log, blocked); }

void Monitor::on_call(const Trace& trace, const TraceEntry& entry) {
    mix_call(digest, trace, entry);
    check_handles(handles, entry, sim.world().player.ped, violations);
    follow_drawing(drawing, entry, state, trace);
    follow_state(state, entry);
    follow_made(made, entry, state, sim.world(), violations);
}

bool Monitor::end_frame() {
    if (!sim.ok()) {
        violate(violations, "host failure", sim.failure());
        return false;
    }
    if (!state.captured) {
        capture_watch_results(state);
    }
    check_drawing(drawing, state, sim.now(), sim.frame_ms(), sim.world().player.wanted_level,
                  violations);
    check_log(log, state.duty_at_hud, violations);

    last_moments = state.moments;
    last_drawn = end_drawing_frame(drawing);
    end_state_frame(state);
    return true;
}

void Monitor::finish() { finish_tally(made, state, sim.world(), violations); }
