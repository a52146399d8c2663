// Watches a running session from outside the plugin: every native call (the
// trace), every frame's drawing, KORVAN.log as it grows and the game model.
// From what crossed the host interface alone it follows what the plugin must
// be doing and checks, call by call and frame by frame, that the plugin does
// nothing a correct Varnel could not do. Each concern is a part of its own:
// handles, the plugin's state, what it made, the drawing rules, the log.
#pragma once

#include "chaos/drawing_rules.h"
#include "chaos/handle_check.h"
#include "chaos/log_order.h"
#include "chaos/made_tally.h"
#include "chaos/plugin_state.h"
#include "chaos/violations.h"
#include "sim.h"

#include <cstdint>

struct Monitor {
    // Watches from now until it goes; it must not outlive the session.
    explicit Monitor(Sim& sim, MonitorOptions options = {});
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // After every frame the session ran; false once the run has failed.
    bool end_frame();
    // The run ended: classify what the plugin made and never handed back.
    void finish();

    // The chaos tells the monitor when KORVAN.log can't be written, so the
    // texts lost meanwhile are not held against the plugin.
    void set_log_blocked(bool blocked);

    Sim& sim;
    Violations violations;
    HandleCheck handles;
    PluginState state;
    MadeTally made;
    DrawingRules drawing;
    LogOrder log;
    // What the last frame showed, for the chaos to aim at and the end
    // checks to wait for.
    FrameMoments last_moments;
    FrameDrawn last_drawn;
    // A fingerprint of every native call in order, arguments by what they say
    // (never an address): equal runs, equal digests, in any process.
    std::uint64_t digest = 0xcbf29ce484222325ull;

  private:
    // Told of each native call once it is in the trace, so a violation's
    // trace tail ends with the call that broke the rule.
    void on_call(const Trace& trace, const TraceEntry& entry);
    TraceObservation observation_;
};
