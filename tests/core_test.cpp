// The plugin core and the simulated host, seen from outside: what crossed the
// host interface, what landed in KORVAN.log.
#include "driving.h"
#include "game/plugin_facts.h"
#include "game/world.h"
#include "host/trace.h"
#include "platform/files.h"
#include "sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

SimOptions catalogue_options() {
    SimOptions options;
    options.plugin_path = CATALOGUE_PLUGIN_PATH;
    return options;
}

// The pointers lead into the sim's own trace, so the sim must outlive them, and they are best used
// before it runs further, as new calls may move or replace the stored entries.
std::vector<const TraceEntry*> calls_by(const Sim& sim, int script) {
    std::vector<const TraceEntry*> found;
    for (const TraceEntry& entry : sim.trace().entries) {
        if (entry.script == script) {
            found.push_back(&entry);
        }
    }
    return found;
}

} // namespace

TEST(Catalogue, EveryWrapperReachesTheGameNativeOfItsName) {
    // The list is in call order, since it is compared index by index: a wrapper added to the
    // catalogue plugin needs its name at the place where its call is made.
    const std::vector<std::string> expected = {"player_id",
                                               "player_ped_id",
                                               "set_player_model",
                                               "get_player_group",
                                               "set_max_wanted_level",
                                               "set_wanted_level_multiplier",
                                               "set_police_ignore_player",
                                               "get_player_wanted_level",
                                               "clear_player_wanted_level",
                                               "set_fake_wanted_level",
                                               "set_dispatch_cops_for_player",
                                               "set_police_radar_blips",
                                               "is_player_targetting_anything",
                                               "get_player_target_entity",
                                               "is_player_free_aiming",
                                               "get_entity_player_is_free_aiming_at",
                                               "does_entity_exist",
                                               "is_entity_dead",
                                               "get_entity_coords",
                                               "get_offset_from_entity_in_world_coords",
                                               "set_entity_coords_no_offset",
                                               "set_entity_rotation",
                                               "freeze_entity_position",
                                               "create_ped",
                                               "create_random_ped_as_driver",
                                               "set_ped_into_vehicle",
                                               "create_group",
                                               "set_ped_as_group_member",
                                               "set_ped_never_leaves_group",
                                               "set_relationship_between_groups",
                                               "set_ped_combat_ability",
                                               "set_ped_can_switch_weapon",
                                               "set_driver_aggressiveness",
                                               "give_delayed_weapon_to_ped",
                                               "set_ped_as_no_longer_needed",
                                               "set_ped_default_component_variation",
                                               "is_ped_component_variation_valid",
                                               "set_ped_component_variation",
                                               "task_hands_up",
                                               "task_vehicle_drive_wander",
                                               "native_340e61de",
                                               "native_39ff19c6",
                                               "native_e0a7d1e4",
                                               "native_a18afb39",
                                               "create_vehicle",
                                               "set_vehicle_on_ground_properly",
                                               "set_vehicle_as_no_longer_needed",
                                               "get_closest_vehicle_node",
                                               "get_hash_key",
                                               "is_model_in_cdimage",
                                               "is_model_valid",
                                               "request_model",
                                               "has_model_loaded",
                                               "set_model_as_no_longer_needed",
                                               "add_blip_for_entity",
                                               "set_blip_sprite",
                                               "remove_blip",
                                               "create_incident",
                                               "create_incident_with_entity",
                                               "is_incident_valid",
                                               "delete_incident",
                                               "do_screen_fade_out",
                                               "do_screen_fade_in",
                                               "get_screen_resolution",
                                               "set_text_font",
                                               "set_text_scale",
                                               "set_text_colour",
                                               "set_text_wrap",
                                               "set_text_centre",
                                               "set_text_dropshadow",
                                               "set_text_edge",
                                               "begin_text_display",
                                               "add_text_component_string",
                                               "end_text_display",
                                               "begin_text_line_count",
                                               "end_text_line_count",
                                               "get_text_scale_height",
                                               "draw_rect",
                                               "draw_spot_light",
                                               "play_sound_frontend"};
    Sim sim(catalogue_options());
    ASSERT_TRUE(sim.run_frames(1)) << sim.failure();
    // Script 0 makes the catalogue calls; script 1 reads the clock and would upset the count. The
    // sizes are asserted equal before the loop, as it indexes both lists by the same i.
    const auto calls = calls_by(sim, 0);
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i]->native->name, expected[i]) << "call " << i;
    }
}

TEST(Catalogue, TraceShowsSlotsTextsAndWhatPointersHeld) {
    Sim sim(catalogue_options());
    ASSERT_TRUE(sim.run_frames(1)) << sim.failure();
    // Gives the first call of that name. A missing name throws, because a reference has no empty
    // value to return, and the exception fails the test. The vector from calls_by() is a
    // temporary, but the entry belongs to the sim's trace, so the reference outlives the search.
    auto find = [&](const std::string& name) -> const TraceEntry& {
        for (const TraceEntry* entry : calls_by(sim, 0)) {
            if (entry->native->name == name) {
                return *entry;
            }
        }
        throw std::runtime_error("no call of " + name);
    };
    auto call = [&](const std::string& name) { return format_trace_call(sim.trace(), find(name)); };
    // Arguments are shown as raw 64-bit slots. A 32-bit value fills the low half with zeros above
    // it, so the bits of -1 read 0x00000000ffffffff and are not sign-extended.
    EXPECT_EQ(call("set_ped_into_vehicle"),
              "set_ped_into_vehicle(0x0000000000000001, 0x0000000000000002, 0x00000000ffffffff)");
    // Floats appear as their bits: 0xc1400000 is -12.0, and 0x40a00000 in the driver call below is
    // 5.0. Here the check stops after the first argument, and the whole call is printed on a
    // mismatch.
    EXPECT_TRUE(call("get_closest_vehicle_node")
                    .starts_with("get_closest_vehicle_node(0x00000000c1400000, "))
        << call("get_closest_vehicle_node");
    EXPECT_EQ(call("set_driver_aggressiveness"),
              "set_driver_aggressiveness(0x0000000000000001, 0x0000000040a00000)");
    EXPECT_EQ(call("get_hash_key"), "get_hash_key(\"s_m_y_cop_01\")");
    // The plugin passes the lower-case name while the expected hash is made from the upper-case
    // one, so this holds only as long as joaat() ignores case. The hash is the low 32 bits of the
    // result slot.
    EXPECT_EQ(static_cast<std::uint32_t>(find("get_hash_key").result[0]), joaat("S_M_Y_COP_01"));
    // By then the free-aim query has written 0 (no target) and the second
    // incident's id, 2, has been written through the other variable.
    // The game's canvas, 1280x720, whatever the display's size (1920x1080 here).
    EXPECT_EQ(call("get_screen_resolution"),
              "get_screen_resolution(&0x00000000->0x00000500, &0x00000002->0x000002d0)");
    EXPECT_EQ(find("draw_spot_light").argc, 14);
}

TEST(Host, GetHashKeyIsTheGamesNameHash) {
    // The game hashes names case-blind; the model tables mix upper and lower case.
    EXPECT_EQ(joaat("PLAYER_ZERO"), joaat("player_zero"));
    // Names that differ in their last character alone must still get different hashes.
    EXPECT_NE(joaat("POLICEOLD1"), joaat("POLICEOLD2"));
    EXPECT_EQ(joaat(""), 0u);
}

TEST(Host, UnknownNativeStopsTheRunWithItsHash) {
    Sim sim(catalogue_options());
    // Two frames must pass first, so that the failure after the key goes down is due to the call
    // that key triggers and not to loading or to the ordinary catalogue calls.
    ASSERT_TRUE(sim.run_frames(2));
    sim.set_key(0x01, true);
    EXPECT_FALSE(sim.run_frames(1));
    EXPECT_NE(sim.failure().find("unknown native 0x0123456789ABCDEF"), std::string::npos)
        << sim.failure();
}

TEST(Host, WrongArgumentCountStopsTheRun) {
    Sim sim(catalogue_options());
    // The key is down before the first frame, so the failure may come in either of the two frames.
    // The native is a known one here, which is why the message can give its name and its declared
    // count.
    sim.set_key(0x02, true);
    EXPECT_FALSE(sim.run_frames(2));
    EXPECT_NE(sim.failure().find("does_entity_exist takes 1 arguments, got 0"), std::string::npos)
        << sim.failure();
}

TEST(Host, ScriptsResumeAtTheirWakeTimeOnTheFrameClock) {
    // After 5150 the next wait ends at 5250; the frame at 5240 is too early, so the script resumes
    // at 5270. Its next wake time, 5370, lies past the tenth frame at 5300, which leaves three
    // ticks.
    SimOptions options = catalogue_options();
    options.start_tick = 5000;
    options.frame_ms = 30;
    Sim sim(options);
    ASSERT_TRUE(sim.run_frames(10)) << sim.failure();
    std::vector<std::uint32_t> ticks;
    for (const TraceEntry* entry : calls_by(sim, 1)) {
        // Script 1 passes the tick it sees as the first argument of its call, so the arguments
        // show when it was resumed.
        ticks.push_back(static_cast<std::uint32_t>(entry->args[0]));
    }
    // Frames at 5030, 5060, ... 5300; a 100 ms wait from 5030 ends at the
    // first frame at or after 5130, which is 5150.
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{5030, 5150, 5270}));
}

TEST(Host, ClockWrapsAtTwoToThe32) {
    SimOptions options = catalogue_options();
    // The clock starts 41 ms before the wrap and the default frame is 16 ms, so frame 1 comes 25
    // ms before it and the wake time is 75. Frames 7 and 8 are at 71 and 87. A plain now >= wake
    // comparison would resume the script as early as frame 2, because 0xFFFFFFF7 is greater than
    // 75.
    options.start_tick = 0xFFFFFFFFu - 40;
    Sim sim(options);
    // Twelve frames reach tick 151, short of the next wake time at 187, so exactly two ticks are
    // expected.
    ASSERT_TRUE(sim.run_frames(12)) << sim.failure();
    std::vector<std::uint32_t> ticks;
    for (const TraceEntry* entry : calls_by(sim, 1)) {
        ticks.push_back(static_cast<std::uint32_t>(entry->args[0]));
    }
    // 100 ms after 0xFFFFFFE7 is 75 past the wrap; the first frame at or after it is at 87.
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0xFFFFFFFFu - 24, 87}));
}

TEST(Plugin, RegistersFiveScriptsOnAttachOnly) {
    Sim sim;
    ASSERT_TRUE(sim.ok()) << sim.failure();
    EXPECT_EQ(sim.script_count(), 5u);
    // These are process detach, thread attach and thread detach. Process attach, 1, is left out
    // because loading the plugin has already sent it; the others must return 1 and leave the count
    // at five.
    for (unsigned long reason : {0ul, 2ul, 3ul}) {
        EXPECT_EQ(sim.plugin.dll_main(sim.plugin.handle, reason, nullptr), 1);
    }
    EXPECT_EQ(sim.script_count(), 5u);
}

TEST(Plugin, LogStartsWithTheTwoHeaderTextsWrittenOnce) {
    Sim sim;
    ASSERT_TRUE(sim.run_ms(3000)) << sim.failure();
    // The whole log is compared, so a header written twice, or any further line during these three
    // seconds, fails the test.
    EXPECT_EQ(sim.log(), log_header);
}

TEST(Plugin, EveryRunLoadsAFreshPluginAndEmptiesTheLog) {
    // One folder serves the three runs, so a log left by the run before would still be there;
    // finding exactly one header each time shows that it was emptied.
    const std::string dir = make_temp_dir("varnel-fresh");
    ASSERT_FALSE(dir.empty());
    for (int run = 0; run < 3; ++run) {
        SimOptions options;
        options.work_dir = dir;
        // The session ends with each pass of the loop, which it must, since a second one is
        // refused while another runs.
        Sim sim(options);
        ASSERT_TRUE(sim.run_frames(5)) << sim.failure();
        EXPECT_EQ(sim.log(), log_header) << "run " << run;
    }
    EXPECT_TRUE(fs::is_directory(dir)) << "a folder the session was given stays";
    // The session leaves a folder it was given alone, so removing it falls to the test, after the
    // check that it is still there.
    remove_dir_tree(dir);
}

TEST(Plugin, ASessionRemovesTheFolderItMade) {
    // Declared outside the block so that the path outlives the session and can be checked once its
    // destructor has run.
    std::string dir;
    {
        Sim sim;
        ASSERT_TRUE(sim.run_frames(5)) << sim.failure();
        // No work_dir was set, so the session made a folder and put its path in its own options;
        // it is read back from there.
        dir = sim.options.work_dir;
        EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / "KORVAN.log"));
    }
    EXPECT_FALSE(fs::exists(dir));
}

TEST(Host, ASecondSessionIsRefusedWhileOneRuns) {
    Sim first;
    ASSERT_TRUE(first.run_frames(2)) << first.failure();
    {
        // The inner block makes the refused session's destructor run while the first is still
        // active, so the checks after it also cover what its end does to the running one.
        Sim second;
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.failure(), "another simulated session is running in this process");
    }
    // The refused session leaves the running one active.
    const std::uint64_t calls = first.trace().total;
    EXPECT_TRUE(first.run_frames(2)) << first.failure();
    // A successful run alone could mean that nothing happened; a growing total shows that the
    // first session's scripts still make calls.
    EXPECT_GT(first.trace().total, calls);
}

TEST(Host, ANewSessionStartsOnceTheLastHasEnded) {
    { Sim first; }
    // The block above has already destroyed the first session, so its claim on the process must be
    // gone by the time this constructor runs.
    Sim second;
    EXPECT_TRUE(second.run_frames(2)) << second.failure();
}

TEST(Trace, ObserversAreToldAfterTheEntryIsStoredInTheOrderRegistered) {
    Sim sim;
    std::vector<char> told;
    bool stored_first = true;
    auto observer = [&](char name) {
        // The name is copied because the returned lambda outlives the parameter it comes from;
        // told and stored_first are the test's own variables and are reached by reference.
        return [&, name](const Trace& trace, const TraceEntry& entry) {
            // Once false, the flag stays false, so one early notice among many calls is enough to
            // fail. This trace keeps its entries, so size equal to total means that the current
            // call is both stored and counted.
            stored_first = stored_first && trace.entries.size() == trace.total &&
                           trace.entries.back().native == entry.native &&
                           trace.entries.back().tick == entry.tick;
            told.push_back(name);
        };
    };
    // The handles are kept in variables until the test ends, because an observer is no longer told
    // once its handle is destroyed; ignoring the return value would drop it at once.
    const TraceObservation a = sim.observe_trace(observer('a'));
    const TraceObservation b = sim.observe_trace(observer('b'));
    ASSERT_TRUE(sim.run_frames(1)) << sim.failure();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(stored_first);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i], i % 2 == 0 ? 'a' : 'b') << "call " << i;
    }
    // Two notices for each call in the trace, so neither observer missed a call, not even the
    // first.
    EXPECT_EQ(told.size(), 2 * sim.trace().total);
}

TEST(Trace, AnObserverIsNotToldOnceItsHandleIsGone) {
    Sim sim;
    std::uint64_t told_kept = 0;
    std::uint64_t told_dropped = 0;
    std::uint64_t told_scoped = 0;
    // Declared before the observer that resets it, since that lambda captures it by reference, and
    // filled in after it, so that the resetting observer is registered first and told first.
    TraceObservation dropped;
    // Drops the next one's registration while the observers are being told
    // of the first call: the next one is not told of it.
    const TraceObservation kept = sim.observe_trace([&](const Trace&, const TraceEntry&) {
        ++told_kept;
        // The first call drops the other registration; on later calls the handle is already empty.
        dropped.reset();
    });
    dropped = sim.observe_trace([&](const Trace&, const TraceEntry&) { ++told_dropped; });
    {
        // Lives for one frame: the handle is destroyed at the end of the block, before the second
        // frame is run.
        const TraceObservation scoped =
            sim.observe_trace([&](const Trace&, const TraceEntry&) { ++told_scoped; });
        ASSERT_TRUE(sim.run_frames(1)) << sim.failure();
    }
    const std::uint64_t scoped_calls = told_scoped;
    ASSERT_TRUE(sim.run_frames(1)) << sim.failure();
    // Zero, although this observer was registered when the first call came in: a removal made
    // while observers are being told takes effect within that same round.
    EXPECT_EQ(told_dropped, 0u);
    EXPECT_EQ(told_kept, sim.trace().total);
    EXPECT_EQ(told_scoped, scoped_calls);
    // Shows that the second frame did make calls; without that, the unchanged count checked above
    // would prove nothing.
    EXPECT_LT(told_scoped, sim.trace().total);
}

TEST(Plugin, NothingIsDrawnOffDutyAtStart) {
    Sim sim;
    ASSERT_TRUE(sim.run_ms(2000)) << sim.failure();
    // No key is pressed in these two seconds, so a text, rectangle or spotlight in any recorded
    // frame would be the plugin drawing of its own accord.
    for (const FrameDrawing& frame : sim.world().screen.history) {
        EXPECT_TRUE(frame.texts.empty() && frame.rects.empty() && frame.spotlights.empty())
            << "frame " << frame.frame;
    }
}

// A long run keeps only the newest calls, oldest first, in slots it reuses.
TEST(Trace, ARingKeepsTheNewestInOrder) {
    struct Case {
        std::size_t ring;
        int added;
        std::vector<std::uint32_t> kept; // ticks, oldest first
    };
    // The cases are a ring not yet full, one exactly full, one that has gone round twice (7 added
    // to 3 slots leaves 5, 6 and 7), a single slot, and no slots at all, where nothing is kept.
    for (const Case& c : {Case{3, 2, {1, 2}}, Case{3, 3, {1, 2, 3}}, Case{3, 7, {5, 6, 7}},
                          Case{1, 4, {4}}, Case{0, 4, {}}}) {
        Trace trace;
        // With keep_all off the ring size sets how many entries stay; both are set before the
        // first entry is added.
        trace.keep_all = false;
        trace.ring_size = c.ring;
        std::vector<std::uint32_t> told;
        const TraceObservation observation =
            trace_observe(trace, [&](const Trace& seen, const TraceEntry& entry) {
                told.push_back(entry.tick);
                // A ring of size 0 stores nothing, and back() on an empty container is undefined,
                // so the newest entry is looked at only when there is a slot for it.
                if (c.ring > 0) {
                    EXPECT_EQ(seen.entries.back().tick, entry.tick);
                }
            });
        for (int i = 1; i <= c.added; ++i) {
            TraceEntry entry;
            // The tick serves as the entry's serial number, from 1, so the kept ticks show which
            // entries survived and in what order.
            entry.tick = static_cast<std::uint32_t>(i);
            trace_add(trace, entry);
        }
        std::vector<std::uint32_t> kept;
        // Walking the entries must give the oldest first even after slots have been reused, so the
        // order is the container's to restore and not the reader's.
        for (const TraceEntry& entry : trace.entries) {
            kept.push_back(entry.tick);
        }
        EXPECT_EQ(kept, c.kept) << "ring " << c.ring << ", " << c.added << " added";
        // The total counts what was added, not what was kept: 7 for the ring of 3, and 4 for the
        // ring of 0. Observers are likewise told once for each addition, stored or not.
        EXPECT_EQ(trace.total, static_cast<std::uint64_t>(c.added));
        EXPECT_EQ(told.size(), static_cast<std::size_t>(c.added));
    }
}
