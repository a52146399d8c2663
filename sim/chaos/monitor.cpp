#include "chaos/monitor.h"

namespace {

void mix(std::uint64_t& digest, std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
        digest = (digest ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
    }
}

void mix_call(std::uint64_t& digest, const TraceEntry& entry) {
    mix(digest, entry.tick);
    mix(digest, static_cast<std::uint64_t>(entry.script));
    mix(digest, entry.native->hash);
    for (int n = 0; n < entry.argc; ++n) {
        mix(digest, entry.args[n]);
    }
    mix(digest, entry.result[0]);
}

} // namespace

Monitor::Monitor(Sim& session, MonitorOptions options)
    : sim(session), violations{session, options, {}, 0, {}} {
    Trace& trace = sim.host->trace;
    start_drawing_rules(drawing, trace);
    handles.player_ped = sim.world().player.ped;
    // The generator starts idle: as quiet as if it had just finished.
    state.last_callout_call = sim.now();
    log.path = sim.options.work_dir + "/KORVAN.log";
    trace.sink = [this](const Trace&, const TraceEntry& entry) { on_call(entry); };
}

Monitor::~Monitor() { sim.host->trace.sink = nullptr; }

void Monitor::set_log_blocked(bool blocked) { ::set_log_blocked(log, blocked); }

void Monitor::on_call(const TraceEntry& entry) {
    mix_call(digest, entry);
    check_handles(handles, entry, sim.world().player.ped, violations);
    follow_drawing(drawing, entry, state, sim.host->trace);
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
    check_drawing(drawing, state, sim.now(), sim.host->frame_ms, sim.world().player.wanted_level,
                  violations);
    check_log(log, state.duty_at_hud, violations);

    const FrameMoments& moments = state.moments;
    FrameDrawn drawn = end_drawing_frame(drawing);
    last_frame =
        FrameSigns{moments.fade_started,  moments.outfit_started, moments.service_requested,
                   moments.model_waiting, drawn.duty_menu_drawn,  drawn.offer_drawn,
                   drawn.banner,          drawn.available,        std::move(drawn.duty_menu_title)};
    end_state_frame(state);
    return true;
}

void Monitor::finish() { finish_tally(made, state, sim.world(), violations); }
