// The window that holds the playfield: (re)opening it at a new size while
// keeping the cells that still fit.
#include <cstring>

#include "SDL.h"
#include "services/platform.h"
#include "services/services.h"
#include "screen/screen.h"
#include "screen/tools.h"

// Resizes the 8-bit video surface whose pixels are the playfield cells, and presents it. The cells
// are first copied to a spare surface, since setting a video mode invalidates the old one; the
// mode is then set, the new surface cleared and the overlap copied back. A failed mode change
// falls back to the old size, yet still returns true.
bool SetPlayfieldSize(GameState& g, int width, int height) {
    if (width < 1 || height < 1) return false;
    SDL_Surface* old = nullptr;
    int oldWidth = g.playfieldWidth, oldHeight = g.playfieldHeight;
    if (g.screen) {
        old = SDL_CreateRGBSurface(SDL_SWSURFACE, oldWidth, oldHeight, 8, 0, 0, 0, 0);
        if (!old) {
            ShowMessage("Not enough memory to resize the playfield.");
            return false;
        }
        Cells from = PlayfieldCells(g);
        // Row by row, because the two surfaces can differ in pitch.
        for (int y = 0; y < oldHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(old->pixels) + y * old->pitch, &from.at(0, y), oldWidth);
    }
    UnlockScreen(g);
    // A 420 x 420 playfield asks for a window of 499 x 514 pixels.
    SDL_Surface* screen = SDL_SetVideoMode(width + kWindowExtraWidth, height + kWindowExtraHeight, 8,
                                           SDL_DOUBLEBUF | SDL_RESIZABLE);
    if (!screen && old) {
        // Keep playing at the old size rather than with no screen at all.
        screen = SDL_SetVideoMode(oldWidth + kWindowExtraWidth, oldHeight + kWindowExtraHeight, 8,
                                  SDL_DOUBLEBUF | SDL_RESIZABLE);
        // The copy back below then spans the whole old playfield.
        width = oldWidth;
        height = oldHeight;
        ShowMessage("The window could not be resized.");
    }
    if (!screen) {
        if (old) SDL_FreeSurface(old);
        g.screen = nullptr;
        ShowMessage("Couldn't set the video mode.");
        return false;
    }
    g.screen = screen;
    g.playfieldWidth = width;
    g.playfieldHeight = height;
    if (WindowScale(g) > 1) gPlatform.scaleWindow(screen->w * WindowScale(g), screen->h * WindowScale(g));
    LockScreen(g);
    std::memset(screen->pixels, 0, static_cast<size_t>(screen->pitch) * screen->h);
    if (old) {
        Cells to = PlayfieldCells(g);
        // Going from 600 x 500 to 500 x 700 keeps 500 x 500 cells; the 200 new rows stay 0, empty.
        int w = oldWidth < width ? oldWidth : width;
        int h = oldHeight < height ? oldHeight : height;
        for (int y = 0; y < h; ++y)
            std::memcpy(&to.at(0, y), static_cast<uint8_t*>(old->pixels) + y * old->pitch, w);
        SDL_FreeSurface(old);
    }
    UnlockScreen(g);
    LockScreen(g);
    SetScreenPalette(g);
    RedrawMenu(g);
    return true;
}

void FlipScreen(GameState& g) {
    if (!g.screen) return;
    // Unlocked just for presenting, then locked again for later cell access.
    UnlockScreen(g);
    PresentScreen(g);
    LockScreen(g);
}
