// The ways the game and the player misbehave around the plugin, as single
// actions: the fuzzer picks them from its input, the chaos driver aims them
// at the plugin's weak moments.
#pragma once

#include "chaos/monitor.h"
#include "game/defaults.h"
#include "game/plugin_facts.h"
#include "sim.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Where the blocked-log fault keeps KORVAN.log while a folder stands in its place.
inline const std::string log_aside = std::string(log_file_name) + ".aside";

enum class Fault {
    key_tap,
    key_hold,
    death_idle,
    death_in_fade,
    death_in_menu,
    death_in_model_load,
    death_in_outfit_search,
    death_in_callout,
    death_in_offer,
    death_in_service_request,
    revival,
    partner_deleted,
    partner_killed,
    patrol_car_deleted,
    patrol_car_destroyed,
    driver_deleted,
    driver_killed,
    callout_vehicle_deleted,
    model_unavailable,
    model_slow,
    log_unwritable,
    screen_resized,
    frame_hitch,
    target_changed,
    wanted_level,
    incident_ended,
    clothing_changed,
    clock_near_wrap,
    count
};

const char* fault_name(Fault fault);

using FaultCounts = std::array<std::uint64_t, static_cast<std::size_t>(Fault::count)>;

struct Faults {
    Faults(Sim& sim, Monitor& monitor);
    ~Faults();
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    // Ends what is due before the next frame: key releases, revivals, models
    // loading again, the log writable again, a hitch's long frame.
    void before_frame();

    void press(int virtual_key, std::uint32_t ms);
    void kill_player(Fault context, std::uint32_t revive_after_ms);
    void revive_player();
    void delete_or_kill(int handle, bool kill, Fault fault);
    void make_model_unavailable(std::uint32_t hash, std::uint32_t ms);
    void make_model_slow(std::uint32_t hash, int frames, std::uint32_t ms);
    void block_log(std::uint32_t ms);
    void resize_screen(int width, int height);
    void hitch(std::uint32_t ms);
    void set_target(bool locked_on, int handle);
    void set_wanted_level(int level);
    void end_incident(int id);
    // Which clothing the game accepts: limit 0 leaves a component with none.
    void set_clothing_limits(int component, int drawables, int textures);

    // Every fault ended: keys up, player alive, models in, log writable, the
    // screen and frame length as the session began.
    void calm();

    // Models the plugin streams, and those it may find missing: the
    // default character is never made unavailable, since the death reset
    // asks for it without a check and waits without limit (as specified).
    std::vector<std::uint32_t> streamed_models;
    std::vector<std::uint32_t> checked_models;

    Sim& sim;
    Monitor& monitor;
    FaultCounts counts{};

  private:
    struct Timed {
        std::uint32_t at = 0;
        std::uint32_t what = 0;
        int kind = 0; // 0 key up, 1 revive, 2 model available, 3 model fast, 4 log
    };
    void at(std::uint32_t ms, int kind, std::uint32_t what);
    void unblock_log();
    std::vector<Timed> timed_;
    bool log_blocked_ = false;
    std::uint32_t normal_frame_ms_ = default_frame_ms;
    int normal_width_ = 0;
    int normal_height_ = 0;
    bool hitched_ = false;
};
