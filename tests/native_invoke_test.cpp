// The invocation layer against a recording fake of the script host.
#include "core/natives.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// What the fake host records, shared by the three functions below and by the tests. It outlives a
// test, so each test or table case calls reset_host before it pushes or invokes anything.
std::uint64_t called_hash = 0;
std::vector<std::uint64_t> pushed;
// nativeCall hands out this array's address, so a test fills it after reset_host, which zeroes it,
// and before the invocation that reads it. A vector result spans all three slots; the scalar ones
// are read from slot 0.
std::uint64_t result_slots[3] = {};
int init_count = 0;
int call_count = 0;

void reset_host() {
    called_hash = 0;
    pushed.clear();
    result_slots[0] = result_slots[1] = result_slots[2] = 0;
    init_count = call_count = 0;
}
} // namespace

// Defined outside the unnamed namespace, where they would have internal linkage and the invocation
// layer could not link to them.
extern "C" void nativeInit(std::uint64_t hash) {
    called_hash = hash;
    ++init_count;
}
extern "C" void nativePush64(std::uint64_t slot) { pushed.push_back(slot); }
extern "C" std::uint64_t* nativeCall() {
    ++call_count;
    return result_slots;
}

TEST(PushNativeArg, SlotsAreZeroExtendedBitCopies) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain pointer, so one table can hold pushes of
        // different argument types.
        void (*push)();
        std::uint64_t slot;
    };
    // The 32 bits are kept as they are and the upper half is zero: -1 gives 0x00000000FFFFFFFF,
    // not sign-extended, and 1.0f gives its bit pattern 0x3F800000, not the integer 1.
    const Case cases[] = {
        {"-1 as int", [] { push_native_arg(-1); }, 0x00000000FFFFFFFFull},
        {"1.0f", [] { push_native_arg(1.0f); }, 0x000000003F800000ull},
        {"-2.5f", [] { push_native_arg(-2.5f); }, 0x00000000C0200000ull},
        {"true", [] { push_native_arg(true); }, 1},
        {"false", [] { push_native_arg(false); }, 0},
        {"int 225", [] { push_native_arg(225); }, 225},
    };
    for (const Case& c : cases) {
        reset_host();
        c.push();
        // Stops here if nothing was pushed, as pushed[0] would then be out of range.
        ASSERT_EQ(pushed.size(), 1u) << c.what;
        EXPECT_EQ(pushed[0], c.slot) << c.what;
    }
}

TEST(PushNativeArg, PointersPassTheirAddress) {
    reset_host();
    const char* text = "STRING";
    int out = 0;
    Vector3 node;
    push_native_arg(text);
    push_native_arg(&out);
    push_native_arg(&node);
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[0], reinterpret_cast<std::uint64_t>(text));
    EXPECT_EQ(pushed[1], reinterpret_cast<std::uint64_t>(&out));
    EXPECT_EQ(pushed[2], reinterpret_cast<std::uint64_t>(&node));
}

TEST(InvokeNative, OneInitThenArgumentsInOrderThenOneCall) {
    reset_host();
    set_ped_into_vehicle(7, 9, -1);
    EXPECT_EQ(called_hash, 0xF75B0D629E1C063Dull);
    EXPECT_EQ(init_count, 1);
    EXPECT_EQ(call_count, 1);
    EXPECT_EQ(pushed, (std::vector<std::uint64_t>{7, 9, 0x00000000FFFFFFFFull}));
}

TEST(InvokeNative, NoArgumentsPushesNothing) {
    reset_host();
    // The junk in the upper half must be dropped for the result to be 5.
    result_slots[0] = 0xDEADBEEF00000005ull;
    EXPECT_EQ(player_id(), 5);
    EXPECT_EQ(called_hash, 0x4F8644AF03D0E0D6ull);
    EXPECT_TRUE(pushed.empty());
}

TEST(InvokeNative, SpotlightPushesFourteenSlotsInDeclarationOrder) {
    reset_host();
    draw_spot_light(1.0f, 2.0f, 3.0f, 0.0f, 90.0f, 0.0f, 200, 201, 202, 10.0f, 20.6f, 1.0f, 30.0f,
                    1.0f);
    EXPECT_EQ(called_hash, 0xD0F64B265C8C8B33ull);
    // The three integers, 200 to 202, stay plain numbers among the float bit patterns; as they
    // differ, swapping them would show.
    const std::vector<std::uint64_t> expected = {
        0x3F800000, 0x40000000, 0x40400000, 0x00000000, 0x42B40000, 0x00000000, 200,
        201,        202,        0x41200000, 0x41A4CCCD, 0x3F800000, 0x41F00000, 0x3F800000};
    EXPECT_EQ(pushed, expected);
}

TEST(InvokeNative, VehicleNodeSearchPushesFloatsAndAnIntegerFifth) {
    reset_host();
    Vector3 node;
    // The same value goes in as both types: -12.0f becomes 0xC1400000, while the integer -12
    // becomes 0xFFFFFFF4.
    get_closest_vehicle_node(-12.0f, 12.0f, 0.0f, &node, -12, 3.0f, 5.0f);
    const std::vector<std::uint64_t> expected = {
        0xC1400000, 0x41400000, 0,         reinterpret_cast<std::uint64_t>(&node),
        0xFFFFFFF4, 0x40400000, 0x40A00000};
    EXPECT_EQ(pushed, expected);
}

TEST(InvokeNative, IntResultTakesTheLowHalfOfSlotZero) {
    reset_host();
    // The low half, 0xFFFFFFFE, is -2 as a signed 32-bit integer.
    result_slots[0] = 0x12345678FFFFFFFEull;
    EXPECT_EQ(get_player_wanted_level(0), -2);
}

TEST(InvokeNative, AnyNonZeroLowHalfIsTrue) {
    // The fourth value is non-zero as 64 bits, but its low half is zero, so it reads as false.
    const std::uint64_t slots[] = {1, 2, 0xFFFFFFFF, 0x0000000100000000ull, 0};
    const bool expected[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        reset_host();
        result_slots[0] = slots[i];
        EXPECT_EQ(does_entity_exist(1), expected[i]) << "slot 0x" << std::hex << slots[i];
    }
}

TEST(InvokeNative, FloatResultIsTheSingleInTheLowHalf) {
    reset_host();
    // 0x3F000000 is the bit pattern of 0.5f.
    result_slots[0] = 0xFFFFFFFF3F000000ull;
    EXPECT_EQ(get_text_scale_height(0.35f, 0), 0.5f);
}

TEST(InvokeNative, VectorResultReadsBytesZeroEightAndSixteen) {
    reset_host();
    // x = 1.5, y = -2.0, z = 100.25, with junk in the pads.
    result_slots[0] = 0xAAAAAAAA3FC00000ull;
    result_slots[1] = 0xBBBBBBBBC0000000ull;
    result_slots[2] = 0xCCCCCCCC42C88000ull;
    const Vector3 position = get_entity_coords(1, true);
    EXPECT_EQ(position.x, 1.5f);
    EXPECT_EQ(position.y, -2.0f);
    EXPECT_EQ(position.z, 100.25f);
    // The bool true takes a whole slot of its own as 1, just like the entity number before it.
    EXPECT_EQ(pushed, (std::vector<std::uint64_t>{1, 1}));
}
