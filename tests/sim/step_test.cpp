// The simulation step, one rule at a time, each on a small scene with a
// scripted random sequence. Rows draw one value each before their cells are
// visited, bottom row first while gravity points down.
#include <string>
#include <vector>

#include "services/platform.h"
#include "tests/sim/sim_fixture.h"

namespace {

using Rows = std::vector<std::string>;

constexpr int kA = 1;      // the element under test
constexpr int kB = 2;      // a second one
constexpr int kStone = 3;  // immobile, never dies: inert ground

class StepTest : public SimTest {
protected:
    void Ground() { Define(kStone, '#', ElementProps{0}); }
};

}  // namespace

TEST_F(StepTest, EmptyFieldDrawsOncePerRowAndAlternatesTheScan) {
    Field(20, 7);
    ScriptRandom({5});
    const Rows before = Picture();
    const uint8_t first = game->scanFromRight;
    SimulationStep(*game);
    EXPECT_EQ(RandomCallsSinceScript(), 7);
    EXPECT_EQ(Picture(), before);
    EXPECT_NE(game->scanFromRight, first);
    SimulationStep(*game);
    EXPECT_EQ(game->scanFromRight, first);
}

// Weight 1000 gives a fall chance of 32800, above every seed; weight 999
// gives 32767, which the seed 4681 (x 7 = 32767) misses.
TEST_F(StepTest, HeavyParticleAlwaysFallsOneRow) {
    struct Case { int weight; int draw; bool falls; } cases[] = {
        {1000, 0, true}, {1000, 1, true}, {1000, 16384, true}, {1000, 32767, true},
        {1000, 4681, true}, {999, 4681, false}, {999, 4680, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " draw " << c.draw);
        Field(3, 4);
        Define(kA, 'a', {c.weight});
        Paint({".a.", "...", "...", "..."});
        ScriptRandom({0, 0, 0, c.draw});  // rows 3, 2, 1, then row 0
        Step(true);
        EXPECT_EQ(Picture(), (c.falls ? Rows{"...", ".a.", "...", "..."} : Rows{".a.", "...", "...", "..."}));
    }
}

// Spray 3: with an empty cell below and the same element one further down,
// the particle follows whenever the row's seed mod 4 is not 0, whatever its
// weight (here 1: a fall chance of 32 out of 32768).
TEST_F(StepTest, SprayFollowsItsOwnKind) {
    struct Case { int spray; int draw; const char* below; bool moves; } cases[] = {
        {3, 5, "a", true},      // 5 mod 4 = 1
        {3, 2, "a", true},      // 2 mod 4 = 2
        {3, 8, "a", false},     // mod 4 = 0, and 8 x 7 = 56 is no fall
        {3, 4, "a", true},      // mod 4 = 0, but 4 x 7 = 28 < 32: falls by weight
        {3, 32764, "a", false}, // x 7 mod 32768 = 32740
        {3, 5, "#", false},     // nothing of its own kind to follow
        {0, 5, "a", false},     // no spray: only the weight counts (35 >= 32)
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "spray " << c.spray << " draw " << c.draw << " below " << c.below);
        Field(3, 3);
        Ground();
        Define(kA, 'a', {1, c.spray});
        Paint({".a.", "...", std::string(".") + c.below + "."});
        ScriptRandom({0, 0, c.draw});
        Step(true);
        Rows after = Picture();
        EXPECT_EQ(after[0][1] == '.' && after[1][1] == 'a', c.moves);
    }
}

// The flow rule: the particle (slide 1, flow divisor 3) rests on ground it
// cannot enter and looks sideways for a hole. Draw 1 gives m = 1, then the
// seed 2 (parity 0); draw 2 gives m = 2, seed 3 (parity 1); draw 3 gives m = 0.
TEST_F(StepTest, FlowsSidewaysTowardHoles) {
    struct Case {
        const char* name;
        Rows before;
        int draw;
        bool fromRight;
        Rows after;
    } cases[] = {
        {"against a Wall it moves one cell left", {"..a"}, 1, false, {".a."}},
        {"scanning right to left it is met again and moves on", {"..a"}, 1, true, {"a.."}},
        {"hole three columns right: two cells right",
         {".....a.....", "########.##"}, 1, true, {".......a...", "########.##"}},
        {"met again in the scan direction: on into the hole",
         {".....a.....", "########.##"}, 1, false, {"...........", "########a##"}},
        {"hole six columns right: still two cells",
         {"......a.........", "############.###"}, 1, true, {"........a.......", "############.###"}},
        {"holes both sides, parity 0: right", {"...a...", "#.###.#"}, 1, true, {".....a.", "#.###.#"}},
        {"holes both sides, parity 1: left", {"...a...", "#.###.#"}, 2, false, {".a.....", "#.###.#"}},
        {"m = 0: no flow", {"...a...", "#.###.#"}, 3, true, {"...a...", "#.###.#"}},
        {"blocked on both sides: stays", {"#a#", "###"}, 1, true, {"#a#", "###"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field(static_cast<int>(c.before[0].size()), static_cast<int>(c.before.size()));
        Ground();
        Define(kA, 'a', {100, 0, 1});
        Paint(c.before);
        std::vector<int> draws(c.before.size() - 1, 0);
        draws.push_back(c.draw);  // the top row's draw, taken last
        ScriptRandom(draws);
        Step(c.fromRight);
        EXPECT_EQ(Picture(), c.after);
    }
}

// Empty space of weight 0 is immobile: exactly as heavy as a wall for flow.
TEST_F(StepTest, WeightlessEmptySpaceStopsFlow) {
    Field(3, 1);
    Define(0, '.', {0});
    Define(kA, 'a', {100, 0, 1});
    Paint({"..a"});
    ScriptRandom({1});
    Step(false);
    EXPECT_EQ(Picture(), Rows{"..a"});
}

TEST_F(StepTest, NoFlowWithoutSlide) {
    Field(9, 2);
    Ground();
    Define(kA, 'a', {100, 0, 0});
    // Off centre: in the middle both Wall columns would be met at the same
    // distance, and a particle with no hole in sight stays there.
    Paint({"..a......", "#########"});
    for (int i = 0; i < 200; ++i) SimulationStep(*game);
    EXPECT_EQ(Picture(), (Rows{"..a......", "#########"}));

    // The same particle with slide 1 does wander.
    Define(kA, 'a', {100, 0, 1});
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        SimulationStep(*game);
        moved = moved || Picture()[0] != "..a......";
    }
    EXPECT_TRUE(moved);
}

// Rows go against gravity: what rises enters rows still to be scanned and
// may cross the field in one step; what falls lands in a row already done.
TEST_F(StepTest, RisingCrossesManyRowsFallingOnlyOne) {
    struct Case { int direction; Rows before; Rows after; } cases[] = {
        {+1, {"..s", "...", "...", "...", "...", "b.."}, {"b..", "..s", "...", "...", "...", "..."}},
        {-1, {"b..", "...", "...", "...", "...", "..s"}, {"...", "...", "...", "...", "..s", "b.."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.direction);
        Field(3, 6);
        Define(kA, 's', {1000});
        Define(kB, 'b', {-1000});
        game->gravityDirection = c.direction;
        BuildRuleTables(*game);
        Paint(c.before);
        ScriptRandom({0});
        Step(false);
        EXPECT_EQ(Picture(), c.after);
        EXPECT_EQ(RandomCallsSinceScript(), 6);
    }
}

// Gravity -1 scans from the top: the first draw belongs to row 0.
TEST_F(StepTest, UpwardGravityDrawsForTheTopRowFirst) {
    Field(3, 2);
    Define(kA, 'a', {1});  // fall chance 32: falls only if draw x 7 < 32
    game->gravityDirection = -1;
    BuildRuleTables(*game);
    Paint({"...", ".a."});
    ScriptRandom({9000, 1});  // row 0, then row 1 (1 x 7 = 7: falls up)
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".a.", "..."}));
}

// Over a Void bottom line the particle leaves the world with chance
// (spray + 1) x moveChance; weight 30 gives moveChance 984.
TEST_F(StepTest, BottomVoidTakesParticlesByChance) {
    struct Case { bool closed; int spray; int draw; bool leaves; } cases[] = {
        {false, 0, 100, true},   // 700 < 984
        {false, 0, 200, false},  // 1400
        {false, 2, 200, true},   // 1400 < 2952
        {true, 0, 100, false},   // a Wall below: never
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << " spray " << c.spray << " draw " << c.draw);
        Field(3, 1, c.closed);
        Define(kA, 'a', {30, c.spray, 0});
        Paint({".a."});
        ScriptRandom({c.draw});
        Step(false);
        EXPECT_EQ(Picture(), (c.leaves ? Rows{"..."} : Rows{".a."}));
        Cells cells = PlayfieldCells(*game);
        EXPECT_EQ(cells.at(1, 1), c.closed ? kWall : kVoid) << "the frame keeps its value";
    }
}

TEST_F(StepTest, VoidOrWallCellInsideTheFieldSwallowsWhatSinksIntoIt) {
    Field(2, 2);
    Define(kA, 'a', {1000});
    Paint({"aa", "VW"});
    Step(false);
    // Into the Void: gone. The Wall is never entered (no displacement).
    EXPECT_EQ(Picture(), (Rows{".a", "VW"}));
}

TEST_F(StepTest, ParticlesNeverWriteTheFrame) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        Field(13, 9, closed);
        Define(kA, 'a', {700, 2, 4});
        Define(kB, 'b', {-700, 2, 4});
        Paint({"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ababababababa", "bababababab.."});
        for (int i = 0; i < 100; ++i) SimulationStep(*game);
        Cells c = PlayfieldCells(*game);
        for (int y = -1; y <= 9; ++y) {
            EXPECT_EQ(c.at(-1, y), kWall);
            EXPECT_EQ(c.at(13, y), kWall);
        }
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(c.at(x, -1), closed ? kWall : kVoid);
            EXPECT_EQ(c.at(x, 9), closed ? kWall : kVoid);
        }
    }
}

// A screen whose frame was never drawn must not let a scan run off its row.
TEST_F(StepTest, MissingFrameIsPutBackBeforeTheScan) {
    GameState& g = Load(nullptr, 21, 5);
    g.borderClosed = 0;
    Cells c = PlayfieldCells(g);
    for (int y = -1; y <= 5; ++y) c.at(-1, y) = c.at(21, y) = 0;
    for (int x = 0; x < 21; ++x) c.at(x, -1) = c.at(x, 5) = 0;
    g.elementWeight[kA] = 200;
    g.elementDeathRate[kA] = 0;
    g.elementWeight[0] = 1;
    BuildRuleTables(g);
    for (int x = 0; x < 21; ++x) SetCell(g, x, 4, kA);
    SimulationStep(g);
    for (int y = -1; y <= 5; ++y) EXPECT_EQ(c.at(-1, y), kWall);
    for (int x = 0; x < 21; ++x) EXPECT_EQ(c.at(x, 5), kVoid);
}

TEST_F(StepTest, DeathWritesItsElementWithoutMarkingIt) {
    Field(3, 2);
    Define(kA, 'a', {0, 0, 0, 1, 32768, kB});
    Define(kB, 'b', {0});
    Paint({".a.", "..."});
    game->elementPresent[kB] = 0;
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".b.", "..."}));
    EXPECT_EQ(game->elementPresent[kB], 0);
}

// The death seed of draw 0 is 0 x 3723 + 6 = 6: a rate of 6 dies, 5 does not.
TEST_F(StepTest, DeathComparesTheSeedInclusively) {
    for (int rate : {5, 6}) {
        SCOPED_TRACE(rate);
        Field(1, 1);
        Define(kA, 'a', {0, 0, 0, 1, rate, 0});
        Paint({"a"});
        ScriptRandom({0});
        Step(false);
        EXPECT_EQ(Picture(), (Rows{rate == 6 ? "." : "a"}));
    }
}

// Dying into itself changes nothing but still takes the visit: no fall.
TEST_F(StepTest, DeathIntoItselfConsumesTheVisit) {
    Field(1, 2);
    Define(kA, 'a', {1000, 0, 0, 1, 32768, kA});
    Paint({"a", "."});
    Step(false);
    EXPECT_EQ(Picture(), (Rows{"a", "."}));
}

TEST_F(StepTest, FiredInteractionEndsTheVisit) {
    Field(2, 2);
    Define(kA, 'a', {1000, 0, 0, 1, 32768, 0});
    Define(kB, 'b', {0});
    Interact(kA, kB, kA, kB, 32768);  // changes nothing, but fires
    Paint({"ab", ".."});
    Step(false);
    EXPECT_EQ(Picture(), (Rows{"ab", ".."}));
    // Without its partner the same particle dies.
    Paint({"a.", ".."});
    Step(false);
    EXPECT_EQ(Picture(), (Rows{"..", ".."}));
}

// Sinking: a heavy particle swaps with a lighter one below and marks both.
TEST_F(StepTest, HeavyElementSinksThroughLighter) {
    Field(1, 2);
    Define(kA, 'a', {1000});
    Define(kB, 'b', {100, 0, 0});
    Paint({"a", "b"});
    game->elementPresent[kA] = game->elementPresent[kB] = 0;
    ScriptRandom({0, 1});  // seed 1 x 7 = 7 < 2 x (29520 / 2)
    Step(false);
    EXPECT_EQ(Picture(), (Rows{"b", "a"}));
    EXPECT_EQ(game->elementPresent[kA], 1);
    EXPECT_EQ(game->elementPresent[kB], 1);
}

// Long runs of empty and inert cells are passed over, but every particle in
// them is still found, wherever it sits relative to the 64-cell blocks.
TEST_F(StepTest, FindsEveryParticleAcrossLongEmptyRuns) {
    for (bool mixed : {false, true}) {
        for (bool fromRight : {false, true}) {
            for (int x = 0; x < 67; ++x) {
                SCOPED_TRACE(testing::Message() << "x " << x << " from right " << fromRight << " mixed " << mixed);
                Field(67, 2);
                Ground();
                Define(kA, 'a', {1000});
                std::string top(67, '.'), bottom(67, '#');
                if (mixed)
                    for (int i = 0; i < 67; i += 3) top[i] = '#';
                top[x] = 'a';
                bottom[x] = '.';
                Paint({top, bottom});
                Step(fromRight);
                EXPECT_EQ(Cell(*game, x, 1), kA);
            }
        }
    }
}
