// Events, triggers and timers: Draw Line, Move, timer chains and the
// modifier pause, and the presence table.
#include <initializer_list>
#include <string>
#include <vector>

#include "services/platform.h"
#include "tests/sim/sim_fixture.h"

namespace {

using Rows = std::vector<std::string>;

int gModifiers = 0;
int FakeModState() { return gModifiers; }

class EventTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        gModifiers = 0;
        gPlatform.modState = FakeModState;
    }

    // Appends a trigger to the table, after the used slots.
    void On(int event, int action, int value, std::initializer_list<int> args) {
        int i = 0;
        while (game->trigger[i].triggerEvent != -1) ++i;
        Trigger& t = game->trigger[i];
        t.triggerEvent = event;
        t.triggerAction = action;
        t.triggerValue = value;
        int k = 0;
        for (int a : args) t.triggerArgs[k++] = a;
        for (; k < 6; ++k) t.triggerArgs[k] = 0;
    }

    // The cells holding `e`, as (x, y) pairs in reading order.
    std::vector<std::pair<int, int>> CellsOf(int e) const {
        std::vector<std::pair<int, int>> at;
        for (int y = 0; y < game->playfieldHeight; ++y)
            for (int x = 0; x < game->playfieldWidth; ++x)
                if (Cell(*game, x, y) == e) at.push_back({x, y});
        return at;
    }

    // A distinct value in every cell, so every move is visible.
    void Numbered() {
        for (int y = 0; y < game->playfieldHeight; ++y)
            for (int x = 0; x < game->playfieldWidth; ++x) SetCell(*game, x, y, 1 + (x + 7 * y) % 200);
    }

    // The frame, which nothing here may touch.
    bool FrameIntact() const {
        Cells c = PlayfieldCells(*game);
        for (int y = -1; y <= c.height; ++y)
            if (c.at(-1, y) != kWall || c.at(c.width, y) != kWall) return false;
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, -1) != kWall || c.at(x, c.height) != kWall) return false;
        return true;
    }
};

constexpr int kEventA = 0, kEventB = 1;

}  // namespace

// n = 5 points, j = 0..4: (0,0), (0,0), (1,1), (1,2), (2,3); never (3,4).
TEST_F(EventTest, DrawLineStopsShortOfItsEnd) {
    Field(10, 10);
    DrawLineAction(*game, 7, 0, 0, 3, 4);
    EXPECT_EQ(CellsOf(7), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(game->elementPresent[7], 1);
}

TEST_F(EventTest, DrawLineClipsToThePlayfield) {
    struct Case { const char* name; int x1, y1, x2, y2; std::vector<std::pair<int, int>> drawn; } cases[] = {
        {"length 0", 2, 2, 2, 2, {}},
        {"from outside", -2, 1, 3, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {"to outside", 3, 4, 3, 9, {{3, 4}}},
        {"wholly outside", -5, -5, -1, -1, {}},
        {"far end points", -1000000000, 2, 1000000000, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"extreme end points", 2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field(5, 5);
        DrawLineAction(*game, 9, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(CellsOf(9), c.drawn);
        EXPECT_TRUE(FrameIntact());
    }
}

TEST_F(EventTest, DrawLineOfNoElementDrawsNothing) {
    Field(5, 5);
    for (int element : {-1, -2, 256, 100000}) {
        DrawLineAction(*game, element, 0, 0, 4, 0);
        EXPECT_EQ(CellsOf(0).size(), 25u) << element;
    }
}

// Shift right by one: the source's first column keeps its cells, so it
// appears twice.
TEST_F(EventTest, MoveRightByOneDuplicatesTheFirstColumn) {
    Field(20, 20);
    Numbered();
    Rows before = Picture();
    std::vector<std::vector<int>> old(20, std::vector<int>(20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) old[y][x] = Cell(*game, x, y);
    MoveBlock(*game, 10, 10, 5, 3, 11, 10, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int expected = old[y][x];
            if (y >= 10 && y < 13 && x >= 11 && x < 16) expected = old[y][x - 1];
            EXPECT_EQ(Cell(*game, x, y), expected) << x << "," << y;
        }
}

// Cells of the source that the destination does not cover are cleared,
// except the source's first row and column.
TEST_F(EventTest, MoveClearsTheSourceButItsFirstRowAndColumn) {
    Field(6, 6);
    FillCells(*game, 5);
    MoveBlock(*game, 0, 0, 3, 3, 3, 3, true);
    EXPECT_EQ(Picture().size(), 6u);
    const int expected[6][6] = {
        {5, 5, 5, 5, 5, 5}, {5, 0, 0, 5, 5, 5}, {5, 0, 0, 5, 5, 5},
        {5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Cell(*game, x, y), expected[y][x]) << x << "," << y;
}

TEST_F(EventTest, MoveOverlappingDownwardCopiesBeforeWriting) {
    Field(4, 6);
    Numbered();
    std::vector<int> column;
    for (int y = 0; y < 4; ++y) column.push_back(Cell(*game, 1, y));
    MoveBlock(*game, 1, 0, 1, 4, 1, 2, true);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(Cell(*game, 1, y + 2), column[y]) << y;
}

// Cut at the right and bottom: the part beyond the cut is neither copied
// nor cleared. Negative coordinates are cut alike at the left and top.
TEST_F(EventTest, MoveIsCutToThePlayfield) {
    struct Case { const char* name; int x, y, w, h, dx, dy; } cases[] = {
        {"destination past the right edge", 1, 1, 4, 2, 6, 1},
        {"destination past the bottom", 1, 1, 2, 4, 1, 6},
        {"source past the right edge", 6, 0, 10, 2, 0, 4},
        {"negative source", -3, -2, 5, 5, 2, 2},
        {"negative destination", 2, 3, 4, 4, -2, -3},
        {"all negative", -5, -5, 3, 3, -1, -1},
        {"huge sizes", 0, 0, 2147483647, 2147483647, 1, 1},
        {"huge negative origin", -2147483647 - 1, 0, 2147483647, 3, 0, 0},
        {"empty", 1, 1, 0, 5, 2, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field(8, 8);
        Numbered();
        std::vector<std::vector<int>> old(8, std::vector<int>(8)), want;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) old[y][x] = Cell(*game, x, y);
        // What the move should leave: every cell of the source that also has
        // a destination inside the field is copied; of those, the ones past
        // the source's first row and column are cleared first.
        want = old;
        for (long long j = 0; j < 8; ++j)
            for (long long i = 0; i < 8; ++i) {
                long long sx = i, sy = j;
                long long tx = sx - c.x + c.dx, ty = sy - c.y + c.dy;
                bool inSource = sx >= c.x && sx < (long long)c.x + c.w && sy >= c.y && sy < (long long)c.y + c.h;
                bool fits = tx >= 0 && tx < 8 && ty >= 0 && ty < 8;
                if (inSource && fits && sx > c.x && sy > c.y) want[sy][sx] = 0;
            }
        for (long long j = 0; j < 8; ++j)
            for (long long i = 0; i < 8; ++i) {
                long long tx = i + c.dx - c.x, ty = j + c.dy - c.y;
                bool inSource = i >= c.x && i < (long long)c.x + c.w && j >= c.y && j < (long long)c.y + c.h;
                if (inSource && tx >= 0 && tx < 8 && ty >= 0 && ty < 8) want[ty][tx] = old[j][i];
            }
        MoveBlock(*game, c.x, c.y, c.w, c.h, c.dx, c.dy, true);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(Cell(*game, x, y), want[y][x]) << x << "," << y;
        EXPECT_TRUE(FrameIntact());
    }
}

TEST_F(EventTest, RunEventRunsItsTriggersInOrderUpToTheFirstFreeSlot) {
    Field(8, 8);
    On(kEventA, kActionDrawLine, 3, {0, 0, 4, 0});
    On(kEventB, kActionDrawLine, 4, {0, 1, 4, 1});
    On(kEventA, kActionDrawLine, 5, {0, 0, 2, 0});  // over the first line
    On(kEventA, 7, 6, {0, 2, 4, 2});                // no such action
    On(kEventA, kActionMove, 0, {0, 0, 8, 1, 0, 3});
    game->trigger[5].triggerEvent = -1;
    game->trigger[6] = game->trigger[0];  // past the end: never run
    game->trigger[6].triggerValue = 9;
    RunEvent(*game, kEventA);
    EXPECT_EQ(Cell(*game, 0, 3), 5);
    EXPECT_EQ(Cell(*game, 1, 3), 5);
    EXPECT_EQ(Cell(*game, 2, 3), 3);
    EXPECT_EQ(CellsOf(4).size(), 0u);
    EXPECT_EQ(CellsOf(6).size(), 0u);
    EXPECT_EQ(CellsOf(9).size(), 0u);
}

// A starts a 10-step timer for B and B one for A: they fire alternately
// every 10 steps; a held Shift pauses the chain and keeps the counts.
TEST_F(EventTest, TwoTimersAlternate) {
    Field(4, 4);
    On(kEventA, kActionTimer, 10, {kEventB});
    On(kEventA, kActionDrawLine, 1, {0, 0, 1, 0});
    On(kEventB, kActionTimer, 10, {kEventA});
    On(kEventB, kActionDrawLine, 2, {0, 0, 1, 0});
    RunEvent(*game, kEventA);
    std::string fired = "A0";
    char last = 'A';
    for (int tick = 1; tick <= 45; ++tick) {
        if (tick > 22 && tick <= 27)
            gModifiers = kModShift;
        else
            gModifiers = 0;
        TickTimers(*game);
        char now = Cell(*game, 0, 0) == 1 ? 'A' : 'B';
        if (now == last) continue;
        last = now;
        fired += now + std::to_string(tick);
    }
    // Without the pause B fires at 10, A at 20, B at 30, A at 40.
    EXPECT_EQ(fired, "A0B10A20B35A45");
}

TEST_F(EventTest, AnyModifierPausesTimers) {
    for (int mod : {int{kModShift}, int{kModCtrl}, int{kModAlt}, 0x2000 /* caps lock */}) {
        SCOPED_TRACE(mod);
        Field(4, 4);
        On(kEventA, kActionTimer, 2, {kEventB});
        RunEvent(*game, kEventA);
        gModifiers = mod;
        TickTimers(*game);
        EXPECT_EQ(game->timer[0].timerCount, 2);
    }
}

TEST_F(EventTest, ZeroStepTimerNeverFiresNorHoldsItsSlot) {
    Field(4, 4);
    On(kEventA, kActionTimer, 0, {kEventB});
    On(kEventA, kActionTimer, 3, {kEventB});
    On(kEventB, kActionDrawLine, 2, {0, 0, 1, 0});
    RunEvent(*game, kEventA);
    EXPECT_EQ(game->timer[0].timerCount, 3);  // the 3-step timer took slot 0
    for (int i = 0; i < 2; ++i) TickTimers(*game);
    EXPECT_EQ(Cell(*game, 0, 0), 0);
    TickTimers(*game);
    EXPECT_EQ(Cell(*game, 0, 0), 2);
    EXPECT_EQ(game->timer[0].timerCount, 0);
}

TEST_F(EventTest, NegativeTimerHoldsItsSlotForever) {
    Field(4, 4);
    On(kEventA, kActionTimer, -4, {kEventB});
    On(kEventB, kActionDrawLine, 2, {0, 0, 1, 0});
    RunEvent(*game, kEventA);
    for (int i = 0; i < 100; ++i) TickTimers(*game);
    EXPECT_EQ(game->timer[0].timerCount, -4);
    EXPECT_EQ(Cell(*game, 0, 0), 0);
    RunEvent(*game, kEventA);  // the next one takes the next slot
    EXPECT_EQ(game->timer[1].timerCount, -4);
}

TEST_F(EventTest, FullTimerTableDropsTheAction) {
    Field(4, 4);
    On(kEventA, kActionTimer, 50, {kEventB});
    for (int i = 0; i < kTimerSlots; ++i) RunEvent(*game, kEventA);
    On(kEventB, kActionTimer, 7, {kEventA});
    RunEvent(*game, kEventB);
    for (const Timer& t : game->timer) EXPECT_EQ(t.timerCount, 50);
}

// Slots count in index order. A firing frees its slot, which the event's
// first new timer takes again; a second one goes to the next higher free
// slot and is counted once already in the same call.
TEST_F(EventTest, TimerStartedDuringTheTickCountsOnlyInHigherSlots) {
    Field(4, 4);
    On(kEventA, kActionTimer, 5, {kEventB});
    On(kEventA, kActionTimer, 5, {kEventB});
    game->timer[0] = Timer{9, 7};
    game->timer[1] = Timer{1, kEventA};
    TickTimers(*game);
    EXPECT_EQ(game->timer[0].timerCount, 8);
    EXPECT_EQ(game->timer[1].timerCount, 5);  // the firing slot: not counted again
    EXPECT_EQ(game->timer[2].timerCount, 4);  // higher: counted in the same call

    game->timer[0] = Timer{0, 0};
    game->timer[3] = Timer{1, kEventA};
    TickTimers(*game);
    EXPECT_EQ(game->timer[0].timerCount, 5);  // lower: not counted
    EXPECT_EQ(game->timer[3].timerCount, 5);
}

TEST_F(EventTest, UpdatePresenceRecomputesFromTheCells) {
    Field(9, 3);
    for (int e = 0; e < 256; ++e) game->elementPresent[e] = 1;
    UpdatePresence(*game);
    for (int e = 0; e < 256; ++e) EXPECT_EQ(game->elementPresent[e], e == 0) << e;
    SetCell(*game, 8, 2, 17);
    SetCell(*game, 0, 0, 255);
    UpdatePresence(*game);
    EXPECT_EQ(game->elementPresent[17], 1);
    EXPECT_EQ(game->elementPresent[255], 1);
    EXPECT_EQ(game->elementPresent[254], 0) << "the frame is no cell";
}
