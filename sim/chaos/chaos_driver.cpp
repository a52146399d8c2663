/*
 * Rolls dice before each simulated frame and turns the hits into calls on Faults, which applies
 * them to the world. before_frame first lets Faults end what is due, then presses keys, then runs
 * the four maybe_ steps; what the monitor last saw decides which deaths and entity faults are
 * open. The steps share one random stream, so adding, dropping or moving a draw changes all that a
 * seed gives after it. A planned death is the one fault held back here for later frames.
 */
#include "chaos/chaos_driver.h"

#include "game/world.h"

#include "game/plugin_facts.h"

#include <iterator>

namespace {

struct Resolution {
    int width;
    int height;
};

constexpr Resolution resolutions[] = {{1920, 1080}, {1280, 720},  {1366, 768}, {2560, 1440},
                                      {3840, 2160}, {800, 600},   {1024, 768}, {1080, 1920},
                                      {640, 480},   {7680, 4320}, {1600, 900}, {320, 200}};

// 3750 frames. every_minutes(3.0) is thus 1 in 11250 a frame; longer frames make the faults rarer
// in simulated time.
constexpr double frames_per_minute = 60000.0 / 16.0;

// Mean time between faults of a kind, as a chance per 16 ms frame.
double every_minutes(double minutes) { return 1.0 / (minutes * frames_per_minute); }

} // namespace

ChaosDriver::ChaosDriver(Faults& f, std::uint64_t seed) : faults(f), random(seed) {}

// Call once before each frame. Faults goes first, so that old faults end and a hitch is over
// before new ones are rolled.
void ChaosDriver::before_frame() {
    faults.before_frame();
    Sim& sim = faults.sim;
    const std::uint32_t now = sim.now();
    // The player's mood changes now and then: idle, steady or frantic keys.
    if (static_cast<std::int32_t>(now - phase_end_) >= 0) {
        // The signed difference above and this sum both carry on over the clock's wrap at 2^32 ms.
        phase_end_ = now + random.log_between(5000, 180000);
        // Chances per frame: at 16 ms, 0.1 is about six presses a second, and 0.0 never presses,
        // since unit() is never below 0.
        static constexpr double rates[] = {0.0, 0.002, 0.01, 0.03, 0.1};
        presses_per_frame_ = rates[random.below(5)];
    }
    if (random.chance(presses_per_frame_)) {
        press_some_key();
    }
    // Menus get answered sooner or later, as a player would.
    if ((faults.monitor.last_drawn.duty_menu_drawn || faults.monitor.last_drawn.offer_drawn) &&
        random.chance(0.02)) {
        // A second press in the same frame is possible. At 0.02 a frame, an open menu waits 50
        // frames on average, 0.8 s at 16 ms.
        press_some_key();
    }
    maybe_kill_player();
    maybe_break_entities();
    maybe_break_game();
    maybe_change_clothing();
}

// Now and then some component has little or nothing valid, so the outfit
// search runs all its attempts in one pass.
void ChaosDriver::maybe_change_clothing() {
    // One hit rewrites all twelve components, and nothing is scheduled to undo it.
    if (random.chance(every_minutes(3.0))) {
        for (int component = 0; component < 12; ++component) {
            // An empty component gets 0 for both limits and draws no further numbers; the others
            // get 1 to 10 of each.
            const bool none = random.chance(0.3);
            const int textures = none ? 0 : static_cast<int>(random.between(1, 10));
            const int drawables = none ? 0 : static_cast<int>(random.between(1, 10));
            faults.set_clothing_limits(component, drawables, textures);
        }
    }
}

void ChaosDriver::press_some_key() {
    const Monitor& monitor = faults.monitor;
    const bool menu_open = monitor.last_drawn.duty_menu_drawn || monitor.last_drawn.offer_drawn;
    // Weights in percent, in the order of the key lists.
    static constexpr int menu_weights[] = {20, 10, 14, 5, 8, 22, 21};
    // Both lists add up to 100, though pick sums them itself. A draw of 35 on the menu weights
    // passes 20 and 10, leaving 5, which is below 14: index 2.
    static constexpr int duty_command_weights[] = {34, 9, 9, 9, 9, 15, 15};
    // pick returns an index into the weights, used here on the keys, so a shorter key list would
    // be read past its end.
    static_assert(std::size(menu_weights) == std::size(menu_group_keys) &&
                  std::size(duty_command_weights) == std::size(duty_command_keys));
    // Some presses go to the wrong list on purpose: a fifth with a menu open, 15 percent with
    // none. Only the chosen arm draws a number.
    const int key = random.chance(menu_open ? 0.8 : 0.15)
                        ? menu_group_keys[random.pick(menu_weights)]
                        : duty_command_keys[random.pick(duty_command_weights)];
    const std::uint32_t roll = random.below(100);
    // 60 percent are taps, 35 percent holds of up to 3 s, 5 percent up to 20 s. The first band
    // stays within the 200 ms that Faults::press counts as a tap.
    const std::uint32_t ms = roll < 60   ? random.log_between(1, 200)
                             : roll < 95 ? random.log_between(201, 3000)
                                         : random.log_between(3001, 20000);
    faults.press(key, ms);
}

// Works in two steps over several frames: one call plans a death with its context and time, a
// later one carries it out. At most one plan is open at a time.
void ChaosDriver::maybe_kill_player() {
    Sim& sim = faults.sim;
    const Monitor& monitor = faults.monitor;
    const std::uint32_t now = sim.now();
    if (player_ped(sim.world()).dead) {
        // A death from any other cause drops the plan; it would be counted under a moment that has
        // passed.
        death_planned_ = false;
        return;
    }
    if (death_planned_) {
        // Looks one frame ahead, so the player is dead when that frame runs: at 1000 with 16 ms
        // frames, a death due at 1010 happens now, before 1016.
        if (static_cast<std::int32_t>(now + sim.frame_ms() - death_at_) >= 0) {
            death_planned_ = false;
            faults.kill_player(death_context_, random.log_between(50, 30000));
        }
        return;
    }
    // Aimed at the plugin's long actions, each a moment a player can die in.
    auto plan = [&](Fault context, double chance, std::uint32_t within_ms) {
        // The first plan to hit wins, and later calls then draw no number. The order below
        // therefore decides which context is counted.
        if (!death_planned_ && random.chance(chance)) {
            death_planned_ = true;
            death_context_ = context;
            // Both ends are included, so a within_ms of 0 gives now. The due check is above, so
            // even that death waits for the next call, one frame on.
            death_at_ = now + random.below(within_ms + 1);
        }
    };
    if (monitor.last_moments.fade_started) {
        plan(Fault::death_in_fade, 0.15, 1500);
    }
    if (monitor.last_moments.outfit_started) {
        plan(Fault::death_in_outfit_search, 0.15, 120);
    }
    if (monitor.last_moments.service_requested) {
        plan(Fault::death_in_service_request, 0.1, 1000);
    }
    if (monitor.last_moments.model_waiting) {
        // Low chances suit conditions that can hold for many frames, as they are rolled again in
        // each one; the moments above that start something get 0.1 or more.
        plan(Fault::death_in_model_load, 0.01, 0);
    }
    if (monitor.last_drawn.duty_menu_drawn) {
        plan(Fault::death_in_menu, 0.0008, 0);
    }
    if (monitor.last_drawn.offer_drawn) {
        // An offer on screen hides the callout case, so a death then counts as one in the offer
        // even if a callout is running.
        plan(Fault::death_in_offer, 0.002, 0);
    } else if (monitor.state.callout_running) {
        plan(Fault::death_in_callout, every_minutes(3.0), 0);
    }
    // Comes last and needs no condition, so it takes only the frames in which no aimed plan hit.
    plan(Fault::death_idle, every_minutes(6.0), 0);
}

void ChaosDriver::maybe_break_entities() {
    const Monitor& monitor = faults.monitor;
    if (random.chance(every_minutes(4.0))) {
        // The slot may hold no live partner; delete_or_kill then does nothing and counts nothing.
        const int partner = monitor.made.partner_slots[random.below(6)];
        const Fault counted = random.chance(0.5) ? Fault::partner_killed : Fault::partner_deleted;
        const bool kill = random.chance(0.5);
        faults.delete_or_kill(partner, kill, counted);
    }
    // 0.2 minutes is 12 s, or 1 in 750 a frame, against 1 in 30000 otherwise: forty times as often
    // during the sequence.
    if (random.chance(every_minutes(monitor.state.sequence_running ? 0.2 : 8.0))) {
        const bool destroy = random.chance(0.5);
        // One roll picks both the action and the name it is counted under, so they agree.
        faults.delete_or_kill(monitor.made.patrol_car, destroy,
                              destroy ? Fault::patrol_car_destroyed : Fault::patrol_car_deleted);
    }
    if (monitor.state.callout_running) {
        if (random.chance(every_minutes(1.5))) {
            faults.delete_or_kill(monitor.made.current_driver, true, Fault::driver_killed);
        }
        if (random.chance(every_minutes(2.5))) {
            faults.delete_or_kill(monitor.made.current_driver, false, Fault::driver_deleted);
        }
        if (random.chance(every_minutes(3.0))) {
            faults.delete_or_kill(monitor.made.current_callout_vehicle, false,
                                  Fault::callout_vehicle_deleted);
        }
    }
}

void ChaosDriver::maybe_break_game() {
    Sim& sim = faults.sim;
    World& world = sim.world();
    if (random.chance(every_minutes(1.0))) {
        const auto& models = faults.checked_models;
        // Drawn before the model is picked. Its lowest bit also tells make_model_unavailable which
        // of two flags to clear.
        const std::uint32_t ms = random.log_between(1000, 120000);
        faults.make_model_unavailable(
            models[random.below(static_cast<std::uint32_t>(models.size()))], ms);
    }
    if (random.chance(every_minutes(0.5))) {
        const auto& models = faults.streamed_models;
        const std::uint32_t ms = random.log_between(1000, 300000);
        // Up to about 600 frames, near 10 s at 16 ms, so a load can outlast the plugin's shorter
        // steps.
        const auto frames = static_cast<int>(random.log_between(2, 600));
        faults.make_model_slow(models[random.below(static_cast<std::uint32_t>(models.size()))],
                               frames, ms);
    }
    if (random.chance(every_minutes(4.0))) {
        faults.block_log(random.log_between(100, 60000));
    }
    if (random.chance(every_minutes(2.0))) {
        const auto& size = resolutions[random.below(std::size(resolutions))];
        faults.resize_screen(size.width, size.height);
    }
    if (random.chance(every_minutes(1.0))) {
        // Starts at 17 so that a hitch is longer than a 16 ms frame.
        faults.hitch(random.log_between(17, 2500));
    }
    if (random.chance(every_minutes(0.3)) && !world.entities.empty()) {
        // Mostly something that is there; now and then nothing at all.
        int target = 0;
        if (random.chance(0.8)) {
            auto it = world.entities.begin();
            std::advance(it, random.below(static_cast<std::uint32_t>(world.entities.size())));
            // Deleted entities can still be in the map; picking one aims at nothing, as handle 0.
            target = it->second.deleted ? 0 : it->first;
        }
        faults.set_target(random.chance(0.5), target);
    }
    if (random.chance(every_minutes(0.7))) {
        faults.set_wanted_level(static_cast<int>(random.between(1, 5)));
    }
    if (random.chance(every_minutes(3.0)) && !world.incidents.empty()) {
        auto it = world.incidents.begin();
        // The pick may be an incident that has already ended; end_incident ignores it.
        std::advance(it, random.below(static_cast<std::uint32_t>(world.incidents.size())));
        faults.end_incident(it->first);
    }
}
