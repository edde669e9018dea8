// Brush shapes as sets of cells, their clipping, and strokes by modifier.
#include <climits>
#include <cmath>
#include <set>

#include "tests/screen/menu_fixture.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

CellSet Painted(const GameState& g, int value) {
    auto cells = CellsWith(g, value);
    return CellSet(cells.begin(), cells.end());
}

// The ring as its samples define it, every sample visited.
CellSet ReferenceRing(const GameState& g, long x, long y, long r) {
    CellSet out;
    double length = 2.0 * r * 3.14;
    for (long k = 0; k <= static_cast<long>(length); ++k) {
        double a = static_cast<double>(k) / r;
        long px = x - static_cast<long>(std::trunc(r * std::sin(a)));
        long py = y + static_cast<long>(std::trunc(r * std::cos(a)));
        if (px > 39 && px < g.playfieldWidth + 40 && py > 39 && py < g.playfieldHeight + 40)
            out.insert({static_cast<int>(px), static_cast<int>(py)});
    }
    return out;
}

class BrushTest : public ScreenTest {
protected:
    GameState& Field(int w = 200, int h = 200) {
        GameState& g = Load(nullptr, w, h);
        g.randomBrush = 5;
        return g;
    }
    void Brush(int tool, int size) {
        game->drawbrush = tool;
        game->drawsize = size;
    }
};

}  // namespace

TEST_F(BrushTest, ShapesAsCellSets) {
    struct Case {
        const char* name;
        int tool, size;
        CellSet cells;  // relative to the point (140, 140)
        int count;      // when the set is not spelled out
    } cases[] = {
        {"disc 0", 0, 0, {{0, 0}}, 1},
        {"disc 1 is a plus", 0, 1, {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}, 5},
        {"disc 2", 0, 2, {}, 13},
        {"disc 18", 0, 18, {}, 1009},
        {"horizontal 0 on the row above", 2, 0, {{-1, -1}, {0, -1}, {1, -1}}, 3},
        {"horizontal 3", 2, 3, {}, 9},
        {"vertical 0", 3, 0, {{0, -1}, {0, 0}, {0, 1}}, 3},
        {"vertical 5", 3, 5, {}, 13},
        {"ring 0 paints nothing", 1, 0, {}, 0},
        {"text tool paints nothing", 5, 18, {}, 0},
        {"unknown tool paints nothing", 9, 18, {}, 0},
        {"negative disc", 0, -3, {}, 0},
        {"horizontal -1 still one cell", 2, -1, {{0, -1}}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Field();
        Brush(c.tool, c.size);
        g.elementPresent[3] = 0;
        PaintBrush(g, 140, 140, 3);
        CellSet got = Painted(g, 3);
        EXPECT_EQ(static_cast<int>(got.size()), c.count);
        if (!c.cells.empty()) {
            CellSet expected;
            for (auto p : c.cells) expected.insert({140 + p.first, 140 + p.second});
            EXPECT_EQ(got, expected);
        }
        EXPECT_EQ(g.elementPresent[3], 1);  // marked even when nothing was painted
    }
}

TEST_F(BrushTest, RingOfSizeTenTakesItsSixtyThreeSamples) {
    GameState& g = Field();
    Brush(1, 10);
    PaintBrush(g, 140, 140, 4);
    CellSet got = Painted(g, 4);
    EXPECT_EQ(got, ReferenceRing(g, 140, 140, 10));
    EXPECT_TRUE(got.count({140, 150}));  // the first sample, below the centre
    for (auto p : got) {
        double d = std::hypot(p.first - 140, p.second - 140);
        EXPECT_GE(d, 8.9);
        EXPECT_LE(d, 10.0);
    }
    EXPECT_EQ(RandomCallsSinceScript(), 0);
}

TEST_F(BrushTest, HugeRingsMatchEverySampleVisited) {
    // Rings far larger than the playfield only cross it: the painted cells
    // must still be exactly those of the full sample loop.
    struct Case { long x, y, r; } cases[] = {
        {140, -99900, 100000},    // centre above: the arc starts at angle 0...
        {140, -9900, 10000},      // ... and here also comes round again before the end
        {140, 100200, 100000},    // centre below
        {-999800, 140, 1000000},  // centre far left
        {100200, 60, 100000},     // centre right, arc near a corner
        {-60, -60, 160},          // centre off a corner
        {37, 37, 5},              // tiny ring just outside the corner
        {39, 140, 2},             // on the frame column
        {140, 140, 150},          // centred, larger than the playfield
        {140, 140, 80},           // centred, inside
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.r);
        GameState& g = Field();
        Brush(1, static_cast<int>(c.r));
        std::vector<uint8_t> outside = OutsideCells(g);
        PaintBrush(g, static_cast<int>(c.x), static_cast<int>(c.y), 4);
        CellSet expected = ReferenceRing(g, c.x, c.y, c.r);
        EXPECT_FALSE(expected.empty() && c.r != 150);  // every case but one crosses the cells
        EXPECT_EQ(Painted(g, 4), expected);
        EXPECT_EQ(OutsideCells(g), outside);
    }
}

TEST_F(BrushTest, RandomBrushDensityAndDrawOrder) {
    GameState& g = Field();
    Brush(4, 3);
    g.randomBrush = 0;
    ScriptRandom({0});
    PaintBrush(g, 140, 140, 5);
    EXPECT_TRUE(Painted(g, 5).empty());
    EXPECT_EQ(RandomCallsSinceScript(), 81);  // one value per position of the 9 x 9 square

    g.randomBrush = 182;  // 182 * 182 is above every value
    ScriptRandom({32767});
    PaintBrush(g, 140, 140, 5);
    EXPECT_EQ(Painted(g, 5).size(), 81u);

    // Column by column: the second value decides (x - 1, y) for size 0.
    FillCells(g, 0);
    Brush(4, 0);
    g.randomBrush = 5;
    ScriptRandom({100, 0, 100});
    PaintBrush(g, 140, 140, 5);
    EXPECT_EQ(Painted(g, 5), (CellSet{{139, 140}}));

    // Positions off the playfield draw their value too.
    ScriptRandom({100});
    PaintBrush(g, 40, 40, 5);
    EXPECT_EQ(RandomCallsSinceScript(), 9);
}

TEST_F(BrushTest, RandomToolDrawsForEveryPositionOfItsSquare) {
    // One value per position of the square, cell or not, for dabs and
    // strokes alike; only a dab above the wheel's cap (1000) or a stroke of
    // more than 1e8 draws in all draws for its cells alone.
    auto side = [](long long r) { return (2 * r + 3) * (2 * r + 3); };
    struct Case {
        const char* what;
        int size;
        int mods;            // 0: a single dab at (x, y); else a stroke from (100, 100) to (x, y)
        int x, y;
        long long draws;
    } cases[] = {
        {"size 100 in the corner", 100, 0, 40, 40, side(100)},
        {"the wheel's cap in the corner", 1000, 0, 40, 40, side(1000)},
        {"above the wheel's cap: the cells", 1001, 0, 140, 140, 200 * 200},
        {"Ctrl line of 20 dabs at size 200", 200, KMOD_LCTRL, 120, 100, 20 * side(200)},
        {"Alt outline of 4 dabs at size 200", 200, KMOD_LALT, 101, 101, 4 * side(200)},
        {"Ctrl line over the stroke budget: the cells", 1000, KMOD_LCTRL, 125, 100, 25 * 200 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState& g = Field();
        Brush(4, c.size);
        g.randomBrush = 0;
        if (c.mods) {
            TestModState() = 0;
            PaintStroke(g, 100, 100, 5, true);
            TestModState() = c.mods;
            ScriptRandom({0});
            PaintStroke(g, c.x, c.y, 5, false);
            TestModState() = 0;
        } else {
            ScriptRandom({0});
            PaintBrush(g, c.x, c.y, 5);
        }
        EXPECT_EQ(RandomCallsSinceScript(), c.draws);
        EXPECT_TRUE(Painted(g, 5).empty());
    }
}

TEST_F(BrushTest, DiscOnTheFirstColumnPaintsOnlyItsRightHalf) {
    GameState& g = Menu();
    std::vector<uint8_t> outside = OutsideCells(g);
    Brush(0, 10);
    PaintBrush(g, 40, 140, 6);
    CellSet got = Painted(g, 6);
    EXPECT_FALSE(got.empty());
    for (auto p : got) EXPECT_GE(p.first, 40);
    EXPECT_TRUE(got.count({50, 140}));
    EXPECT_TRUE(got.count({40, 130}));
    // Half-widths 10, 9, 9, 9, 9, 8, 8, 7, 6, 4, 0 from the centre row out.
    EXPECT_EQ(got.size(), 11u + 2 * (10 + 10 + 10 + 10 + 9 + 9 + 8 + 7 + 5 + 1));
    EXPECT_EQ(OutsideCells(g), outside);
}

TEST_F(BrushTest, HugeAndNegativeSizesStayInsideThePlayfield) {
    struct Case {
        const char* name;
        int tool, size, x, y;
        int count;  // cells painted on the 200 x 150 playfield
    } cases[] = {
        {"disc a million", 0, 1000000, 140, 140, 200 * 150},
        {"disc INT_MAX", 0, INT_MAX, 40, 40, 200 * 150},
        {"disc INT_MIN", 0, INT_MIN, 140, 140, 0},
        {"ring INT_MAX", 1, INT_MAX, 140, 140, 0},
        {"ring INT_MIN", 1, INT_MIN, 140, 140, 0},
        {"horizontal INT_MAX", 2, INT_MAX, 140, 140, 200},
        {"vertical INT_MAX", 3, INT_MAX, 140, 140, 150},
        {"vertical INT_MIN", 3, INT_MIN, 140, 140, 0},
        {"random INT_MAX", 4, INT_MAX, 140, 140, 200 * 150},
        {"random a thousand", 4, 1000, 60, 60, 200 * 150},
        {"random INT_MIN", 4, INT_MIN, 140, 140, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Load(nullptr, 200, 150);
        BuildTestMenu(g);
        g.randomBrush = 182;
        std::vector<uint8_t> outside = OutsideCells(g);
        Brush(c.tool, c.size);
        PaintBrush(g, c.x, c.y, 7);
        EXPECT_EQ(static_cast<int>(CellsWith(g, 7).size()), c.count);
        EXPECT_EQ(OutsideCells(g), outside);
    }
}

TEST_F(BrushTest, CtrlPaintsDabsBackTowardTheLastPointButNotOnIt) {
    GameState& g = Field();
    Brush(0, 0);
    PaintStroke(g, 100, 100, 1, true);
    FillCells(g, 0);
    TestModState() = KMOD_LCTRL;
    PaintStroke(g, 110, 100, 2, true);
    CellSet expected;
    for (int x = 101; x <= 110; ++x) expected.insert({x, 100});
    EXPECT_EQ(Painted(g, 2), expected);
    const InputState& in = g.input;
    int lx = in.strokeLastX, ly = in.strokeLastY, ax = in.strokeAnchorX, ay = in.strokeAnchorY;
    EXPECT_EQ(std::make_pair(lx, ly), std::make_pair(110, 100));
    EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(110, 100));
}

TEST_F(BrushTest, CtrlAltWithEqualColumnsPaintsTheColumnTwice) {
    GameState& g = Field();
    Brush(4, 0);  // each dab draws 9 values: the draws count the dabs
    g.randomBrush = 182;
    PaintStroke(g, 100, 100, 1, true);
    FillCells(g, 0);
    TestModState() = KMOD_RCTRL | KMOD_LALT;
    ScriptRandom({0});
    PaintStroke(g, 100, 150, 2, false);
    EXPECT_EQ(RandomCallsSinceScript(), 2 * 50 * 9);
    CellSet expected;
    for (int y = 99; y <= 150; ++y)
        for (int x = 99; x <= 101; ++x) expected.insert({x, y});
    EXPECT_EQ(Painted(g, 2), expected);
}

TEST_F(BrushTest, RectanglesByCtrlAltAndAlt) {
    struct Case { int mods; bool filled; } cases[] = {
        {KMOD_LCTRL | KMOD_LALT, true}, {KMOD_RALT, false}, {KMOD_LALT | KMOD_LSHIFT, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mods);
        GameState& g = Field();
        Brush(0, 0);
        TestModState() = 0;
        PaintStroke(g, 100, 100, 1, true);
        FillCells(g, 0);
        TestModState() = c.mods;
        PaintStroke(g, 120, 130, 2, false);
        CellSet got = Painted(g, 2);
        // Edges from the last point up to, not including, the far corner.
        for (int x = 100; x < 120; ++x) {
            EXPECT_TRUE(got.count({x, 100})) << x;
            EXPECT_TRUE(got.count({x, 130})) << x;
        }
        for (int y = 100; y < 130; ++y) {
            EXPECT_TRUE(got.count({100, y})) << y;
            EXPECT_TRUE(got.count({120, y})) << y;
        }
        EXPECT_EQ(got.count({110, 115}) == 1, c.filled);
        for (auto p : got) {
            EXPECT_GE(p.first, 99);
            EXPECT_LE(p.first, 121);
            EXPECT_GE(p.second, 99);
            EXPECT_LE(p.second, 131);
        }
    }
}

// "Set wholestrokes" makes a plain drag join like Shift; a press (a click)
// and the random tool still paint single dabs.
TEST_F(BrushTest, ShiftJoinsSamplesAPlainDragLeavesGaps) {
    struct Case { const char* name; int mods; int tool; bool pressed; bool joined; int whole = 0; } cases[] = {
        {"plain drag", 0, 0, false, false},
        {"shift drag", KMOD_LSHIFT, 0, false, true},
        {"num lock drag", KMOD_NUM, 0, false, true},
        {"caps lock drag", KMOD_CAPS, 3, false, true},
        {"shift press", KMOD_LSHIFT, 0, true, false},
        {"shift drag, random tool", KMOD_LSHIFT, 4, false, false},
        {"plain drag, whole strokes", 0, 0, false, true, 1},
        {"plain drag, whole strokes, vertical tool", 0, 3, false, true, 1},
        {"shift drag, whole strokes", KMOD_LSHIFT, 0, false, true, 1},
        {"plain press, whole strokes", 0, 0, true, false, 1},
        {"plain drag, whole strokes, random tool", 0, 4, false, false, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Field();
        g.tools.wholeStrokes = c.whole;
        Brush(c.tool, 0);
        g.randomBrush = 182;
        TestModState() = 0;
        PaintStroke(g, 100, 100, 1, true);
        TestModState() = c.mods;
        PaintStroke(g, 130, 100, 1, c.pressed);
        CellSet got = Painted(g, 1);
        int row = 100;
        bool gapless = true;
        for (int x = 100; x <= 130; ++x) gapless = gapless && got.count({x, row});
        EXPECT_EQ(gapless, c.joined);
        EXPECT_TRUE(got.count({130, row}));
    }
}

TEST_F(BrushTest, ShiftDragFromTheMenuJoinsOnlyInsideThePlayfield) {
    GameState& g = Menu();
    std::vector<uint8_t> outside = OutsideCells(g);
    Brush(0, 0);
    TestModState() = KMOD_LSHIFT;
    TestMouseMask() = 1;
    g.drawtype1 = 3;
    HandlePointer(g, 20, 190, false);  // left strip, below every group button
    HandlePointer(g, 60, 190, false);
    CellSet expected;
    for (int x = 40; x <= 60; ++x) expected.insert({x, 190});
    EXPECT_EQ(Painted(g, 3), expected);
    EXPECT_EQ(OutsideCells(g), outside);
}

TEST_F(BrushTest, FirstPointEverSetsBothStrokePoints) {
    GameState& g = Field();
    Brush(0, 0);
    TestModState() = KMOD_LCTRL;
    TestMouseMask() = 1;
    g.drawtype1 = 2;
    // A Ctrl line back to a remembered point: on the very first point there
    // is none but the point itself, so nothing is painted.
    HandlePointer(g, 150, 150, true);
    EXPECT_TRUE(Painted(g, 2).empty());
    // A point on the menu moves the anchor, never the last point.
    HandlePointer(g, 10, 10, false);
    const InputState& in = g.input;
    int lx = in.strokeLastX, ly = in.strokeLastY, ax = in.strokeAnchorX, ay = in.strokeAnchorY;
    EXPECT_EQ(std::make_pair(lx, ly), std::make_pair(150, 150));
    EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(10, 10));
}

TEST_F(BrushTest, StrokesWithHugeBrushesStayInside) {
    struct Case { int tool, size, mods; } cases[] = {
        {0, 100000, KMOD_LCTRL}, {0, 100000, KMOD_LCTRL | KMOD_LALT}, {1, 100000, KMOD_LALT},
        {4, 100000, KMOD_LCTRL}, {2, INT_MAX, KMOD_LSHIFT}, {3, INT_MIN, KMOD_LCTRL | KMOD_LALT},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " " << c.size << " " << c.mods);
        GameState& g = Menu();
        std::vector<uint8_t> outside = OutsideCells(g);
        Brush(c.tool, c.size);
        g.randomBrush = 182;
        TestModState() = 0;
        PaintStroke(g, 45, 45, 2, true);
        TestModState() = c.mods;
        PaintStroke(g, 235, 238, 2, false);
        EXPECT_EQ(OutsideCells(g), outside);
    }
}

TEST_F(BrushTest, RectangleFromAFarPointStaysBounded) {
    // A last point far outside the window (only reachable by calling in
    // directly): the filled rectangle must neither stall nor leave the cells.
    struct Case { int tool; } cases[] = {{0}, {4}};
    for (auto c : cases) {
        SCOPED_TRACE(c.tool);
        GameState& g = Menu();
        std::vector<uint8_t> outside = OutsideCells(g);
        Brush(c.tool, 0);
        g.randomBrush = 182;
        SetStrokePoints(g, -30000, 30000);
        TestModState() = KMOD_LCTRL | KMOD_LALT;
        ScriptRandom({0});
        PaintStroke(g, 100, 100, 2, false);
        EXPECT_LT(RandomCallsSinceScript(), 5000000);
        // Everything left of and below window (100, 100) is inside the
        // rectangle; its own corner is where the edges stop.
        EXPECT_EQ(Cell(g, 0, 199), 2);
        EXPECT_EQ(Cell(g, 59, 61), 2);
        EXPECT_EQ(Cell(g, 70, 50), 0);
        if (c.tool == 0) {
            EXPECT_EQ(Cell(g, 60, 60), 0);
        }
        EXPECT_EQ(OutsideCells(g), outside);
    }
}
