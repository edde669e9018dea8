// The web build's SDL 1.2 layer in two halves: sdl12.cpp speaks the SDL 1.2
// API the game is written against, sdl2_backend.cpp does the work with
// SDL 2. Their two headers cannot meet in one file, so they talk through
// these plain-C calls; a surface or font is an opaque SDL 2 handle.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum BridgeEventKind { kBridgeKeyDown = 1, kBridgeKeyUp, kBridgeMotion, kBridgeButtonDown, kBridgeButtonUp, kBridgeQuit };

// One input event.
struct BridgeEvent {
    int kind;      // a BridgeEventKind
    int sym;       // key: the character code of a key below 128, else 0
    int scancode;  // key: the USB keyboard usage number (as SDL 2's scancodes)
    int mod;       // key: modifier bits
    int unicode;   // key-down: the character typed, 0 for none
    int button;    // mouse button 1..5 (4, 5: wheel up, down)
    int x, y;      // pointer position in screen pixels
    int xrel, yrel;
    int state;     // buttons held (motion) or pressed flag
};

// Surface facts the 1.2 side mirrors in its own records.
struct BridgeSurfaceInfo {
    int w, h, pitch;
    void* pixels;
    int bitsPerPixel, bytesPerPixel;
    uint32_t rmask, gmask, bmask, amask;
    int hasColorKey;
    uint32_t colorKey;
    int paletteSize;  // 0 without a palette
};

int Bridge_Init();
const char* Bridge_GetError();
void Bridge_SetError(const char* text);
unsigned Bridge_GetTicks();
void Bridge_Delay(unsigned ms);
int Bridge_GetModState();
int Bridge_GetMouseState(int* x, int* y);
int Bridge_PollEvent(BridgeEvent* event);
void Bridge_SetCaption(const char* caption);

// The window's screen: an 8-bit surface of width x height, shown by Flip.
void* Bridge_SetVideoMode(int width, int height);
int Bridge_Flip(void* screen);

void* Bridge_CreateSurface(int w, int h, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
void Bridge_FreeSurface(void* s);
void Bridge_SurfaceInfo(void* s, BridgeSurfaceInfo* info);
// Palette entries first..first+n-1 as r,g,b byte triples.
void Bridge_GetPalette(void* s, uint8_t* rgb, int first, int n);
int Bridge_SetPalette(void* s, const uint8_t* rgb, int first, int n);
int Bridge_SetColorKey(void* s, int on, uint32_t key);
int Bridge_SetBlending(void* s, int on, int alpha);
// rect: x, y, w, h or null for the whole surface.
int Bridge_FillRect(void* s, const int* rect, uint32_t colour);
// srcRect may be null; dstRect (x, y in, the blitted area out) may be null.
int Bridge_Blit(void* src, const int* srcRect, void* dst, int* dstRect);
void* Bridge_ConvertSurface(void* s, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
void* Bridge_LoadBMP(const void* bytes, size_t size);
// A BMP of the surface in a malloc'ed buffer (the caller frees it).
int Bridge_SaveBMP(void* s, void** bytes, size_t* size);

int Bridge_TTF_Init();
int Bridge_TTF_WasInit();
void* Bridge_TTF_OpenFont(const char* path, int points);
void Bridge_TTF_CloseFont(void* font);
int Bridge_TTF_FontDescent(void* font);
void* Bridge_TTF_RenderSolid(void* font, const char* text, int r, int g, int b);
}
