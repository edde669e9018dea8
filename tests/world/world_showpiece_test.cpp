// The showpieces of the shipped world, as a new player tries them: each
// scene is small, stepped headless with the fixed random sequence, and its
// outcome is counted in cells. A step is 1/60 s at the start-up speed, so
// 60 steps are a second and 1800 half a minute.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "tests/world/world_support.h"

namespace {

struct Box {
    int x, y, w, h;
};

// How far cell (x, y) lies outside the box, counted in whole cells in the
// farthest direction (0 inside it).
int Outside(const Box& b, int x, int y) {
    int dx = std::max({b.x - x, x - (b.x + b.w - 1), 0});
    int dy = std::max({b.y - y, y - (b.y + b.h - 1), 0});
    return std::max(dx, dy);
}

}  // namespace

class Showpiece : public World {
protected:
    int CountOf(std::initializer_list<const char*> elements) const {
        int n = 0;
        for (const char* e : elements) n += Count(e);
        return n;
    }
    // The farthest distance outside the box at which a cell of one of the
    // elements lies.
    int Reach(const Box& b, std::initializer_list<const char*> elements) const {
        int reach = 0;
        for (const char* e : elements) {
            int id = Id(e);
            for (int y = 0; y < game->playfieldHeight; ++y)
                for (int x = 0; x < game->playfieldWidth; ++x)
                    if (Cell(*game, x, y) == id) reach = std::max(reach, Outside(b, x, y));
        }
        return reach;
    }
    // Steps the scene `steps` times and returns the most cells of `element`
    // seen after any step.
    int PeakCount(const char* element, int steps) {
        int peak = 0;
        for (int t = 0; t < steps; ++t) {
            SimulationStep(*game);
            peak = std::max(peak, Count(element));
        }
        return peak;
    }
    // The highest row (smallest y) holding one of the elements; the
    // playfield's height if none.
    int Top(std::initializer_list<const char*> elements) const {
        int top = game->playfieldHeight;
        for (const char* e : elements) {
            int id = Id(e);
            for (int y = 0; y < top; ++y)
                for (int x = 0; x < game->playfieldWidth; ++x)
                    if (Cell(*game, x, y) == id) top = std::min(top, y);
        }
        return top;
    }
};

// A heap of explosive on the floor, lit by a small flame that does not touch
// it: the flame licks across the gap, the heap goes up within two seconds
// and throws fire, blast and smoke well beyond its outline. "Gone" leaves
// under a tenth; "well beyond" is ten cells, more than the heap is high.
TEST_F(Showpiece, ExplosivesGoUpFromANearbyFlame) {
    struct Case {
        const char* explosive;
        const char* where;  // where the flame is
        int fx, fy;         // the flame's 3 x 3 dab: two cells beside the heap, or on it
    } cases[] = {
        {"Gunpowder", "beside", 33, 57},
        {"Gunpowder", "on top", 46, 51},
        {"Nitro", "beside", 33, 57},
        {"Nitro", "on top", 46, 51},
    };
    const Box heap{38, 54, 20, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.explosive) + ", flame " + c.where);
        LoadWorld(96, 64);
        ClearScene(false, true);
        Fill(0, 0, 1, 64, "Wall");  // the heap leans on nothing
        Fill(heap.x, heap.y, heap.w, heap.h, c.explosive);
        Fill(c.fx, c.fy, 3, 3, "Fire");
        StartScene();
        int supply = Count(c.explosive), reach = 0;
        for (int t = 0; t < 120; ++t) {
            SimulationStep(*game);
            reach = std::max(reach, Reach(heap, {"Fire", "Blast", "Shock", "Smoke"}));
        }
        EXPECT_LT(Count(c.explosive), supply / 10) << "the heap goes up";
        EXPECT_GE(reach, 10) << "the blast throws fire well beyond the heap";
    }
}

// Nitro goes up faster and bigger than the same amount of gunpowder: its
// heap is spent sooner, and more blast and fire fill the air at the peak.
TEST_F(Showpiece, NitroIsFasterAndBiggerThanGunpowder) {
    struct Result {
        int spentAt = -1;  // the step at which under a tenth was left
        int peak = 0;      // the most fire, blast and shock cells at once
    };
    auto run = [&](const char* explosive) {
        Result r;
        LoadWorld(128, 96);
        ClearScene(false, true);
        Fill(56, 76, 20, 20, explosive);  // the flame two cells beside it
        Fill(51, 85, 3, 3, "Fire");
        StartScene();
        int supply = Count(explosive);
        for (int t = 0; t < 240; ++t) {
            SimulationStep(*game);
            if (r.spentAt < 0 && Count(explosive) < supply / 10) r.spentAt = t;
            r.peak = std::max(r.peak, CountOf({"Fire", "Blast", "Shock"}));
        }
        return r;
    };
    Result gunpowder = run("Gunpowder"), nitro = run("Nitro");
    ASSERT_GE(gunpowder.spentAt, 0);
    ASSERT_GE(nitro.spentAt, 0);
    EXPECT_LT(nitro.spentAt, gunpowder.spentAt);
    EXPECT_GT(nitro.peak, gunpowder.peak * 3 / 2) << "half as big again";
}

// An explosion on a bed of soft ground leaves a crater: a pit a player sees
// at once for gunpowder (a fifth of the charge's cells), a hole at least as
// big as the charge itself for nitro.
TEST_F(Showpiece, ExplosionsLeaveCratersInSoftGround) {
    const char* grounds[] = {"Sand", "Soil", "Snow"};
    struct Charge {
        const char* explosive;
        int crater;
    } charges[] = {{"Gunpowder", 16 * 6 / 5}, {"Nitro", 16 * 6}};
    for (const Charge& charge : charges)
        for (const char* ground : grounds) {
            const char* explosive = charge.explosive;
            SCOPED_TRACE(std::string(explosive) + " on " + ground);
            LoadWorld(96, 64);
            ClearScene(false, true);
            Fill(0, 40, 96, 24, ground);
            Fill(40, 34, 16, 6, explosive);
            Fill(47, 32, 2, 2, "Fire");  // on the charge
            StartScene();
            int before = Count(ground);
            Steps(240);
            EXPECT_GE(before - Count(ground), charge.crater);
        }
}

// A charge on the ground throws: within a second (60 steps) sparks, fire,
// embers or debris land at least 20 cells beyond it to the left, to the
// right and above, farther than the charge itself is wide (16), where a
// blast that only burns stays within a few cells. A second charge 12 cells
// away goes up from what is thrown (under a tenth of it left after two
// seconds), and after four seconds nothing flies or blasts any more.
TEST_F(Showpiece, ChargeThrowsFireAndDebrisAndSetsOffOthers) {
    const Box charge{112, 124, 16, 6};
    const Box neighbour{140, 126, 6, 4};  // 12 cells to the right of the charge
    for (const char* explosive : {"Gunpowder", "Nitro"})
        for (bool withNeighbour : {false, true}) {
            SCOPED_TRACE(std::string(explosive) + (withNeighbour ? ", a second charge beside it" : ", alone"));
            LoadWorld(240, 160);
            ClearScene(false, true);
            Fill(0, 130, 240, 30, "Sand");
            Fill(charge.x, charge.y, charge.w, charge.h, explosive);
            if (withNeighbour) Fill(neighbour.x, neighbour.y, neighbour.w, neighbour.h, explosive);
            Fill(119, 122, 2, 2, "Fire");  // lights the charge from above
            StartScene();
            bool thrown[kElementCount] = {};
            for (const char* e : {"Spark", "Fire", "Ember", "Debris", "Blast", "Shock"}) thrown[Id(e)] = true;
            int left = 0, right = 0, up = 0;
            for (int t = 0; t < 60; ++t) {
                SimulationStep(*game);
                for (int y = 0; y < 160; ++y)
                    for (int x = 0; x < 240; ++x)
                        if (thrown[Cell(*game, x, y)]) {
                            left = std::max(left, charge.x - x);
                            right = std::max(right, x - (charge.x + charge.w - 1));
                            up = std::max(up, charge.y - y);
                        }
            }
            if (!withNeighbour) {
                EXPECT_GE(left, 20) << "thrown to the left";
                EXPECT_GE(right, 20) << "thrown to the right";
                EXPECT_GE(up, 20) << "thrown upward";
            }
            Steps(60);
            if (withNeighbour) {
                EXPECT_LT(Count(explosive), neighbour.w * neighbour.h / 10) << "the second charge went up too";
            }
            Steps(120);
            EXPECT_EQ(CountOf({"Spark", "Blast", "Shock"}), 0) << "the blast dies away";
        }
}

// A flame dab laid on fuel sets it burning: oil and plants flare up and are
// gone in five seconds, wood glows through in ten, coal smoulders slowly
// but a quarter of it is alight or burnt within ten.
TEST_F(Showpiece, FlamesCatchTheFuelBelowThem) {
    struct Case {
        const char* fuel;
        int steps;
        int left;  // at most this many of its 400 cells are left
    } cases[] = {{"Oil", 300, 400 / 5}, {"Wood", 600, 400 / 2}, {"Coal", 600, 400 * 3 / 4},
                 {"Plant", 300, 400 / 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuel);
        LoadWorld(64, 64);
        ClearScene(false, true);
        Fill(0, 44, 64, 20, "Stone");
        Fill(12, 34, 40, 10, c.fuel);
        Fill(30, 31, 3, 3, "Fire");
        StartScene();
        ASSERT_EQ(Count(c.fuel), 400);
        Steps(c.steps);
        EXPECT_LE(Count(c.fuel), c.left) << "the fire caught";
    }
}

// An oil pool lit at one edge burns across its whole surface and down to
// the bottom in ten seconds: under a fifth of it is left.
TEST_F(Showpiece, OilPoolLitAtOneEdgeBurnsAway) {
    LoadWorld(96, 64);
    ClearScene(false, true);
    Fill(0, 56, 96, 8, "Stone");
    Fill(2, 48, 92, 8, "Oil");
    Fill(2, 45, 3, 3, "Fire");  // just over the surface
    StartScene();
    int supply = Count("Oil");
    Steps(600);
    EXPECT_LT(Count("Oil"), supply / 5);
}

// A pool of oil 400 cells wide lit at one edge burns as a front a player
// can watch, alike from either edge. Oil that catches first burns for a
// while before it turns into flame, so the fire cannot race along a row in
// one scan: after 10 steps every burning cell lies within 30 cells of the
// lit edge (a front of one to two cells a step gets no farther; a chain
// along the row would reach the far side). The front reaches the far end
// after 3 to 10 seconds (180 to 600 steps), and after 15 seconds under a
// tenth of the pool is left, burning or not.
TEST_F(Showpiece, OilPoolBurnsAsAFrontFromEitherEdge) {
    struct Case {
        const char* edge;
        int fireX;  // the 3 x 3 flame just over the surface at that edge
        int litEnd, farEnd;  // the pool's first and last column seen from the flame
    } cases[] = {{"left", 8, 10, 409}, {"right", 410, 409, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("lit at the ") + c.edge);
        LoadWorld(420, 64);
        ClearScene(false, true);
        Fill(0, 56, 420, 8, "Stone");
        Fill(10, 48, 400, 8, "Oil");
        Fill(c.fireX, 45, 3, 3, "Fire");
        StartScene();
        const int supply = Count("Oil");
        const int burning = Id("BurningOil"), fire = Id("Fire");
        // Columns from the lit edge of the farthest burning cell.
        auto frontDistance = [&]() {
            int far = -1;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 420; ++x) {
                    int v = Cell(*game, x, y);
                    if (v == burning || v == fire) far = std::max(far, std::abs(x - c.litEnd));
                }
            return far;
        };
        int arrival = -1;
        for (int t = 1; t <= 900; ++t) {
            SimulationStep(*game);
            if (t == 10) {
                EXPECT_GT(Count("BurningOil"), 0) << "the pool caught";
                EXPECT_LE(frontDistance(), 30) << "only near the lit edge";
            }
            if (arrival < 0) {
                for (int y = 48; y < 56 && arrival < 0; ++y)
                    if (Cell(*game, c.farEnd, y) == burning) arrival = t;
            }
        }
        EXPECT_GE(arrival, 180) << "the front takes at least three seconds";
        EXPECT_LE(arrival, 600) << "and at most ten";
        EXPECT_LT(Count("Oil") + Count("BurningOil"), supply / 10) << "mostly burnt";
    }
}

// Every fuel burns as a front at its own pace: a strip 200 cells long in a
// stone channel, lit at one end, has burning cells only in its first 30
// cells after 10 steps (no chain along the row), and the fire has moved at
// least 20 cells into it within the steps given (it does spread).
TEST_F(Showpiece, FireRunsAlongEveryFuelAsAFront) {
    struct Case {
        const char* fuel;
        int steps;  // by then the front is 20 cells in
    } cases[] = {{"Oil", 60}, {"Gas", 60}, {"Plant", 240}, {"Vine", 240}, {"Wood", 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuel);
        LoadWorld(240, 32);
        ClearScene(true, true);
        Fill(0, 10, 240, 1, "Stone");
        Fill(0, 15, 240, 1, "Stone");
        Fill(20, 11, 200, 4, c.fuel);
        Fill(18, 12, 2, 2, "Fire");
        StartScene();
        auto front = [&]() {
            int far = -1;
            for (const char* e : {"Fire", "Ember", "BurningOil", "BurningGas", "BurningPlant"}) {
                int id = Id(e);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 240; ++x)
                        if (Cell(*game, x, y) == id) far = std::max(far, x - 20);
            }
            return far;
        };
        Steps(10);
        EXPECT_LE(front(), 30);
        Steps(c.steps - 10);
        EXPECT_GE(front(), 20);
    }
}

// Seeds sprinkled on soil sprout into plants with a stem and flowers: at
// least twenty cells each in half a minute, many times the seed's own size.
TEST_F(Showpiece, SeedsOnSoilGrowIntoFloweringPlants) {
    LoadWorld(96, 96);
    ClearScene();
    Fill(0, 80, 96, 16, "Soil");
    const int seeds[] = {16, 40, 64, 84};
    for (int x : seeds) Fill(x, 70, 1, 1, "Seed");
    StartScene();
    Steps(1800);
    int grown = CountOf({"Plant", "Stem", "Flower", "Vine"});
    EXPECT_GE(grown, 20 * 4);
    EXPECT_GT(Count("Stem"), 4 * 10) << "each has a stem";
    EXPECT_GE(Count("Flower"), 4) << "and flowers";
    EXPECT_LT(Top({"Stem", "Flower", "Vine"}), 80 - 10) << "standing up from the soil";
}

// A vine started in the air climbs and branches into hundreds of cells,
// flowering at the ends of its branches, and then stops: it never fills the
// field.
TEST_F(Showpiece, VineClimbsAndBranches) {
    LoadWorld(128, 128);
    ClearScene();
    Fill(63, 100, 2, 2, "Vine");
    StartScene();
    Steps(1800);
    int grown = CountOf({"Vine", "Stem", "Flower"});
    EXPECT_GE(grown, 200);
    EXPECT_GE(Count("Flower"), 3) << "several branch ends";
    EXPECT_LT(Top({"Vine", "Stem", "Flower"}), 100 - 10) << "climbs";
    Steps(6000);
    EXPECT_LE(Count("Vine"), 2) << "it stops growing";
    EXPECT_LT(CountOf({"Stem", "Flower"}), 128 * 128 / 3) << "and leaves most of the field";
}

// A heater sunk in a pool boils the water around it into clouds of steam:
// at least 500 steam cells within ten seconds.
TEST_F(Showpiece, HeaterBoilsWaterIntoSteam) {
    LoadWorld(64, 64);
    ClearScene();
    Fill(0, 24, 64, 40, "Water");
    Fill(29, 50, 6, 6, "Heater");
    StartScene();
    EXPECT_GE(PeakCount("Steam", 600), 500);
}

// Lava poured into water meets it in a burst of steam and sets into a thick
// crust of stone: twice the stone of a one-cell skin across the pool, and a
// cloud of steam.
TEST_F(Showpiece, LavaInWaterSetsIntoThickStone) {
    LoadWorld(64, 96);
    ClearScene(false, true);
    Fill(0, 64, 64, 32, "Water");
    Fill(24, 40, 16, 16, "Lava");
    StartScene();
    const int steam = PeakCount("Steam", 900);
    EXPECT_GE(Count("Stone"), 2 * 64);
    EXPECT_GE(steam, 100);
}

// Sand poured on lava melts into glass by the handful: at least half of it.
TEST_F(Showpiece, SandOnLavaMakesGlass) {
    LoadWorld(64, 64);
    ClearScene();
    Fill(0, 44, 64, 20, "Lava");
    Fill(22, 20, 20, 10, "Sand");
    StartScene();
    Steps(900);
    EXPECT_GE(Count("Glass"), 200 / 2);
}
