// Faults found by fuzzing the pointer, keyboard and menu, kept as tests.
#include <cstring>
#include <string>

#include "app/app.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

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

using ScreenRegression = GameTest;

// A slider picture narrower than its number put the number's pixels (drawn
// as 255, the Void id) over the frame and into the bottom-right cells: a
// hole in the wall, and particles that vanished where the digits stood.
TEST_F(ScreenRegression, SliderNumberStaysOffThePlayfieldAndItsFrame) {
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
