// The player's tools: undo and redo of the playfield, pause and single
// step, the keys, the eyedropper, painting only into empty cells, the
// magnifier and the window zoom.
#include <cstring>
#include <vector>

#include "SDL.h"
#include "config/config.h"
#include "screen/save_load.h"
#include "screen/buttons.h"
#include "screen/tools.h"
#include "sim/sim.h"
#include "tests/screen/menu_fixture.h"

namespace {

// The window sizes the zoom asked for.
std::vector<std::pair<int, int>>& ScaledTo() {
    static std::vector<std::pair<int, int>> sizes;
    return sizes;
}
void RecordScale(int w, int h) { ScaledTo().push_back({w, h}); }

class ToolsTest : public ScreenTest {
public:
    void SetUp() override {
        ScreenTest::SetUp();
        ScaledTo().clear();
        gPlatform.scaleWindow = RecordScale;
    }
    // A stroke: press at the first point, held through the rest, released.
    void Stroke(std::vector<std::pair<int, int>> points, int mask = 1) {
        TestMouseMask() = mask;
        HandlePointer(*game, points[0].first, points[0].second, true);
        for (auto& p : points) HandlePointer(*game, p.first, p.second, false);
        game->tools.strokeSnapshot = false;  // the main loop's release
    }
    // ClickButton: a click in the middle of a listed button.
    void ClickButton(int kind, int index, int mask = 1) {
        const ButtonRect* r = FindEntry(*game, kind, index);
        ASSERT_NE(r, nullptr) << "kind " << kind << " index " << index;
        Click(r->x + r->w / 2, r->y + r->h / 2, mask);
    }
    using ScreenTest::Click;
};

}  // namespace

TEST_F(ToolsTest, UndoAndRedoWalkBackAndForthThroughStrokes) {
    GameState& g = Menu();
    g.drawsize = 3;
    std::vector<std::vector<uint8_t>> states = {CellsSnapshot(g)};
    g.drawtype1 = 1;
    Stroke({{60, 60}, {80, 60}, {100, 60}});
    states.push_back(CellsSnapshot(g));
    g.drawtype1 = 2;
    Stroke({{70, 70}});
    states.push_back(CellsSnapshot(g));
    ClickButton(kButtonCommand, 0);  // "new"
    states.push_back(CellsSnapshot(g));
    ASSERT_NE(states[1], states[0]);
    ASSERT_NE(states[2], states[1]);
    EXPECT_EQ(GetHistoryStats(g).undoSteps, 3);

    for (int i = 2; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(UndoPlayfield(g));
        EXPECT_EQ(CellsSnapshot(g), states[i]);
    }
    EXPECT_FALSE(UndoPlayfield(g));  // nothing further back
    EXPECT_EQ(CellsSnapshot(g), states[0]);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(RedoPlayfield(g));
        EXPECT_EQ(CellsSnapshot(g), states[i]);
    }
    EXPECT_FALSE(RedoPlayfield(g));

    // A new action after an undo drops the steps that were undone.
    ASSERT_TRUE(UndoPlayfield(g));
    Stroke({{150, 150}});
    EXPECT_EQ(GetHistoryStats(g).redoSteps, 0);
    EXPECT_FALSE(RedoPlayfield(g));
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(CellsSnapshot(g), states[2]);
}

TEST_F(ToolsTest, UndoLeavesRulesSpeedAndSelectionsAlone) {
    GameState& g = Menu();
    g.drawtype1 = 1;
    Stroke({{60, 60}});
    g.speed = 150;
    g.drawtype1 = 3;
    g.gravityDirection = -1;
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(g.speed, 150);
    EXPECT_EQ(g.drawtype1, 3);
    EXPECT_EQ(g.gravityDirection, -1);
}

TEST_F(ToolsTest, UndoGivesBackThePlayfieldSizeAndPresence) {
    GameState& g = Menu(120, 100);
    SetCell(g, 5, 5, 3);
    std::vector<uint8_t> before = CellsSnapshot(g);
    ASSERT_TRUE(SaveSnapshot(g));
    SetPlayfieldSize(g, 150, 90);
    FillCells(g, 2);
    std::memset(g.elementPresent, 0, sizeof g.elementPresent);
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(g.playfieldWidth, 120);
    EXPECT_EQ(g.playfieldHeight, 100);
    EXPECT_EQ(CellsSnapshot(g), before);
    // The restored element is known to the step again.
    EXPECT_EQ(g.elementPresent[3], 1);
    ASSERT_TRUE(RedoPlayfield(g));
    EXPECT_EQ(g.playfieldWidth, 150);
    EXPECT_EQ(g.playfieldHeight, 90);
    EXPECT_EQ(Cell(g, 149, 89), 2);
}

TEST_F(ToolsTest, EachActionIsOneStepAndNothingChangedIsNoStep) {
    struct Case {
        const char* name;
        void (*act)(ToolsTest& t, GameState& g);
        int steps;
    } cases[] = {
        {"a stroke with many samples", [](ToolsTest& t, GameState& g) {
             t.Stroke({{60, 60}, {61, 60}, {62, 61}, {90, 90}});
         }, 1},
        {"two strokes", [](ToolsTest& t, GameState& g) {
             t.Stroke({{60, 60}});
             t.Stroke({{90, 90}});
         }, 2},
        {"a run of typing", [](ToolsTest& t, GameState& g) {
             SelectTool(g, kToolText);
             t.Click(60, 100, 1);
             for (char c : std::string("abc")) HandleKey(g, c);
         }, 1},
        {"two runs of typing", [](ToolsTest& t, GameState& g) {
             SelectTool(g, kToolText);
             t.Click(60, 100, 1);
             HandleKey(g, 'a');
             t.Click(60, 160, 1);
             HandleKey(g, 'b');
         }, 2},
        {"new on a field with cells", [](ToolsTest& t, GameState& g) {
             SetCell(g, 3, 3, 1);
             t.ClickButton(kButtonCommand, 0);
         }, 1},
        {"new on an empty field", [](ToolsTest& t, GameState& g) { t.ClickButton(kButtonCommand, 0); }, 0},
        {"a turn", [](ToolsTest& t, GameState& g) {
             SetCell(g, 3, 3, 1);
             t.ClickButton(kButtonCommand, 10);
         }, 1},
        {"a cancelled load", [](ToolsTest& t, GameState& g) {
             SetCell(g, 3, 3, 1);
             t.ClickButton(kButtonCommand, 2);  // the headless file chooser cancels
         }, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Menu();
        g.drawtype1 = 1;
        c.act(*this, g);
        EXPECT_EQ(GetHistoryStats(g).undoSteps, c.steps);
    }
}

TEST_F(ToolsTest, TypingRunUndoesAsOne) {
    GameState& g = Menu();
    std::vector<uint8_t> before = CellsSnapshot(g);
    SelectTool(g, kToolText);
    Click(60, 100, 1);
    g.drawtype1 = 1;
    for (char c : std::string("Hi there")) HandleKey(g, c);
    ASSERT_FALSE(CellsWith(g, g.textElement).empty());
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(CellsSnapshot(g), before);
}

TEST_F(ToolsTest, HistoryStaysWithinItsBudgetAtFullSize) {
    // A full-size playfield of fine-grained mixed elements (worse for the
    // compressor than any settled world) and more steps than fit.
    GameState& g = Load(nullptr, 1920, 1905);
    Cells c = PlayfieldCells(g);
    ScriptRandom({});
    for (int step = 0; step < 30; ++step) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if ((x + y + step) % 7 == 0) c.at(x, y) = static_cast<uint8_t>(NextRandom() % 8);
        ASSERT_TRUE(SaveSnapshot(g));
        HistoryStats stats = GetHistoryStats(g);
        ASSERT_LE(stats.bytes, kHistoryBudget);
    }
    HistoryStats stats = GetHistoryStats(g);
    EXPECT_GE(stats.undoSteps, 20);
    EXPECT_LE(stats.undoSteps, static_cast<int>(kHistorySteps));
}

TEST_F(ToolsTest, HistoryDropsTheOldestStepsFirst) {
    GameState& g = Load(nullptr, 40, 40);
    for (int i = 0; i < kHistorySteps + 5; ++i) {
        SetCell(g, 0, 0, i % 200 + 1);
        SetCell(g, 1, 0, i / 200);
        ASSERT_TRUE(SaveSnapshot(g));
    }
    EXPECT_EQ(GetHistoryStats(g).undoSteps, kHistorySteps);
    int back = 0;
    while (UndoPlayfield(g)) ++back;
    EXPECT_EQ(back, kHistorySteps);
    // The oldest kept is the sixth snapshot taken.
    EXPECT_EQ(Cell(g, 0, 0), 6);
}

TEST_F(ToolsTest, SpaceResumesAtTheSpeedThatRanBefore) {
    struct Case { int running; bool viaButton; int resumed; } cases[] = {
        {150, false, 150}, {10000, false, 10000}, {20, true, 20}, {0, false, 60}};
    for (auto c : cases) {
        SCOPED_TRACE(c.running);
        GameState& g = Menu();
        g.speed = c.running;
        if (c.viaButton) {
            ClickButton(kButtonCommand, 4);  // "pause"
        } else if (c.running != 0) {
            TogglePause(g);
        }
        EXPECT_EQ(g.speed, 0);
        TogglePause(g);
        EXPECT_EQ(g.speed, c.resumed);
    }
}

TEST_F(ToolsTest, SingleStepIsExactlyOneTick) {
    // Twin games: one steps through the tool, the other by hand.
    const char* config =
        "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
        "Element None Grit 200 200 0 30 3 2 1 0 Grit 1 Text Grit\n"
        "Element None Water 0 0 200 20 2 10 1 0 Water 2 Text Water\n"
        "On Tick Draw Water Line 0 0 50 0\n";
    GameState* twin = MakeGame(config);
    ASSERT_NE(twin, nullptr);
    GameState& g = Load(config);
    for (GameState* s : {&g, twin}) {
        for (int x = 0; x < 60; x += 2) SetCell(*s, x, 20 + x / 3, 1);
        s->timer[0] = Timer{1, FindEvent(*s, "Tick")};
        s->speed = 0;
    }
    ResetRandom();
    StepOnce(g);
    ResetRandom();
    TickTimers(*twin);
    SimulationStep(*twin);
    EXPECT_EQ(CellsSnapshot(g), CellsSnapshot(*twin));
    EXPECT_FALSE(CellsWith(g, 2).empty());  // the timer fired: its line was drawn
    EXPECT_EQ(g.speed, 0);
    FreeGame(twin);

    // A running game is paused first, and resumes at its speed.
    g.speed = 500;
    StepOnce(g);
    EXPECT_EQ(g.speed, 0);
    TogglePause(g);
    EXPECT_EQ(g.speed, 500);
}

TEST_F(ToolsTest, KeysOnlyWhereTheGameLeavesThemUnused) {
    const int ctrl = 0x0040, shift = 0x0001, alt = 0x0100;
    struct Case { int sym, unicode, mods; bool cursor; ToolCommand tool; } cases[] = {
        {SDLK_SPACE, ' ', 0, false, kToolKeyPause},
        {SDLK_SPACE, ' ', 0, true, kToolKeyNone},  // typed by the text tool
        {SDLK_f, 'f', 0, false, kToolKeyStep},
        {SDLK_f, 'F', shift, false, kToolKeyStep},
        {SDLK_z, 'z', 0, false, kToolKeyMagnifier},
        {SDLK_z, 26, ctrl, false, kToolKeyUndo},
        {SDLK_z, 26, ctrl, true, kToolKeyUndo},  // Ctrl never types: it undoes while typing too
        {SDLK_z, 26, ctrl | shift, false, kToolKeyRedo},
        {SDLK_y, 25, ctrl, false, kToolKeyRedo},
        {SDLK_z, 0, ctrl | alt, false, kToolKeyNone},
        {SDLK_e, 'e', 0, false, kToolKeyPick},
        {SDLK_e, 'e', alt, false, kToolKeyNone},
        {SDLK_i, 'i', 0, false, kToolKeyEmptyOnly},
        {SDLK_INSERT, 0, 0, true, kToolKeyEmptyOnly},
        {SDLK_SLASH, '?', shift, false, kToolKeyHelp},
        {SDLK_SLASH, '?', shift, true, kToolKeyNone},
        {SDLK_F1, 0, 0, true, kToolKeyHelp},
        {SDLK_F11, 0, 0, true, kToolKeyZoom},
        {SDLK_a, 'a', 0, false, kToolKeyNone},
        {SDLK_b, 2, ctrl, false, kToolKeyNone},
        // Stamps.
        {SDLK_c, 3, ctrl, false, kToolKeyCopy},
        {SDLK_x, 24, ctrl, false, kToolKeyCut},
        {SDLK_v, 22, ctrl, false, kToolKeyPaste},
        {SDLK_v, 22, ctrl, true, kToolKeyPaste},
        {SDLK_q, 'q', alt, true, kToolKeyNone},  // neither a tool nor a letter (TypesLetter)
        {SDLK_r, 'r', 0, false, kToolKeyTurnStamp},
        {SDLK_r, 'R', shift, false, kToolKeyMirrorStamp},
        {SDLK_r, 'R', 0, false, kToolKeyTurnStamp},  // Caps Lock alone turns
        {SDLK_r, 18, ctrl | shift, false, kToolKeyFlipStamp},
        {SDLK_r, 18, ctrl, false, kToolKeyNone},
        {SDLK_r, 'r', 0, true, kToolKeyNone},
        {SDLK_s, 's', 0, false, kToolKeySaveStamp},
        {SDLK_k, 'k', 0, false, kToolKeyLibrary},
        {SDLK_k, 'k', 0, true, kToolKeyNone},
        {SDLK_ESCAPE, 27, 0, false, kToolKeyLeaveStamp},
        {SDLK_ESCAPE, 27, 0, true, kToolKeyNone},  // typed by the text tool
        {SDLK_DELETE, 127, 0, false, kToolKeyDeleteStamp},
        {SDLK_PAGEUP, 0, 0, false, kToolKeyPageUp},
        {SDLK_PAGEDOWN, 0, 0, false, kToolKeyPageDown},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.sym << " " << c.unicode << " mods " << c.mods << " cursor " << c.cursor);
        EXPECT_EQ(ToolKeyFor(c.sym, c.unicode, c.mods, c.cursor), c.tool);
    }
}

TEST_F(ToolsTest, KeysReachTheToolsThroughTheEventDispatch) {
    GameState& g = Menu();
    LoopState loop{};
    gPlatform.mouseState = ScriptedPointerAt;
    auto press = [&](int sym, int unicode, int mods) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDLKey>(sym);
        e.key.keysym.unicode = static_cast<Uint16>(unicode);
        e.key.keysym.mod = static_cast<SDLMod>(mods);
        DispatchEvent(g, loop, e);
    };
    g.speed = 150;
    press(SDLK_SPACE, ' ', 0);
    EXPECT_EQ(g.speed, 0);
    SetCell(g, 10, 10, 2);
    ScriptedPointerX() = 50;
    ScriptedPointerY() = 50;
    press(SDLK_e, 'e', 0);
    EXPECT_EQ(g.drawtype1, 2);
    // With a text cursor the same keys type.
    SelectTool(g, kToolText);
    TestMouseMask() = 1;
    Click(60, 120, 1);
    ASSERT_NE(g.textElement, -1);
    int x = g.textX;
    press(SDLK_e, 'e', 0);
    EXPECT_GT(g.textX, x);
    press(SDLK_SPACE, ' ', 0);
    EXPECT_EQ(g.speed, 0);
}

TEST_F(ToolsTest, WheelAndResizeEventsWithTheToolsInUse) {
    GameState& g = Load("Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\nSet windowscale 2\n", 421, 420);
    LoopState loop{};
    gPlatform.mouseState = ScriptedPointerAt;
    auto dispatch = [&](SDL_Event e) { DispatchEvent(g, loop, e); };
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEBUTTONDOWN;
    wheel.button.button = SDL_BUTTON_WHEELUP;
    // Ctrl+wheel zooms an open magnifier and leaves the brush alone; with
    // the magnifier closed, or without Ctrl, the wheel sizes the brush.
    ToggleMagnifier(g);
    TestModState() = 0x0040;
    dispatch(wheel);
    EXPECT_EQ(g.tools.magnifierFactor, kMagnifierDefault + 1);
    EXPECT_EQ(g.drawsize, 18);
    TestModState() = 0;
    dispatch(wheel);
    EXPECT_EQ(g.drawsize, 19);
    ToggleMagnifier(g);
    TestModState() = 0x0040;
    dispatch(wheel);
    EXPECT_EQ(g.drawsize, WheelUpSize(19));

    // At window scale 2 a resize counts in screen pixels, and the zoomed
    // window announcing its own size resizes nothing.
    SDL_Event resize{};
    resize.type = SDL_VIDEORESIZE;
    resize.resize.w = 2 * (421 + 79);
    resize.resize.h = 2 * (420 + 94);
    dispatch(resize);
    EXPECT_EQ(g.playfieldWidth, 421);
    EXPECT_EQ(g.playfieldHeight, 420);
    resize.resize.w = 1200;
    resize.resize.h = 1100;
    dispatch(resize);
    EXPECT_EQ(g.playfieldWidth, 521);
    EXPECT_EQ(g.playfieldHeight, 456);
}

TEST_F(ToolsTest, EyedropperTakesTheElementUnderThePointer) {
    GameState& g = Menu();
    SetCell(g, 30, 40, 7);  // Oil, group 2
    ASSERT_TRUE(PickElement(g, 70, 80));
    EXPECT_EQ(g.drawtype1, 7);
    EXPECT_EQ(g.drawgroup, 2);
    // The element column now shows the element's group, as after a click.
    EXPECT_NE(FindEntry(g, kButtonElement, 7), nullptr);
    struct Case { int x, y; } outside[] = {{39, 80}, {70, 39}, {240, 80}, {70, 240}, {5, 5}};
    for (auto c : outside) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_FALSE(PickElement(g, c.x, c.y));
        EXPECT_EQ(g.drawtype1, 7);
    }
}

TEST_F(ToolsTest, PaintingOnlyIntoEmptyCellsKeepsFilledOnes) {
    struct Case { const char* name; int tool; int size; } cases[] = {
        {"circle", kToolCircle, 10}, {"ring", kToolRing, 10}, {"horizontal", kToolHorizontal, 20},
        {"vertical", kToolVertical, 20}, {"random", kToolRandom, 10}, {"size 1", kToolCircle, 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Menu();
        g.randomBrush = 200;  // every position of the square
        // Every other cell holds an element, so each shape meets both kinds.
        for (int y = 0; y < g.playfieldHeight; ++y)
            for (int x = 0; x < g.playfieldWidth; ++x)
                if ((x + y) % 2 == 0) SetCell(g, x, y, 1 + x % 2);
        std::vector<uint8_t> filled = CellsSnapshot(g);
        std::vector<uint8_t> outside = OutsideCells(g);
        g.tools.emptyOnly = true;
        g.drawbrush = c.tool;
        g.drawsize = c.size;
        g.drawtype1 = 3;
        Stroke({{140, 100}, {150, 104}});
        std::vector<uint8_t> now = CellsSnapshot(g);
        int painted = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (filled[i] != 0) {
                ASSERT_EQ(now[i], filled[i]) << "cell " << i;
            }
            if (filled[i] == 0 && now[i] == 3) ++painted;
        }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(OutsideCells(g), outside);
        // Off again, the same dabs paint over filled cells too.
        g.tools.emptyOnly = false;
        Stroke({{140, 100}, {150, 104}});
        now = CellsSnapshot(g);
        int over = 0;
        for (size_t i = 0; i < now.size(); ++i) over += filled[i] != 0 && now[i] == 3;
        EXPECT_GT(over, 0);
    }
}

TEST_F(ToolsTest, TextOnlyIntoEmptyCellsAndTheModeIsShown) {
    GameState& g = Menu();
    const std::string plain = FormatStatusLine(g, 60, 0);
    FillCells(g, 1);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < g.playfieldHeight; ++y) SetCell(g, 60 + x, y, 0);
    std::vector<uint8_t> before = CellsSnapshot(g);
    ToggleEmptyOnly(g);
    EXPECT_NE(FormatStatusLine(g, 60, 0).find("Into empty only"), std::string::npos);
    SelectTool(g, kToolText);
    Click(95, 120, 1);
    g.textElement = 3;
    for (char ch : std::string("WWWWWW")) HandleKey(g, ch);
    std::vector<uint8_t> now = CellsSnapshot(g);
    int written = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        if (before[i] != 0) {
            ASSERT_EQ(now[i], before[i]);
        }
        if (now[i] == 3) ++written;
    }
    EXPECT_GT(written, 0);
    ToggleEmptyOnly(g);
    EXPECT_EQ(FormatStatusLine(g, 60, 0), plain);
}

TEST_F(ToolsTest, MagnifierBoxStaysInsideThePlayfield) {
    GameState& g = Menu(300, 260);
    ToggleMagnifier(g);
    struct Case { int x, y; } pointers[] = {{40, 40}, {339, 40}, {40, 299}, {339, 299}, {190, 170}, {100, 280}};
    for (auto p : pointers) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        MagnifierPlace m;
        ASSERT_TRUE(MagnifierBox(g, p.x, p.y, &m));
        EXPECT_GE(m.bx, 40);
        EXPECT_GE(m.by, 40);
        EXPECT_LE(m.bx + m.side, 340);
        EXPECT_LE(m.by + m.side, 300);
        EXPECT_GE(m.side / m.cells, 4);
        // The pointer itself is not covered.
        EXPECT_FALSE(p.x >= m.bx && p.x < m.bx + m.side && p.y >= m.by && p.y < m.by + m.side);
        // The cells shown are around the pointer.
        EXPECT_LE(m.sx, p.x);
        EXPECT_GT(m.sx + m.cells, p.x);
    }
    MagnifierPlace m;
    EXPECT_FALSE(MagnifierBox(g, 20, 100, &m));  // over the menu: no box
    ToggleMagnifier(g);
    EXPECT_FALSE(MagnifierBox(g, 190, 170, &m));
}

TEST_F(ToolsTest, MagnifierNeverChangesACell) {
    GameState& g = Menu();
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x) SetCell(g, x, y, (x * 7 + y * 3) % 5);
    std::vector<uint8_t> cells = CellsSnapshot(g);
    std::vector<uint8_t> menu = OutsideCells(g);
    gPlatform.mouseState = ScriptedPointerAt;
    ToggleMagnifier(g);
    ChangeMagnifier(g, 100);
    EXPECT_EQ(g.tools.magnifierFactor, kMagnifierMax);
    ChangeMagnifier(g, -100);
    EXPECT_EQ(g.tools.magnifierFactor, kMagnifierMin);
    struct Case { int x, y; } pointers[] = {{100, 100}, {45, 230}, {235, 45}};
    for (auto p : pointers) {
        ScriptedPointerX() = p.x;
        ScriptedPointerY() = p.y;
        FlipScreen(g);
        RedrawMenu(g);
    }
    EXPECT_EQ(CellsSnapshot(g), cells);
    EXPECT_EQ(OutsideCells(g), menu);
}

TEST_F(ToolsTest, WindowZoomFromTheSettingsAndTheKey) {
    GameState& g = Load("Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\nSet windowscale 2\n", 100, 80);
    EXPECT_EQ(WindowScale(g), 2);
    ASSERT_FALSE(ScaledTo().empty());
    EXPECT_EQ(ScaledTo().back(), std::make_pair(2 * 179, 2 * 174));
    // The zoomed window reporting its own size is no resize; a real resize
    // of the zoomed window is counted in screen pixels.
    int w = 2 * 179, h = 2 * 174;
    EXPECT_FALSE(ScaledResize(g, &w, &h));
    w = 1200;
    h = 1100;
    EXPECT_TRUE(ScaledResize(g, &w, &h));
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 550);

    SetCell(g, 99, 79, 2);
    SetWindowScale(g, 3);
    EXPECT_EQ(ScaledTo().back(), std::make_pair(3 * 179, 3 * 174));
    EXPECT_EQ(Cell(g, 99, 79), 2);  // the cells stay
    EXPECT_EQ(g.playfieldWidth, 100);
    SetWindowScale(g, 1);
    EXPECT_EQ(ScaledTo().back(), std::make_pair(179, 174));

    struct Case { int set; int scale; } cases[] = {{0, 1}, {1, 1}, {3, 3}, {7, 3}, {-4, 1}};
    for (auto c : cases) {
        g.tools.windowScale = c.set;
        EXPECT_EQ(WindowScale(g), c.scale) << c.set;
    }
    // Without the setting the window is never touched.
    ScaledTo().clear();
    GameState& plain = Load(nullptr, 100, 80);
    SetPlayfieldSize(plain, 120, 90);
    EXPECT_TRUE(ScaledTo().empty());
    w = 700;
    h = 650;
    EXPECT_TRUE(ScaledResize(plain, &w, &h));
    EXPECT_EQ(w, 700);
}

TEST_F(ToolsTest, UndoAndStepButtonsOnlyWithTheirPictures) {
    GameState& g = Load(ConfiguredMenu().c_str(), 600, 420);
    int commands = 0;
    for (int i = 0; i < g.buttonCount; ++i) commands += g.buttonKind[i] == kButtonCommand;
    EXPECT_EQ(commands, 10);  // not square: no turns, and no undo or step
    std::string hex = "HEX " + std::string(256, 'F') + " 200 200 0";
    GameState& h = Load((ConfiguredMenu() + "Icon undo " + hex + "\nIcon step " + hex + "\n").c_str(), 600, 420);
    ASSERT_NE(FindEntry(h, kButtonCommand, 12), nullptr);
    ASSERT_NE(FindEntry(h, kButtonCommand, 13), nullptr);
    EXPECT_EQ(IconButton("undo"), 590);
    EXPECT_EQ(IconButton("step"), 591);

    // "undo" with the left button undoes, with the right one redoes;
    // "step" runs one tick of a paused game.
    h.drawtype1 = 1;
    Stroke({{300, 200}});
    std::vector<uint8_t> painted = CellsSnapshot(h);
    ClickButton(kButtonCommand, 12);
    EXPECT_EQ(CellsWith(h, 1).size(), 0u);
    ClickButton(kButtonCommand, 12, 4);
    EXPECT_EQ(CellsSnapshot(h), painted);
    h.speed = 60;
    ClickButton(kButtonCommand, 13);
    EXPECT_EQ(h.speed, 0);
    EXPECT_NE(CellsSnapshot(h), painted);  // the sand fell one step
}

namespace {

std::string& ChosenFile() {
    static std::string path;
    return path;
}
bool ChooseScripted(const char*, const char*, int, std::string* path) {
    *path = ChosenFile();
    return true;
}

}  // namespace

TEST_F(ToolsTest, ControlKeysWhileTypingEditInsteadOfStamping) {
    GameState& g = Menu();
    g.drawtype1 = 1;
    SelectTool(g, kToolText);
    Click(60, 100, 1);
    const std::vector<uint8_t> empty = CellsSnapshot(g);
    // Return, Tab and the other control characters stamp nothing.
    for (int code : {13, 9, 10, 1, 31, 127}) {
        SCOPED_TRACE(code);
        int x = g.textX;
        HandleKey(g, code);
        EXPECT_EQ(g.textX, x);
        EXPECT_EQ(CellsSnapshot(g), empty);
    }
    HandleKey(g, 'H');
    const std::vector<uint8_t> afterH = CellsSnapshot(g);
    const int xAfterH = g.textX;
    HandleKey(g, 'W');
    ASSERT_NE(CellsSnapshot(g), afterH);
    // Backspace takes back the last letter, cells and cursor, then the one
    // before; with none left it does nothing.
    HandleKey(g, 8);
    EXPECT_EQ(CellsSnapshot(g), afterH);
    EXPECT_EQ(g.textX, xAfterH);
    HandleKey(g, 8);
    EXPECT_EQ(CellsSnapshot(g), empty);
    EXPECT_EQ(g.textX, 60);
    HandleKey(g, 8);
    EXPECT_EQ(CellsSnapshot(g), empty);
    // Typing everything back is no undo step of its own.
    EXPECT_FALSE(UndoPlayfield(g));
    // A letter typed again can be undone as before; Escape ends typing.
    HandleKey(g, 'a');
    HandleKey(g, 27);
    EXPECT_EQ(g.textElement, -1);
    std::vector<uint8_t> typed = CellsSnapshot(g);
    HandleKey(g, 'b');
    EXPECT_EQ(CellsSnapshot(g), typed);
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(CellsSnapshot(g), empty);
}

TEST_F(ToolsTest, ShrinkingTheWindowIsAnUndoStepWhenItCutsCells) {
    GameState& g = Load(nullptr, 500, 480);
    SetCell(g, 470, 10, 3);  // beyond the width of the smaller window
    SetCell(g, 5, 5, 2);
    ResizePlayfield(g, 600, 500);  // growing cuts nothing
    EXPECT_EQ(GetHistoryStats(g).undoSteps, 0);
    UndoPlayfield(g);
    ResizePlayfield(g, 500, 480);
    ResizePlayfield(g, 490, 480);  // cuts only empty cells
    EXPECT_EQ(GetHistoryStats(g).undoSteps, 0);
    ResizePlayfield(g, 420, 420);
    EXPECT_EQ(GetHistoryStats(g).undoSteps, 1);
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(g.playfieldWidth, 490);
    EXPECT_EQ(g.playfieldHeight, 480);
    EXPECT_EQ(Cell(g, 470, 10), 3);
    EXPECT_EQ(Cell(g, 5, 5), 2);

    // Rows below the new height count as well, through the resize event.
    LoopState loop{};
    SetCell(g, 0, 470, 4);
    SDL_Event resize{};
    resize.type = SDL_VIDEORESIZE;
    resize.resize.w = 490 + 79;
    resize.resize.h = 430 + 94;
    DispatchEvent(g, loop, resize);
    EXPECT_EQ(g.playfieldHeight, 430);
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(g.playfieldHeight, 480);
    EXPECT_EQ(Cell(g, 0, 470), 4);
}

TEST_F(ToolsTest, ZoomOnlyOffersScalesThatFitTheDesktop) {
    GameState& g = Load(nullptr, 420, 420);  // window 499 x 514
    struct Case { int from, deskW, deskH, next; } cases[] = {
        {1, 1920, 1200, 2},  // 998 x 1028 fits
        {2, 1920, 1200, 1},  // 1497 x 1542 would not
        {1, 1600, 1600, 2},
        {2, 1600, 1600, 3},
        {3, 1600, 1600, 1},
        {1, 1280, 1024, 1},  // not even twice fits
        {1, 0, 0, 2},        // desktop unknown: every scale
        {2, 0, 0, 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " on " << c.deskW << " x " << c.deskH);
        g.tools.windowScale = c.from;
        EXPECT_EQ(NextWindowScale(g, c.deskW, c.deskH), c.next);
    }
}

TEST_F(ToolsTest, LoadingASmallPictureKeepsEveryButtonInTheWindow) {
    ScratchDir dir;
    GameState* small = MakeGame(nullptr, 300, 200);
    SetCell(*small, 299, 199, 3);
    ASSERT_TRUE(SaveGameFile(*small, dir.file("small.png").c_str()));
    FreeGame(small);
    GameState& g = Load(ConfiguredMenu().c_str(), 420, 420);
    ChosenFile() = dir.file("small.png");
    gPlatform.chooseFile = ChooseScripted;
    for (int mask : {1, 4}) {
        SCOPED_TRACE(mask);
        SetPlayfieldSize(g, 500, 460);
        ClickButton(kButtonCommand, 2, mask);  // "load"

        EXPECT_EQ(g.playfieldWidth, 420);
        EXPECT_EQ(g.playfieldHeight, 420);
        if (mask == 1) {
            EXPECT_EQ(Cell(g, 299, 199), 3);
        }
        EXPECT_EQ(Cell(g, 300, 200), 0);
        for (const Entry& e : HitList(g)) {
            EXPECT_LE(e.x + e.w, g.screen->w) << e.kind << " " << e.index;
            EXPECT_LE(e.y + e.h, g.screen->h) << e.kind << " " << e.index;
        }
        // One undo step brings the old playfield back.
        ASSERT_TRUE(UndoPlayfield(g));
        EXPECT_EQ(g.playfieldWidth, 500);
    }
}

TEST_F(ToolsTest, AStrokeThatChangesNothingAddsNoUndoStep) {
    // Each case: a stroke that leaves every cell as it was, on a field
    // filled with `fill` around it. The earlier stroke's step stays the
    // newest, so the next undo takes that stroke back.
    struct Case { const char* name; int fill; int element; bool emptyOnly; } cases[] = {
        {"erasing empty space", 0, 0, false},
        {"into empty only, over filled cells", 2, 3, true},
        {"the same element over itself", 2, 2, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Menu();
        FreeHistory(g);
        g.drawsize = 4;
        g.drawtype1 = 1;
        Stroke({{60, 60}});  // one real step
        ASSERT_EQ(GetHistoryStats(g).undoSteps, 1);
        for (int y = 50; y < 70; ++y)
            for (int x = 50; x < 70; ++x) SetCell(g, x, y, c.fill);
        std::vector<uint8_t> before = CellsSnapshot(g);
        g.tools.emptyOnly = c.emptyOnly;
        g.drawtype1 = c.element;
        Stroke({{100, 100}, {102, 101}, {104, 102}});  // cells 60..64, inside the fill
        EXPECT_EQ(CellsSnapshot(g), before);
        EXPECT_EQ(GetHistoryStats(g).undoSteps, 1) << "the stroke that changed nothing kept a step";
        // A stroke that changes a cell keeps its step: the field before it.
        g.tools.emptyOnly = false;
        g.drawtype1 = 5;
        Stroke({{100, 100}});
        EXPECT_EQ(GetHistoryStats(g).undoSteps, 2);
        ASSERT_TRUE(UndoPlayfield(g));
        EXPECT_EQ(CellsSnapshot(g), before);
    }
    // Nor does it drop the steps that can be redone.
    GameState& g = Menu();
    FreeHistory(g);
    g.drawsize = 4;
    g.drawtype1 = 1;
    Stroke({{60, 60}});
    ASSERT_TRUE(UndoPlayfield(g));
    g.drawtype1 = 0;
    Stroke({{150, 150}});
    EXPECT_EQ(GetHistoryStats(g).redoSteps, 1);
    EXPECT_TRUE(RedoPlayfield(g));
}

TEST_F(ToolsTest, PaintingOnlyIntoEmptyCellsFillsEveryRunOfEmptyCells) {
    // Runs of empty and filled cells of every length from 1 to 40, starting
    // at every offset, so that runs begin and end inside and across the
    // words the fill takes in one go. One dab covering the whole field must
    // fill exactly the empty cells.
    GameState& g = Menu();
    uint32_t seed = 12345;
    auto next = [&](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int y = 0; y < g.playfieldHeight; ++y) {
        int x = 0;
        bool empty = y % 2 == 0;
        while (x < g.playfieldWidth) {
            int run = 1 + static_cast<int>(next(40));
            for (int i = 0; i < run && x < g.playfieldWidth; ++i, ++x) SetCell(g, x, y, empty ? 0 : 1 + x % 3);
            empty = !empty;
        }
    }
    std::vector<uint8_t> before = CellsSnapshot(g);
    g.tools.emptyOnly = true;
    g.drawbrush = kToolCircle;
    g.drawsize = 1000;
    g.drawtype1 = 7;
    Stroke({{40 + g.playfieldWidth / 2, 40 + g.playfieldHeight / 2}});
    std::vector<uint8_t> now = CellsSnapshot(g);
    size_t wrong = 0;
    for (size_t i = 0; i < now.size(); ++i) wrong += now[i] != (before[i] == 0 ? 7 : before[i]);
    EXPECT_EQ(wrong, 0u);
}
