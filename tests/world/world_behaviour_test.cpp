// The shipped world in play: small scenes stepped headless with the fixed
// random sequence, each checking what a player expects to see.
#include <algorithm>
#include <string>

#include "tests/world/world_support.h"

// Sand poured from one point heaps up around it: high in the middle, thin
// towards the sides, while the same pour of water runs out to the walls
// (WaterSpreadsToALevelSurface).
TEST_F(World, SandFormsAPile) {
    LoadWorld(128, 64);
    ClearScene();
    StartScene();
    int sand = Id("Sand"), poured = 0;
    for (int t = 0; t < 300; ++t) {
        // Grains go in on every second step only, and only where the spout cell is free, so a
        // grain still standing there is not overwritten and counted twice. 300 steps give 150
        // pours of two cells, hence at most 300 grains.
        if (t % 2 == 0)
            for (int x = 63; x <= 64; ++x)
                if (Cell(*game, x, 0) == 0) {
                    SetCell(*game, x, 0, sand);
                    ++poured;
                }
        SimulationStep(*game);
    }
    Steps(60);  // the last grains land
    EXPECT_EQ(Count("Sand"), poured) << "sand is neither lost nor made";

    std::string profile;
    // Every fourth column's height goes into the trace, so a failure shows the shape of the heap.
    for (int x = 0; x < 128; x += 4) profile += std::to_string(ColumnCount(x, "Sand")) + " ";
    SCOPED_TRACE(profile);
    int centre = 0;
    // The peak may settle beside the two pouring columns, so the tallest of the eight middle ones
    // counts.
    for (int x = 60; x <= 67; ++x) centre = std::max(centre, ColumnCount(x, "Sand"));
    // The height if the sand lay evenly over the field: 300 grains give about 2.3 a column, so the
    // heap must stand at least 10 high.
    double mean = poured / 128.0;
    EXPECT_GE(centre, 4 * mean) << "a heap in the middle";
    int heap = 0;
    for (int x = 64 - 24; x < 64 + 24; ++x) heap += ColumnCount(x, "Sand");
    EXPECT_GE(heap, poured * 9 / 10) << "nearly all of it within 24 cells of the middle";
}

TEST_F(World, WaterSpreadsToALevelSurface) {
    LoadWorld(96, 64);
    ClearScene();
    // 24 x 40 = 960 cells over 96 columns make an even depth of 10 once the wall has run out.
    Fill(0, 24, 24, 40, "Water");  // a wall of water at the left side
    StartScene();
    Steps(800);
    EXPECT_EQ(Count("Water"), 24 * 40);
    // Both start at the opposite extreme, so the first column sets them.
    int lowest = 64, highest = 0;
    for (int x = 0; x < 96; ++x) {
        int h = ColumnCount(x, "Water");
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    EXPECT_LE(highest - lowest, 1) << "from " << lowest << " to " << highest;
}

// Heavier stuff poured on lighter stuff sinks through it.
TEST_F(World, HeavierSinksAndLighterFloats) {
    struct Case {
        const char* heavy;
        const char* light;
        // Each pair has its own allowance, as they change places at different speeds.
        int steps;
    } cases[] = {
        {"Water", "Oil", 600},   {"Sand", "Water", 600},   {"Gravel", "Water", 600},
        {"Mercury", "Water", 600}, {"Brine", "Water", 1200}, {"Honey", "Water", 3000},
        {"Sand", "Oil", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heavy) + " on " + c.light);
        LoadWorld(32, 48);
        ClearScene();
        // The heavy layer starts in rows 24 to 35, directly on the light one in rows 36 to 47.
        Fill(0, 24, 32, 12, c.heavy);
        Fill(0, 36, 32, 12, c.light);
        StartScene();
        Steps(c.steps);
        EXPECT_EQ(Count(c.heavy), 32 * 12);
        EXPECT_EQ(Count(c.light), 32 * 12);
        // Rows count downward, so the heavier stuff must have the larger mean. It starts 12 rows
        // above the lighter (29.5 against 41.5) and would end 12 below after a full exchange; more
        // than 6 asks for most of that.
        EXPECT_GT(MeanRow(c.heavy), MeanRow(c.light) + 6)
            << c.heavy << " at " << MeanRow(c.heavy) << ", " << c.light << " at " << MeanRow(c.light);
    }
}

TEST_F(World, OilEndsAboveWater) {
    LoadWorld(64, 64);
    ClearScene();
    // The oil starts between two bodies of water, so it has to rise through the upper one as well
    // as stay above the lower.
    Fill(0, 28, 64, 12, "Water");
    Fill(0, 40, 64, 12, "Oil");
    Fill(10, 52, 44, 12, "Water");
    StartScene();
    Steps(1500);
    int oil = Id("Oil"), water = Id("Water"), ordered = 0;
    for (int x = 0; x < 64; ++x) {
        // These starting values make a column without oil, or without water, count as ordered.
        int lowestOil = -1, highestWater = 64;
        for (int y = 0; y < 64; ++y) {
            // The scan runs downward, so the last oil cell found is the lowest.
            if (Cell(*game, x, y) == oil) lowestOil = y;
            if (Cell(*game, x, y) == water) highestWater = std::min(highestWater, y);
        }
        ordered += lowestOil < highestWater;
    }
    EXPECT_GE(ordered, 60) << "columns with all their oil above all their water";
}

TEST_F(World, SolidsStayPut) {
    const char* solids[] = {"Wall", "Stone", "Brick", "Wood", "Glass", "Ice", "Metal", "Wax",
                            "Ember" /* glows in place until it falls to ash */};
    for (const char* solid : solids) {
        SCOPED_TRACE(solid);
        LoadWorld(32, 32);
        ClearScene();
        Fill(10, 8, 8, 6, solid);
        StartScene();
        // Embers burn away, so they are checked after a single step; the other solids get 300.
        Steps(std::string(solid) == "Ember" ? 1 : 300);
        int id = Id(solid), stayed = 0;
        for (int y = 8; y < 14; ++y)
            for (int x = 10; x < 18; ++x) stayed += Cell(*game, x, y) == id;
        // The block has 8 x 6 = 48 cells. All must remain, except that up to eight embers may
        // already have changed.
        EXPECT_GE(stayed, std::string(solid) == "Ember" ? 40 : 48);
        EXPECT_EQ(Count(solid), stayed) << "nothing of it anywhere else";
    }
}

// Gases rise from where they are let out, and fade into what they leave.
TEST_F(World, GasesRiseAndFade) {
    struct Case {
        const char* gas;
        const char* leaves;  // what it fades into, or null for nothing
    } cases[] = {
        {"Steam", "Water"}, {"Smoke", nullptr}, {"Fumes", nullptr}, {"Fire", nullptr}, {"Gas", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gas);
        LoadWorld(32, 64);
        ClearScene();
        Fill(8, 52, 16, 8, c.gas);
        StartScene();
        double start = MeanRow(c.gas);
        // The highest row reached is kept over all 60 steps, because the gas that got there may
        // have faded by the end. Only rows above the best so far are searched.
        int top = 64;
        for (int t = 0; t < 60; ++t) {
            SimulationStep(*game);
            for (int y = 0; y < top; ++y)
                for (int x = 0; x < 32; ++x)
                    if (Cell(*game, x, y) == Id(c.gas)) top = std::min(top, y);
        }
        EXPECT_LT(MeanRow(c.gas), start - 3) << "rises";
        EXPECT_LT(top, 52 - 15) << "some of it rises high";
        // Fading may take up to 40 x 500 = 20000 steps, but the wait ends as soon as the gas is
        // gone.
        for (int t = 0; t < 40 && Count(c.gas) > 0; ++t) Steps(500);
        EXPECT_EQ(Count(c.gas), 0) << "fades";
        if (c.leaves) {
            EXPECT_GT(Count(c.leaves), 0);
        }
    }
}

// A wooden block set alight from below burns to embers, throws flames and
// smoke, crumbles to ash, and the fire dies out.
TEST_F(World, FireBurnsWoodToAshAndSmokeThenGoesOut) {
    LoadWorld(64, 64);
    ClearScene(false, true);
    Fill(22, 30, 20, 30, "Wood");
    Fill(22, 60, 20, 3, "Fire");
    StartScene();
    int smoke = 0, embers = 0;
    // Smoke and embers do not last, so their peaks are sampled every 100 steps while anything
    // still burns, for at most 6000 steps.
    for (int t = 0; t < 60 && Count("Wood") + Count("Ember") + Count("Fire") > 0; ++t) {
        Steps(100);
        smoke = std::max(smoke, Count("Smoke"));
        embers = std::max(embers, Count("Ember"));
    }
    EXPECT_EQ(Count("Wood"), 0);
    EXPECT_EQ(Count("Ember"), 0);
    EXPECT_EQ(Count("Fire"), 0);
    EXPECT_GT(embers, 100) << "the block glows";
    EXPECT_GT(smoke, 50) << "the fire smokes";
    EXPECT_GT(Count("Ash"), 20 * 30 / 2) << "ash is left";
}

// Water poured on a fire boils into steam and puts the fire out.
TEST_F(World, WaterNextToFireTurnsToSteam) {
    LoadWorld(64, 64);
    ClearScene();
    Fill(12, 40, 40, 10, "Water");
    Fill(12, 50, 40, 10, "Fire");
    StartScene();
    Steps(10);
    EXPECT_GT(Count("Steam"), 20);
    EXPECT_LT(Count("Water"), 400 - 20);
    Steps(100);
    EXPECT_EQ(Count("Fire"), 0);
}

TEST_F(World, LavaMeetingWaterLeavesStone) {
    LoadWorld(64, 64);
    ClearScene(false, true);
    Fill(0, 48, 64, 16, "Water");
    // The lava starts 30 rows above the water, so the steps include its fall.
    Fill(28, 10, 8, 8, "Lava");
    StartScene();
    int steam = 0;
    for (int t = 0; t < 10; ++t) {
        Steps(50);
        steam = std::max(steam, Count("Steam"));
    }
    EXPECT_GT(Count("Stone"), 20);
    EXPECT_GT(steam, 10);
    EXPECT_LT(Count("Lava"), 64 - 20);
}

TEST_F(World, PlantGrowsIntoAdjacentWater) {
    LoadWorld(64, 64);
    ClearScene();
    Fill(0, 40, 64, 24, "Water");
    Fill(30, 38, 4, 4, "Plant");
    StartScene();
    // Counted once the plant is in place, since its lower two rows lie within the pool's rows.
    int water = Count("Water");
    Steps(1000);
    int grown = Count("Plant") - 16;
    EXPECT_GT(grown, 40);
    EXPECT_EQ(Count("Water"), water - grown) << "the plant grows only into the water";
}

TEST_F(World, AcidDissolvesStoneButNotGlass) {
    LoadWorld(64, 64);
    ClearScene();
    // Both blocks have 400 cells and stand under the same layer of acid, so the glass shows that
    // the acid is selective.
    Fill(8, 44, 20, 20, "Stone");
    Fill(36, 44, 20, 20, "Glass");
    Fill(0, 16, 64, 24, "Acid");
    StartScene();
    Steps(1500);
    EXPECT_EQ(Count("Stone"), 0);
    EXPECT_EQ(Count("Glass"), 400);
}

TEST_F(World, SinkEmptiesAColumnPouredOntoIt) {
    LoadWorld(64, 64);
    ClearScene();
    // The sink covers the whole bottom row, so nothing can come to rest beside it.
    Fill(0, 63, 64, 1, "Sink");
    Fill(24, 4, 8, 50, "Sand");
    Fill(32, 4, 8, 50, "Water");
    StartScene();
    Steps(400);
    EXPECT_EQ(Count("Sand"), 0);
    EXPECT_EQ(Count("Water"), 0);
    EXPECT_EQ(Count("Sink"), 64) << "the sink itself stays";
}

TEST_F(World, TapKeepsProducingWater) {
    LoadWorld(64, 64);
    ClearScene();
    Fill(30, 4, 4, 2, "Tap");
    StartScene();
    int before = 0;
    for (int t = 0; t < 5; ++t) {
        Steps(200);
        int water = Count("Water");
        // The gain is measured over each 200 steps, so a tap that runs dry fails even with plenty
        // of water already out.
        EXPECT_GT(water, before + 100) << "after " << (t + 1) * 200 << " steps";
        before = water;
    }
    EXPECT_EQ(Count("Tap"), 8);
}

// More of what makes the world feel alive: A laid on B makes C appear
// and uses up D.
TEST_F(World, NeighboursReact) {
    struct Case {
        const char* top;
        const char* bottom;  // or "Empty"
        const char* gives;   // appears, or null
        const char* uses;    // is used up, or null
        int steps;
    } cases[] = {
        {"Salt", "Water", "Brine", "Salt", 200},      {"Ice", "Fire", "Steam", "Ice", 40},
        {"Ice", "Heater", "Water", "Ice", 100},       {"Water", "Ice", "Ice", "Water", 2000},
        {"Seed", "Soil", "Stem", "Seed", 300},        {"Fire", "Gunpowder", "Blast", "Gunpowder", 20},
        {"Sand", "Lava", "Glass", nullptr, 600},      {"Torch", "Empty", "Fire", nullptr, 20},
        {"Water", "Cooler", "Ice", "Water", 200},     {"Water", "Heater", "Steam", "Water", 100},
        {"Brine", "Fire", "Salt", "Brine", 40},       {"Snow", "Fire", nullptr, "Snow", 40},
        {"Fire", "Oil", nullptr, "Oil", 200},         {"Well", "Empty", "Oil", nullptr, 50},
        {"Crater", "Empty", "Lava", nullptr, 50},     {"Vent", "Empty", "Gas", nullptr, 50},
        {"Ice", "Lava", "Stone", "Ice", 100},         {"Soil", "Water", "Mud", "Water", 300},
        {"Fire", "Nitro", "Blast", "Nitro", 20},      {"Blast", "Stone", "Gravel", "Stone", 20},
        {"Fungus", "Wood", "Fungus", "Wood", 2000},   {"Thermite", "Fire", "Lava", "Thermite", 100},
        {"Cloud", "Empty", "Water", nullptr, 400},    {"Steam", "Cooler", "Water", nullptr, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " on " + c.bottom);
        LoadWorld(64, 64);
        ClearScene();
        Fill(16, 44, 32, 10, c.top);
        Fill(0, 54, 64, 10, c.bottom);
        StartScene();
        // The product may be in the scene from the start, as with Water on Ice, where the Ice must
        // exceed its own starting count.
        int before = c.gives ? Count(c.gives) : 0, most = before;
        int supply = c.uses ? Count(c.uses) : 0;
        for (int t = 0; t < c.steps; ++t) {
            // Counting after each single step catches products such as Blast that may be gone by
            // the end.
            SimulationStep(*game);
            if (c.gives) most = std::max(most, Count(c.gives));
        }
        if (c.gives) {
            EXPECT_GT(most, before + 5) << c.gives << " appears";
        }
        if (c.uses) {
            // What is used up is compared only at the end: 320 cells of Salt must fall below 315.
            EXPECT_LT(Count(c.uses), supply - 5) << c.uses << " is used up";
        }
    }
}
