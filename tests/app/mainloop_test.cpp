// The main loop's pacing, event dispatch and size rules, with an injected
// clock.
#include <climits>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "tests/support/test_support.h"

namespace {

unsigned gNow = 0;
unsigned gTickStep = 0;  // added after every reading, to let granularity measure
int gSleeps = 0;
long gSecond = 1000;

unsigned FakeTick() {
    unsigned t = gNow;
    gNow += gTickStep;
    return t;
}
unsigned gSlept = 0;  // ms asked for in all
void FakeDelay(unsigned ms) {
    ++gSleeps;
    gSlept += ms;
}
long FakeSecond() { return gSecond; }
int NoButtons(int* x, int* y) {
    *x = 0;
    *y = 0;
    return 0;
}

class MainLoopTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gNow = 0;
        gTickStep = 0;
        gSleeps = 0;
        gSecond = 1000;
        gPlatform.tick = FakeTick;
        gPlatform.delay = FakeDelay;
        gPlatform.wallSecond = FakeSecond;
        gPlatform.mouseState = NoButtons;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    // A loop state as start-up leaves it, with the given granularity.
    LoopState Loop(int granularity) {
        LoopState loop{};
        loop.tickGranularity = granularity;
        loop.lastSecond = gSecond;
        loop.previousTick = gNow;
        return loop;
    }
};

}  // namespace

TEST_F(MainLoopTest, MeasuresTickGranularity) {
    gNow = 500;
    gTickStep = 16;  // a clock that moves 16 ms between readings
    LoopState loop;
    StartMainLoop(loop);
    EXPECT_EQ(loop.tickGranularity, 32);  // t0 500, changed at 516, one more reading 532
    EXPECT_EQ(loop.previousTick, 500u);
    EXPECT_EQ(loop.stepAccumulator, 0.0f);
}

TEST_F(MainLoopTest, SleepsOnlyWhenAheadAndBelowOneStepPerTick) {
    struct Case { int speed; bool sleeps; } cases[] = {{60, true}, {61, true}, {62, false}, {1000, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.speed);
        GameState& g = Load(nullptr);
        g.speed = c.speed;
        LoopState loop = Loop(16);
        loop.stepAccumulator = -0.5f;
        gSleeps = 0;
        RunLoopPass(g, loop);
        EXPECT_EQ(gSleeps > 0, c.sleeps);
    }
}

TEST_F(MainLoopTest, NoSleepWhenBehind) {
    GameState& g = Load(nullptr);
    LoopState loop = Loop(16);
    loop.stepAccumulator = 0.5f;
    RunLoopPass(g, loop);
    EXPECT_EQ(gSleeps, 0);
}

TEST_F(MainLoopTest, StallIsCappedAtOneTickOfSteps) {
    GameState& g = Load(nullptr);
    g.speed = 60;
    LoopState loop = Loop(16);
    gNow = 5000;  // five seconds since the previous pass
    RunLoopPass(g, loop);
    EXPECT_LE(loop.stepAccumulator, 0.96f + 1e-5f);
    EXPECT_EQ(loop.stepsThisSecond, 1);  // at most one step per pass
}

TEST_F(MainLoopTest, NoStepWhilePaused) {
    GameState& g = Load(nullptr);
    g.speed = 0;
    LoopState loop = Loop(16);
    uint8_t scan = g.scanFromRight;
    for (int i = 0; i < 10; ++i) {
        gNow += 100;
        RunLoopPass(g, loop);
    }
    EXPECT_EQ(loop.stepsThisSecond, 0);
    EXPECT_EQ(g.scanFromRight, scan);
}

TEST_F(MainLoopTest, APausedGameSleepsEveryPass) {
    // PAUSE after FAST: the accumulator was capped at a positive value, and
    // at speed 0 nothing makes it negative again.
    struct Case {
        const char* what;
        float accumulator;
        int granularity;
    } cases[] = {
        {"after a fast speed", 0.5f, 1},
        {"with the accumulator at 0", 0.0f, 16},
        {"ahead", -0.3f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState& g = Load(nullptr);
        g.speed = 0;
        LoopState loop = Loop(c.granularity);
        loop.stepAccumulator = c.accumulator;
        gSleeps = 0;
        gSlept = 0;
        for (int i = 0; i < 10; ++i) {
            gNow += 1;
            RunLoopPass(g, loop);
        }
        EXPECT_EQ(gSleeps, 10);
        EXPECT_GE(gSlept, 10u * 5);  // long enough to idle
        EXPECT_EQ(loop.stepsThisSecond, 0);
    }
}

TEST_F(MainLoopTest, StepsAtSpeedAndCountsPerSecond) {
    GameState& g = Load(nullptr);
    g.speed = 100;
    LoopState loop = Loop(1);
    for (int i = 0; i < 100; ++i) {
        gNow += 10;  // one step owed per pass
        RunLoopPass(g, loop);
    }
    EXPECT_EQ(loop.stepsThisSecond, 100);
    gSecond += 1;
    RunLoopPass(g, loop);
    EXPECT_EQ(loop.stepsPerSecond, 100);
    EXPECT_EQ(loop.stepsThisSecond, 0);
}

TEST(MainLoopRules, WheelSizes) {
    struct Case { int size, down, up; } cases[] = {
        {18, 17, 19}, {1000, 950, 1000}, {1, 0, 2}, {0, 0, 1}, {999, 949, 1000},
        {949, 901, 999}, {2100000000, 1995000000, 1000}, {-10, -9, -9},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(WheelDownSize(c.size), c.down);
        EXPECT_EQ(WheelUpSize(c.size), c.up);
    }
}

// A configuration may set any drawsize. Wheel up from a huge one wrapped
// through the int range to a large negative size (undefined behaviour on
// the way); from a huge negative one the quotient did not fit an int.
TEST(MainLoopRules, WheelUpFromAnyConfiguredSizeStaysInRange) {
    struct Case {
        int drawsize;
        int expected;
    } cases[] = {
        {INT_MAX, 1000},
        {2100000000, 1000},
        {1000, 1000},
        {18, 19},
        {0, 1},
        {-5, -4},
        {-2100000000, INT_MIN + 1},
        {INT_MIN, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawsize);
        EXPECT_EQ(WheelUpSize(c.drawsize), c.expected);
    }
    // Down is 95 %, truncated toward zero.
    EXPECT_EQ(WheelDownSize(INT_MIN), -2040109465);
    EXPECT_EQ(WheelDownSize(INT_MAX), 2040109464);
}

TEST(MainLoopRules, ResizeClamps) {
    struct Case { int w, h, width, height; } cases[] = {
        {300, 300, 420, 420}, {2500, 2500, 1920, 1905}, {499, 514, 420, 420}, {700, 600, 621, 506},
    };
    for (auto c : cases) {
        int width, height;
        PlayfieldSizeForWindow(c.w, c.h, &width, &height);
        EXPECT_EQ(width, c.width) << c.w;
        EXPECT_EQ(height, c.height) << c.h;
    }
}

TEST_F(MainLoopTest, ResizeEventResizesThePlayfield) {
    GameState& g = Load(nullptr, 420, 420);
    LoopState loop = Loop(1);
    SDL_Event e{};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 2500;
    e.resize.h = 2500;
    DispatchEvent(g, loop, e);
    EXPECT_EQ(g.playfieldWidth, 1920);
    EXPECT_EQ(g.playfieldHeight, 1905);
    EXPECT_EQ(g.screen->w, 1999);
    EXPECT_EQ(g.screen->h, 1999);
}

TEST_F(MainLoopTest, QuitEventEndsTheLoop) {
    GameState& g = Load(nullptr);
    LoopState loop = Loop(1);
    SDL_Event e{};
    e.type = SDL_QUIT;
    DispatchEvent(g, loop, e);
    EXPECT_TRUE(loop.quit);
}

TEST_F(MainLoopTest, WheelChangesTheDrawSize) {
    GameState& g = Load(nullptr);
    LoopState loop = Loop(1);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_WHEELDOWN;
    DispatchEvent(g, loop, e);
    EXPECT_EQ(g.drawsize, 17);
    e.button.button = SDL_BUTTON_WHEELUP;
    DispatchEvent(g, loop, e);
    DispatchEvent(g, loop, e);
    EXPECT_EQ(g.drawsize, 19);
}

namespace {

int gPointerX = 0, gPointerY = 0;
int PointerOnly(int* x, int* y) {
    *x = gPointerX;
    *y = gPointerY;
    return 0;
}

// The status line's pixels (rows H + 80 .. H + 93 of the screen).
std::vector<uint8_t> StatusStrip(const GameState& g) {
    const uint8_t* pixels = static_cast<const uint8_t*>(g.screen->pixels);
    return std::vector<uint8_t>(pixels + (g.playfieldHeight + 80) * g.screen->pitch,
                                pixels + (g.playfieldHeight + 94) * g.screen->pitch);
}

}  // namespace

TEST_F(MainLoopTest, APausedStatusLineFollowsThePointerAndTheSeconds) {
    GameState& g = Load(
        "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
        "Element None Averylongelementname 255 0 0 0 0 0 1 0 Averylongelementname 0 Text A\n",
        600, 200);  // wide enough for the line to reach "Mouse:"

    g.speed = 0;
    gPlatform.mouseState = PointerOnly;
    SetCell(g, 10, 10, 1);
    LoopState loop = Loop(16);
    loop.stepsPerSecond = 60;  // what the last running second counted
    gPointerX = gPointerY = 150;  // over an empty cell
    gNow += 10;
    RunLoopPass(g, loop);
    const std::vector<uint8_t> onEmpty = StatusStrip(g);
    gPointerX = gPointerY = 50;  // over the element
    gNow += 10;
    RunLoopPass(g, loop);
    const std::vector<uint8_t> onElement = StatusStrip(g);
    EXPECT_NE(onElement, onEmpty);
    // A still pointer: nothing new within the second, then the line again.
    SetCell(g, 10, 10, 0);
    gNow += 10;
    RunLoopPass(g, loop);
    EXPECT_EQ(StatusStrip(g), onElement);
    gNow += 1000;
    RunLoopPass(g, loop);
    EXPECT_EQ(StatusStrip(g), onEmpty);  // and FPS 0 as before: the same line
}
