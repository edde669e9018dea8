// Creating, initialising and resetting the game state.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "app/platform.h"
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

void ResetRules(GameState& g) {
    g.interactionsOn = 1;
    g.gravityOn = 1;
    g.deathOn = 1;
    g.randomBrush = 5;
    g.pictureCount = 0;
    LastGroup(g) = -1;
    LastElement(g) = -1;
    g.includeCount = 0;
    for (int i = 0; i < 512; ++i) g.buttonPicture[i] = -1;
    for (int e = 0; e < kElementCount; ++e) {
        g.elementWeight[e] = 0;
        g.elementDeathRate[e] = 32768;
        g.elementDieTo[e] = 0;
        g.elementColour[e] = Colour{0, 0, 0, 0};
        g.elementViscosity[e] = 1;
        g.elementSlide[e] = 1;
        for (int k = 0; k < kInteractionSlots; ++k) g.interactionRate[e][k] = 0;
        std::memset(g.elementName[e], 0, 256);
    }
    for (int i = 0; i < 256; ++i) std::memset(g.groupName[i], 0, 256);
    // Grey ramp: entry 238 + i holds 16 * i - 1 for i = 1..16.
    for (int i = 1; i <= 16; ++i) {
        uint8_t level = static_cast<uint8_t>(16 * i - 1);
        g.elementColour[238 + i] = Colour{level, level, level, 0};
    }
    for (int i = 0; i < kEventSlots; ++i) g.eventName[i][0] = 0;
    for (int i = 0; i < kTriggerSlots; ++i) g.trigger[i].triggerEvent = -1;
    for (int i = 0; i < kTimerSlots; ++i) g.timer[i].timerCount = 0;
    for (int i = 0; i < kPictureSlots; ++i) {
        if (g.pictureSurface[i]) SDL_FreeSurface(g.pictureSurface[i]);
        g.pictureSurface[i] = nullptr;
    }
    g.elementColour[255] = Colour{255, 255, 255, 0};
    g.elementDeathRate[0] = 0;
    g.elementDeathRate[254] = 0;
    g.elementDeathRate[255] = 0;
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

