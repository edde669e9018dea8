// The menu frame: the hit list's layout and order, the Wall/Void frame,
// selection outlines, skipped buttons, the size number and the status line.
#include <set>
#include <string>
#include <vector>

#include "SDL_ttf.h"
#include "screen/buttons.h"
#include "tests/screen/menu_fixture.h"

using MenuTest = ScreenTest;

TEST_F(MenuTest, HitListFollowsMenuOrderAndLayout) {
    GameState& g = Menu();
    const int G = kButtonGroup, E = kButtonElement, T = kButtonTool, S = kButtonSize, C = kButtonCommand;
    std::vector<Entry> expected = {
        // Groups by order, ties by index; -5 and 10001 hidden, 10000 last.
        {G, 6, 4, 40, 30, 20}, {G, 1, 4, 62, 30, 20}, {G, 2, 4, 84, 30, 20},
        {G, 0, 4, 106, 30, 20}, {G, 5, 4, 128, 30, 20},
        // Elements of group 1 by order, ties by id.
        {E, 2, 244, 40, 30, 20}, {E, 1, 244, 62, 30, 20}, {E, 3, 244, 84, 30, 20},
        {T, 0, 44, 243, 20, 30}, {T, 1, 64, 243, 20, 30}, {T, 2, 84, 243, 20, 30},
        {T, 3, 104, 243, 20, 30}, {T, 4, 124, 243, 20, 30}, {T, 5, 144, 243, 20, 30},
        // Size 0 ends at W + 36; size 6 is leftmost.
        {S, 0, 226, 243, 10, 30}, {S, 1, 216, 243, 10, 30}, {S, 2, 206, 243, 10, 30},
        {S, 3, 196, 243, 10, 30}, {S, 4, 186, 243, 10, 30}, {S, 5, 176, 243, 10, 30},
        {S, 6, 166, 243, 10, 30},
    };
    for (int k = 0; k < 12; ++k) expected.push_back({C, k, 44 + 16 * k, 4, 12, 30});
    EXPECT_EQ(HitList(g), expected);
}

TEST_F(MenuTest, TurnsOnlyOnASquarePlayfield) {
    struct Case { int w, h; bool turns; } cases[] = {{200, 200, true}, {220, 200, false}, {200, 230, false}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        GameState& g = Menu(c.w, c.h);
        EXPECT_NE(FindEntry(g, kButtonCommand, 9), nullptr);
        EXPECT_EQ(FindEntry(g, kButtonCommand, 10) != nullptr, c.turns);
        EXPECT_EQ(FindEntry(g, kButtonCommand, 11) != nullptr, c.turns);
    }
}

TEST_F(MenuTest, ButtonsWithoutPicturesAreSkipped) {
    GameState& g = Menu();
    g.buttonPicture[kToolBase + 1] = -1;          // no picture number
    g.buttonPicture[kSizeBase + 0] = 700;         // a number with no surface
    g.buttonPicture[kCommandBase + 0] = 5000;     // beyond every table
    g.buttonPicture[kCommandBase + 3] = -77;
    g.buttonPicture[256 + 3] = 900;               // element picture without surface
    RedrawMenu(g);
    EXPECT_EQ(FindEntry(g, kButtonTool, 1), nullptr);
    EXPECT_EQ(FindEntry(g, kButtonSize, 0), nullptr);
    EXPECT_EQ(FindEntry(g, kButtonCommand, 0), nullptr);
    EXPECT_EQ(FindEntry(g, kButtonCommand, 3), nullptr);
    EXPECT_EQ(FindEntry(g, kButtonElement, 3), nullptr);
    // The rows close up behind a skipped button.
    EXPECT_EQ(FindEntry(g, kButtonTool, 2)->x, 64);
    EXPECT_EQ(FindEntry(g, kButtonSize, 1)->x, 226);
    EXPECT_EQ(FindEntry(g, kButtonCommand, 1)->x, 44);
    EXPECT_EQ(FindEntry(g, kButtonCommand, 4)->x, 76);
}

TEST_F(MenuTest, ButtonsNoIconStatementNamedHaveNoPicture) {
    // Picture 0 is the first picture read (here a group's): a "new" button
    // showing it would clear the playfield from a group's picture.
    GameState& g = Load("Group G 1 Text G\n"
                        "Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n"
                        "Element G F 9 9 9 10 0 1 1 0 F 1 Text F\n"
                        "Icon pause Text Pause\n",
                        200, 200);
    RedrawMenu(g);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(FindEntry(g, kButtonTool, k), nullptr) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(FindEntry(g, kButtonSize, k), nullptr) << k;
    for (int k = 0; k < 12; ++k) EXPECT_EQ(FindEntry(g, kButtonCommand, k) != nullptr, k == 4) << k;
    EXPECT_EQ(FindEntry(g, kButtonCommand, 4)->x, 44);  // the only command closes up to the left
    EXPECT_NE(FindEntry(g, kButtonGroup, 0), nullptr);
    SetCell(g, 10, 10, 1);
    HandlePointer(g, 44 + 3, 4 + 3, 1);  // where "new" would be: now the pause button
    EXPECT_EQ(Cell(g, 10, 10), 1);
    EXPECT_EQ(g.speed, 0);
}

TEST_F(MenuTest, ButtonReachingTheScreenEdgeIsListedButNotDrawn) {
    GameState& g = Menu();
    // Element 3 is third in the column at y 84; 210 high it reaches the
    // bottom of the 294-pixel window.
    MakePicture(g, kElementPictures + 3, 30, 210);
    RedrawMenu(g);
    const ButtonRect* r = FindEntry(g, kButtonElement, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->y, 84);
    EXPECT_EQ(r->h, 210);
    EXPECT_EQ(ScreenPixel(g, 250, 70), kPictureInk);  // element 1 above it is drawn...
    for (int y = 84; y < 250; y += 7) EXPECT_NE(ScreenPixel(g, 250, y), kPictureInk) << y;
    // ... and the hidden button still answers clicks at its place.
    Click(250, 200, 1);
    EXPECT_EQ(g.drawtype1, 3);
}

TEST_F(MenuTest, FrameFollowsBorderSwitch) {
    for (int closed = 0; closed <= 1; ++closed) {
        SCOPED_TRACE(closed);
        GameState& g = Menu(200, 150);
        g.borderClosed = static_cast<uint8_t>(closed);
        RedrawMenu(g);
        int line = closed ? kWall : kVoid;
        for (int x = 40; x < 240; ++x) {
            EXPECT_EQ(ScreenPixel(g, x, 39), line) << x;
            EXPECT_EQ(ScreenPixel(g, x, 190), line) << x;
        }
        for (int y = 39; y <= 190; ++y) {
            EXPECT_EQ(ScreenPixel(g, 39, y), kWall) << y;
            EXPECT_EQ(ScreenPixel(g, 240, y), kWall) << y;
        }
    }
}

// A world with a floor keeps the frame row things fall to Wall while the
// border is open: the bottom, or the top once gravity is reversed. The
// border command still closes both rows and opens them again to the floor;
// without the setting the rows follow the border switch alone.
TEST_F(MenuTest, FloorIsTheFrameRowThingsFallTo) {
    auto command = [](const char* keyword) {
        for (int k = 0; k < kCommandCount; ++k)
            if (std::string(kCommands[k].keyword) == keyword) return kCommands[k].left;
        return CommandAction(nullptr);
    };
    struct Case {
        const char* name;
        int floor;
        std::vector<const char*> commands;  // run in order after the redraw
        int top, bottom;
    } cases[] = {
        {"no floor", 0, {}, kVoid, kVoid},
        {"no floor, gravity reversed", 0, {"gravity"}, kVoid, kVoid},
        {"floor", 1, {}, kVoid, kWall},
        {"floor, border closed", 1, {"border"}, kWall, kWall},
        {"floor, border closed and opened", 1, {"border", "border"}, kVoid, kWall},
        {"floor, gravity reversed", 1, {"gravity"}, kWall, kVoid},
        {"floor, gravity reversed twice", 1, {"gravity", "gravity"}, kVoid, kWall},
        {"floor, reversed, border closed and opened", 1, {"gravity", "border", "border"}, kWall, kVoid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = Menu(200, 150);
        g.tools.floor = c.floor;
        RedrawMenu(g);
        for (const char* keyword : c.commands) {
            CommandAction action = command(keyword);
            ASSERT_NE(action, nullptr) << keyword;
            action(g);
        }
        for (int x = 40; x < 240; ++x) {
            ASSERT_EQ(ScreenPixel(g, x, 39), c.top) << x;
            ASSERT_EQ(ScreenPixel(g, x, 190), c.bottom) << x;
        }
        for (int y = 39; y <= 190; ++y) {
            ASSERT_EQ(ScreenPixel(g, 39, y), kWall) << y;
            ASSERT_EQ(ScreenPixel(g, 240, y), kWall) << y;
        }
    }
}

TEST_F(MenuTest, RedrawBlanksTheStripsAndLeavesCellsAlone) {
    GameState& g = Menu();
    for (int y = 0; y < g.screen->h; ++y)
        for (int x = 0; x < g.screen->w; ++x) SetScreenPixel(g, x, y, 3);
    RedrawMenu(g);
    for (int y = 40; y < 240; ++y)
        for (int x = 40; x < 240; ++x) ASSERT_EQ(ScreenPixel(g, x, y), 3) << x << "," << y;
    int black = 0;  // the first black entry of the palette
    struct Point { int x, y; } blanks[] = {{0, 0}, {2, 150}, {38, 239}, {270, 150}, {278, 279},
                                           {180, 0}, {180, 38}, {100, 279}, {2, 279}};
    for (auto p : blanks) EXPECT_EQ(ScreenPixel(g, p.x, p.y), black) << p.x << "," << p.y;
}

TEST_F(MenuTest, OutlinesShowTheSelections) {
    GameState& g = Menu();
    struct Case { int t1, t2, t3; int element; Colour outline; } cases[] = {
        {1, 0, 0, 1, {0, 0, 255, 0}},      // left button: blue
        {0, 1, 0, 1, {255, 0, 0, 0}},      // middle: red
        {0, 0, 1, 1, {0, 255, 0, 0}},      // right: green
        {1, 1, 0, 1, {255, 0, 255, 0}},    // left and middle: magenta
        {1, 0, 1, 1, {0, 255, 255, 0}},
        {2, 2, 2, 1, {0, 0, 0, 0}},        // chosen for no button: black
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.t1 << c.t2 << c.t3);
        g.drawtype1 = c.t1;
        g.drawtype2 = c.t2;
        g.drawtype3 = c.t3;
        RedrawMenu(g);
        const ButtonRect* r = FindEntry(g, kButtonElement, c.element);
        ASSERT_NE(r, nullptr);
        int expected = SDL_MapRGB(g.screen->format, c.outline.r, c.outline.g, c.outline.b);
        EXPECT_EQ(ScreenPixel(g, r->x, r->y), expected);
        EXPECT_EQ(ScreenPixel(g, r->x + r->w - 1, r->y + r->h - 1), expected);
        EXPECT_EQ(ScreenPixel(g, r->x + 5, r->y + 5), kPictureInk);
    }
    int white = SDL_MapRGB(g.screen->format, 255, 255, 255), black = 0;
    g.drawgroup = 1;
    g.drawbrush = kToolVertical;
    g.drawsize = g.brushSize[2];
    RedrawMenu(g);
    EXPECT_EQ(ScreenPixel(g, 4, 62), white);   // group 1
    EXPECT_EQ(ScreenPixel(g, 4, 40), black);   // group 6
    EXPECT_EQ(ScreenPixel(g, 104, 243), white);  // tool 3
    EXPECT_EQ(ScreenPixel(g, 44, 243), black);
    EXPECT_EQ(ScreenPixel(g, 206, 243), white);  // size 2
    EXPECT_EQ(ScreenPixel(g, 226, 243), black);
}

TEST_F(MenuTest, SliderReplacesSizesAndShowsSizePlusOne) {
    GameState& g = Menu();
    g.sizeSlider = 1;
    g.drawsize = 18;
    RedrawMenu(g);
    for (int s = 0; s < 7; ++s) EXPECT_EQ(FindEntry(g, kButtonSize, s), nullptr);
    const ButtonRect* r = FindEntry(g, kButtonSize, 7);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 236 - 40);
    // The number is stamped as palette index 255 over the slider: count its
    // ink against the rendered text "19".
    int ink = 0;
    for (int y = 243; y < 280; ++y)
        for (int x = 190; x < 279; ++x) ink += ScreenPixel(g, x, y) == 255;
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* text = TTF_RenderText_Solid(g.smallFont, "19", white);
    int expected = 0;
    for (int y = 0; y < text->h; ++y)
        for (int x = 0; x < text->w; ++x) expected += static_cast<uint8_t*>(text->pixels)[y * text->pitch + x] != 0;
    SDL_FreeSurface(text);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(ink, expected);
}

namespace {

const char* const kNarrowSlider =
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element None Sand 200 200 0 30 0 1 1 0 Sand 1 Text Sand\n"
    "Icon size Text S\n";

// The frame is the world's edge: its sides are Wall, its top and bottom
// follow the border switch. Returns "" when intact, else where it is not.
std::string BrokenFrame(const GameState& g) {
    Cells c = PlayfieldCells(g);
    int edge = g.borderClosed ? kWall : kVoid;
    for (int y = -1; y <= c.height; ++y) {
        if (c.at(-1, y) != kWall) return "left column, row " + std::to_string(y);
        if (c.at(c.width, y) != kWall) return "right column, row " + std::to_string(y);
    }
    for (int x = 0; x < c.width; ++x)
        if (c.at(x, -1) != edge || c.at(x, c.height) != edge) return "top or bottom row, column " + std::to_string(x);
    return "";
}

}  // namespace

// A slider picture narrower than its number put the number's pixels (drawn
// as 255, the Void id) over the frame and into the bottom-right cells: a
// hole in the wall, and particles that vanished where the digits stood.
TEST_F(MenuTest, SliderNumberStaysOffThePlayfieldAndItsFrame) {
    struct Case {
        int drawsize;
        int width, height;
    } cases[] = {{18, 64, 64}, {1999999999, 64, 64}, {-2147483647, 30, 90}, {5, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("drawsize " + std::to_string(c.drawsize) + " on " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        GameState& g = Load(kNarrowSlider, c.width, c.height);
        FillCells(g, 1);
        g.sizeSlider = 1;
        g.drawsize = c.drawsize;
        RedrawMenu(g);
        EXPECT_EQ(BrokenFrame(g), "");
        Cells cells = PlayfieldCells(g);
        int changed = 0;
        for (int y = 0; y < cells.height; ++y)
            for (int x = 0; x < cells.width; ++x) changed += cells.at(x, y) != 1;
        EXPECT_EQ(changed, 0) << "cells overwritten by the menu";
    }
}

TEST_F(MenuTest, HitListNeverExceedsItsCapacity) {
    GameState& g = Menu();
    // Every group and every element in one group share one picture.
    for (int gr = 0; gr < 255; ++gr) {
        g.buttonPicture[gr] = kGroupPictures;
        g.groupMenuOrder[gr] = gr;
    }
    for (int e = 0; e < 255; ++e) {
        g.buttonPicture[256 + e] = kElementPictures + 1;
        g.elementGroup[e] = 1;
        g.elementMenuOrder[e] = 0;
    }
    RedrawMenu(g);
    EXPECT_EQ(g.buttonCount, kMaxButtons);
    // Far down the column: in the list, though never drawn.
    EXPECT_EQ(FindEntry(g, kButtonGroup, 200)->y, 40 + 200 * 22);
}

TEST_F(MenuTest, HugePicturesNeverWrapIntoTheVisibleMenu) {
    GameState& g = Menu();
    SDL_Surface* tall = MakePicture(g, 400, 30, 20000);
    ASSERT_NE(tall, nullptr);
    for (int gr = 0; gr < 7; ++gr) g.buttonPicture[gr] = 400;
    g.groupMenuOrder[3] = 1;
    RedrawMenu(g);
    // Entries whose place no 16-bit rectangle can hold stay out of the list
    // instead of wrapping round to negative positions.
    for (int i = 0; i < g.buttonCount; ++i) EXPECT_GE(g.buttonRect[i].y, 0) << i;
}

TEST_F(MenuTest, PlayfieldPixelIsZeroOutsideTheCells) {
    GameState& g = Menu(200, 150);
    FillCells(g, 5);
    struct Case { int x, y, value; } cases[] = {
        {39, 100, 0}, {40, 100, 5}, {239, 100, 5}, {240, 100, 0},
        {100, 39, 0}, {100, 40, 5}, {100, 189, 5}, {100, 190, 0}, {-5, -5, 0}, {5000, 100, 0},
    };
    for (auto c : cases) EXPECT_EQ(PlayfieldPixel(g, c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST_F(MenuTest, StatusLineNamesTheDrawElementAndTheCellUnderThePointer) {
    GameState& g = Menu(200, 150);
    g.drawtype1 = 1;
    SetCell(g, 10, 10, 2);
    EXPECT_EQ(FormatStatusLine(g, 57, PlayfieldPixel(g, 50, 50)),
              "Resolution: 200 x 150 FPS: 57 Draw: Sand Mouse: Water");
    // Over the menu the pointer names element 0.
    EXPECT_EQ(FormatStatusLine(g, 0, PlayfieldPixel(g, 10, 10)),
              "Resolution: 200 x 150 FPS: 0 Draw: Sand Mouse: Empty");
    // A draw element from a configuration out of range names what is painted.
    g.drawtype1 = 256 + 7;
    EXPECT_EQ(FormatStatusLine(g, 1, 0), "Resolution: 200 x 150 FPS: 1 Draw: Oil Mouse: Empty");
    g.drawtype1 = -1;
    EXPECT_EQ(FormatStatusLine(g, 1, 0), "Resolution: 200 x 150 FPS: 1 Draw:  Mouse: Empty");
}

TEST_F(MenuTest, StatusLineClearsItsStripUnderAWhiteLine) {
    GameState& g = Menu(200, 150);
    for (int y = 230; y < 244; ++y)
        for (int x = 0; x < 279; ++x) SetScreenPixel(g, x, y, 3);
    DrawStatusLine(g, 60, 100, 100);
    for (int x = 0; x < 279; ++x) EXPECT_EQ(ScreenPixel(g, x, 230), 255) << x;
    int white = SDL_MapRGB(g.screen->format, 255, 255, 255);
    int text = 0, other = 0;
    for (int y = 231; y < 244; ++y)
        for (int x = 0; x < 279; ++x) {
            int v = ScreenPixel(g, x, y);
            if (v == white) ++text;
            else if (v != 0) ++other;
        }
    EXPECT_GT(text, 50);
    EXPECT_EQ(other, 0);
    // Without a font the strip is still cleared.
    TTF_CloseFont(g.smallFont);
    g.smallFont = nullptr;
    DrawStatusLine(g, 60, 100, 100);
    EXPECT_EQ(ScreenPixel(g, 10, 236), 0);
    EXPECT_EQ(ScreenPixel(g, 10, 230), 255);
}

TEST_F(MenuTest, TextIntoThePlayfieldWritesOnlyCells) {
    GameState& g = Menu(200, 150);
    std::vector<uint8_t> before = OutsideCells(g);
    g.elementPresent[7] = 0;
    // Straddling the top-left corner of the playfield.
    int w = DrawText(g, g.textFont, "WWW", 20, 50, 7, true);
    EXPECT_GT(w, 0);
    EXPECT_FALSE(CellsWith(g, 7).empty());
    EXPECT_EQ(g.elementPresent[7], 1);
    EXPECT_EQ(OutsideCells(g), before);
    for (auto c : CellsWith(g, 7)) EXPECT_LT(c.second, 50 + 5);  // baseline 50, small descent
    // Nothing to render: nothing drawn, width 0.
    EXPECT_EQ(DrawText(g, g.textFont, "", 100, 100, 7, true), 0);
    EXPECT_EQ(DrawText(g, nullptr, "a", 100, 100, 7, true), 0);
    // Onto the screen, beyond every edge: clipped, no crash.
    EXPECT_GT(DrawText(g, g.textFont, "Wide text", 270, 290, 255, false), 0);
    EXPECT_GT(DrawText(g, g.textFont, "Wide text", -30, 5, 255, false), 0);
}

TEST_F(MenuTest, ConfiguredMenuHitList) {
    std::string config = ConfiguredMenu();
    struct Case { int w, h; bool turns; } cases[] = {{300, 100, false}, {300, 300, true}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        GameState& g = Load(config.c_str(), c.w, c.h);
        RedrawMenu(g);
        std::vector<Entry> groups, elements;
        for (const Entry& e : HitList(g)) {
            if (e.kind == kButtonGroup) groups.push_back(e);
            if (e.kind == kButtonElement) elements.push_back(e);
        }
        // Gases (order 1), then Powders and Liquids (both 3) by index; Hidden never.
        EXPECT_EQ(groups, (std::vector<Entry>{{kButtonGroup, 3, 4, 40, 32, 32},
                                              {kButtonGroup, 0, 4, 74, 32, 32},
                                              {kButtonGroup, 1, 4, 108, 32, 32}}));
        int x = c.w + 44;
        EXPECT_EQ(elements, (std::vector<Entry>{{kButtonElement, 2, x, 40, 32, 32},
                                                {kButtonElement, 1, x, 74, 32, 32},
                                                {kButtonElement, 3, x, 108, 32, 32},
                                                {kButtonElement, 4, x, 142, 32, 32},
                                                {kButtonElement, 5, x, 176, 32, 32}}));
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(FindEntry(g, kButtonCommand, k) != nullptr, k < 10 || c.turns) << k;
        for (int t = 0; t < 6; ++t) EXPECT_EQ(FindEntry(g, kButtonTool, t)->x, 44 + 32 * t);
        for (int s = 0; s < 7; ++s) EXPECT_EQ(FindEntry(g, kButtonSize, s)->x, c.w + 36 - 32 * (s + 1));
    }
    // On the low playfield Ash's button (y 176..207) passes the window's
    // bottom at 194: listed but not drawn.
    GameState& g = Load(config.c_str(), 300, 100);
    RedrawMenu(g);
    EXPECT_NE(ScreenPixel(g, 344 + 10, 150), 0);  // Salt, drawn
    EXPECT_EQ(ScreenPixel(g, 344 + 10, 185), 0);  // Ash, not drawn
    Click(344 + 10, 185, 1);
    EXPECT_EQ(g.drawtype1, 5);
}
