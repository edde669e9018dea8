// The row scan's shortcuts against the plain transcription of the rules in
// reference_step.h: both scan kinds (16 and 32 cells per compare), each
// with both ways of deciding a visit (branches, selects) and with the
// choice made block by block, on
// fields several 64-cell blocks wide and on widths around the block size,
// with settled layers (whose runs of cells are taken in one go), elements
// whose settled visit still needs the whole rules, flows that carry
// particles ahead of the scan across block edges, open sky whose empty
// blocks are passed several at a time, and an element with more
// interactions than a partner mask has bits.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sim/step.h"
#include "tests/sim/reference_step.h"
#include "tests/sim/sim_fixture.h"

namespace {

enum Element : int {
    kEmpty = 0,
    kSand,      // heavy, no slide: a settled visit only counts the seed
    kWater,     // slides far, sprays: settled visits may open the flow flags
    kOil,       // lighter liquid
    kGas,       // rises against gravity, into rows still to be scanned
    kStone,     // inert
    kBrew,      // a liquid that dies into water: settled or not, whole visits
    kMould,     // reacts with itself
    kTorch,     // immobile, lights empty cells: visited, but still when settled
    kEmber,     // immobile and dying
    kHydra,     // more interactions than a partner mask has bits
    kLastElement = kHydra,
};

enum Layout { kLayers, kSparse, kPools, kStripes, kPatchwork, kSky };

struct Case {
    const char* name;
    Layout layout;
    int width, height;
    int gravity;  // +1 or -1
    bool borderClosed;
};

class StepScanTest : public SimTest {
protected:
    void TearDown() override {
        SetStepScan(kStepScanAuto);
        SetStepDecide(kStepDecideAuto);
        SimTest::TearDown();
    }

    void Rules() {
        Define(kSand, 's', {1000, 0, 0, 1});
        Define(kWater, 'w', {600, 2, 5, 1});
        Define(kOil, 'o', {300, 0, 3, 2});
        Define(kGas, 'g', {-300, 0, 2, 1});
        Define(kStone, '#', {0});
        Define(kBrew, 'b', {500, 1, 4, 1, 300, kWater});
        Define(kMould, 'm', {800, 0, 1, 1});
        Define(kTorch, 't', {0});
        Define(kEmber, 'e', {0, 0, 0, 1, 200, kEmpty});
        Define(kHydra, 'h', {700, 0, 2, 1});
        Interact(kSand, kEmpty, kEmpty, kSand, 2000);
        Interact(kSand, kWater, kWater, kSand, 800);
        Interact(kMould, kMould, kMould, kSand, 300);
        Interact(kTorch, kEmpty, kTorch, kGas, 1500);
        Interact(kOil, -1, -1, -1, 40, kEmpty);
        // 80 entries: the partner masks hold the first 63 one bit each, the
        // rest behind their last bit. Rates are low so that late entries get
        // their turn; the last ones react with what the field is full of.
        for (int j = 0; j < 80; ++j) {
            const int with = j % 9 == 8 ? -1 : 1 + j % 9;
            Interact(kHydra, with, j < 63 ? kHydra : kOil, j % 2 ? kBrew : kEmpty, j < 70 ? 150 : 4000,
                     j % 3 ? kEmpty : -1);
        }
    }

    unsigned seed_ = 0;  // varies the scenes of repeated cases

    void PaintScene(const Case& c) {
        std::mt19937 pick(static_cast<unsigned>(c.width * 131 + c.height * 7 + c.layout) + seed_++);
        auto roll = [&](int n) { return static_cast<int>(pick() % static_cast<unsigned>(n)); };
        // Layers (from the bottom for gravity down): each a few rows of one
        // element with a few specks of others, the Wall and Void ids among
        // them; above them a falling mix.
        const int layers[] = {kStone, kSand, kWater, kBrew, kOil, kMould, kTorch, kEmber, kHydra, kVoid, kWall, kGas};
        std::vector<int> stripe;
        const int liquids[] = {kWater, kOil, kSand, kWater, kGas};
        while (static_cast<int>(stripe.size()) < c.width) stripe.insert(stripe.end(), 1 + roll(6), liquids[roll(5)]);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int depth = c.gravity > 0 ? c.height - 1 - y : y;
                int e = kEmpty;
                switch (c.layout) {
                case kLayers:
                    if (depth < c.height * 2 / 3) {
                        e = layers[(depth / 3) % 12];
                        if (roll(40) == 0) e = 1 + roll(kLastElement);
                    } else if (roll(2) == 0) {
                        e = 1 + roll(kLastElement);
                    }
                    break;
                case kSparse:
                    if (roll(10) < 3) e = 1 + roll(kLastElement);
                    break;
                case kStripes:
                    // Liquids side by side in stripes of 1 to 6 columns:
                    // short settled runs between cells that flow.
                    if (depth < c.height - 4) e = stripe[x];
                    break;
                case kPatchwork:
                    // Blocks of 64 columns in turn half full of a mix and
                    // full of liquids, starting a few columns off the
                    // blocks' edges: the automatic choice decides one
                    // block by selects and the next by branches within a
                    // row, while flows cross between them.
                    if (((x + 5) / 64) % 2 == 0)
                        e = roll(2) == 0 ? 1 + roll(kLastElement) : kEmpty;
                    else if (depth < c.height - 3)
                        e = liquids[roll(5)];
                    break;
                case kSky:
                    // Open sky with specks hundreds of columns apart: runs
                    // of empty blocks of every length, passed several at
                    // a time, ending at a speck anywhere in a block.
                    if (roll(250) == 0) e = 1 + roll(kLastElement);
                    break;
                case kPools:
                    // Liquids on a floor with holes: long sideways flows.
                    if (depth == 0)
                        e = x % 37 < 3 ? kEmpty : kStone;
                    else if (depth < 6)
                        e = (x / 50) % 2 ? kWater : kOil;
                    break;
                }
                SetCell(*game, x, y, e);
            }
        UpdatePresence(*game);
    }

    ReferenceWorld Mirror() const {
        return MirrorGame(*game);
    }

    void Restore(ReferenceWorld w) {
        game->scanFromRight = w.scanFromRight;
        for (int e = 0; e < 256; ++e) game->elementPresent[e] = w.present[e];
        Cells c = PlayfieldCells(*game);
        for (int y = -1; y <= w.height; ++y)
            for (int x = -1; x <= w.width; ++x) c.at(x, y) = static_cast<uint8_t>(w.at(x, y));
    }

    // The game's step and the reference from the same world and the same
    // random sequence; fails at the first step whose cells or presence differ.
    void ExpectSameAsReference(int steps) {
        const ReferenceWorld start = Mirror();
        ReferenceWorld w = start;
        std::vector<ReferenceWorld> expected;
        ResetRandom();
        for (int i = 0; i < steps; ++i) {
            ReferenceStep(*game, w);
            expected.push_back(w);
        }
        Restore(start);
        ResetRandom();
        for (int i = 0; i < steps; ++i) {
            SimulationStep(*game);
            const ReferenceWorld now = Mirror();
            ASSERT_EQ(now.cells, expected[i].cells) << "cells differ after step " << i + 1;
            for (int e = 0; e < 256; ++e)
                ASSERT_EQ(now.present[e], expected[i].present[e]) << "presence of " << e << " after step " << i + 1;
        }
    }
};

struct Decision {
    StepDecide kind;
    const char* name;
};
const Decision kDecisions[] = {
    {kStepDecideBranches, "by branches"},
    {kStepDecideSelects, "by selects"},
    {kStepDecideAuto, "block by block"},
};

const Case kCases[] = {
    {"layers, three blocks and a bit", kLayers, 200, 48, +1, false},
    {"layers, gravity up", kLayers, 200, 48, -1, true},
    {"layers, one block exactly", kLayers, 64, 40, +1, true},
    {"layers, one block and one cell", kLayers, 65, 40, +1, false},
    {"layers, two blocks but one cell", kLayers, 127, 30, -1, false},
    {"layers, narrower than a block", kLayers, 23, 30, +1, true},
    {"sparse", kSparse, 150, 40, +1, false},
    {"sparse, gravity up", kSparse, 130, 40, -1, true},
    {"stripes", kStripes, 140, 16, +1, true},
    {"stripes, gravity up", kStripes, 140, 16, -1, false},
    {"pools", kPools, 260, 12, +1, true},
    {"pools, gravity up", kPools, 190, 12, -1, false},
    {"mixed and full blocks side by side", kPatchwork, 300, 24, +1, false},
    {"mixed and full blocks, gravity up", kPatchwork, 250, 24, -1, true},
    {"open sky, specks far apart", kSky, 1500, 24, +1, false},
    {"open sky, gravity up", kSky, 1333, 24, -1, true},
};

}  // namespace

TEST_F(StepScanTest, EveryScanMatchesThePlainRules) {
    for (StepScan scan : {kStepScanNarrow, kStepScanWide}) {
        if (!SetStepScan(scan)) {
            std::printf("[ SKIPPED  ] the 32-cell scan: this processor lacks AVX2\n");
            continue;
        }
        ASSERT_EQ(StepScanInUse(), scan);
        for (const Decision& decision : kDecisions) {
            ASSERT_TRUE(SetStepDecide(decision.kind));
            for (const Case& c : kCases) {
                for (int fromRight = 0; fromRight < 2; ++fromRight) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << (scan == kStepScanWide ? ", 32-cell" : ", 16-cell") << " scan, decided "
                                 << decision.name << ", first step from the " << (fromRight ? "right" : "left"));
                    Field(c.width, c.height, c.borderClosed);
                    Rules();
                    if (c.gravity < 0) {
                        game->gravityDirection = -1;
                        BuildRuleTables(*game);
                    }
                    PaintScene(c);
                    game->scanFromRight = static_cast<uint8_t>(!fromRight);
                    ExpectSameAsReference(40);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// The scan kinds: the automatic choice is one of the two, and asking for one
// the processor cannot run changes nothing. The ways of deciding can all be
// chosen; a value that names none changes nothing.
TEST_F(StepScanTest, ScanKindsCanBeChosen) {
    ASSERT_TRUE(SetStepScan(kStepScanNarrow));
    EXPECT_EQ(StepScanInUse(), kStepScanNarrow);
    const bool wide = SetStepScan(kStepScanWide);
    EXPECT_EQ(StepScanInUse(), wide ? kStepScanWide : kStepScanNarrow);
    ASSERT_TRUE(SetStepScan(kStepScanAuto));
    EXPECT_EQ(StepScanInUse(), wide ? kStepScanWide : kStepScanNarrow);
    EXPECT_FALSE(SetStepScan(static_cast<StepScan>(7)));
    EXPECT_EQ(StepScanInUse(), wide ? kStepScanWide : kStepScanNarrow);

    for (const Decision& decision : kDecisions) {
        ASSERT_TRUE(SetStepDecide(decision.kind));
        EXPECT_EQ(StepDecideInUse(), decision.kind);
    }
    ASSERT_TRUE(SetStepDecide(kStepDecideSelects));
    EXPECT_FALSE(SetStepDecide(static_cast<StepDecide>(3)));
    EXPECT_EQ(StepDecideInUse(), kStepDecideSelects);
}

// Many small fields of liquid stripes: settled runs of one, two and three
// cells right after particles that flowed and closed a flow flag, with every
// kind of seed at their start.
TEST_F(StepScanTest, ShortSettledRunsBetweenFlowsMatchThePlainRules) {
    for (StepScan scan : {kStepScanNarrow, kStepScanWide}) {
        if (!SetStepScan(scan)) continue;
        for (int trial = 0; trial < 120; ++trial) {
            const Decision& decision = kDecisions[(trial / 3) % 3];
            ASSERT_TRUE(SetStepDecide(decision.kind));
            SCOPED_TRACE(testing::Message() << (scan == kStepScanWide ? "32-cell" : "16-cell") << " scan, decided "
                                            << decision.name << ", trial " << trial);
            const Case c{"small stripes", kStripes, 8 + trial % 37, 7, trial % 5 == 4 ? -1 : +1, trial % 2 == 0};
            Field(c.width, c.height, c.borderClosed);
            Rules();
            Define(kWater, 'w', {600, 0, 1 + trial % 3, 1});  // flowDivisor 3, 5 or 7
            if (c.gravity < 0) {
                game->gravityDirection = -1;
                BuildRuleTables(*game);
            }
            PaintScene(c);
            game->scanFromRight = static_cast<uint8_t>(trial % 2);
            ExpectSameAsReference(12);
            if (HasFatalFailure()) return;
        }
    }
}
