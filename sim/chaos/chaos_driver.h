// The chaos soak's random driver: per frame, decides from its seed which
// faults to inject, aiming many at the plugin's long actions. It draws one
// number a statement, never two in one call's arguments: their order is the
// compiler's choice, and a seed must name the same run whatever built it.
#pragma once

#include "chaos/chaos_random.h"
#include "chaos/faults.h"

#include <cstdint>

struct ChaosDriver {
    ChaosDriver(Faults& faults, std::uint64_t seed);
    void before_frame();

    Faults& faults;
    ChaosRandom random;

  private:
    void press_some_key();
    void maybe_kill_player();
    void maybe_break_entities();
    void maybe_break_game();
    void maybe_change_clothing();
    std::uint32_t phase_end_ = 0;
    double presses_per_frame_ = 0.0;
    std::uint32_t death_at_ = 0;
    bool death_planned_ = false;
    Fault death_context_ = Fault::death_idle;
};
