// Creating, initialising and resetting the game state.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "services/platform.h"
#include "config/config.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "sim/sim.h"

static_assert(sizeof(Colour) == sizeof(SDL_Color), "Colour must match SDL_Color");
static_assert(sizeof(ButtonRect) == sizeof(SDL_Rect), "ButtonRect must match SDL_Rect");

const char* const kCaption = "Moraplex v0.99b (Beta 7) by Quillon";

// The build names the version (CMakeLists.txt); a build without it says so.
#ifndef MORAPLEX_VERSION
#define MORAPLEX_VERSION "unknown"
#endif
const char* const kVersion = MORAPLEX_VERSION;

GameState* NewGameState() {
    // calloc: the record is well over a megabyte and must start all zero.
    GameState* g = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
    // Tool, size and command buttons name no picture until an Icon statement
    // gives one: picture 0 would show (and work) as a button nobody asked for.
    if (g)
        for (int i = kToolBase; i < kButtonIds; ++i) g->buttonPicture[i] = -1;
    return g;
}

int InitGame(GameState& g, int width, int height, const char* configFile) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        ShowMessage("Couldn't laod font.");
        return 1;
    }
    // The folder the game starts in is the last place configurations and
    // pictures are looked for, and the font is found here once: saving a
    // game moves the working directory, and the text tool must still open
    // its font at any size afterwards.
    if (!getcwd(g.startFolder, sizeof g.startFolder)) g.startFolder[0] = 0;
    std::string font = g.startFolder[0] ? std::string(g.startFolder) + "/font.ttf" : "font.ttf";
    g.smallFont = TTF_OpenFont(font.c_str(), 12);
    if (!g.smallFont) {
        ShowMessage("Couldn't laod font.");
        return 1;
    }
    SetTextFontPath(g, font.c_str());
    SetStartupValues(g);
    g.textFont = TTF_OpenFont(font.c_str(), 18);  // failure only disables the text tool
    g.editor = nullptr;
    ResetRules(g);
    bool dieToMissing = false;
    if (!ReadConfig(g, configFile, nullptr, &dieToMissing)) return dieToMissing ? 13 : 1;
    if (!SetPlayfieldSize(g, width, height)) return 1;
    int start = FindEvent(g, "Start");
    if (start >= 0) RunEvent(g, start);
    return 0;
}

void SetStartupValues(GameState& g) {
    g.borderClosed = 0;
    g.screen = nullptr;
    g.speed = 60;
    g.gravityDirection = 1;
    g.drawgroup = 1;
    g.drawbrush = kToolCircle;
    g.drawsize = 18;
    g.drawtype1 = g.drawtype2 = g.drawtype3 = 0;
    g.sizeSlider = 0;
    const int sizes[7] = {58, 42, 30, 18, 10, 6, 2};
    for (int i = 0; i < 7; ++i) g.brushSize[i] = sizes[i];
    g.textElement = -1;
    // The commands beyond the first twelve name no picture until an Icon
    // statement gives them one, so a configuration that knows nothing of
    // them shows the menu it always showed.
    for (int id = kCommandBase + 12; id < kButtonIds; ++id) g.buttonPicture[id] = -1;
}

