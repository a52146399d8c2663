// The suspicious-vehicle callout's tables and the rule that turns a draw into
// a vehicle row.
#include "callouts/vehicle_callout_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Checks which row a draw picks at the edges of its run of eight and past the last row, then
// counts one full cycle of 1200 draws by vehicle name.
TEST(CalloutTables, DrawPicksTheRowOfItsRunOfEight) {
    const struct {
        int draw;
        int index;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {1199, 149}, {1200, 0}, {1208, 1}, {32767, 45}};
    for (const auto& c : cases) {
        EXPECT_EQ(civilian_vehicle_index(c.draw), c.index) << "draw " << c.draw;
    }
}

TEST(CalloutTables, AsteropeAndBallerComeUpTwiceAsOften) {
    std::map<std::string, int> picks;
    // 1200 draws over 150 rows give each row 8 picks. Two names fill two rows each, so 148 names
    // remain and those two reach 16.
    for (int draw = 0; draw < 1200; ++draw) {
        ++picks[civilian_vehicles[civilian_vehicle_index(draw)]];
    }
    EXPECT_EQ(picks.size(), 148u);
    for (const auto& [name, count] : picks) {
        const bool twice = name == "ASTEROPE" || name == "BALLER";
        EXPECT_EQ(count, twice ? 16 : 8) << name;
    }
    EXPECT_STREQ(civilian_vehicles[3], "ASTEROPE");
    EXPECT_STREQ(civilian_vehicles[5], "ASTEROPE");
    EXPECT_STREQ(civilian_vehicles[4], "BALLER");
    EXPECT_STREQ(civilian_vehicles[8], "BALLER");
    EXPECT_STREQ(civilian_vehicles[0], "SUNTRAP");
    EXPECT_STREQ(civilian_vehicles[149], "FAGGIO2");
}
