#include "chaos/faults.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

enum TimedKind { key_up, revive, model_back, model_fast, log_back };

constexpr const char* fault_names[] = {
    "key tap",
    "key hold",
    "death, idle",
    "death in a fade",
    "death in a duty menu",
    "death in a model load",
    "death in an outfit search",
    "death in a callout",
    "death in a callout offer",
    "death in a service request",
    "revival",
    "partner deleted",
    "partner killed",
    "patrol car deleted",
    "patrol car destroyed",
    "callout driver deleted",
    "callout driver killed",
    "callout vehicle deleted",
    "model unavailable",
    "model slow to load",
    "log unwritable",
    "screen resized",
    "frame hitch",
    "aim target changed",
    "wanted level given",
    "incident ended by the game",
    "clothing rule changed",
    "clock near its wrap",
};
static_assert(std::size(fault_names) == static_cast<std::size_t>(Fault::count));

struct Resolution {
    int width;
    int height;
};

constexpr Resolution resolutions[] = {{1920, 1080}, {1280, 720},  {1366, 768}, {2560, 1440},
                                      {3840, 2160}, {800, 600},   {1024, 768}, {1080, 1920},
                                      {640, 480},   {7680, 4320}, {1600, 900}, {320, 200}};

} // namespace

const char* fault_name(Fault fault) { return fault_names[static_cast<std::size_t>(fault)]; }

Faults::Faults(Sim& session, Monitor& watcher) : sim(session), monitor(watcher) {
    normal_frame_ms_ = sim.host->frame_ms;
    const std::uint32_t player_zero = joaat("player_zero");
    for (const auto& [hash, model] : sim.world().models) {
        streamed_models.push_back(hash);
        if (hash != player_zero) {
            checked_models.push_back(hash);
        }
    }
}

Faults::~Faults() { unblock_log(); }

void Faults::at(std::uint32_t ms, int kind, std::uint32_t what) {
    timed_.push_back(Timed{sim.now() + ms, what, kind});
}

void Faults::before_frame() {
    if (hitched_) {
        sim.host->frame_ms = normal_frame_ms_;
        hitched_ = false;
    }
    // The next frame's tick: anything due by then ends before it runs.
    const std::uint32_t next = sim.now() + sim.host->frame_ms;
    for (std::size_t i = 0; i < timed_.size();) {
        const Timed due = timed_[i];
        if (static_cast<std::int32_t>(next - due.at) < 0) {
            ++i;
            continue;
        }
        timed_[i] = timed_.back();
        timed_.pop_back();
        switch (due.kind) {
        case key_up:
            sim.set_key(static_cast<int>(due.what), false);
            break;
        case revive:
            revive_player();
            break;
        case model_back:
            if (ModelInfo* model = find_model(sim.world(), due.what)) {
                model->in_cdimage = true;
                model->valid = true;
            }
            break;
        case model_fast:
            if (ModelInfo* model = find_model(sim.world(), due.what)) {
                model->load_frames = 0;
            }
            break;
        case log_back:
            unblock_log();
            break;
        default:
            break;
        }
    }
}

void Faults::press(int virtual_key, std::uint32_t ms) {
    sim.set_key(virtual_key, true);
    at(ms, key_up, static_cast<std::uint32_t>(virtual_key));
    ++counts[static_cast<std::size_t>(ms <= 200 ? Fault::key_tap : Fault::key_hold)];
}

void Faults::kill_player(Fault context, std::uint32_t revive_after_ms) {
    if (player_ped(sim.world()).dead) {
        return;
    }
    ::kill_player(sim.world());
    ++counts[static_cast<std::size_t>(context)];
    at(revive_after_ms, revive, 0);
}

void Faults::revive_player() {
    if (player_ped(sim.world()).dead) {
        ::revive_player(sim.world());
        ++counts[static_cast<std::size_t>(Fault::revival)];
    }
}

void Faults::delete_or_kill(int handle, bool kill, Fault fault) {
    const Entity* entity = live_entity(sim.world(), handle);
    if (entity == nullptr || entity->is_player || (kill && entity->dead)) {
        return;
    }
    if (kill) {
        kill_entity(sim.world(), handle);
    } else {
        delete_entity(sim.world(), handle);
    }
    ++counts[static_cast<std::size_t>(fault)];
}

void Faults::make_model_unavailable(std::uint32_t hash, std::uint32_t ms) {
    ModelInfo* model = find_model(sim.world(), hash);
    if (model == nullptr || hash == joaat("player_zero")) {
        return;
    }
    if ((ms & 1) != 0) {
        model->in_cdimage = false;
    } else {
        model->valid = false;
    }
    at(ms, model_back, hash);
    ++counts[static_cast<std::size_t>(Fault::model_unavailable)];
}

void Faults::make_model_slow(std::uint32_t hash, int frames, std::uint32_t ms) {
    ModelInfo* model = find_model(sim.world(), hash);
    if (model == nullptr) {
        return;
    }
    model->load_frames = frames;
    if (model->requested && !model->loaded) {
        model->frames_left = frames;
    }
    at(ms, model_fast, hash);
    ++counts[static_cast<std::size_t>(Fault::model_slow)];
}

// As root a folder can't be made unwritable, so a directory takes the
// file's place; the file itself waits aside and comes back afterwards.
void Faults::block_log(std::uint32_t ms) {
    if (log_blocked_) {
        return;
    }
    const fs::path dir = sim.options.work_dir;
    std::error_code ec;
    if (fs::exists(dir / "KORVAN.log", ec)) {
        fs::rename(dir / "KORVAN.log", dir / "KORVAN.log.aside", ec);
    }
    fs::create_directory(dir / "KORVAN.log", ec);
    log_blocked_ = true;
    monitor.set_log_blocked(true);
    at(ms, log_back, 0);
    ++counts[static_cast<std::size_t>(Fault::log_unwritable)];
}

void Faults::unblock_log() {
    if (!log_blocked_) {
        return;
    }
    const fs::path dir = sim.options.work_dir;
    std::error_code ec;
    fs::remove(dir / "KORVAN.log", ec);
    if (fs::exists(dir / "KORVAN.log.aside", ec)) {
        fs::rename(dir / "KORVAN.log.aside", dir / "KORVAN.log", ec);
    }
    log_blocked_ = false;
    monitor.set_log_blocked(false);
}

void Faults::resize_screen(int width, int height) {
    sim.world().screen.width = width;
    sim.world().screen.height = height;
    ++counts[static_cast<std::size_t>(Fault::screen_resized)];
}

void Faults::hitch(std::uint32_t ms) {
    sim.host->frame_ms = ms;
    hitched_ = true;
    ++counts[static_cast<std::size_t>(Fault::frame_hitch)];
}

void Faults::set_target(bool locked_on, int handle) {
    (locked_on ? sim.world().player.locked_on_target : sim.world().player.free_aim_target) = handle;
    ++counts[static_cast<std::size_t>(Fault::target_changed)];
}

void Faults::set_wanted_level(int level) {
    sim.world().player.wanted_level = level;
    ++counts[static_cast<std::size_t>(Fault::wanted_level)];
}

void Faults::end_incident(int id) {
    const auto found = sim.world().incidents.find(id);
    if (found != sim.world().incidents.end() && found->second.valid) {
        found->second.valid = false;
        ++counts[static_cast<std::size_t>(Fault::incident_ended)];
    }
}

void Faults::set_clothing_limits(int component, int drawables, int textures) {
    VariationRule& rule = sim.world().variation_rule;
    rule.drawable_limit[component % 12] = drawables;
    rule.texture_limit[component % 12] = textures;
    ++counts[static_cast<std::size_t>(Fault::clothing_changed)];
}

void Faults::calm() {
    for (int key = 0; key < 256; ++key) {
        sim.set_key(key, false);
    }
    timed_.clear();
    revive_player();
    for (auto& [hash, model] : sim.world().models) {
        model.in_cdimage = true;
        model.valid = true;
        model.load_frames = 0;
        if (model.requested) {
            model.frames_left = 0;
        }
    }
    unblock_log();
    sim.world().screen.width = 1920;
    sim.world().screen.height = 1080;
    sim.host->frame_ms = normal_frame_ms_;
    hitched_ = false;
    sim.world().player.locked_on_target = 0;
    sim.world().player.free_aim_target = 0;
}

// ---------------------------------------------------------------------------

namespace {

constexpr double frames_per_minute = 60000.0 / 16.0;

// Mean time between faults of a kind, as a chance per 16 ms frame.
double every_minutes(double minutes) { return 1.0 / (minutes * frames_per_minute); }

} // namespace

ChaosDriver::ChaosDriver(Faults& f, std::uint64_t seed) : faults(f), random(seed) {}

void ChaosDriver::before_frame() {
    faults.before_frame();
    Sim& sim = faults.sim;
    const std::uint32_t now = sim.now();
    // The player's mood changes now and then: idle, steady or frantic keys.
    if (static_cast<std::int32_t>(now - phase_end_) >= 0) {
        phase_end_ = now + random.log_between(5000, 180000);
        static constexpr double rates[] = {0.0, 0.002, 0.01, 0.03, 0.1};
        presses_per_frame_ = rates[random.below(5)];
    }
    if (random.chance(presses_per_frame_)) {
        press_some_key();
    }
    // Menus get answered sooner or later, as a player would.
    if ((faults.monitor.last_frame.duty_menu_drawn || faults.monitor.last_frame.offer_drawn) &&
        random.chance(0.02)) {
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
    if (random.chance(every_minutes(3.0))) {
        for (int component = 0; component < 12; ++component) {
            const bool none = random.chance(0.3);
            faults.set_clothing_limits(component,
                                       none ? 0 : static_cast<int>(random.between(1, 10)),
                                       none ? 0 : static_cast<int>(random.between(1, 10)));
        }
    }
}

void ChaosDriver::press_some_key() {
    const Monitor& monitor = faults.monitor;
    const bool menu_open = monitor.last_frame.duty_menu_drawn || monitor.last_frame.offer_drawn;
    int key;
    if (random.chance(menu_open ? 0.8 : 0.15)) {
        static constexpr int weights[] = {20, 10, 14, 5, 8, 22, 21};
        int pick = static_cast<int>(random.below(100));
        std::size_t i = 0;
        while (pick >= weights[i]) {
            pick -= weights[i++];
        }
        key = menu_keys[i];
    } else {
        static constexpr int weights[] = {34, 9, 9, 9, 9, 15, 15};
        int pick = static_cast<int>(random.below(100));
        std::size_t i = 0;
        while (pick >= weights[i]) {
            pick -= weights[i++];
        }
        key = command_keys[i];
    }
    const std::uint32_t roll = random.below(100);
    const std::uint32_t ms = roll < 60   ? random.log_between(1, 200)
                             : roll < 95 ? random.log_between(201, 3000)
                                         : random.log_between(3001, 20000);
    faults.press(key, ms);
}

void ChaosDriver::maybe_kill_player() {
    Sim& sim = faults.sim;
    const Monitor& monitor = faults.monitor;
    const std::uint32_t now = sim.now();
    if (player_ped(sim.world()).dead) {
        death_planned_ = false;
        return;
    }
    if (death_planned_) {
        if (static_cast<std::int32_t>(now + sim.host->frame_ms - death_at_) >= 0) {
            death_planned_ = false;
            faults.kill_player(death_context_, random.log_between(50, 30000));
        }
        return;
    }
    // Aimed at the plugin's long actions, each a moment a player can die in.
    auto plan = [&](Fault context, double chance, std::uint32_t within_ms) {
        if (!death_planned_ && random.chance(chance)) {
            death_planned_ = true;
            death_context_ = context;
            death_at_ = now + random.below(within_ms + 1);
        }
    };
    if (monitor.last_frame.fade_started) {
        plan(Fault::death_in_fade, 0.15, 1500);
    }
    if (monitor.last_frame.outfit_started) {
        plan(Fault::death_in_outfit_search, 0.15, 120);
    }
    if (monitor.last_frame.service_requested) {
        plan(Fault::death_in_service_request, 0.1, 1000);
    }
    if (monitor.last_frame.model_waiting) {
        plan(Fault::death_in_model_load, 0.01, 0);
    }
    if (monitor.last_frame.duty_menu_drawn) {
        plan(Fault::death_in_menu, 0.0008, 0);
    }
    if (monitor.last_frame.offer_drawn) {
        plan(Fault::death_in_offer, 0.002, 0);
    } else if (monitor.callout_running) {
        plan(Fault::death_in_callout, every_minutes(3.0), 0);
    }
    plan(Fault::death_idle, every_minutes(6.0), 0);
}

void ChaosDriver::maybe_break_entities() {
    const Monitor& monitor = faults.monitor;
    if (random.chance(every_minutes(4.0))) {
        const int partner = monitor.partner_slots[random.below(6)];
        faults.delete_or_kill(partner, random.chance(0.5),
                              random.chance(0.5) ? Fault::partner_killed : Fault::partner_deleted);
    }
    if (random.chance(every_minutes(monitor.sequence_running ? 0.2 : 8.0))) {
        const bool destroy = random.chance(0.5);
        faults.delete_or_kill(monitor.patrol_car, destroy,
                              destroy ? Fault::patrol_car_destroyed : Fault::patrol_car_deleted);
    }
    if (monitor.callout_running) {
        if (random.chance(every_minutes(1.5))) {
            faults.delete_or_kill(monitor.current_driver, true, Fault::driver_killed);
        }
        if (random.chance(every_minutes(2.5))) {
            faults.delete_or_kill(monitor.current_driver, false, Fault::driver_deleted);
        }
        if (random.chance(every_minutes(3.0))) {
            faults.delete_or_kill(monitor.current_callout_vehicle, false,
                                  Fault::callout_vehicle_deleted);
        }
    }
}

void ChaosDriver::maybe_break_game() {
    Sim& sim = faults.sim;
    World& world = sim.world();
    if (random.chance(every_minutes(1.0))) {
        const auto& models = faults.checked_models;
        faults.make_model_unavailable(
            models[random.below(static_cast<std::uint32_t>(models.size()))],
            random.log_between(1000, 120000));
    }
    if (random.chance(every_minutes(0.5))) {
        const auto& models = faults.streamed_models;
        faults.make_model_slow(models[random.below(static_cast<std::uint32_t>(models.size()))],
                               static_cast<int>(random.log_between(2, 600)),
                               random.log_between(1000, 300000));
    }
    if (random.chance(every_minutes(4.0))) {
        faults.block_log(random.log_between(100, 60000));
    }
    if (random.chance(every_minutes(2.0))) {
        const auto& size = resolutions[random.below(std::size(resolutions))];
        faults.resize_screen(size.width, size.height);
    }
    if (random.chance(every_minutes(1.0))) {
        faults.hitch(random.log_between(17, 2500));
    }
    if (random.chance(every_minutes(0.3)) && !world.entities.empty()) {
        // Mostly something that is there; now and then nothing at all.
        int target = 0;
        if (random.chance(0.8)) {
            auto it = world.entities.begin();
            std::advance(it, random.below(static_cast<std::uint32_t>(world.entities.size())));
            target = it->second.deleted ? 0 : it->first;
        }
        faults.set_target(random.chance(0.5), target);
    }
    if (random.chance(every_minutes(0.7))) {
        faults.set_wanted_level(static_cast<int>(random.between(1, 5)));
    }
    if (random.chance(every_minutes(3.0)) && !world.incidents.empty()) {
        auto it = world.incidents.begin();
        std::advance(it, random.below(static_cast<std::uint32_t>(world.incidents.size())));
        faults.end_incident(it->first);
    }
}
