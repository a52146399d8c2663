// The plugin's wrappers and the game model's rows, held to the game's own
// signatures: a value a caller passes must reach the game as that value, in
// the representation the game reads from its slot, and the game model must
// read every slot as the game does.
#include "core/natives.h"
#include "game/game_signatures.h"
#include "game/native_call.h"
#include "game/world.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The wrappers under test end in the three extern "C" functions below, which stand in for the host
// and record a call instead of running a native. nativeInit notes the hash and empties the list,
// nativePush64 appends one slot, and nativeCall hands back result_slots. After a wrapper returns,
// called_hash and pushed therefore describe its latest call, and expect_game_reads_what_was_passed
// compares them with the game's signature for that hash. The state is shared by all checks, so
// each comparison must come before the next wrapper runs.
std::uint64_t called_hash = 0;
std::vector<std::uint64_t> pushed;
// Zeroed and not written by this test. The value a wrapper returns is not compared, just its type
// against the game's result kind.
std::uint64_t result_slots[3] = {};

} // namespace

extern "C" void nativeInit(std::uint64_t hash) {
    called_hash = hash;
    // Without this, slots of an earlier call would stay in front and pushed[n] would no longer be
    // argument n.
    pushed.clear();
}
extern "C" void nativePush64(std::uint64_t slot) { pushed.push_back(slot); }
extern "C" std::uint64_t* nativeCall() { return result_slots; }

namespace {

// What a caller passed for one argument: a number (integer or real), or an
// address of a text, an integer or a Vector3.
struct Passed {
    enum class Kind { integer, real, text, int_address, vector_address } kind;
    // A double holds every 32-bit integer and every float exactly, so one field serves both. It
    // stays 0 for the address kinds, which use the field below.
    double number = 0.0;
    std::uint64_t address = 0;
};

// The float's bits fill the low half and the widening leaves the high half zero: 2.0f becomes
// 0x40000000.
std::uint64_t float_slot(float value) { return std::bit_cast<std::uint32_t>(value); }

// The slot the game needs to read the passed value from a parameter of the
// given kind; none when that kind cannot carry it.
std::optional<std::uint64_t> slot_the_game_reads(const Passed& passed, char kind) {
    using Kind = Passed::Kind;
    switch (passed.kind) {
    case Kind::integer:
        if (kind == 'i' || kind == 'b') {
            // Going through int32 first matters, as converting a negative double straight to an
            // unsigned type is undefined. The unsigned step then keeps the sign from spreading
            // into the high half: -1001 gives 0xFFFFFC17, not a slot of leading ones.
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(passed.number));
        }
        if (kind == 'f') {
            // A wrapper may declare an int where the game reads a float, but it must convert the
            // number: 1000 has to arrive as 0x447A0000, the bits of 1000.0f, and not as the
            // integer 1000.
            return float_slot(static_cast<float>(passed.number));
        }
        return std::nullopt;
    case Kind::real:
        if (kind == 'f') {
            return float_slot(static_cast<float>(passed.number));
        }
        // A real fits an integer parameter just when it is whole. The floats from value_for all
        // end in .5, so a wrapper that declares a float where the game reads an integer ends in
        // nullopt and is reported.
        if ((kind == 'i' || kind == 'b') && passed.number == std::trunc(passed.number)) {
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(passed.number));
        }
        return std::nullopt;
    case Kind::text:
        // Addresses are compared as they are, all 64 bits, so a wrapper that cuts a pointer to 32
        // bits fails whenever the high half is in use.
        return kind == 's' ? std::optional(passed.address) : std::nullopt;
    case Kind::int_address:
        return kind == 'p' ? std::optional(passed.address) : std::nullopt;
    case Kind::vector_address:
        return kind == 'v' ? std::optional(passed.address) : std::nullopt;
    }
    return std::nullopt;
}

// Storage the pointer arguments point at, one per argument position.
const char* const texts[] = {"t0", "t1", "t2",  "t3",  "t4",  "t5",  "t6",  "t7",
                             "t8", "t9", "t10", "t11", "t12", "t13", "t14", "t15"};
// Like texts, these arrays have sixteen elements, so a pointer argument must stand at position 0
// to 15. A wrapper with pointers further on needs longer arrays.
int ints[16];
Vector3 vectors[16];

// The n-th argument's value: distinct from every other argument's, of either
// sign, and for floats not a whole number, so a truncation, a lost sign or a
// swapped slot shows.
template <typename T> T value_for(std::size_t n) {
    // Even positions are positive and odd ones negative: integers run 1000, -1001, 1002 and floats
    // 2000.5, -2001.5, 2002.5.
    const int sign = n % 2 == 0 ? 1 : -1;
    if constexpr (std::is_same_v<T, bool>) {
        // A bool has two values to offer, so they alternate and neighbouring bools differ.
        return n % 2 == 0;
    } else if constexpr (std::is_same_v<T, int>) {
        return sign * (1000 + static_cast<int>(n));
    } else if constexpr (std::is_same_v<T, float>) {
        // Halves of this size are exact in a float, so the slot comparison needs no tolerance.
        return static_cast<float>(sign) * (2000.5f + static_cast<float>(n));
    } else if constexpr (std::is_same_v<T, const char*>) {
        return texts[n];
    } else if constexpr (std::is_same_v<T, int*>) {
        return &ints[n];
    } else {
        // The condition depends on T, so it is tested just for types that reach this branch; a
        // wrapper with a new argument type stops the build until it gets a value here.
        static_assert(std::is_same_v<T, Vector3*>, "a wrapper argument of an unknown kind");
        return &vectors[n];
    }
}

template <typename T> Passed passed(T value) {
    using Kind = Passed::Kind;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
        // A bool is recorded as 0 or 1 and then treated like any other integer.
        return {Kind::integer, static_cast<double>(value), 0};
    } else if constexpr (std::is_same_v<T, float>) {
        return {Kind::real, value, 0};
    } else if constexpr (std::is_same_v<T, const char*>) {
        return {Kind::text, 0.0, reinterpret_cast<std::uint64_t>(value)};
    } else if constexpr (std::is_same_v<T, int*>) {
        return {Kind::int_address, 0.0, reinterpret_cast<std::uint64_t>(value)};
    } else {
        return {Kind::vector_address, 0.0, reinterpret_cast<std::uint64_t>(value)};
    }
}

// Instantiate this for non-void results alone: void would reach the last branch and fail its
// assertion, which is why the caller asks is_void_v first.
template <typename R> char result_kind() {
    if constexpr (std::is_same_v<R, bool>) {
        return 'b';
    } else if constexpr (std::is_same_v<R, int>) {
        return 'i';
    } else if constexpr (std::is_same_v<R, float>) {
        return 'f';
    } else {
        static_assert(std::is_same_v<R, Vector3>, "a wrapper result of an unknown kind");
        return 'v';
    }
}

// Calls the wrapper with distinct values and checks each slot against the
// game's parameter there. Returns the hash the wrapper called.
template <typename R, typename... A>
std::uint64_t expect_game_reads_what_was_passed(R (*wrapper)(A...)) {
    // A wrapper that never reaches nativeInit then shows up as hash 0 and is not credited with the
    // previous wrapper's hash.
    called_hash = 0;
    std::vector<Passed> values;
    // The index pack gives each parameter type its position. The comma fold runs left to right, so
    // values[n] is argument n. The order in which the call evaluates its own arguments does not
    // matter, since value_for depends on type and position alone and yields the same value both
    // times.
    [&]<std::size_t... N>(std::index_sequence<N...>) {
        (values.push_back(passed(value_for<A>(N))), ...);
        wrapper(value_for<A>(N)...);
    }
    (std::index_sequence_for<A...>{});

    const GameSignature* game = find_game_signature(called_hash);
    // Everything after this reads through game, so the check ends here. The unknown hash is still
    // returned and lands in the caller's set.
    if (game == nullptr) {
        ADD_FAILURE() << "a wrapper calls 0x" << std::hex << called_hash
                      << ", which the game does not have";
        return called_hash;
    }
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns the hash.
    EXPECT_EQ(pushed.size(), static_cast<std::size_t>(pushed_count(*game)))
        << game->name << ": arguments pushed";
    // Stopping at the shorter list keeps both indexes in range when the count above is already
    // wrong, and the arguments that do pair up are still compared.
    for (std::size_t n = 0; n < pushed.size() && n < values.size(); ++n) {
        const std::optional<std::uint64_t> wanted = slot_the_game_reads(values[n], game->args[n]);
        if (!wanted) {
            ADD_FAILURE() << game->name << " argument " << n + 1 << ": the game's kind '"
                          << game->args[n] << "' cannot carry what the wrapper declares";
        } else {
            EXPECT_EQ(pushed[n], *wanted)
                << game->name << " argument " << n + 1 << " (the game's kind '" << game->args[n]
                << "'): passed " << values[n].number << ", pushed 0x" << std::hex << pushed[n]
                << " where the game reads that value from 0x" << *wanted;
        }
    }
    // A void wrapper discards whatever the game answers, so its result kind is not compared.
    if constexpr (!std::is_void_v<R>) {
        EXPECT_EQ(result_kind<R>(), game->result) << game->name << ": the result read";
    }
    return called_hash;
}

template <typename R, typename... A>
void check(std::set<std::uint64_t>& hashes, R (*wrapper)(A...)) {
    // Two wrappers that call the same native add one entry, so a duplicate cannot make up for a
    // missing wrapper in the final count.
    hashes.insert(expect_game_reads_what_was_passed(wrapper));
}

} // namespace

TEST(NativeSignatures, EveryWrapperPassesEachValueAsTheGameReadsIt) {
    // Each new wrapper needs its own check line below; the size comparison at the end fails if the
    // game's table has grown and this list has not.
    std::set<std::uint64_t> h;
    check(h, &player_id);
    check(h, &player_ped_id);
    check(h, &set_player_model);
    check(h, &get_player_group);
    check(h, &set_max_wanted_level);
    check(h, &set_wanted_level_multiplier);
    check(h, &set_police_ignore_player);
    check(h, &get_player_wanted_level);
    check(h, &clear_player_wanted_level);
    check(h, &set_fake_wanted_level);
    check(h, &set_dispatch_cops_for_player);
    check(h, &set_police_radar_blips);
    check(h, &is_player_targetting_anything);
    check(h, &get_player_target_entity);
    check(h, &is_player_free_aiming);
    check(h, &get_entity_player_is_free_aiming_at);
    check(h, &does_entity_exist);
    check(h, &is_entity_dead);
    check(h, &get_entity_coords);
    check(h, &get_offset_from_entity_in_world_coords);
    check(h, &set_entity_coords_no_offset);
    check(h, &set_entity_rotation);
    check(h, &freeze_entity_position);
    check(h, &create_ped);
    check(h, &create_random_ped_as_driver);
    check(h, &set_ped_into_vehicle);
    check(h, &create_group);
    check(h, &set_ped_as_group_member);
    check(h, &set_ped_never_leaves_group);
    check(h, &set_relationship_between_groups);
    check(h, &set_ped_combat_ability);
    check(h, &set_ped_can_switch_weapon);
    check(h, &set_driver_aggressiveness);
    check(h, &give_delayed_weapon_to_ped);
    check(h, &set_ped_as_no_longer_needed);
    check(h, &set_ped_default_component_variation);
    check(h, &is_ped_component_variation_valid);
    check(h, &set_ped_component_variation);
    check(h, &task_hands_up);
    check(h, &task_vehicle_drive_wander);
    check(h, &native_340e61de);
    check(h, &native_39ff19c6);
    check(h, &native_e0a7d1e4);
    check(h, &native_a18afb39);
    check(h, &create_vehicle);
    check(h, &set_vehicle_on_ground_properly);
    check(h, &set_vehicle_as_no_longer_needed);
    check(h, &get_closest_vehicle_node);
    check(h, &get_hash_key);
    check(h, &is_model_in_cdimage);
    check(h, &is_model_valid);
    check(h, &request_model);
    check(h, &has_model_loaded);
    check(h, &set_model_as_no_longer_needed);
    check(h, &add_blip_for_entity);
    check(h, &set_blip_sprite);
    check(h, &remove_blip);
    check(h, &create_incident);
    check(h, &create_incident_with_entity);
    check(h, &is_incident_valid);
    check(h, &delete_incident);
    check(h, &do_screen_fade_out);
    check(h, &do_screen_fade_in);
    check(h, &get_screen_resolution);
    check(h, &set_text_font);
    check(h, &set_text_scale);
    check(h, &set_text_colour);
    check(h, &set_text_wrap);
    check(h, &set_text_centre);
    check(h, &set_text_dropshadow);
    check(h, &set_text_edge);
    check(h, &begin_text_display);
    check(h, &add_text_component_string);
    check(h, &end_text_display);
    check(h, &begin_text_line_count);
    check(h, &end_text_line_count);
    check(h, &get_text_scale_height);
    check(h, &draw_rect);
    check(h, &draw_spot_light);
    check(h, &play_sound_frontend);
    // One wrapper for each native of the game's table, none left out.
    EXPECT_EQ(h.size(), game_signatures().size());
}

TEST(NativeSignatures, OnlyTheSevenOlderHeaderFormsAreShort) {
    std::map<std::string, std::string> short_forms;
    for (const GameSignature& game : game_signatures()) {
        // A null not_pushed marks a native without left-out parameters, which stays out of the
        // map.
        if (game.not_pushed != nullptr) {
            short_forms[game.name] = game.not_pushed;
        }
    }
    const std::map<std::string, std::string> expected = {
        {"ENTITY::IS_ENTITY_DEAD", "p1"},
        {"VEHICLE::CREATE_VEHICLE", "p7"},
        {"VEHICLE::SET_VEHICLE_ON_GROUND_PROPERLY", "p1"},
        {"MISC::CREATE_INCIDENT", "p7, p8"},
        {"MISC::CREATE_INCIDENT_WITH_ENTITY", "p5, p6"},
        {"HUD::END_TEXT_COMMAND_DISPLAY_TEXT", "p2"},
        {"GRAPHICS::DRAW_RECT", "p8"},
    };
    // Comparing whole maps catches a short form that is new, one that is gone and one whose
    // left-out parameters changed.
    EXPECT_EQ(short_forms, expected);
}

TEST(NativeSignatures, EveryGameModelRowIsTheGamesSignature) {
    std::size_t rows = 0;
    for (auto part : {player_natives(), entity_natives(), ped_natives(), vehicle_natives(),
                      model_natives(), blip_natives(), screen_natives()}) {
        rows += part.size();
    }
    // The count catches a surplus row, and the lookup in the loop below catches a missing one;
    // neither alone would show both.
    EXPECT_EQ(rows, game_signatures().size());
    for (const GameSignature& game : game_signatures()) {
        const NativeInfo* row = find_native(game.hash);
        ASSERT_NE(row, nullptr) << game.name << " has no row in the game model";
        // Left-out parameters are cut from the end: with two letters in the signature and a pushed
        // count of 1, the row must hold the first letter alone.
        const std::string pushed_args = std::string(game.args).substr(0, pushed_count(game));
        EXPECT_EQ(row->args, pushed_args) << game.name << " (" << row->name << ")";
        EXPECT_EQ(row->result, game.result) << game.name << " (" << row->name << ")";
    }
}

// A trace entry keeps each argument of a call: no row may take more.
TEST(NativeSignatures, NoRowTakesMoreArgumentsThanATraceEntryHolds) {
    for (const NativeInfo& row : all_natives()) {
        // Each letter of args stands for one argument, so the string's length is the argument
        // count.
        EXPECT_LE(std::strlen(row.args), static_cast<std::size_t>(native_max_args)) << row.name;
    }
}

// Every handler, called once with a slot of the game's kind for each
// argument, reads each as that kind and answers in the game's result kind.
TEST(NativeSignatures, EveryHandlerReadsTheGamesKinds) {
    for (const GameSignature& game : game_signatures()) {
        const NativeInfo* row = find_native(game.hash);
        ASSERT_NE(row, nullptr) << game.name;
        // A fresh world for each row, so that what one handler changes or deletes cannot affect
        // the next.
        World world;
        world_init(world);
        // Taken after world_init has set the world up. It serves as the value of every integer and
        // bool argument, whatever the handler uses it for.
        std::int32_t handle = world.player.ped;
        // One cell per position, so handlers that write through several pointers do not overwrite
        // one another. This array and slots limit a row to sixteen arguments.
        std::int32_t out[16] = {};
        SlotVector position;
        std::uint64_t slots[16] = {};
        const std::string kinds = row->args;
        for (std::size_t n = 0; n < kinds.size(); ++n) {
            switch (kinds[n]) {
            case 'f':
                slots[n] = float_slot(1.5f);
                break;
            case 's':
                slots[n] = reinterpret_cast<std::uint64_t>("STRING");
                break;
            case 'p':
                // The cell is filled before the call because a handler may read through the
                // pointer as well as write; it then finds a handle there and not 0.
                out[n] = handle;
                slots[n] = reinterpret_cast<std::uint64_t>(&out[n]);
                break;
            case 'v':
                slots[n] = reinterpret_cast<std::uint64_t>(&position);
                break;
            default:
                // Integers and bools both land here. The unsigned cast leaves the high half zero,
                // the same form slot_the_game_reads expects.
                slots[n] = static_cast<std::uint32_t>(handle);
            }
        }
        NativeCall call;
        call.args = slots;
        call.argc = static_cast<int>(kinds.size());
        call.kinds = row->args;
        call.result_kind = row->result;
        row->handler(world, call);
        // misread is a zero-based index with -1 for none, so the message adds 1 to count arguments
        // from one.
        EXPECT_EQ(call.misread, -1) << game.name << ": argument " << call.misread + 1;
        EXPECT_FALSE(call.misanswered) << game.name;
    }
}

TEST(NativeSignatures, AReadInAnotherKindIsMarked) {
    const std::uint64_t slots[] = {1, float_slot(2.0f)};
    NativeCall call;
    call.args = slots;
    call.argc = 2;
    // Argument 0 is an integer and argument 1 a float, matching the two slots above.
    call.kinds = "if";
    call.result_kind = 'b';
    EXPECT_EQ(call.i(0), 1);
    EXPECT_EQ(call.misread, -1);
    (void)call.i(1);
    (void)call.f(0);
    // Both reads before this line use the wrong kind, first argument 1 and then argument 0. The
    // mark stays at 1, so a later stray read does not replace the first.
    EXPECT_EQ(call.misread, 1); // the first stray read
    call.return_bool(true);
    EXPECT_FALSE(call.misanswered);
    // The row answers in 'b', so return_bool passed unmarked and an integer answer sets the flag.
    call.return_int(1);
    EXPECT_TRUE(call.misanswered);
}

// What a call's integers hold fits its row: one letter a parameter, a
// handle where the game takes an integer or the address of one, a hash only
// where it takes an integer.
TEST(NativeSignatures, IntegerKindsFitTheGamesRows) {
    for (const GameIntegerKinds& kinds : game_integer_kinds()) {
        const GameSignature* game = find_game_signature(kinds.hash);
        ASSERT_NE(game, nullptr) << std::hex << kinds.hash;
        const std::string args = game->args;
        // The lengths must agree before the loop indexes both strings. The comparison is with the
        // game's full signature, including parameters that calls do not push.
        ASSERT_EQ(std::string(kinds.args).size(), args.size()) << game->name;
        for (std::size_t n = 0; n < args.size(); ++n) {
            const char holds = kinds.args[n];
            // A '.' makes no claim and fits any parameter. For a bool, float, text or vector
            // parameter it is the one letter accepted, while 'p' also allows 'h' but not 'x'.
            EXPECT_TRUE(holds == '.' || (holds == 'h' && (args[n] == 'i' || args[n] == 'p')) ||
                        (holds == 'x' && args[n] == 'i'))
                << game->name << " argument " << n + 1;
        }
        // Any result letter other than '.' says something about an integer, so the game must
        // return one.
        EXPECT_TRUE(kinds.result == '.' || game->result == 'i') << game->name;
    }
}
