#include "bench/status_reader.h"

#include <cstdio>
#include <memory>

#include "SDL.h"
#include "SDL_ttf.h"
#include "services/game.h"

namespace {

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The status line is the window's last 14 rows: a white line, then the
// text from x = 3.
const int kStatusRows = 14;
const int kTextX = 3;

bool Bright(SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return false;
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint32 pixel = 0;
    const int bpp = s->format->BytesPerPixel;
    for (int i = 0; i < bpp; ++i) pixel |= static_cast<Uint32>(row[x * bpp + i]) << (8 * i);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return r + g + b > 3 * 128;
}

// Whether `text`, rendered as the game renders it, is exactly what the
// picture shows from the start of the status text (its first row is the
// white line, drawn over by nothing, so it is left out).
bool Matches(TTF_Font* font, SDL_Surface* shot, int top, const std::string& text) {
    SDL_Color white = {255, 255, 255, 0};
    Surface rendered(TTF_RenderText_Solid(font, text.c_str(), white), SDL_FreeSurface);
    if (!rendered) return false;
    SDL_Surface* t = rendered.get();
    const int rows = t->h < kStatusRows ? t->h : kStatusRows;
    for (int j = 1; j < rows; ++j) {
        const Uint8* row = static_cast<const Uint8*>(t->pixels) + j * t->pitch;
        for (int i = 0; i < t->w; ++i)
            if ((row[i] != 0) != Bright(shot, kTextX + i, top + j)) return false;
    }
    return true;
}

}  // namespace

long ReadStatusFps(const std::string& fontPath, const std::string& bmpPath, std::string* reason) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        *reason = "SDL_ttf could not start";
        return -1;
    }
    std::unique_ptr<TTF_Font, void (*)(TTF_Font*)> font(TTF_OpenFont(fontPath.c_str(), 12), TTF_CloseFont);
    if (!font) {
        *reason = "cannot open the font " + fontPath;
        return -1;
    }
    Surface shot(SDL_LoadBMP(bmpPath.c_str()), SDL_FreeSurface);
    if (!shot || shot->format->BytesPerPixel < 3) {
        *reason = "cannot read " + bmpPath + " as a 24- or 32-bit BMP";
        return -1;
    }
    const int width = shot->w - kWindowExtraWidth, height = shot->h - kWindowExtraHeight;
    if (width <= 0 || height <= 0) {
        *reason = bmpPath + " is smaller than any game window";
        return -1;
    }
    const int top = shot->h - kStatusRows;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "Resolution: %d x %d FPS: ", width, height);
    // Digit by digit: a prefix of the figure matches where it is drawn; the
    // whole figure is the one followed by the next field.
    std::string digits;
    for (int length = 0; length <= 9; ++length) {
        if (!digits.empty() && Matches(font.get(), shot.get(), top, prefix + digits + " Draw:"))
            return std::stol(digits);
        bool found = false;
        for (char d = '0'; d <= '9' && !found; ++d)
            if (Matches(font.get(), shot.get(), top, prefix + digits + d)) {
                digits += d;
                found = true;
            }
        if (!found) break;
    }
    *reason = "no status line with a steps-per-second figure in " + bmpPath;
    return -1;
}
