// The SDL 1.2 half of the web build's SDL 1.2 layer: the calls the game
// makes (renamed by sdl12_names.h), on SDL 1.2's own records, handing the
// work to the SDL 2 half (sdl2_bridge.h). A 1.2 surface keeps its SDL 2
// surface in hwdata and shares its pixels; palettes are kept in step.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "SDL.h"
#include "SDL_ttf.h"
#include "web/sdl2_bridge.h"

namespace {

// The WebAssembly runtime starts with a file mode mask of 0777, which makes
// every file the game writes unreadable (to the game itself as well): the
// usual mask, before anything runs.
const int kUsualMask = (umask(022), 0);

// What the layer remembers between calls. The screen record belongs to the layer: SDL_SetVideoMode
// makes and replaces it, and SDL_FreeSurface refuses to free it.
struct Layer {
    SDL_Surface* screen = nullptr;
    // Set by SDL_EnableUNICODE; while it is nonzero, key presses carry their character.
    int unicode = 0;
    int lastButton = 0;  // button of the last press reported
};

Layer& TheLayer() {
    static Layer layer;
    return layer;
}

void* Backing(SDL_Surface* s) { return s ? s->hwdata : nullptr; }

// Works out how an 8-bit channel fits a pixel mask: shift counts the zero bits below the mask,
// loss the bits of the 8 that do not fit. For 0x07E0 there are five zeros and six ones, so shift
// is 5 and loss is 8 - 6 = 2.
void MaskFacts(Uint32 mask, Uint8* shift, Uint8* loss) {
    *shift = 0;
    *loss = 8;
    // A channel without a mask keeps shift 0 and loss 8, so SDL_MapRGB shifts its value down to
    // nothing. The loop below would never end on a zero mask.
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        --*loss;
    }
}

// Copies the SDL 2 surface's facts (size, pixels, palette, colour key) into
// the 1.2 record, making the record's parts on first use.
void Mirror(SDL_Surface* s) {
    BridgeSurfaceInfo info;
    Bridge_SurfaceInfo(s->hwdata, &info);
    s->w = info.w;
    s->h = info.h;
    s->pitch = static_cast<Uint16>(info.pitch);
    s->pixels = info.pixels;
    // Every call sets the clip rectangle back to the whole surface.
    s->clip_rect = SDL_Rect{0, 0, static_cast<Uint16>(info.w), static_cast<Uint16>(info.h)};
    SDL_PixelFormat* f = s->format;
    f->BitsPerPixel = static_cast<Uint8>(info.bitsPerPixel);
    f->BytesPerPixel = static_cast<Uint8>(info.bytesPerPixel);
    f->Rmask = info.rmask;
    f->Gmask = info.gmask;
    f->Bmask = info.bmask;
    f->Amask = info.amask;
    MaskFacts(info.rmask, &f->Rshift, &f->Rloss);
    MaskFacts(info.gmask, &f->Gshift, &f->Gloss);
    MaskFacts(info.bmask, &f->Bshift, &f->Bloss);
    MaskFacts(info.amask, &f->Ashift, &f->Aloss);
    f->colorkey = info.colorKey;
    f->alpha = 255;
    // The flags are replaced, not added to: the colour key is the only one the record ever shows.
    s->flags = info.hasColorKey ? SDL_SRCCOLORKEY : 0;
    // The palette record is made once and refilled on later calls, so pointers to it hold until
    // Unwrap.
    if (info.paletteSize > 0) {
        if (!f->palette) {
            f->palette = static_cast<SDL_Palette*>(std::calloc(1, sizeof(SDL_Palette)));
            f->palette->colors = static_cast<SDL_Color*>(std::calloc(256, sizeof(SDL_Color)));
        }
        // Both rgb and the colour array have room for 256 entries, so the count is cut to that.
        const int n = info.paletteSize > 256 ? 256 : info.paletteSize;
        f->palette->ncolors = n;
        Uint8 rgb[256 * 3];
        Bridge_GetPalette(s->hwdata, rgb, 0, n);
        for (int i = 0; i < n; ++i) f->palette->colors[i] = SDL_Color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
    }
}

// Takes over the SDL 2 surface and returns the 1.2 record that stands for it. Null gives null, so
// callers can pass a bridge call's result straight in; if memory runs out the backing is freed
// here and the caller has nothing to clean up.
SDL_Surface* Wrap(void* backing) {
    if (!backing) return nullptr;
    SDL_Surface* s = static_cast<SDL_Surface*>(std::calloc(1, sizeof(SDL_Surface)));
    SDL_PixelFormat* f = static_cast<SDL_PixelFormat*>(std::calloc(1, sizeof(SDL_PixelFormat)));
    if (!s || !f) {
        std::free(s);
        std::free(f);
        Bridge_FreeSurface(backing);
        return nullptr;
    }
    s->format = f;
    s->hwdata = static_cast<struct private_hwdata*>(backing);
    s->refcount = 1;
    // Mirror reads hwdata and writes through format, so both must be set by now.
    Mirror(s);
    return s;
}

// Frees the 1.2 record and its parts but not the SDL 2 surface behind it; SDL_FreeSurface frees
// that one first, while hwdata can still be read.
void Unwrap(SDL_Surface* s) {
    if (s->format->palette) {
        std::free(s->format->palette->colors);
        std::free(s->format->palette);
    }
    std::free(s->format);
    std::free(s);
}

// Spreads a 1.2 rectangle into x, y, width, height for the bridge. A null rectangle gives false
// and leaves out unset, and callers then pass nullptr on instead of the array.
bool RectArgs(const SDL_Rect* r, int* out) {
    if (!r) return false;
    out[0] = r->x;
    out[1] = r->y;
    out[2] = r->w;
    out[3] = r->h;
    return true;
}

// --- Reading and writing streams of the 1.2 kind --------------------------
int StdioSeek(SDL_RWops* rw, int offset, int whence) {
    // fseek only tells success, while a 1.2 seek returns the new position, hence the ftell.
    FILE* f = rw->hidden.stdio.fp;
    if (std::fseek(f, offset, whence) != 0) return -1;
    return static_cast<int>(std::ftell(f));
}
int StdioRead(SDL_RWops* rw, void* ptr, int size, int n) {
    return static_cast<int>(std::fread(ptr, size, n, rw->hidden.stdio.fp));
}
int StdioWrite(SDL_RWops* rw, const void* ptr, int size, int n) {
    return static_cast<int>(std::fwrite(ptr, size, n, rw->hidden.stdio.fp));
}
// Closes the file and frees the stream record even when fclose reports an error, so rw must not be
// used afterwards.
int StdioClose(SDL_RWops* rw) {
    const int result = std::fclose(rw->hidden.stdio.fp) == 0 ? 0 : -1;
    std::free(rw);
    return result;
}

// Moves within the block and returns the new offset from its base. The end itself is allowed, so
// seeking 0 from SEEK_END returns the size. In a block of 100 bytes at offset 40, a move of +70
// from SEEK_CUR would reach 110: it returns -1 and the position stays 40.
int MemSeek(SDL_RWops* rw, int offset, int whence) {
    Uint8* base = rw->hidden.mem.base;
    Uint8* at = whence == SEEK_SET ? base : whence == SEEK_CUR ? rw->hidden.mem.here : rw->hidden.mem.stop;
    const long target = (at - base) + static_cast<long>(offset);
    if (target < 0 || target > rw->hidden.mem.stop - base) return -1;
    rw->hidden.mem.here = base + target;
    return static_cast<int>(target);
}
int MemRead(SDL_RWops* rw, void* ptr, int size, int n) {
    // Also keeps the division below from dividing by zero.
    if (size <= 0 || n <= 0) return 0;
    const long left = rw->hidden.mem.stop - rw->hidden.mem.here;
    // Only whole items are copied: with 10 bytes left, size 4 and n 3, 10 / 4 gives 2 items, so 8
    // bytes are copied and 2 stay unread.
    const int whole = static_cast<int>(left / size) < n ? static_cast<int>(left / size) : n;
    std::memcpy(ptr, rw->hidden.mem.here, static_cast<size_t>(whole) * size);
    rw->hidden.mem.here += static_cast<size_t>(whole) * size;
    return whole;
}
// Counts items as MemRead does. The block never grows: a write that does not fit is cut to the
// whole items that do, and the smaller count tells the caller.
int MemWrite(SDL_RWops* rw, const void* ptr, int size, int n) {
    if (size <= 0 || n <= 0) return 0;
    const long left = rw->hidden.mem.stop - rw->hidden.mem.here;
    const int whole = static_cast<int>(left / size) < n ? static_cast<int>(left / size) : n;
    std::memcpy(rw->hidden.mem.here, ptr, static_cast<size_t>(whole) * size);
    rw->hidden.mem.here += static_cast<size_t>(whole) * size;
    return whole;
}
// Frees the stream record only; the memory stays the caller's.
int MemClose(SDL_RWops* rw) {
    std::free(rw);
    return 0;
}

// The key symbol of SDL 1.2 for a key: characters below 128 are their own
// symbol; the rest by their keyboard usage number.
int KeySymbol(int sym, int scancode) {
    if (sym > 0 && sym < 128) return sym;
    // Relies on the 1.2 function key symbols being consecutive: scancode 58 gives SDLK_F1 and 69
    // gives SDLK_F1 + 11, which is F12.
    if (scancode >= 58 && scancode <= 69) return SDLK_F1 + (scancode - 58);  // F1..F12
    switch (scancode) {
    case 73: return SDLK_INSERT;
    case 74: return SDLK_HOME;
    case 75: return SDLK_PAGEUP;
    case 76: return SDLK_DELETE;
    case 77: return SDLK_END;
    case 78: return SDLK_PAGEDOWN;
    case 79: return SDLK_RIGHT;
    case 80: return SDLK_LEFT;
    case 81: return SDLK_DOWN;
    case 82: return SDLK_UP;
    case 224: return SDLK_LCTRL;
    case 225: return SDLK_LSHIFT;
    case 226: return SDLK_LALT;
    case 228: return SDLK_RCTRL;
    case 229: return SDLK_RSHIFT;
    case 230: return SDLK_RALT;
    // Keys without a case arrive as unknown, but SDL_PollEvent still passes their scancode on.
    default: return SDLK_UNKNOWN;
    }
}

}  // namespace

extern "C" {

// The subsystem flags are ignored; the bridge decides what is started.
int SDL_Init(Uint32) { return Bridge_Init(); }
void SDL_Quit() {}
char* SDL_GetError() { return const_cast<char*>(Bridge_GetError()); }

// Formats here so that one finished string crosses the bridge; text beyond 511 characters is cut
// off.
void SDL_SetError(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Bridge_SetError(text);
}

Uint32 SDL_GetTicks() { return Bridge_GetTicks(); }
void SDL_Delay(Uint32 ms) { Bridge_Delay(ms); }
SDLMod SDL_GetModState() { return static_cast<SDLMod>(Bridge_GetModState()); }
Uint8 SDL_GetMouseState(int* x, int* y) { return static_cast<Uint8>(Bridge_GetMouseState(x, y)); }

// Returns the earlier setting; a negative argument asks for it without changing it.
int SDL_EnableUNICODE(int enable) {
    const int was = TheLayer().unicode;
    if (enable >= 0) TheLayer().unicode = enable;
    return was;
}

void SDL_WM_SetCaption(const char* title, const char*) { Bridge_SetCaption(title ? title : ""); }
void SDL_WM_SetIcon(SDL_Surface*, Uint8*) {}

// Takes one event from the bridge and rewrites it as a 1.2 event; returns 0 when none is waiting.
int SDL_PollEvent(SDL_Event* event) {
    BridgeEvent e;
    if (!Bridge_PollEvent(&e)) return 0;
    if (!event) return 1;  // a 1.2 caller asking only whether one is waiting; it is spent
    // Each case fills only its own fields, so the rest must read as zero rather than as the
    // caller's previous event.
    std::memset(event, 0, sizeof *event);
    switch (e.kind) {
    case kBridgeKeyDown:
    case kBridgeKeyUp:
        event->type = e.kind == kBridgeKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        event->key.state = e.kind == kBridgeKeyDown ? SDL_PRESSED : SDL_RELEASED;
        event->key.keysym.sym = static_cast<SDLKey>(KeySymbol(e.sym, e.scancode));
        event->key.keysym.scancode = static_cast<Uint8>(e.scancode);
        event->key.keysym.mod = static_cast<SDLMod>(e.mod);
        // The character comes with the press only, and only once SDL_EnableUNICODE has switched it
        // on; a release carries 0.
        event->key.keysym.unicode = TheLayer().unicode && e.kind == kBridgeKeyDown ? static_cast<Uint16>(e.unicode) : 0;
        break;
    case kBridgeMotion:
        event->type = SDL_MOUSEMOTION;
        event->motion.state = static_cast<Uint8>(e.state);
        event->motion.x = static_cast<Uint16>(e.x);
        event->motion.y = static_cast<Uint16>(e.y);
        event->motion.xrel = static_cast<Sint16>(e.xrel);
        event->motion.yrel = static_cast<Sint16>(e.yrel);
        break;
    case kBridgeButtonDown:
    case kBridgeButtonUp:
        event->type = e.kind == kBridgeButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event->button.button = static_cast<Uint8>(e.button);
        // Kept after the release too, for Web12_LastButtonPressed.
        if (e.kind == kBridgeButtonDown) TheLayer().lastButton = e.button;
        event->button.state = e.kind == kBridgeButtonDown ? SDL_PRESSED : SDL_RELEASED;
        event->button.x = static_cast<Uint16>(e.x);
        event->button.y = static_cast<Uint16>(e.y);
        break;
    // Every kind without a case above is reported as a request to quit, so a new bridge event kind
    // needs its own case here.
    default:
        event->type = SDL_QUIT;
        break;
    }
    return 1;
}

// Depth and flags are ignored. If the bridge fails, the old screen stays in place; after a success
// the old record is freed, so callers must use the returned pointer and drop earlier ones.
SDL_Surface* SDL_SetVideoMode(int width, int height, int, Uint32) {
    Layer& layer = TheLayer();
    void* backing = Bridge_SetVideoMode(width, height);
    if (!backing) return nullptr;
    if (layer.screen) Unwrap(layer.screen);
    layer.screen = Wrap(backing);
    return layer.screen;
}

SDL_Surface* SDL_GetVideoSurface() { return TheLayer().screen; }

int SDL_Flip(SDL_Surface* s) { return Bridge_Flip(Backing(s)); }

// Changes the colours in both palettes, the 1.2 record's and the SDL 2 surface's, so that
// SDL_MapRGB goes on matching against what is drawn.
int SDL_SetColors(SDL_Surface* s, SDL_Color* colours, int first, int n) {
    if (!s || !colours || !s->format->palette || first < 0 || n <= 0) return 0;
    // A range running past the end is shortened: first 250 with n 10 in a palette of 256 leaves 6.
    // A first beyond the end leaves zero or less, which the next line turns away.
    if (first + n > s->format->palette->ncolors) n = s->format->palette->ncolors - first;
    if (n <= 0) return 0;
    Uint8* rgb = static_cast<Uint8*>(std::malloc(3 * static_cast<size_t>(n)));
    if (!rgb) return 0;
    for (int i = 0; i < n; ++i) {
        rgb[3 * i] = colours[i].r;
        rgb[3 * i + 1] = colours[i].g;
        rgb[3 * i + 2] = colours[i].b;
        s->format->palette->colors[first + i] = SDL_Color{colours[i].r, colours[i].g, colours[i].b, 0};
    }
    const int ok = Bridge_SetPalette(Backing(s), rgb, first, n);
    std::free(rgb);
    return ok;
}

Uint32 SDL_MapRGB(const SDL_PixelFormat* const f, const Uint8 r, const Uint8 g, const Uint8 b) {
    if (f->palette) {
        // The truly nearest entry, the first of equals.
        Uint32 best = 0, bestDistance = ~0u;
        // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always
        // replaces the starting value; an empty palette gives 0.
        for (int i = 0; i < f->palette->ncolors; ++i) {
            const SDL_Color& c = f->palette->colors[i];
            const int dr = c.r - r, dg = c.g - g, db = c.b - b;
            const Uint32 distance = static_cast<Uint32>(dr * dr + dg * dg + db * db);
            if (distance < bestDistance) {
                best = static_cast<Uint32>(i);
                bestDistance = distance;
                if (distance == 0) break;
            }
        }
        return best;
    }
    // Drops the bits that do not fit, then moves each channel into place. With 5-6-5 masks, (255,
    // 128, 0) gives 31 << 11 | 32 << 5 = 0xFC00. Adding the whole alpha mask makes the colour
    // opaque.
    return (static_cast<Uint32>(r >> f->Rloss) << f->Rshift) | (static_cast<Uint32>(g >> f->Gloss) << f->Gshift) |
           (static_cast<Uint32>(b >> f->Bloss) << f->Bshift) | f->Amask;
}

int SDL_FillRect(SDL_Surface* s, SDL_Rect* rect, Uint32 colour) {
    int r[4];
    return Bridge_FillRect(Backing(s), RectArgs(rect, r) ? r : nullptr, colour);
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcRect, SDL_Surface* dst, SDL_Rect* dstRect) {
    if (!src || !dst) return -1;
    int sr[4], dr[4];
    const bool hasDst = RectArgs(dstRect, dr);
    if (hasDst) {
        // A 1.2 destination takes its size from the source.
        dr[2] = srcRect ? srcRect->w : src->w;
        dr[3] = srcRect ? srcRect->h : src->h;
    }
    // The bridge gets dr itself, not a copy, and what it holds afterwards is written back to the
    // caller's rectangle below, whatever the result.
    const int result = Bridge_Blit(Backing(src), RectArgs(srcRect, sr) ? sr : nullptr, Backing(dst), hasDst ? dr : nullptr);
    if (hasDst) *dstRect = SDL_Rect{static_cast<Sint16>(dr[0]), static_cast<Sint16>(dr[1]), static_cast<Uint16>(dr[2]),
                                    static_cast<Uint16>(dr[3])};
    return result;
}

// Locking only keeps count, because the record already points at the SDL 2 surface's pixels.
int SDL_LockSurface(SDL_Surface* s) {
    if (s) ++s->locked;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface* s) {
    if (s && s->locked) --s->locked;
}

SDL_Surface* SDL_CreateRGBSurface(Uint32, int w, int h, int depth, Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
    return Wrap(Bridge_CreateSurface(w, h, depth, r, g, b, a));
}

// The screen is left alone because the layer still holds it. The backing goes first: Unwrap frees
// the record that points to it.
void SDL_FreeSurface(SDL_Surface* s) {
    if (!s || s == TheLayer().screen) return;
    Bridge_FreeSurface(Backing(s));
    Unwrap(s);
}

// Only the depth and masks of the wanted format cross the bridge. The result is a new surface for
// the caller to free; the source is kept.
SDL_Surface* SDL_ConvertSurface(SDL_Surface* s, SDL_PixelFormat* f, Uint32) {
    if (!s || !f) return nullptr;
    return Wrap(Bridge_ConvertSurface(Backing(s), f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask));
}

int SDL_SetColorKey(SDL_Surface* s, Uint32 flag, Uint32 key) {
    if (!s) return -1;
    const int result = Bridge_SetColorKey(Backing(s), (flag & SDL_SRCCOLORKEY) != 0, key);
    // Brings the record's colour key and flag back in step with the SDL 2 surface.
    Mirror(s);
    return result;
}

int SDL_SetAlpha(SDL_Surface* s, Uint32 flag, Uint8 alpha) {
    if (!s) return -1;
    return Bridge_SetBlending(Backing(s), (flag & SDL_SRCALPHA) != 0, alpha);
}

// Reads everything from the stream's current position to its end into memory and lets the bridge
// decode it there. A stream that cannot seek gives null.
SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* rw, int freeSource) {
    if (!rw) return nullptr;
    const int start = rw->seek(rw, 0, SEEK_CUR);
    const int end = rw->seek(rw, 0, SEEK_END);
    SDL_Surface* result = nullptr;
    if (start >= 0 && end >= start && rw->seek(rw, start, SEEK_SET) == start) {
        const size_t size = static_cast<size_t>(end - start);
        // malloc(0) may return null, which would look like a lack of memory.
        void* bytes = std::malloc(size ? size : 1);
        if (bytes && rw->read(rw, bytes, 1, static_cast<int>(size)) == static_cast<int>(size))
            result = Wrap(Bridge_LoadBMP(bytes, size));
        std::free(bytes);
    }
    // The stream is closed on failure as well, so a caller that passes freeSource must not touch
    // it again.
    if (freeSource) rw->close(rw);
    return result;
}

int SDL_SaveBMP_RW(SDL_Surface* s, SDL_RWops* rw, int freeDestination) {
    int result = -1;
    void* bytes = nullptr;
    size_t size = 0;
    if (s && rw && Bridge_SaveBMP(Backing(s), &bytes, &size) == 0) {
        if (rw->write(rw, bytes, 1, static_cast<int>(size)) == static_cast<int>(size)) result = 0;
        else Bridge_SetError("Error writing to datastream");
        // The bridge hands this buffer over, and it must come from malloc to be freed here.
        std::free(bytes);
    }
    if (rw && freeDestination) rw->close(rw);
    return result;
}

// The mode goes to fopen unchanged. The stream owns the file from here on, and its close function
// closes both.
SDL_RWops* SDL_RWFromFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    FILE* f = std::fopen(path, mode);
    if (!f) {
        SDL_SetError("Couldn't open %s", path);
        return nullptr;
    }
    SDL_RWops* rw = static_cast<SDL_RWops*>(std::calloc(1, sizeof(SDL_RWops)));
    if (!rw) {
        std::fclose(f);
        return nullptr;
    }
    rw->seek = StdioSeek;
    rw->read = StdioRead;
    rw->write = StdioWrite;
    rw->close = StdioClose;
    rw->hidden.stdio.autoclose = 1;
    rw->hidden.stdio.fp = f;
    return rw;
}

// The stream borrows the memory, which must outlive it. Size 0 is allowed and gives a stream with
// nothing to read.
SDL_RWops* SDL_RWFromMem(void* memory, int size) {
    if (!memory || size < 0) return nullptr;
    SDL_RWops* rw = static_cast<SDL_RWops*>(std::calloc(1, sizeof(SDL_RWops)));
    if (!rw) return nullptr;
    rw->seek = MemSeek;
    rw->read = MemRead;
    rw->write = MemWrite;
    rw->close = MemClose;
    rw->hidden.mem.base = static_cast<Uint8*>(memory);
    rw->hidden.mem.here = rw->hidden.mem.base;
    rw->hidden.mem.stop = rw->hidden.mem.base + size;
    return rw;
}

// Frees the record alone and closes no file. The close functions already free it, so a stream gets
// one or the other, not both.
void SDL_FreeRW(SDL_RWops* rw) { std::free(rw); }

// 0 until the first press.
int Web12_LastButtonPressed() { return TheLayer().lastButton; }

int TTF_Init() { return Bridge_TTF_Init(); }
int TTF_WasInit() { return Bridge_TTF_WasInit(); }
void TTF_Quit() {}
// The font is the bridge's own object under a 1.2 type name; this half only passes the pointer
// along and never looks inside.
TTF_Font* TTF_OpenFont(const char* path, int points) {
    return static_cast<TTF_Font*>(Bridge_TTF_OpenFont(path, points));
}
void TTF_CloseFont(TTF_Font* font) {
    if (font) Bridge_TTF_CloseFont(font);
}
int TTF_FontDescent(const TTF_Font* font) { return Bridge_TTF_FontDescent(const_cast<TTF_Font*>(font)); }
// Each call makes a new surface, which the caller must free with SDL_FreeSurface.
SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color ink) {
    if (!font || !text) return nullptr;
    return Wrap(Bridge_TTF_RenderSolid(font, text, ink.r, ink.g, ink.b));
}
}
