// The SDL 2 half of the web build's SDL 1.2 layer (see sdl2_bridge.h).
// Surfaces are SDL 2's own, so blits, palettes, colour keys and BMP files
// behave as they do under the desktop's SDL 1.2 API, which runs on SDL 2
// as well. The screen is an 8-bit surface copied to the window's surface
// (the page's canvas) on every flip.
#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "web/sdl2_bridge.h"

namespace {

struct Display {
    SDL_Window* window = nullptr;
    SDL_Surface* screen = nullptr;  // 8-bit, what the game draws on
    int pendingWheelUp = 0;         // a wheel button's release still to report
    int pendingX = 0, pendingY = 0;
    int touchButton = SDL_BUTTON_LEFT;  // the button a finger on the canvas is (the page's Erase: right)
    bool touchHeld = false;             // a finger is down on the canvas
};

// A finger's button as the game sees it, in SDL's mask of held buttons.
Uint32 TouchMask(const Display& d, Uint32 mask) {
    if (!d.touchHeld || d.touchButton == SDL_BUTTON_LEFT) return mask;
    return (mask & ~SDL_BUTTON_LMASK) | SDL_BUTTON(d.touchButton);
}

Display& TheDisplay() {
    static Display display;
    return display;
}

SDL_Surface* S(void* p) { return static_cast<SDL_Surface*>(p); }

bool RectFrom(const int* r, SDL_Rect* out) {
    if (!r) return false;
    *out = SDL_Rect{r[0], r[1], r[2], r[3]};
    return true;
}

int KeyCharacter(const SDL_Keysym& key) {
    const int sym = key.sym;
    const bool ctrl = key.mod & KMOD_CTRL;
    if (sym == SDLK_RETURN || sym == SDLK_BACKSPACE || sym == SDLK_TAB || sym == SDLK_ESCAPE ||
        sym == SDLK_DELETE)
        return sym;
    if (ctrl && sym >= 'a' && sym <= 'z') return sym - 'a' + 1;
    return 0;
}

}  // namespace

extern "C" {

int Bridge_Init() {
    // Keys reach the game only while its canvas has the focus: the page's
    // buttons, and the browser's own keys the page lets through, are then
    // the browser's.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    return SDL_Init(SDL_INIT_VIDEO);
}

const char* Bridge_GetError() { return SDL_GetError(); }
void Bridge_SetError(const char* text) { SDL_SetError("%s", text); }
unsigned Bridge_GetTicks() { return SDL_GetTicks(); }
void Bridge_Delay(unsigned ms) { SDL_Delay(ms); }
int Bridge_GetModState() { return static_cast<int>(SDL_GetModState()); }
int Bridge_GetMouseState(int* x, int* y) { return static_cast<int>(TouchMask(TheDisplay(), SDL_GetMouseState(x, y))); }

void Bridge_SetCaption(const char* caption) {
    Display& d = TheDisplay();
    if (d.window) SDL_SetWindowTitle(d.window, caption);
}

int Bridge_PollEvent(BridgeEvent* out) {
    Display& d = TheDisplay();
    std::memset(out, 0, sizeof *out);
    if (d.pendingWheelUp) {
        out->kind = kBridgeButtonUp;
        out->button = d.pendingWheelUp;
        out->x = d.pendingX;
        out->y = d.pendingY;
        d.pendingWheelUp = 0;
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            out->kind = e.type == SDL_KEYDOWN ? kBridgeKeyDown : kBridgeKeyUp;
            out->sym = e.key.keysym.sym < 128 ? e.key.keysym.sym : 0;
            out->scancode = e.key.keysym.scancode;
            out->mod = e.key.keysym.mod;
            if (e.type == SDL_KEYDOWN) {
                out->unicode = KeyCharacter(e.key.keysym);
                // The character typed comes as its own text event right
                // behind the key: the 1.2 API carries it on the key.
                SDL_Event text;
                // Only a character key takes one: a key that types nothing
                // must not take the next key's character.
                const bool typing = e.key.keysym.sym >= 32 && e.key.keysym.sym < 127;
                if (!out->unicode && typing && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) &&
                    SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
                    const unsigned char c = static_cast<unsigned char>(text.text.text[0]);
                    if (c >= 32 && c < 128 && text.text.text[1] == 0) out->unicode = c;
                }
            }
            return 1;
        }
        case SDL_MOUSEMOTION:
            out->kind = kBridgeMotion;
            out->x = e.motion.x;
            out->y = e.motion.y;
            out->xrel = e.motion.xrel;
            out->yrel = e.motion.yrel;
            out->state = static_cast<int>(TouchMask(d, e.motion.state));
            return 1;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind = e.type == SDL_MOUSEBUTTONDOWN ? kBridgeButtonDown : kBridgeButtonUp;
            out->button = e.button.button;
            // SDL makes a finger the left button; the page may ask for another.
            if (e.button.which == SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                d.touchHeld = e.type == SDL_MOUSEBUTTONDOWN;
                out->button = d.touchButton;
            }
            out->x = e.button.x;
            out->y = e.button.y;
            return 1;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.y == 0) break;
            // The 1.2 API reports a wheel notch as a press and release of
            // button 4 (up) or 5 (down).
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            out->kind = kBridgeButtonDown;
            out->button = e.wheel.y > 0 ? 4 : 5;
            out->x = x;
            out->y = y;
            d.pendingWheelUp = out->button;
            d.pendingX = x;
            d.pendingY = y;
            return 1;
        }
        case SDL_QUIT:
            out->kind = kBridgeQuit;
            return 1;
        default:
            break;  // text events without a key, window events: nothing to tell
        }
    }
    return 0;
}

// The page's controls for a touch screen (web/index.html).

// The button a finger is: 1 left (paints the left button's element), 3
// right (the page's Erase).
EMSCRIPTEN_KEEPALIVE void WebTouchButton(int button) {
    Display& d = TheDisplay();
    if (d.touchHeld) return;  // not in the middle of a stroke
    d.touchButton = button == SDL_BUTTON_RIGHT || button == SDL_BUTTON_MIDDLE ? button : SDL_BUTTON_LEFT;
}

// A key press as the keyboard makes it, for the page's buttons: its key
// down (keycode `sym`, modifiers `mod`), the character it types (0 for
// none), its key up. The game takes it as it takes a key, recordings
// included.
EMSCRIPTEN_KEEPALIVE void WebKey(int sym, int mod, int character) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = sym;
    key.key.keysym.mod = static_cast<Uint16>(mod);
    key.key.keysym.scancode = sym == SDLK_RETURN ? SDL_SCANCODE_RETURN : sym == SDLK_ESCAPE ? SDL_SCANCODE_ESCAPE
                                                                                          : SDL_SCANCODE_UNKNOWN;
    SDL_PushEvent(&key);
    if (character >= 32 && character < 127 && !(mod & (KMOD_CTRL | KMOD_ALT))) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.text[0] = static_cast<char>(character);
        SDL_PushEvent(&typed);
    }
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
}

// Types `text` (a phone's page has no keyboard over the canvas); a line
// break is Return.
EMSCRIPTEN_KEEPALIVE void WebType(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '\n' || ch == '\r') WebKey(SDLK_RETURN, 0, 0);
        else if (ch >= 32 && ch < 127) WebKey(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch, 0, ch);
    }
}

void* Bridge_SetVideoMode(int width, int height) {
    Display& d = TheDisplay();
    if (!d.window) {
        d.window = SDL_CreateWindow("Moraplex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
        if (!d.window) return nullptr;
    } else {
        SDL_SetWindowSize(d.window, width, height);
    }
    SDL_Surface* screen = SDL_CreateRGBSurface(0, width, height, 8, 0, 0, 0, 0);
    if (!screen) return nullptr;
    if (d.screen) SDL_FreeSurface(d.screen);
    d.screen = screen;
    return screen;
}

int Bridge_Flip(void* s) {
    Display& d = TheDisplay();
    if (!d.window || S(s) != d.screen) return -1;
    SDL_Surface* shown = SDL_GetWindowSurface(d.window);
    if (!shown) return -1;
    SDL_SetSurfaceBlendMode(d.screen, SDL_BLENDMODE_NONE);
    if (SDL_BlitSurface(d.screen, nullptr, shown, nullptr) != 0) return -1;
    return SDL_UpdateWindowSurface(d.window);
}

void* Bridge_CreateSurface(int w, int h, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return SDL_CreateRGBSurface(0, w, h, depth, r, g, b, a);
}

void Bridge_FreeSurface(void* s) {
    if (s && S(s) != TheDisplay().screen) SDL_FreeSurface(S(s));
}

void Bridge_SurfaceInfo(void* p, BridgeSurfaceInfo* info) {
    SDL_Surface* s = S(p);
    std::memset(info, 0, sizeof *info);
    info->w = s->w;
    info->h = s->h;
    info->pitch = s->pitch;
    info->pixels = s->pixels;
    info->bitsPerPixel = s->format->BitsPerPixel;
    info->bytesPerPixel = s->format->BytesPerPixel;
    info->rmask = s->format->Rmask;
    info->gmask = s->format->Gmask;
    info->bmask = s->format->Bmask;
    info->amask = s->format->Amask;
    Uint32 key = 0;
    info->hasColorKey = SDL_GetColorKey(s, &key) == 0;
    info->colorKey = key;
    info->paletteSize = s->format->palette ? s->format->palette->ncolors : 0;
}

void Bridge_GetPalette(void* p, uint8_t* rgb, int first, int n) {
    SDL_Palette* palette = S(p)->format->palette;
    for (int i = 0; i < n; ++i) {
        const SDL_Color c = palette && first + i < palette->ncolors ? palette->colors[first + i] : SDL_Color{0, 0, 0, 255};
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
}

int Bridge_SetPalette(void* p, const uint8_t* rgb, int first, int n) {
    SDL_Palette* palette = S(p)->format->palette;
    if (!palette || first < 0 || n <= 0) return 0;
    if (first + n > palette->ncolors) n = palette->ncolors - first;
    if (n <= 0) return 0;
    SDL_Color* colours = static_cast<SDL_Color*>(std::malloc(sizeof(SDL_Color) * n));
    if (!colours) return 0;
    for (int i = 0; i < n; ++i) colours[i] = SDL_Color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
    const int ok = SDL_SetPaletteColors(palette, colours, first, n) == 0;
    std::free(colours);
    return ok;
}

int Bridge_SetColorKey(void* s, int on, uint32_t key) { return SDL_SetColorKey(S(s), on ? SDL_TRUE : SDL_FALSE, key); }

int Bridge_SetBlending(void* s, int on, int alpha) {
    SDL_SetSurfaceAlphaMod(S(s), static_cast<Uint8>(alpha));
    return SDL_SetSurfaceBlendMode(S(s), on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

int Bridge_FillRect(void* s, const int* rect, uint32_t colour) {
    SDL_Rect r;
    return SDL_FillRect(S(s), RectFrom(rect, &r) ? &r : nullptr, colour);
}

int Bridge_Blit(void* src, const int* srcRect, void* dst, int* dstRect) {
    SDL_Rect sr, dr;
    const bool hasDst = RectFrom(dstRect, &dr);
    const int result = SDL_BlitSurface(S(src), RectFrom(srcRect, &sr) ? &sr : nullptr, S(dst), hasDst ? &dr : nullptr);
    if (hasDst) {
        dstRect[0] = dr.x;
        dstRect[1] = dr.y;
        dstRect[2] = dr.w;
        dstRect[3] = dr.h;
    }
    return result;
}

void* Bridge_ConvertSurface(void* s, int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const Uint32 format = SDL_MasksToPixelFormatEnum(depth, r, g, b, a);
    if (format == SDL_PIXELFORMAT_UNKNOWN) return nullptr;
    return SDL_ConvertSurfaceFormat(S(s), format, 0);
}

void* Bridge_LoadBMP(const void* bytes, size_t size) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    return rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
}

int Bridge_SaveBMP(void* p, void** bytes, size_t* size) {
    SDL_Surface* s = S(p);
    // Headers, a full palette and rows padded to four bytes, at four bytes
    // a pixel at most.
    const size_t capacity = 1024 + 256 * 4 + (static_cast<size_t>(s->w) * 4 + 4) * s->h;
    void* buffer = std::malloc(capacity);
    if (!buffer) return -1;
    SDL_RWops* rw = SDL_RWFromMem(buffer, static_cast<int>(capacity));
    if (!rw || SDL_SaveBMP_RW(s, rw, 0) != 0) {
        if (rw) SDL_RWclose(rw);
        std::free(buffer);
        return -1;
    }
    *size = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    *bytes = buffer;
    return 0;
}

int Bridge_TTF_Init() { return TTF_Init(); }
int Bridge_TTF_WasInit() { return TTF_WasInit(); }
void* Bridge_TTF_OpenFont(const char* path, int points) { return TTF_OpenFont(path, points); }
void Bridge_TTF_CloseFont(void* font) { TTF_CloseFont(static_cast<TTF_Font*>(font)); }
int Bridge_TTF_FontDescent(void* font) { return TTF_FontDescent(static_cast<TTF_Font*>(font)); }

void* Bridge_TTF_RenderSolid(void* font, const char* text, int r, int g, int b) {
    const SDL_Color ink{static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), 255};
    return TTF_RenderText_Solid(static_cast<TTF_Font*>(font), text, ink);
}
}
