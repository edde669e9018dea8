// LoadGame and the stamp reader on arbitrary bytes.
//
// The same bytes are saved as "game.png" and as "game.bmp" in the scratch
// folder and loaded from each in both modes (element ids, and colours
// mapped to the palette). Whatever the file holds, the game must go on
// with a screen that matches its playfield and presence flags that match
// the cells. Then each file is read as a stamp (its name chunk may say
// anything) and pasted: a stamp that cannot be read says why, and one that
// can holds only ids of the world, never the frame's.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "fuzz/fuzz_support.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "sim/sim.h"

namespace {

// A small world's palette: a few colours, the rest as a reset leaves it.
void GivePalette(GameState& g) {
    const Colour colours[] = {{0, 0, 0, 0}, {238, 214, 175, 0}, {120, 120, 120, 0}, {30, 90, 255, 0},
                              {200, 200, 220, 0}, {255, 80, 0, 0}};
    for (int e = 0; e < 6; ++e) {
        g.elementColour[e] = colours[e];
        std::snprintf(g.elementName[e], kNameSize, "e%d", e);
    }
    LastElement(g) = 5;
}

std::vector<uint8_t> PlayfieldBytes(const GameState& g) {
    Cells c = PlayfieldCells(g);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < c.height; ++y) bytes.insert(bytes.end(), &c.at(0, y), &c.at(0, y) + c.width);
    return bytes;
}

void CheckGame(const GameState& g, const char* path, bool mapColours) {
    FuzzCheck(g.screen != nullptr, "no screen after loading %s (map %d)", path, mapColours);
    FuzzCheck(g.playfieldWidth >= 1 && g.playfieldHeight >= 1, "playfield %dx%d", g.playfieldWidth,
              g.playfieldHeight);
    FuzzCheck(g.screen->w == g.playfieldWidth + kWindowExtraWidth &&
                  g.screen->h == g.playfieldHeight + kWindowExtraHeight,
              "screen %dx%d for a %dx%d playfield", g.screen->w, g.screen->h, g.playfieldWidth, g.playfieldHeight);
    uint8_t present[kElementCount] = {};
    Cells c = PlayfieldCells(g);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) present[c.at(x, y)] = 1;
    for (int e = 0; e < kElementCount; ++e)
        FuzzCheck(present[e] == g.elementPresent[e], "element %d present %d, flag %d after %s (map %d)", e,
                  present[e], g.elementPresent[e], path, mapColours);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteScratchFile("game.png", bytes);
    WriteScratchFile("game.bmp", bytes);

    GameState& g = FreshGame();
    GivePalette(g);
    EnterScratch();
    if (!SetPlayfieldSize(g, 130, 130)) std::abort();
    Cells c = PlayfieldCells(g);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = static_cast<uint8_t>((x / 10 + y / 10) % 6);
    UpdatePresence(g);
    const char* const paths[2] = {"game.png", "game.bmp"};
    for (const char* path : paths) {
        for (bool mapColours : {false, true}) {
            std::vector<uint8_t> before = PlayfieldBytes(g);
            int width = g.playfieldWidth, height = g.playfieldHeight;
            size_t messages = gFuzzMessages.size();
            LoadGame(g, path, mapColours);
            CheckGame(g, path, mapColours);
            // A file that cannot be read is reported, and the game it would
            // have replaced is kept whole.
            if (gFuzzMessages.size() != messages) {
                FuzzCheck(g.playfieldWidth == width && g.playfieldHeight == height && PlayfieldBytes(g) == before,
                          "a failed load of %s (map %d) changed the playfield", path, mapColours);
            }
        }
    }
    for (const char* path : paths) {
        DecodedGame stamp;
        std::string reason;
        if (!ReadStamp(g, path, &stamp, &reason)) {
            FuzzCheck(!reason.empty(), "the stamp %s was refused without a reason", path);
            continue;
        }
        FuzzCheck(stamp.width >= 1 && stamp.height >= 1 && stamp.width <= kMaxPlayfieldWidth &&
                      stamp.height <= kMaxPlayfieldHeight &&
                      stamp.cells.size() == static_cast<size_t>(stamp.width) * stamp.height,
                  "stamp %s is %dx%d with %zu cells", path, stamp.width, stamp.height, stamp.cells.size());
        for (uint8_t id : stamp.cells)
            FuzzCheck(id <= LastElement(g), "stamp %s holds id %d beyond the world's", path, id);
        TurnStamp(stamp);
        MirrorStamp(stamp, false);
        // Pasted across the bottom edge: the frame below must stay whole.
        const int width = g.playfieldWidth, height = g.playfieldHeight;
        Cells c = PlayfieldCells(g);
        std::vector<uint8_t> frame(&c.at(-1, height), &c.at(-1, height) + width + 2);
        PlaceStamp(g, stamp, width / 2 - stamp.width / 2, height - 3);
        FuzzCheck(g.playfieldWidth == width && g.playfieldHeight == height, "pasting %s resized the playfield", path);
        FuzzCheck(std::equal(frame.begin(), frame.end(), &c.at(-1, height)), "pasting %s wrote into the frame", path);
    }
    LeaveScratch();
    RemoveScratchFiles();
    return 0;
}
