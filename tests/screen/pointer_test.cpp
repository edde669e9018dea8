// Clicks on the menu, painting by mouse button, the text tool, the
// commands, the draw size and turning the playfield.
#include <climits>

#include "SDL_ttf.h"
#include "tests/screen/menu_fixture.h"

namespace {

int gSpeedHookCalls = 0;
int gEditorHookCalls = 0;
void CountSpeed(GameState&) { ++gSpeedHookCalls; }
void CountEditor(GameState&) { ++gEditorHookCalls; }

class PointerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gSpeedHookCalls = 0;
        gEditorHookCalls = 0;
        gPlatform.speedChanged = CountSpeed;
        gPlatform.openEditor = CountEditor;
    }
    // ClickButton: a click in the middle of a listed button.
    void ClickButton(int kind, int index, int mask) {
        const ButtonRect* r = FindEntry(*game, kind, index);
        ASSERT_NE(r, nullptr) << "kind " << kind << " index " << index;
        Click(r->x + r->w / 2, r->y + r->h / 2, mask);
    }
};

}  // namespace

TEST_F(PointerTest, ElementButtonsSelectByMouseButton) {
    struct Case { int mask; int t1, t2, t3; int group; } cases[] = {
        {1, 3, 0, 0, 1},  // left: drawtype1 and its group
        {2, 0, 3, 0, 6},  // middle
        {4, 0, 0, 3, 6},  // right
        {3, 0, 0, 3, 6},  // left and middle: the right button's element
        {5, 0, 0, 0, 6},  // other combinations select nothing
        {7, 0, 0, 0, 6},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.mask);
        GameState& g = Menu();
        g.drawtype1 = g.drawtype2 = g.drawtype3 = 0;
        g.drawgroup = 1;
        RedrawMenu(g);
        g.drawgroup = 6;  // the group the button's element does not belong to
        ClickButton(kButtonElement, 3, c.mask);
        EXPECT_EQ(g.drawtype1, c.t1);
        EXPECT_EQ(g.drawtype2, c.t2);
        EXPECT_EQ(g.drawtype3, c.t3);
        EXPECT_EQ(g.drawgroup, c.mask == 1 ? 1 : 6);
    }
}

TEST_F(PointerTest, PaintingUsesTheElementOfTheButtonsHeld) {
    struct Case { int mask; int element; } cases[] = {
        {1, 1}, {2, 2}, {4, 3}, {5, 1}, {3, 1}, {0, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mask);
        GameState& g = Menu();
        g.drawtype1 = 1;
        g.drawtype2 = 2;
        g.drawtype3 = 3;
        g.drawsize = 0;
        Click(100, 100, c.mask);
        EXPECT_EQ(Cell(g, 60, 60), c.element);
    }
}

TEST_F(PointerTest, SharedEdgeOfTwoToolsSelectsTheRightHandOne) {
    GameState& g = Menu();
    struct Case { int x; int tool; } cases[] = {
        {44, 0}, {63, 0}, {64, 1}, {84, 2}, {163, 5}, {164, 5} /* one beyond the last */};
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        g.drawbrush = kToolVertical;
        Click(c.x, 250, 1);
        EXPECT_EQ(g.drawbrush, c.tool);
    }
    g.drawbrush = kToolVertical;
    Click(165, 250, 1);
    EXPECT_EQ(g.drawbrush, kToolVertical);
}

TEST_F(PointerTest, GroupButtonsSelectTheGroupAndItsFirstElement) {
    GameState& g = Menu();
    ClickButton(kButtonGroup, 2, 1);
    EXPECT_EQ(g.drawgroup, 2);
    EXPECT_EQ(g.drawtype1, 7);
    // The element column now shows group 2.
    EXPECT_NE(FindEntry(g, kButtonElement, 7), nullptr);
    EXPECT_EQ(FindEntry(g, kButtonElement, 1), nullptr);
    // A group whose elements all lie above 100.
    g.elementGroup[7] = kNoGroup;
    g.elementGroup[150] = 2;
    g.elementGroup[200] = 2;
    ClickButton(kButtonGroup, 2, 1);
    EXPECT_EQ(g.drawtype1, 100);
    // A held button over a group does nothing.
    g.drawtype1 = 5;
    const ButtonRect* r = FindEntry(g, kButtonGroup, 1);
    HandlePointer(g, r->x + 2, r->y + 2, false);
    EXPECT_EQ(g.drawgroup, 2);
}

TEST_F(PointerTest, CommandsByMouseButton) {
    struct Case { int command; int mask; int speed; } cases[] = {
        {4, 1, 0},    {4, 4, 1},   {4, 2, 0},  {5, 1, 20},  {5, 4, 7},   {6, 1, 60},
        {6, 4, 150},  {7, 1, 10000}, {7, 4, 500}, {7, 5, 10000},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " mask " << c.mask);
        GameState& g = Menu();
        g.speed = 33;
        gSpeedHookCalls = 0;
        ClickButton(kButtonCommand, c.command, c.mask);
        EXPECT_EQ(g.speed, c.speed);
        EXPECT_EQ(gSpeedHookCalls, 1);  // once per click, not again while held
    }
}

namespace {
std::vector<std::string> gChosenTitles;
bool RecordChooser(const char* title, const char*, int, std::string*) {
    gChosenTitles.push_back(title);
    return false;
}
}  // namespace

TEST_F(PointerTest, LoadAsksForAFileOnlyForOneButtonAlone) {
    // Left loads, right loads with mapped colours; the middle button and
    // chords do nothing, while "save" takes any click.
    struct Case { int command, mask; const char* dialog; } cases[] = {
        {2, 1, "Load Game"}, {2, 4, "Load Game"}, {2, 2, nullptr}, {2, 3, nullptr}, {2, 5, nullptr},
        {1, 2, "Save Game"}, {1, 5, "Save Game"},
    };
    gPlatform.chooseFile = RecordChooser;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " mask " << c.mask);
        Menu();
        gChosenTitles.clear();
        ClickButton(kButtonCommand, c.command, c.mask);
        std::vector<std::string> expected;
        if (c.dialog) expected.push_back(c.dialog);
        EXPECT_EQ(gChosenTitles, expected);
    }
}

TEST_F(PointerTest, GravityAndBorderTwiceRestore) {
    GameState& g = Menu();
    std::vector<uint8_t> frame = OutsideCells(g);
    ClickButton(kButtonCommand, 8, 1);
    EXPECT_EQ(g.gravityDirection, -1);
    ClickButton(kButtonCommand, 8, 4);
    EXPECT_EQ(g.gravityDirection, 1);

    ClickButton(kButtonCommand, 9, 1);
    EXPECT_EQ(g.borderClosed, 1);
    EXPECT_EQ(ScreenPixel(g, 100, 39), kWall);
    EXPECT_EQ(ScreenPixel(g, 100, 240), kWall);
    ClickButton(kButtonCommand, 9, 1);
    EXPECT_EQ(g.borderClosed, 0);
    EXPECT_EQ(OutsideCells(g), frame);
}

TEST_F(PointerTest, ClearEditorAndTurnCommands) {
    GameState& g = Menu();
    FillCells(g, 2);
    SetCell(g, 0, 0, 3);
    ClickButton(kButtonCommand, 10, 1);  // turnright
    EXPECT_EQ(Cell(g, 199, 0), 3);
    ClickButton(kButtonCommand, 11, 1);  // turnleft
    EXPECT_EQ(Cell(g, 0, 0), 3);
    ClickButton(kButtonCommand, 3, 1);  // config
    EXPECT_EQ(gEditorHookCalls, 1);
    g.elementPresent[0] = 0;
    ClickButton(kButtonCommand, 0, 1);  // new
    EXPECT_TRUE(CellsWith(g, 2).empty());
    EXPECT_TRUE(CellsWith(g, 3).empty());
    EXPECT_EQ(g.elementPresent[0], 1);
    EXPECT_EQ(ScreenPixel(g, 39, 100), kWall);
}

TEST_F(PointerTest, SizeButtonsAndTheSlider) {
    GameState& g = Menu();
    ClickButton(kButtonSize, 6, 1);
    EXPECT_EQ(g.drawsize, 2);
    ClickButton(kButtonSize, 0, 2);
    EXPECT_EQ(g.drawsize, 58);
    // A held button dragged over a size button changes the size too.
    const ButtonRect* r = FindEntry(g, kButtonSize, 3);
    HandlePointer(g, r->x + 1, r->y + 1, false);
    EXPECT_EQ(g.drawsize, 18);

    // Right click toggles the slider, without changing the size.
    ClickButton(kButtonSize, 4, 4);
    EXPECT_EQ(g.sizeSlider, 1);
    EXPECT_EQ(g.drawsize, 18);
    r = FindEntry(g, kButtonSize, 7);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->w, 40);
    // d 40 is the column just beyond the right edge, which still hits.
    struct Case { int d; int size; } cases[] = {{0, 0}, {20, 62}, {39, 463}, {40, 500}};
    for (auto c : cases) {
        SCOPED_TRACE(c.d);
        Click(r->x + c.d, r->y + 5, 1);
        EXPECT_EQ(g.drawsize, c.size);
    }
    ClickButton(kButtonSize, 7, 4);
    EXPECT_EQ(g.sizeSlider, 0);
}

TEST_F(PointerTest, SliderSizeNeverDividesByZero) {
    struct Case { int d, w, size; } cases[] = {
        {20, 40, 62}, {0, 40, 0}, {8, 8, 512}, {4, 7, 93}, {7, 7, 499}, {8, 7, 744}, {1, 1, 499},
        {0, 0, 0},    {3, 0, 0},  {1290, 1290, 499}, {65535, 65535, 499},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " of " << c.w);
        EXPECT_EQ(SliderSize(c.d, c.w), c.size);
    }
    // Through a click on a narrow slider.
    GameState& g = Menu();
    MakePicture(g, kSliderPicture, 5, 30);
    g.sizeSlider = 1;
    RedrawMenu(g);
    const ButtonRect* r = FindEntry(g, kButtonSize, 7);
    ASSERT_NE(r, nullptr);
    Click(r->x + 5, r->y + 1, 1);
    EXPECT_EQ(g.drawsize, 499);
}

TEST_F(PointerTest, PlayfieldTestCountsTheBottomFrameRowNotTheTopRow) {
    GameState& g = Menu();
    g.drawsize = 2;
    g.drawtype1 = 1;
    Click(100, 40, 1);
    EXPECT_TRUE(CellsWith(g, 1).empty());
    Click(100, 240, 1);
    auto cells = CellsWith(g, 1);
    EXPECT_EQ(cells.size(), 1u + 3u);  // the rows above the centre: 3 cells and 1 cell
    for (auto c : cells) EXPECT_LT(c.second, 240);
    EXPECT_EQ(ScreenPixel(g, 100, 240), kVoid);
    struct Case { int x, y; bool inside; } cases[] = {
        {40, 41, true}, {39, 100, false}, {239, 100, true}, {240, 100, false},
        {100, 40, false}, {100, 41, true}, {100, 240, true}, {100, 241, false}};
    for (auto c : cases) EXPECT_EQ(InsidePlayfield(g, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(PointerTest, TextToolStampsTypedCharactersAtTheCursor) {
    GameState& g = Menu();
    g.drawtype1 = 2;
    g.drawbrush = kToolText;
    Click(100, 200, 1);
    EXPECT_TRUE(CellsWith(g, 2).empty());  // a click only places the cursor
    EXPECT_EQ(g.textElement, 2);
    int wa = 0, wb = 0, h = 0;
    TTF_SizeText(g.textFont, "a", &wa, &h);
    TTF_SizeText(g.textFont, "b", &wb, &h);
    HandleKey(g, 'a');
    EXPECT_EQ(g.textX, 100 + wa);
    auto first = CellsWith(g, 2);
    ASSERT_FALSE(first.empty());
    for (auto c : first) {
        EXPECT_GE(c.first, 100);
        EXPECT_LT(c.first, 100 + wa);
        EXPECT_LT(c.second, 200);  // "a" sits on the baseline
    }
    g.drawtype1 = 3;  // the cursor keeps its element
    HandleKey(g, 'b');
    EXPECT_EQ(g.textX, 100 + wa + wb);
    auto both = CellsWith(g, 2);
    EXPECT_GT(both.size(), first.size());
    for (auto c : both) EXPECT_LT(c.first, 100 + wa + wb);
    EXPECT_TRUE(CellsWith(g, 3).empty());

    // Any pointer action in the playfield with another tool ends the text.
    g.drawbrush = kToolCircle;
    Click(150, 150, 1);
    EXPECT_EQ(g.textElement, -1);
    auto before = CellsWith(g, 2);
    HandleKey(g, 'c');
    EXPECT_EQ(CellsWith(g, 2), before);
}

TEST_F(PointerTest, UntypableKeyCodesNeverReachTheTextTool) {
    GameState& g = Menu();
    g.drawtype1 = 2;
    g.drawbrush = kToolText;
    Click(100, 200, 1);
    LoopState loop{};
    struct Case { int code; bool stamps; } cases[] = {
        {0, false}, {128, false}, {200, false}, {65535, false}, {'x', true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.code);
        int x = g.textX;
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.unicode = static_cast<Uint16>(c.code);
        DispatchEvent(g, loop, event);
        EXPECT_EQ(g.textX != x, c.stamps);
        EXPECT_EQ(!CellsWith(g, 2).empty(), c.stamps);
    }
}

TEST_F(PointerTest, DrawSizeReopensTheTextFont) {
    GameState& g = Menu();
    struct Case { int size; bool font; } cases[] = {
        {30, true}, {1, true}, {0, false}, {-4, false}, {INT_MIN, false}, {INT_MAX, false}, {18, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.size);
        SetDrawSize(g, c.size);
        EXPECT_EQ(g.drawsize, c.size);
        EXPECT_EQ(g.textFont != nullptr, c.font);
    }
    SetDrawSize(g, 0);
    g.textElement = 2;
    g.textX = 100;
    g.textY = 100;
    HandleKey(g, 'a');
    EXPECT_EQ(g.textX, 100);  // no font: nothing stamped, the cursor stays
    EXPECT_TRUE(CellsWith(g, 2).empty());
    // A font file that is not there leaves the text tool without a font.
    SetTextFontPath(g, "/nonexistent/font.ttf");
    SetDrawSize(g, 20);
    EXPECT_EQ(g.textFont, nullptr);
    // A path too long for the record is refused; the old one stays.
    EXPECT_FALSE(SetTextFontPath(g, std::string(kFontPathSize, 'x').c_str()));
    EXPECT_STREQ(g.input.textFontPath, "/nonexistent/font.ttf");
}

TEST_F(PointerTest, FourTurnsRestoreThePlayfield) {
    GameState& g = Menu();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) SetCell(g, x, y, (x * 7 + y * 13) % 11);
    std::vector<int> before;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) before.push_back(Cell(g, x, y));
    Rotate(g, true);
    EXPECT_EQ(Cell(g, 199 - 10, 3), before[10 * 200 + 3]);  // (x, y) goes to (H - 1 - y, x)
    Rotate(g, false);
    EXPECT_EQ(Cell(g, 3, 10), before[10 * 200 + 3]);
    for (int i = 0; i < 4; ++i) Rotate(g, true);
    std::vector<int> after;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) after.push_back(Cell(g, x, y));
    EXPECT_EQ(after, before);

    GameState& wide = Menu(220, 200);
    SetCell(wide, 0, 0, 5);
    Rotate(wide, true);
    EXPECT_EQ(Cell(wide, 0, 0), 5);
    EXPECT_EQ(Cell(wide, 199, 0), 0);
}

TEST_F(PointerTest, AnyClickOrKeyKeepsTheFrameAndTables) {
    // Clicks, drags and keys all over the window and beyond it, with every
    // mask, tool and a range of sizes including absurd ones.
    GameState& g = Menu();
    ScriptRandom({});
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    const int sizes[] = {0, 1, 18, 58, 499, 1000, 100000, -3, INT_MAX};
    for (int i = 0; i < 400; ++i) {
        // Keep away from the commands that would rotate or clear the field.
        if (next(4) == 0) g.drawsize = sizes[next(9)];
        TestMouseMask() = next(8);
        TestModState() = next(2) ? 0 : (KMOD_LCTRL * next(2) | KMOD_LALT * next(2) | KMOD_LSHIFT * next(2));
        int x = next(400) - 60, y = next(400) - 60;
        HandlePointer(g, x, y, next(2) == 0);
        if (next(5) == 0) HandleKey(g, 1 + next(127));
        ASSERT_GE(g.buttonCount, 0);
        ASSERT_LE(g.buttonCount, kMaxButtons);
        for (int j = 39; j <= 240; ++j) {
            ASSERT_EQ(ScreenPixel(g, 39, j), kWall);
            ASSERT_EQ(ScreenPixel(g, 240, j), kWall);
        }
    }
    HandlePointer(g, INT_MIN, INT_MAX, true);
    HandlePointer(g, INT_MAX, INT_MIN, false);
}

TEST_F(PointerTest, EveryCommandOfAConfiguredMenu) {
    // Each command button of a configured menu clicked with the left and
    // the right button, found through the hit list as the pointer finds it.
    std::string config = ConfiguredMenu();
    struct Case {
        const char* name;
        int command, mask;
        int speed, gravity, border, editorCalls;
        bool cleared, turned;
    } cases[] = {
        {"new", 0, 1, 33, 1, 0, 0, true, false},
        {"save", 1, 1, 33, 1, 0, 0, false, false},
        {"load", 2, 4, 33, 1, 0, 0, false, false},
        {"config", 3, 1, 33, 1, 0, 1, false, false},
        {"pause", 4, 1, 0, 1, 0, 0, false, false},
        {"pause right", 4, 4, 1, 1, 0, 0, false, false},
        {"slow", 5, 1, 20, 1, 0, 0, false, false},
        {"slow right", 5, 4, 7, 1, 0, 0, false, false},
        {"play", 6, 1, 60, 1, 0, 0, false, false},
        {"play right", 6, 4, 150, 1, 0, 0, false, false},
        {"fast", 7, 1, 10000, 1, 0, 0, false, false},
        {"fast right", 7, 4, 500, 1, 0, 0, false, false},
        {"gravity", 8, 1, 33, -1, 0, 0, false, false},
        {"border", 9, 4, 33, 1, 1, 0, false, false},
        {"turnright", 10, 1, 33, 1, 0, 0, false, true},
        {"turnleft", 11, 4, 33, 1, 0, 0, false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Load(config.c_str(), 120, 120);
        g.speed = 33;
        gEditorHookCalls = 0;
        SetCell(g, 0, 5, 1);
        ClickButton(kButtonCommand, c.command, c.mask);
        EXPECT_EQ(g.speed, c.speed);
        EXPECT_EQ(g.gravityDirection, c.gravity);
        EXPECT_EQ(g.borderClosed, c.border);
        EXPECT_EQ(gEditorHookCalls, c.editorCalls);
        EXPECT_EQ(Cell(g, 0, 5), c.cleared || c.turned ? 0 : 1);
        EXPECT_EQ(CellsWith(g, 1).empty(), c.cleared);
        EXPECT_EQ(g.playfieldWidth, 120);
    }
}

TEST_F(PointerTest, QuickClickThroughTheEventCountsItsButton) {
    // Press and release both came before the game looked: the mouse state
    // says no button, yet the press event names one.
    struct Case { int sdlButton; int t1, t3; } cases[] = {{SDL_BUTTON_LEFT, 3, 0}, {SDL_BUTTON_RIGHT, 0, 3}};
    for (auto c : cases) {
        SCOPED_TRACE(c.sdlButton);
        GameState& g = Menu();
        g.drawtype1 = g.drawtype3 = 0;
        TestMouseMask() = 0;
        const ButtonRect* r = FindEntry(g, kButtonElement, 3);
        ASSERT_NE(r, nullptr);
        LoopState loop{};
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = static_cast<Uint8>(c.sdlButton);
        event.button.x = static_cast<Uint16>(r->x + 3);
        event.button.y = static_cast<Uint16>(r->y + 3);
        DispatchEvent(g, loop, event);
        EXPECT_EQ(g.drawtype1, c.t1);
        EXPECT_EQ(g.drawtype3, c.t3);
        // The press counts once: the next reading is the real state again.
        int x, y;
        EXPECT_EQ(MouseButtons(g, &x, &y), 0);
    }
}

TEST_F(PointerTest, ReleasedButtonsAndStrokePointsBelongToTheirGame) {
    // A dialog in one game masks the buttons of that game only, and a new
    // game starts its strokes afresh.
    GameState& first = Menu();
    HandlePointer(first, 120, 120, true);
    ReleaseMouseButtons(first, true);
    int x, y;
    EXPECT_EQ(MouseButtons(first, &x, &y), 0);

    GameState* second = MakeGame(nullptr, 200, 200);
    ASSERT_NE(second, nullptr);
    BuildTestMenu(*second);
    EXPECT_EQ(MouseButtons(*second, &x, &y), 1);
    EXPECT_FALSE(second->input.strokeStarted);
    const ButtonRect* r = FindEntry(*second, kButtonElement, 3);
    ASSERT_NE(r, nullptr);
    HandlePointer(*second, r->x + 2, r->y + 2, true);
    EXPECT_EQ(second->drawtype1, 3);
    EXPECT_EQ(second->input.strokeAnchorX, r->x + 2);
    FreeGame(second);
}
