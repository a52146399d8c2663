/*
 * Applies single faults to the simulated world, counts those that take hold and ends the passing
 * ones. A fault with a set length puts its end in timed_, and before_frame, run before each frame,
 * carries out the ends due by then. A hitch has a flag instead and lasts one frame. calm takes
 * back the pending faults at once and drops their ends. The session and the monitor are held by
 * reference and must outlive this object.
 */
#include "chaos/faults.h"

#include "game/plugin_facts.h"
#include "game/world.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What an entry in timed_ does when due. Its what is the key for key_up and the model's hash for
// the two model kinds; the others leave it 0.
enum TimedKind { key_up, revive, model_back, model_fast, log_back };

// Indexed by Fault, so the names must stand in the order of that enum.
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
// Catches a missing or extra name, but not two that are swapped.
static_assert(std::size(fault_names) == static_cast<std::size_t>(Fault::count));

} // namespace

// Fault::count is not a valid argument; it is one past the last name.
const char* fault_name(Fault fault) { return fault_names[static_cast<std::size_t>(fault)]; }

// Takes the present frame length and screen size as normal, so it must run before anything changes
// them. Models added to the world later are not in the lists.
Faults::Faults(Sim& session, Monitor& watcher) : sim(session), monitor(watcher) {
    normal_frame_ms_ = sim.frame_ms();
    normal_width_ = sim.world().screen.width;
    normal_height_ = sim.world().screen.height;
    const std::uint32_t player_zero = joaat("player_zero");
    for (const auto& [hash, model] : sim.world().models) {
        streamed_models.push_back(hash);
        // Kept out of the list because make_model_unavailable refuses it, and drawing it would
        // waste the fault.
        if (hash != player_zero) {
            checked_models.push_back(hash);
        }
    }
}

// Otherwise a run that ends while the log is blocked would leave a directory in the log's place.
Faults::~Faults() { unblock_log(); }

// Entries are not merged. If a key is pressed for 3000 ms and, 100 ms later, again for 50, it
// comes up at 150, and the later release changes nothing.
void Faults::at(std::uint32_t ms, int kind, std::uint32_t what) {
    timed_.push_back(Timed{sim.now() + ms, what, kind});
}

void Faults::before_frame() {
    // Must come before next is worked out, which would otherwise use the long frame's length.
    if (hitched_) {
        sim.set_frame_ms(normal_frame_ms_);
        hitched_ = false;
    }
    // The next frame's tick: anything due by then ends before it runs.
    const std::uint32_t next = sim.now() + sim.frame_ms();
    for (std::size_t i = 0; i < timed_.size();) {
        // A copy, since the slot is overwritten before the entry is used.
        const Timed due = timed_[i];
        if (static_cast<std::int32_t>(next - due.at) < 0) {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays, so the moved entry is looked at too. The
        // list's order is lost, which is fine as every entry is checked.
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
                // Sets both flags, as the entry does not say which one was cleared.
                model->in_cdimage = true;
                model->valid = true;
            }
            break;
        case model_fast:
            if (ModelInfo* model = find_model(sim.world(), due.what)) {
                // Only for loads to come; one under way keeps its frames_left.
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
    // A second death would be counted and would queue another revival.
    if (player_ped(sim.world()).dead) {
        return;
    }
    ::kill_player(sim.world());
    ++counts[static_cast<std::size_t>(context)];
    at(revive_after_ms, revive, 0);
}

void Faults::revive_player() {
    // Does nothing for a living player, so a timer that comes late is not counted as a revival.
    if (player_ped(sim.world()).dead) {
        ::revive_player(sim.world());
        ++counts[static_cast<std::size_t>(Fault::revival)];
    }
}

void Faults::delete_or_kill(int handle, bool kill, Fault fault) {
    const Entity* entity = live_entity(sim.world(), handle);
    // The player is left to kill_player, which also plans the revival. A dead entity can't be
    // killed again but can still be deleted.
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
    // The lowest bit of ms picks the flag, which saves a random draw: 1001 clears in_cdimage, 1000
    // clears valid.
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
    // A load already under way starts its count again with the new number; without this only later
    // loads would be slow.
    if (model->requested && !model->loaded) {
        model->frames_left = frames;
    }
    at(ms, model_fast, hash);
    ++counts[static_cast<std::size_t>(Fault::model_slow)];
}

// As root a folder can't be made unwritable, so a directory takes the
// file's place; the file itself waits aside and comes back afterwards.
void Faults::block_log(std::uint32_t ms) {
    // A block in force keeps its own end, and the new one is not counted.
    if (log_blocked_) {
        return;
    }
    const fs::path dir = sim.options.work_dir;
    std::error_code ec;
    fs::rename(dir / log_file_name, dir / log_aside, ec); // quiet when there is none yet
    fs::create_directory(dir / log_file_name, ec);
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
    // The directory has to go first, as a file can't be renamed onto it. With no file set aside
    // the rename fails quietly and there is simply no log yet.
    fs::remove(dir / log_file_name, ec);
    fs::rename(dir / log_aside, dir / log_file_name, ec);
    log_blocked_ = false;
    monitor.set_log_blocked(false);
}

// Has no timed end: the size stays until the next change or calm.
void Faults::resize_screen(int width, int height) {
    sim.world().screen.width = width;
    sim.world().screen.height = height;
    ++counts[static_cast<std::size_t>(Fault::screen_resized)];
}

void Faults::hitch(std::uint32_t ms) {
    sim.set_frame_ms(ms);
    // Tells before_frame to restore the normal length, so the hitch covers just the coming frame.
    hitched_ = true;
    ++counts[static_cast<std::size_t>(Fault::frame_hitch)];
}

// Sets one of the two targets and leaves the other as it was; 0 stands for no target.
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
    // An ended incident stays in the map, so it can be found again but is counted once.
    if (found != sim.world().incidents.end() && found->second.valid) {
        found->second.valid = false;
        ++counts[static_cast<std::size_t>(Fault::incident_ended)];
    }
}

void Faults::set_clothing_limits(int component, int drawables, int textures) {
    VariationRule& rule = sim.world().variation_rule;
    // The remainder keeps the index within twelve. Each component counts as one change, so a full
    // round from the driver adds twelve.
    rule.drawable_limit[component % 12] = drawables;
    rule.texture_limit[component % 12] = textures;
    ++counts[static_cast<std::size_t>(Fault::clothing_changed)];
}

// Ends the passing faults without waiting for their time. Deleted entities and ended incidents
// stay gone.
void Faults::calm() {
    for (int key = 0; key < 256; ++key) {
        sim.set_key(key, false);
    }
    // An end left in the list could fire later and, for instance, release a key pressed after the
    // calm.
    timed_.clear();
    revive_player();
    for (auto& [hash, model] : sim.world().models) {
        model.in_cdimage = true;
        model.valid = true;
        model.load_frames = 0;
        if (model.requested) {
            // Lets a load under way finish without its remaining wait, which before_frame's
            // model_fast does not do.
            model.frames_left = 0;
        }
    }
    unblock_log();
    sim.world().screen.width = normal_width_;
    sim.world().screen.height = normal_height_;
    sim.set_frame_ms(normal_frame_ms_);
    hitched_ = false;
    sim.world().player.locked_on_target = 0;
    sim.world().player.free_aim_target = 0;
}
