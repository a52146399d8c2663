// The game model where the game is documented to behave otherwise than a
// caller might assume: each handler called as the host calls it.
#include "game/native_call.h"
#include "game/world.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

// Calls the native of that trace name with integer slots and answers the
// first result slot's low half.
std::int32_t call(World& world, const char* name, std::vector<std::uint64_t> slots) {
    // The name has to be a known one, since the kinds, the result kind and the handler are all
    // read from the found row right after this check.
    const NativeInfo* native = find_native_named(name);
    EXPECT_NE(native, nullptr) << name;
    NativeCall c;
    // The slots are this function's own copy, so the pointer given to the handler holds only until
    // the call returns.
    c.args = slots.data();
    c.argc = static_cast<int>(slots.size());
    c.kinds = native->args;
    c.result_kind = native->result;
    native->handler(world, c);
    // A call made through here must also leave misread at -1, so a case can fail on that even when
    // its own expectations hold.
    EXPECT_EQ(c.misread, -1) << name;
    return static_cast<std::int32_t>(c.result[0]);
}

// Each test starts from a freshly initialised world, so handles and settings from one cannot reach
// another.
World new_world() {
    World world;
    world_init(world);
    return world;
}

} // namespace

TEST(GameDocumented, ScreenResolutionIsTheCanvasWhateverTheDisplay) {
    World world = new_world();
    // The display is set to a size unlike the canvas, so an answer taken from it would read 3840
    // by 2160 and fail.
    world.screen.width = 3840;
    world.screen.height = 2160;
    std::int32_t w = 0;
    std::int32_t h = 0;
    call(world, "get_screen_resolution",
         {reinterpret_cast<std::uint64_t>(&w), reinterpret_cast<std::uint64_t>(&h)});
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
}

TEST(GameDocumented, TextEdgeDoesNothing) {
    World world = new_world();
    // A copy, not a reference: it keeps the style as it was before the call.
    const TextStyle before = world.screen.style;
    call(world, "set_text_edge", {1, 0, 0, 0, 205});
    EXPECT_EQ(world.screen.style.font, before.font);
    EXPECT_EQ(world.screen.style.colour[3], before.colour[3]);
}

TEST(GameDocumented, CreateGroupIgnoresItsArgumentAndAnswersANewHandle) {
    World world = new_world();
    const std::int32_t a = call(world, "create_group", {50});
    const std::int32_t b = call(world, "create_group", {50});
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, 50);
    // The list holds the handles in the order they were created, and nothing that was there before
    // the first call.
    EXPECT_EQ(world.groups_created, (std::vector<int>{a, b}));
}

TEST(GameDocumented, AGroupHoldsAtMostEightPedsItsLeaderAmongThem) {
    World world = new_world();
    std::vector<int> peds;
    for (int i = 0; i < 8; ++i) {
        peds.push_back(
            create_entity(world, EntityKind::ped, joaat("s_m_y_cop_01"), {}, 0.0f).handle);
    }
    for (const int ped : peds) {
        call(world, "set_ped_as_group_member",
             {static_cast<std::uint32_t>(ped), static_cast<std::uint32_t>(world.player.group)});
    }
    // The player leads: seven join, the eighth is left out.
    for (std::size_t i = 0; i < peds.size(); ++i) {
        // The peds were asked to join in index order and the leader fills one of the eight places,
        // so indexes 0 to 6 are in.
        EXPECT_EQ(world.entities.at(peds[i]).group == world.player.group, i < 7) << i;
    }
}

TEST(GameDocumented, SeatMinusTwoIsTheFirstFreePassengerSeat) {
    World world = new_world();
    const int car = create_entity(world, EntityKind::vehicle, joaat("police"), {}, 0.0f).handle;
    const int a = create_entity(world, EntityKind::ped, joaat("s_m_y_cop_01"), {}, 0.0f).handle;
    const int b = create_entity(world, EntityKind::ped, joaat("s_m_y_cop_01"), {}, 0.0f).handle;
    // Going through 32 bits keeps the slot's upper half zero: -2 becomes 0xFFFFFFFE, not a
    // sign-extended 64-bit value.
    const auto u = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    // Seat 0 is filled first, so the search for -2 has to pass over it and answer 1.
    call(world, "set_ped_into_vehicle", {u(a), u(car), u(0)});
    call(world, "set_ped_into_vehicle", {u(b), u(car), u(-2)});
    EXPECT_EQ(world.entities.at(b).seat, 1);
}

TEST(GameDocumented, FakeWantedLevelsAboveSixShowAsSix) {
    World world = new_world();
    call(world, "set_fake_wanted_level", {9});
    EXPECT_EQ(world.police.fake_wanted_level, 6);
    // A lower level after the capped one shows that the cap does not stick.
    call(world, "set_fake_wanted_level", {3});
    EXPECT_EQ(world.police.fake_wanted_level, 3);
}

TEST(GameDocumented, APlayersWantedLevelIsPendingUntilAppliedNow) {
    World world = new_world();
    const auto player = static_cast<std::uint64_t>(world.player.index);
    call(world, "native_39ff19c6", {player, 4, 0});
    // Read between the two calls: the first alone must leave the level at 0, and the second brings
    // in the 4.
    EXPECT_EQ(world.player.wanted_level, 0);
    call(world, "native_e0a7d1e4", {player, 0});
    EXPECT_EQ(world.player.wanted_level, 4);
}

// The road-node search returns the nearest node its flags allow. The old
// call passed the truncated y as the flags: y = -1210 sets bit 2 (boat
// nodes), y = 3201 bit 1 (switched-off nodes).
TEST(GameDocumented, VehicleNodeSearchHonoursTheNodeFlags) {
    struct Case {
        const char* what;
        float x, y;
        std::int32_t flags;
        SlotVector expected; // x, y, z only
    };
    // In binary -1210 ends in 0110 and 3201 in 0001, so each old value sets just one of the two
    // flags.
    static_assert((-1210 & 2) != 0 && (3201 & 1) != 0);
    World world = new_world();
    // The sea cases are placed around this coast line, so the test stops here if it moves.
    ASSERT_EQ(world.coast_y, -1200.0f);
    // The expected nodes go by horizontal distance. From (437, -1210) the lane at y = -1225 is 15
    // away and the road at (450, -1200) about 16.4, so the lane wins once boat nodes are allowed;
    // counting the height of 28 would put it about 31.8 away. From (425, -1200) both are 25 away,
    // and the road is kept.
    const Case cases[] = {
        {"on land: the nearest road", 437.0f, -1015.0f, 0, {450.0f, 0, -1015.0f, 0, 28.0f, 0}},
        {"at sea, old flags: a boat node",
         437.0f,
         -1210.0f,
         -1210,
         {437.0f, 0, -1225.0f, 0, 0.0f, 0}},
        {"at sea, flags 0: the shore road",
         437.0f,
         -1210.0f,
         0,
         {450.0f, 0, -1200.0f, 0, 28.0f, 0}},
        {"on the shore, boat nodes allowed: a road as near as the lane is kept",
         425.0f,
         -1200.0f,
         2,
         {450.0f, 0, -1200.0f, 0, 28.0f, 0}},
        {"far out at sea: the nearest lane", 0.0f, -1330.0f, 2, {0.0f, 0, -1325.0f, 0, 0.0f, 0}},
        {"in the closed area, old flags: a switched-off node",
         -2200.0f,
         3201.0f,
         3201,
         {-2200.0f, 0, 3201.0f, 0, 28.0f, 0}},
        {"in the closed area, flags 0: out past its nearer edge",
         -2200.0f,
         3201.0f,
         0,
         {-2200.0f, 0, 3500.0f, 0, 28.0f, 0}},
        {"just inside its west edge: the edge road is in use",
         -2780.0f,
         3200.0f,
         0,
         {-2800.0f, 0, 3200.0f, 0, 28.0f, 0}},
    };
    for (const Case& c : cases) {
        // The starting values match no expected coordinate, so a node left unwritten fails.
        SlotVector node{1.0f, 0, 2.0f, 0, 3.0f, 0};
        // Floats travel as their bit patterns in the slot's low half, not as converted integers,
        // and the node is filled in through its address.
        const std::uint32_t found =
            call(world, "get_closest_vehicle_node",
                 {std::bit_cast<std::uint32_t>(c.x), std::bit_cast<std::uint32_t>(c.y),
                  std::bit_cast<std::uint32_t>(28.0f), reinterpret_cast<std::uint64_t>(&node),
                  static_cast<std::uint32_t>(c.flags), std::bit_cast<std::uint32_t>(28.0f),
                  std::bit_cast<std::uint32_t>(30.0f)});
        EXPECT_EQ(found, 1u) << c.what;
        EXPECT_EQ(node.x, c.expected.x) << c.what;
        EXPECT_EQ(node.y, c.expected.y) << c.what;
        EXPECT_EQ(node.z, c.expected.z) << c.what;
    }
}
