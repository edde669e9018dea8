// Small worlds read from configuration text, stepped as the game steps them:
// timers first, then the simulation.
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

using Rows = std::vector<std::string>;

const char* const kWorld =
    "Group Things 1 Text Things\n"
    "Element None Empty 0 0 0 1 0 1 1 0 Empty 0 Text Empty\n"
    "Element Things Sand 200 200 100 600 1 1 2 0 Sand 1 Text Sand\n"
    "Element Things Water 30 90 255 300 0 6 1 0 Water 2 Text Water\n"
    "Element Things Steam 220 220 230 -300 0 3 1 0 Steam 3 Text Steam\n"
    "Element Things Stone 120 120 120 0 0 0 1 0 Stone 4 Text Stone\n"
    "Element Things Acid 150 255 50 0 0 0 1 0 Acid 5 Text Acid\n"
    "Interaction Acid All Empty Empty 32768 Stone\n";

const std::map<char, std::string> kSymbols = {{'.', "Empty"}, {'s', "Sand"}, {'w', "Water"},
                                              {'~', "Steam"}, {'#', "Stone"}, {'a', "Acid"}};

class WorldTest : public SimTest {
protected:
    void Tick(int steps) {
        for (int i = 0; i < steps; ++i) {
            TickTimers(*game);
            SimulationStep(*game);
        }
    }
};

}  // namespace

TEST_F(WorldTest, SteamRisesThroughWater) {
    FieldFromConfig(kWorld, kSymbols, 1, 6);
    Paint({"w", "w", "w", "w", "w", "~"});
    Tick(100);
    EXPECT_EQ(Picture(), (Rows{"~", "w", "w", "w", "w", "w"}));
}

TEST_F(WorldTest, SandSettlesUnderWater) {
    FieldFromConfig(kWorld, kSymbols, 6, 4);
    Paint({"ssssss", "ssssss", "wwwwww", "wwwwww"});
    Tick(300);
    EXPECT_EQ(Picture(), (Rows{"wwwwww", "wwwwww", "ssssss", "ssssss"}));
}

// Acid reacts with anything but stone and itself, and both turn empty: the
// stone on its right is passed over whatever the row's orientation, the
// sand on its left is taken.
TEST_F(WorldTest, AcidEatsAllButStone) {
    for (int draw : {1, 2}) {
        SCOPED_TRACE(draw);
        FieldFromConfig(kWorld, kSymbols, 3, 3);
        Paint({"#w#", "sa#", "#~#"});
        game->gravityOn = 0;  // nothing moves: only the acid acts
        BuildRuleTables(*game);
        ScriptRandom({draw});
        Tick(1);
        EXPECT_EQ(Picture(), (Rows{"#w#", "..#", "#~#"}));
    }
}

// A one-step timer started by "Start" fires at the first tick, before the
// first step; then it rains every 5 steps. Each shower first shifts the
// field one row down (the top row stays), so the rows of water count them.
TEST_F(WorldTest, StartEventStartsTheRain) {
    const std::string config = std::string(kWorld) +
                               "On Rain Move 0 0 4 11 0 1\n"
                               "On Rain Draw Water Line 0 0 4 0\n"
                               "On Rain Timer Rain 5\n"
                               "On Start Timer Rain 1\n";
    FieldFromConfig(config.c_str(), kSymbols, 4, 12);
    game->gravityOn = 0;
    BuildRuleTables(*game);
    int start = FindEvent(*game, "Start");
    ASSERT_GE(start, 0);
    RunEvent(*game, start);
    EXPECT_EQ(Picture()[0], "....");
    TickTimers(*game);
    EXPECT_EQ(Picture()[0], "wwww");
    SimulationStep(*game);
    auto wetRows = [&] {
        int rows = 0;
        for (auto& row : Picture()) rows += row == "wwww";
        return rows;
    };
    Tick(29);
    EXPECT_EQ(wetRows(), 6);
    Tick(1);
    EXPECT_EQ(wetRows(), 7);
}
