// The screen services: the cells inside the screen surface, its lock and
// palette. The one place below start-up where the screen is an SDL
// surface rather than an opaque pointer.
#include "services/services.h"

#include "SDL.h"

Cells PlayfieldCells(const GameState& g) {
    Cells c{};
    if (!g.screen) return c;
    c.pitch = g.screen->pitch;
    c.origin = static_cast<uint8_t*>(g.screen->pixels) + kFrameOffset * c.pitch + kFrameOffset;
    c.width = g.playfieldWidth;
    c.height = g.playfieldHeight;
    return c;
}

void UnlockScreen(GameState& g) {
    if (g.screen && SDL_MUSTLOCK(g.screen)) SDL_UnlockSurface(g.screen);
}

void LockScreen(GameState& g) {
    if (g.screen && SDL_MUSTLOCK(g.screen)) SDL_LockSurface(g.screen);
}

void SetScreenPalette(GameState& g) {
    if (!g.screen) return;
    SDL_SetColors(g.screen, reinterpret_cast<SDL_Color*>(g.elementColour), 0, 256);
}
