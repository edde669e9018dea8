// A test menu built by hand: pictures made directly as surfaces, groups and
// elements with names and menu orders, every tool, size and command button.
//
// Layout on a 200 x 200 playfield (window 279 x 294):
//   groups   (30 x 20, left column)   order: 6 (0), 1 (2), 2 (2), 0 (5), 5 (10000);
//            3 (-5) and 4 (10001) never shown
//   elements (30 x 20, right column)  group 1: 2 (order 1), 1 (3), 3 (3); 7 in group 2
//   tools    (20 x 30)  x 44, 64, ... 144 at y 243
//   sizes    (10 x 30)  size 0 at x 226 ... size 6 at x 166; slider 40 x 30
//   commands (12 x 30)  x 44 + 16 k at y 4
//
// ConfiguredMenu is the same kind of menu as configuration text for the
// reader, every button a 32 x 32 HEX square.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

// The palette entry test pictures are filled with; its colour is unique.
const int kPictureInk = 9;

// MakePicture: a w x h 8-bit picture filled with kPictureInk, stored as
// picture number n (freed by ResetRules like any picture).
inline SDL_Surface* MakePicture(GameState& g, int n, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    SDL_SetColors(s, reinterpret_cast<SDL_Color*>(g.elementColour), 0, 256);
    for (int y = 0; y < h; ++y) std::memset(static_cast<uint8_t*>(s->pixels) + y * s->pitch, kPictureInk, w);
    if (g.pictureSurface[n]) SDL_FreeSurface(g.pictureSurface[n]);
    g.pictureSurface[n] = s;
    return s;
}

// Picture numbers used by the fixture.
enum : int {
    kGroupPictures = 0,      // 0..6
    kElementPictures = 10,   // element e at 10 + e
    kToolPictures = 300,     // 300..305
    kSizePictures = 310,     // 310..316
    kSliderPicture = 320,
    kCommandPictures = 330,  // 330..341
};

// Gives every element, group and button used by the layout above its
// picture, name and order, with distinct palette colours, then redraws.
inline void BuildTestMenu(GameState& g) {
    // Colours: distinct entries so that mapped outline colours are exact.
    const Colour colours[] = {
        {0, 0, 0, 0},     {200, 180, 60, 0}, {30, 60, 220, 0},  {230, 60, 20, 0},
        {0, 0, 255, 0},   {255, 0, 0, 0},    {0, 255, 0, 0},    {255, 0, 255, 0},
        {0, 255, 255, 0}, {10, 200, 30, 0},  {255, 255, 0, 0},  {100, 100, 100, 0},
    };
    for (int i = 0; i < 12; ++i) g.elementColour[i] = colours[i];
    SetScreenPalette(g);

    const int groupOrder[7] = {5, 2, 2, -5, 10001, 10000, 0};
    for (int gr = 0; gr < 7; ++gr) {
        MakePicture(g, kGroupPictures + gr, 30, 20);
        g.buttonPicture[gr] = kGroupPictures + gr;
        g.groupMenuOrder[gr] = groupOrder[gr];
        std::snprintf(g.groupName[gr], kNameSize, "Group%d", gr);
    }
    LastGroup(g) = 6;

    for (int e = 0; e < 256; ++e) g.elementGroup[e] = kNoGroup;
    struct { int id; const char* name; int group; int order; } elements[] = {
        {0, "Empty", 0, 0}, {1, "Sand", 1, 3}, {2, "Water", 1, 1}, {3, "Fire", 1, 3}, {7, "Oil", 2, 0},
    };
    for (auto& e : elements) {
        std::snprintf(g.elementName[e.id], kNameSize, "%s", e.name);
        g.elementGroup[e.id] = static_cast<uint8_t>(e.group);
        g.elementMenuOrder[e.id] = e.order;
        if (e.id != 0) {
            MakePicture(g, kElementPictures + e.id, 30, 20);
            g.buttonPicture[256 + e.id] = kElementPictures + e.id;
        }
    }
    LastElement(g) = 7;

    for (int t = 0; t < 6; ++t) {
        MakePicture(g, kToolPictures + t, 20, 30);
        g.buttonPicture[kToolBase + t] = kToolPictures + t;
    }
    for (int s = 0; s < 7; ++s) {
        MakePicture(g, kSizePictures + s, 10, 30);
        g.buttonPicture[kSizeBase + s] = kSizePictures + s;
    }
    MakePicture(g, kSliderPicture, 40, 30);
    g.buttonPicture[kSliderButton] = kSliderPicture;
    for (int k = 0; k < 12; ++k) {
        MakePicture(g, kCommandPictures + k, 12, 30);
        g.buttonPicture[kCommandBase + k] = kCommandPictures + k;
    }
    g.drawgroup = 1;
    RedrawMenu(g);
}

// A configuration whose every button is a 32 x 32 HEX picture.
inline std::string ConfiguredMenu() {
    std::string hex = "HEX " + std::string(256, 'F') + " 200 200 0";
    std::string text;
    text += "Group Powders 3 " + hex + "\n";
    text += "Group Liquids 3 " + hex + "\n";  // same order: after Powders by index
    text += "Group Hidden -5 " + hex + "\n";
    text += "Group Gases 1 " + hex + "\n";
    text += "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n";
    text += "Element Powders Sand 238 214 175 30 0 1 1 0 Sand 10 " + hex + "\n";
    text += "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 5 " + hex + "\n";
    text += "Element Powders Dust 90 90 90 30 0 1 1 0 Dust 10 " + hex + "\n";
    text += "Element Powders Salt 250 250 250 30 0 1 1 0 Salt 20 " + hex + "\n";
    text += "Element Powders Ash 60 60 60 30 0 1 1 0 Ash 30 " + hex + "\n";
    text += "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 " + hex + "\n";
    const char* icons[] = {"circle", "circle2", "horizontal", "vertical", "random", "text",
                           "size7", "size6", "size5", "size4", "size3", "size2", "size1", "size",
                           "new", "save", "load", "config", "pause", "slow", "play", "fast",
                           "gravity", "border", "turnright", "turnleft"};
    for (const char* icon : icons) text += std::string("Icon ") + icon + " " + hex + "\n";
    text += "Set drawgroup Powders\n";
    return text;
}


// A hit-list entry as the tests compare it.
struct Entry {
    int kind, index, x, y, w, h;
    bool operator==(const Entry& o) const {
        return kind == o.kind && index == o.index && x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

inline std::vector<Entry> HitList(const GameState& g) {
    std::vector<Entry> list;
    for (int i = 0; i < g.buttonCount; ++i) {
        const ButtonRect& r = g.buttonRect[i];
        list.push_back(Entry{g.buttonKind[i], g.buttonIndex[i], r.x, r.y, r.w, r.h});
    }
    return list;
}

inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{kind " << e.kind << ", index " << e.index << ", " << e.x << "," << e.y << " " << e.w
        << "x" << e.h << "}";
}

// FindEntry: the first hit-list entry of a kind and index, or null.
inline const ButtonRect* FindEntry(const GameState& g, int kind, int index) {
    for (int i = 0; i < g.buttonCount; ++i)
        if (g.buttonKind[i] == kind && g.buttonIndex[i] == index) return &g.buttonRect[i];
    return nullptr;
}

// Screen pixel access in window coordinates.
inline int ScreenPixel(const GameState& g, int x, int y) {
    return static_cast<const uint8_t*>(g.screen->pixels)[y * g.screen->pitch + x];
}
inline void SetScreenPixel(GameState& g, int x, int y, int v) {
    static_cast<uint8_t*>(g.screen->pixels)[y * g.screen->pitch + x] = static_cast<uint8_t>(v);
}

// The mouse and modifier state seen by the input handling.
inline int& TestMouseMask() {
    static int mask = 0;
    return mask;
}
inline int& TestModState() {
    static int mods = 0;
    return mods;
}
inline int TestMouseState(int* x, int* y) {
    *x = 0;
    *y = 0;
    return TestMouseMask();
}
inline int TestMods() { return TestModState(); }

// ScreenTest: a game with the test menu and a scripted mouse mask and
// modifier state.
// Every cell of the playfield, row by row.
inline std::vector<uint8_t> CellsSnapshot(const GameState& g) {
    std::vector<uint8_t> cells;
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x) cells.push_back(static_cast<uint8_t>(Cell(g, x, y)));
    return cells;
}

// A scripted pointer for what asks the platform where the pointer is
// (gPlatform.mouseState = ScriptedPointerAt): wherever the test puts it,
// no button held. ScreenTest puts it back at (0, 0) for every test.
inline int& ScriptedPointerX() {
    static int x = 0;
    return x;
}
inline int& ScriptedPointerY() {
    static int y = 0;
    return y;
}
inline int ScriptedPointerAt(int* x, int* y) {
    *x = ScriptedPointerX();
    *y = ScriptedPointerY();
    return 0;
}

class ScreenTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ScriptedPointerX() = ScriptedPointerY() = 0;
        TestMouseMask() = 1;
        TestModState() = 0;
        gPlatform.mouseState = TestMouseState;
        gPlatform.modState = TestMods;
    }
    GameState& Menu(int width = 200, int height = 200) {
        GameState& g = Load(nullptr, width, height);
        BuildTestMenu(g);
        return g;
    }
    // Press: a click (press event, then the same pass's held-button call).
    void Click(int x, int y, int mask) {
        TestMouseMask() = mask;
        HandlePointer(*game, x, y, true);
        HandlePointer(*game, x, y, false);
    }
};

// Cells painted with `value`, as (x, y) pairs in window coordinates.
inline std::vector<std::pair<int, int>> CellsWith(const GameState& g, int value) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x)
            if (Cell(g, x, y) == value) out.push_back({x + 40, y + 40});
    return out;
}

// Everything of the screen that is not a cell, to show a shape left the
// frame and the menu alone.
inline std::vector<uint8_t> OutsideCells(const GameState& g) {
    std::vector<uint8_t> out;
    for (int y = 0; y < g.screen->h; ++y)
        for (int x = 0; x < g.screen->w; ++x) {
            bool cell = x >= 40 && x < g.playfieldWidth + 40 && y >= 40 && y < g.playfieldHeight + 40;
            if (!cell) out.push_back(static_cast<uint8_t>(ScreenPixel(g, x, y)));
        }
    return out;
}
