// Watches a running session from outside the plugin: every native call (the
// trace), every frame's drawing, KORVAN.log as it grows and the game model.
// From what crossed the host interface alone it follows what the plugin must
// be doing (on duty or not, a death reset under way, a callout running) and
// checks, call by call and frame by frame, that the plugin does nothing a
// correct Varnel could not do. It also keeps the tally of what the plugin
// made in the game and what it handed back.
#pragma once

#include "chaos/system_texts.h"
#include "sim.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct Violation {
    std::string rule;
    std::string detail;
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    std::vector<std::string> trace_tail;
};

// What the plugin makes in the game, by kind.
enum class MadeKind {
    partner,
    patrol_car,
    patrol_car_blip,
    callout_vehicle,
    callout_driver,
    callout_blip,
    incident,
    count
};

// Why something the plugin made is no longer, or still, the plugin's.
enum class Outcome {
    handed_back,
    removed_by_game,       // deleted (or ended) by the game first: nothing to hand back
    kept_callout_vehicle,  // specified: a callout's vehicle is never released
    kept_partner_5_6,      // specified: slots 4 and 5 are never released
    kept_patrol_blip,      // specified: the patrol car's blip is never removed
    kept_vanished_blip,    // specified: the blip stays when the driver vanished
    kept_newest_incident,  // specified: each service keeps its newest incident
    kept_slot_overwritten, // specified: made after a death reset, slot reused later
    held_by_shift,         // still in partners: released at the next death
    held_by_callout,       // the callout running at the end holds it
    held_in_setup,         // the duty start was still setting it up
    unexplained,
    count
};

const char* made_kind_name(MadeKind kind);
const char* outcome_name(Outcome outcome);

struct MadeThing {
    MadeKind kind = MadeKind::partner;
    int handle = 0;
    int slot = -1;   // partners: their slot; incidents: their service slot
    int callout = 0; // callout things: the callout's number, from 1
    bool handed_back = false;
    bool overwritten = false;
};

struct Tally {
    std::array<std::array<std::uint64_t, static_cast<int>(Outcome::count)>,
               static_cast<int>(MadeKind::count)>
        counts{};
    std::uint64_t models_requested = 0;
    std::uint64_t models_released = 0;
    void add(const Tally& other);
};

struct MonitorOptions {
    // Violations kept in full (with their trace tail); all are counted.
    std::size_t keep_violations = 20;
    std::size_t trace_tail = 40;
};

struct Monitor {
    explicit Monitor(Sim& sim, MonitorOptions options = {});
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // After every frame the session ran; false once the run has failed.
    bool end_frame();
    // The run ended: classify what the plugin made and never handed back.
    void finish();

    // The chaos tells the monitor when KORVAN.log can't be written, so the
    // texts lost meanwhile are not held against the plugin.
    void set_log_blocked(bool blocked);

    void violate(const char* rule, const std::string& detail);

    Sim& sim;
    MonitorOptions options;
    std::vector<Violation> violations;
    std::uint64_t violation_count = 0;
    std::map<std::string, std::uint64_t> violations_by_rule;
    Tally tally;
    // A fingerprint of every native call in order: equal runs, equal digests.
    std::uint64_t digest = 0xcbf29ce484222325ull;
    std::uint64_t log_texts_seen = 0;
    std::map<std::string, std::uint64_t> log_counts;

    // What the trace says the plugin is doing, for the chaos to aim at.
    bool duty_on = false;
    bool in_reset = false;
    bool sequence_running = false; // the duty start, from the freeze to the release
    bool callout_running = false;
    int callouts = 0;
    int current_driver = 0;
    int current_callout_vehicle = 0;
    int patrol_car = 0;
    std::array<int, 6> partner_slots{};
    std::uint64_t resets_completed = 0;
    std::uint64_t shifts = 0;
    std::uint64_t offers = 0;

    // What the last frame showed, for the chaos to aim at and the end
    // checks to wait for.
    struct FrameSigns {
        bool fade_started = false;
        bool outfit_started = false;
        bool service_requested = false;
        bool model_waiting = false;
        bool duty_menu_drawn = false;
        bool offer_drawn = false;
        bool banner = false;
        bool available = false;
        std::string duty_menu_title; // the first line script 3 drew
    };
    FrameSigns last_frame;

  private:
    struct Roles {
        std::uint32_t entity = 0;     // argument positions holding an entity handle
        std::uint32_t entity_ptr = 0; // int* positions releasing an entity
        std::uint32_t blip = 0;
        std::uint32_t blip_ptr = 0;
        bool existence_test = false;
    };
    enum class TextKind { other, banner, available, unavailable, notification, duty_menu, offer };
    enum class CalloutLog { idle, offered, accepted, area, subject, unknown };

    void on_call(const TraceEntry& entry);
    void check_handles(const TraceEntry& entry, const Roles& roles);
    void follow_state(const TraceEntry& entry);
    void follow_tally(const TraceEntry& entry);
    void on_drawn_text(int script, std::uint32_t text);
    void capture_watch_results();
    void check_frame();
    void read_log();
    void on_log_text(LogText text);
    void hand_back(std::map<int, MadeThing>& things, int handle);
    MadeThing& make(std::map<int, MadeThing>& things, MadeKind kind, int handle);
    Outcome classify(const MadeThing& thing);
    std::uint32_t frame_ms_bound() const;

    std::unordered_map<const NativeInfo*, Roles> roles_;
    std::unordered_map<std::uint32_t, TextKind> text_kinds_;
    std::uint32_t notification_index_[3] = {};

    std::set<int> released_entities_;
    std::set<int> released_blips_;
    std::set<int> former_player_peds_;
    int player_ped_ = 0;

    // Scripts 1 (duty watch) and 2 (status lines) have run this frame once
    // any later script calls; what they saw is captured then.
    bool captured_ = false;
    bool duty_at_hud_ = false;
    bool reset_at_watch_ = false;
    bool reset_ended_this_frame_ = false;
    bool duty_ended_in_sequence_ = false;
    bool set_model_in_reset_ = false;
    std::uint32_t last_on_duty_tick_ = 0;
    bool was_on_duty_ = false;

    // The notification and the fake wanted level, as the requests set them.
    std::uint32_t notify_until_ = 0;
    int notify_text_ = -1;
    std::uint32_t notify_until_at_watch_ = 0;
    int notify_text_at_watch_ = -1;
    std::uint32_t fake_until_ = 0;
    std::uint32_t fake_until_at_watch_ = 0;
    bool fake_ended_this_frame_ = false;

    // What each script drew this frame.
    FrameSigns signs_;
    std::uint32_t last_component_[8] = {};
    bool banner_ = false;
    int availability_ = 0; // 0 none, 1 available, 2 unavailable
    int notification_drawn_ = -1;
    int notifications_drawn_ = 0;
    bool stray_drawing_ = false;
    std::string stray_what_;
    bool offer_last_frame_ = false;

    // The callout generator's liveness.
    bool available_run_ = false;
    std::uint32_t available_since_ = 0;
    std::uint32_t last_callout_call_ = 0;
    std::uint32_t longest_frame_ = 16;

    // KORVAN.log.
    std::string log_path_;
    std::string log_bytes_;
    std::size_t log_parsed_ = 0;
    std::size_t log_texts_in_file_ = 0;
    bool log_blocked_ = false;
    bool log_gap_ = false;
    CalloutLog callout_log_ = CalloutLog::idle;
    bool yes_this_frame_ = false;
    bool area_this_frame_ = false;

    // The tally.
    std::map<int, MadeThing> entities_;
    std::map<int, MadeThing> blips_;
    std::map<int, MadeThing> incidents_;
    std::array<int, 4> newest_incident_{};
    int partner_offset_ = 0;
    int current_blip_ = 0;
    std::set<int> vanished_callouts_;
    bool finished_ = false;
};
