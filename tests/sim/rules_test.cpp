// BuildRuleTables: the derived tables the simulation step reads.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "SDL.h"
#include "app/app.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

namespace {

// A rule set with no screen: the tables must build without one.
class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        g = NewGameState();
        ResetRules(*g);
        // WeightsScaleToChanceUnits expects gravityWeight to equal moveWeight, which holds for
        // direction 1 only.
        g->gravityDirection = 1;
    }
    // The state comes from NewGameState and has no screen, so plain free releases it.
    void TearDown() override { std::free(g); }
    GameState* g = nullptr;
};

}  // namespace

// The expected values are the weight times 32.8, cut towards zero: 30 gives 984 and 999 gives
// 32767.2, so 32767. Weight 30488 would give 1000006, above the 999999 of an immobile element, so
// it is held at the value for 30487.
TEST_F(Rules, WeightsScaleToChanceUnits) {
    struct Case {
        int weight;
        int moveWeight;
    } cases[] = {
        {1, 32},         {-1, -32},        {30, 984},         {500, 16400},     {999, 32767},
        {1000, 32800},   {-1000, -32800},  {0, kImmobile},    {30487, 999973},  {-30487, -999973},
        // Beyond +-30487 a particle could outweigh a Wall; the weight is bounded.
        {30488, 999973}, {-30488, -999973}, {INT_MAX, 999973}, {INT_MIN, -999973},
    };
    // Case i uses element i + 1, as id 0 is the empty cell.
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); ++i) g->elementWeight[i + 1] = cases[i].weight;
    BuildRuleTables(*g);
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); ++i) {
        SCOPED_TRACE(cases[i].weight);
        int e = i + 1;
        EXPECT_EQ(g->moveWeight[e], cases[i].moveWeight);
        EXPECT_EQ(g->moveChance[e], std::abs(cases[i].moveWeight));
        EXPECT_EQ(g->gravityWeight[e], cases[i].moveWeight);
        if (cases[i].weight != 0) {
            EXPECT_LT(g->moveChance[e], kImmobile);
            EXPECT_EQ(g->displaceChance[e][kWall], 0);  // nothing passes a Wall
        }
    }
}

// The expected chance is 2 x (gap / sum of viscosities) in whole numbers, and 0 for the lighter of
// the two. Weights 1000 and 500 give 32800 - 16400 = 16400; viscosities of 20 each make that 2 x
// (16400 / 40) = 820.
TEST_F(Rules, DisplacementDividesTheWeightGapByTheViscosities) {
    struct Case {
        int heavy, light, viscosityHeavy, viscosityLight;
        int down, up;  // displaceChance[heavy][light], [light][heavy]
    } cases[] = {
        {1000, 500, 1, 1, 16400, 0},
        {1000, 500, 20, 20, 820, 0},
        {30, 30, 1, 1, 0, 0},            // equal weights never displace each other
        // Immobile ones are never displaced (and never move): 999999 over 984
        // would swap with 2 x (999015 / 2) = 999014.
        {30, 0, 1, 1, 0, 999014},
        // 984 over -328: 2 x (1312 / 3) = 2 x 437.
        {30, -10, 2, 1, 874, 0},
        {1000, 500, 0, 0, 0, 0},         // viscosities adding up to 0: no displacement
        {1000, 500, -5, 2, 0, 0},
        {1000, 500, INT_MAX, INT_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heavy << " over " << c.light << " visc " << c.viscosityHeavy << "/"
                                          << c.viscosityLight);
        g->elementWeight[1] = c.heavy;
        g->elementWeight[2] = c.light;
        g->elementViscosity[1] = c.viscosityHeavy;
        g->elementViscosity[2] = c.viscosityLight;
        // The tables are derived data: a changed weight or viscosity shows in them only after this
        // call.
        BuildRuleTables(*g);
        EXPECT_EQ(g->displaceChance[1][2], c.down);
        EXPECT_EQ(g->displaceChance[2][1], c.up);
    }
}

TEST_F(Rules, EmptyCellsAndTheVoidBelowUseTheirOwnChances) {
    g->elementWeight[1] = 30;
    g->elementSpray[1] = 3;
    g->elementWeight[2] = -1000;
    g->elementSpray[2] = 0;
    BuildRuleTables(*g);
    // The step tests a move into an empty cell against moveChance instead, so this column stays 0
    // for every element.
    for (int e = 0; e < 256; ++e) EXPECT_EQ(g->displaceChance[e][0], 0) << e;
    EXPECT_EQ(g->displaceChance[1][kVoid], 3936);  // (spray 3 + 1) x 984
    // Spray 0 leaves a factor of 1, and the negative weight counts by its size: 1 x 32800.
    EXPECT_EQ(g->displaceChance[2][kVoid], 32800);
    EXPECT_EQ(g->sprayDivisor[1], 4);
    EXPECT_EQ(g->flowDivisor[1], 3);  // slide 1 after a reset
}

// The step takes remainders by both divisors, so neither may be 0. They are spray + 1 and 2 x
// slide + 1, with negative settings counted as 0 and large ones held at 1000000.
TEST_F(Rules, OutOfRangeSprayAndSlideKeepTheDivisorsPositive) {
    struct Case {
        int spray, slide;
        int sprayDivisor, flowDivisor;
    } cases[] = {
        {0, 0, 1, 1}, {20, 20, 21, 41}, {-5, -5, 1, 1}, {INT_MIN, INT_MIN, 1, 1}, {INT_MAX, INT_MAX, 1000001, 2000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spray << " " << c.slide);
        g->elementWeight[1] = 1000;
        g->elementSpray[1] = c.spray;
        g->elementSlide[1] = c.slide;
        BuildRuleTables(*g);
        EXPECT_EQ(g->sprayDivisor[1], c.sprayDivisor);
        EXPECT_EQ(g->flowDivisor[1], c.flowDivisor);
        // With the largest spray the product 1000001 x 32800 is far beyond an int; a wrapped
        // result could turn up here as a negative chance.
        EXPECT_GE(g->displaceChance[1][kVoid], 0);
    }
}

TEST_F(Rules, GravityOffMakesEverythingImmobileButTheVoid) {
    // Gives rising, falling and weightless elements alike, from -100 to 145, so the switch is
    // tested against each kind.
    for (int e = 0; e < 246; ++e) g->elementWeight[e] = e - 100;
    g->gravityOn = 0;
    BuildRuleTables(*g);
    for (int e = 0; e < 255; ++e) EXPECT_EQ(g->moveWeight[e], kImmobile) << e;
    EXPECT_EQ(g->moveWeight[kVoid], 1);
    EXPECT_EQ(g->moveChance[kVoid], 1);
    // Element 50 has weight -50 and would displace others with gravity on. Once all are equally
    // immobile, no weight gap is left.
    for (int n = 1; n < 255; ++n) EXPECT_EQ(g->displaceChance[50][n], 0) << n;
}

TEST_F(Rules, DeathOffClearsTheChancesButKeepsTheRates) {
    g->elementDeathRate[3] = 300;
    BuildRuleTables(*g);
    EXPECT_EQ(g->deathChance[3], 300);
    // The step's death seed is at most 32767, so a chance of 32768 kills at the first visit.
    EXPECT_EQ(g->deathChance[4], 32768);  // reset value of an undefined element
    g->deathOn = 0;
    BuildRuleTables(*g);
    // With a chance of 0 the step skips the death test altogether, and the seed is not advanced
    // for it.
    for (int e = 0; e < 256; ++e) EXPECT_EQ(g->deathChance[e], 0) << e;
    EXPECT_EQ(g->elementDeathRate[3], 300);
}

// Direction lives only in the sign of gravityWeight, from which the step takes which way a
// particle moves. The chances are the same both ways, so turning gravity must leave them alone.
TEST_F(Rules, FlippingGravityFlipsOnlyTheGravityWeights) {
    g->elementWeight[1] = 30;
    g->elementWeight[2] = -10;
    g->elementWeight[3] = 1000;
    BuildRuleTables(*g);
    // A full copy of the first build, since the second one overwrites the tables in place.
    GameState* before = NewGameState();
    *before = *g;
    g->gravityDirection = -1;
    BuildRuleTables(*g);
    for (int e = 0; e < 256; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(g->gravityWeight[e], -before->gravityWeight[e]);
        EXPECT_EQ(g->moveWeight[e], before->moveWeight[e]);
        EXPECT_EQ(g->moveChance[e], before->moveChance[e]);
        // ASSERT ends the test at the first difference, where EXPECT could report up to 65536 of
        // them.
        for (int n = 0; n < 256; ++n) ASSERT_EQ(g->displaceChance[e][n], before->displaceChance[e][n]) << n;
    }
    EXPECT_LT(g->gravityWeight[1], 0);
    EXPECT_GT(g->gravityWeight[2], 0);
    std::free(before);
}

TEST_F(Rules, FrameIdsAreReservedAfterEveryCall) {
    // The second round dirties the same fields again and switches gravity off, so it shows that
    // every build restores the frame ids, not just the first, and that gravity has no say in it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::strcpy(g->elementName[kWall], "Brick");
        std::strcpy(g->elementName[kVoid], "Hole");
        g->elementGroup[kWall] = 3;
        g->elementGroup[kVoid] = 4;
        // Weight 10 would scale to 328; the checks below show that the frame ids ignore it.
        g->elementWeight[kWall] = 10;
        g->elementWeight[kVoid] = 10;
        g->elementDeathRate[kVoid] = 500;
        g->elementDieTo[kVoid] = 7;
        g->buttonPicture[256 + kVoid] = 9;
        g->gravityOn = round == 0;
        BuildRuleTables(*g);
        EXPECT_STREQ(g->elementName[kWall], "");
        EXPECT_STREQ(g->elementName[kVoid], "");
        EXPECT_EQ(g->elementGroup[kWall], kNoGroup);
        EXPECT_EQ(g->elementGroup[kVoid], kNoGroup);
        EXPECT_EQ(g->moveWeight[kWall], kImmobile);
        EXPECT_EQ(g->moveChance[kWall], kImmobile);
        EXPECT_EQ(g->moveWeight[kVoid], 1);
        // A chance of 1 makes the Void lighter than any element with a nonzero weight, whose
        // chance is at least 32.
        EXPECT_EQ(g->moveChance[kVoid], 1);
        EXPECT_EQ(g->elementDeathRate[kVoid], 0);
        EXPECT_EQ(g->elementDieTo[kVoid], 0);
        EXPECT_EQ(g->buttonPicture[256 + kVoid], 0);
    }
}

TEST(RulesPalette, TheScreenShowsTheElementColours) {
    EnsureSdl();
    // Unlike the fixture's bare state this game owns a screen, so FreeGame releases it at the end.
    GameState* g = MakeGame(nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->screen, nullptr);
    g->elementColour[7] = Colour{1, 2, 3, 0};
    g->elementColour[200] = Colour{200, 100, 50, 0};
    BuildRuleTables(*g);
    SDL_Color* palette = g->screen->format->palette->colors;
    // The palette index is the element id, so a cell's id can serve directly as its pixel value.
    EXPECT_EQ(palette[7].r, 1);
    EXPECT_EQ(palette[7].g, 2);
    EXPECT_EQ(palette[7].b, 3);
    EXPECT_EQ(palette[200].r, 200);
    EXPECT_EQ(palette[200].b, 50);
    FreeGame(g);
}
