// Saved games as BMP, through SDL's BMP reader and writer: an uncompressed
// 8-bit bitmap with the element colours as its 256-entry colour table.
//
// A loaded BMP must be 122 to 1920 pixels on each side; other sizes are
// refused with a message that gives the limits. The size is read from the
// header before SDL decodes anything, so that a header claiming a gigantic
// picture cannot make SDL allocate it.
#include <cstring>

#include "SDL.h"
#include "services/services.h"
#include "formats/savegame.h"

namespace {

// Little-endian fields of the BMP headers.
int32_t ReadLe32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int ReadLe16(const uint8_t* p) { return p[0] | p[1] << 8; }

bool AcceptedBmpSide(long side) { return side >= kBmpMinSide && side <= kBmpMaxSide; }

// What the file header says: kLoaded when the size is acceptable.
//   bytes 0..1  "BM"
//   14..17      size of the info header: 12 (OS/2, 16-bit sides) or more
//   18..        width and height; a negative height means top-down rows
LoadOutcome CheckBmpHeader(SDL_RWops* rw, std::string* reason) {
    uint8_t header[26];
    size_t got = 0;
    while (got < sizeof header) {
        int n = SDL_RWread(rw, header + got, 1, int(sizeof header - got));
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got == 0) {
        *reason = "the file is empty.";
        return kLoadFailed;
    }
    if (got < sizeof header || header[0] != 'B' || header[1] != 'M') {
        *reason = "it is not a BMP file.";
        return kLoadFailed;
    }
    long infoSize = ReadLe32(header + 14);
    long width, height;
    if (infoSize == 12) {
        width = ReadLe16(header + 18);
        height = ReadLe16(header + 20);
    } else {
        width = ReadLe32(header + 18);
        height = ReadLe32(header + 22);
        if (height < 0) height = -height;
    }
    if (infoSize < 12 || width <= 0 || height == 0) {
        *reason = "the BMP file is damaged (its header gives no picture size).";
        return kLoadFailed;
    }
    if (!AcceptedBmpSide(width) || !AcceptedBmpSide(height)) {
        *reason = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + "; pictures from " +
                  std::to_string(kBmpMinSide) + " to " + std::to_string(kBmpMaxSide) +
                  " cells wide and high can be loaded.";
        return kLoadRefused;
    }
    return kLoaded;
}

// Copies the surface's bytes: for an 8-bit picture its palette indices.
// Wider pixels give the byte at column x, which stays within the row.
void TakeBytes(SDL_Surface* picture, DecodedGame* image) {
    int width = picture->w < picture->pitch ? picture->w : picture->pitch;
    if (SDL_MUSTLOCK(picture)) SDL_LockSurface(picture);
    for (int y = 0; y < picture->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(picture->pixels) + size_t(y) * picture->pitch;
        std::memcpy(&image->cells[size_t(y) * picture->w], row, size_t(width));
    }
    if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
}

}  // namespace

bool EncodeBmp(const GameState& g, std::vector<uint8_t>* bytes, std::string* reason) {
    Cells cells = PlayfieldCells(g);
    if (!cells.origin || cells.width < 1 || cells.height < 1) {
        *reason = "there is no playfield.";
        return false;
    }
    SDL_Surface* picture = NewPaletteSurface(g, cells.width, cells.height);
    if (!picture) {
        *reason = "out of memory.";
        return false;
    }
    for (int y = 0; y < cells.height; ++y)
        std::memcpy(static_cast<uint8_t*>(picture->pixels) + size_t(y) * picture->pitch, &cells.at(0, y),
                    size_t(cells.width));
    // Headers (at most 14 + 124 bytes), the colour table, rows padded to 4.
    size_t capacity = 2048 + size_t((cells.width + 3) & ~3) * cells.height;
    bytes->assign(capacity, 0);
    SDL_RWops* rw = SDL_RWFromMem(bytes->data(), int(capacity));
    bool ok = rw && SDL_SaveBMP_RW(picture, rw, 0) == 0;
    long size = rw ? SDL_RWtell(rw) : 0;
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(picture);
    // The file header states the file's size: a short write shows there.
    if (ok && (size < 54 || size_t(size) >= capacity || ReadLe32(bytes->data() + 2) != size)) {
        SDL_SetError("incomplete BMP data");
        ok = false;
    }
    if (!ok) {
        *reason = std::string("BMP encoding failed: ") + SDL_GetError() + ".";
        bytes->clear();
        return false;
    }
    bytes->resize(size_t(size));
    return true;
}

LoadOutcome DecodeBmp(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason) {
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    if (!rw) {
        *reason = std::string(SDL_GetError()) + ".";
        return kLoadFailed;
    }
    LoadOutcome header = CheckBmpHeader(rw, reason);
    if (header != kLoaded) {
        SDL_RWclose(rw);
        return header;
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    SDL_Surface* picture = SDL_LoadBMP_RW(rw, 1);
    if (!picture) {
        *reason = std::string("the BMP file is damaged or incomplete (") + SDL_GetError() + ").";
        return kLoadFailed;
    }
    if (!AcceptedBmpSide(picture->w) || !AcceptedBmpSide(picture->h)) {
        SDL_FreeSurface(picture);
        return kLoadRefused;
    }
    image->width = picture->w;
    image->height = picture->h;
    image->cells.assign(size_t(picture->w) * picture->h, 0);
    if (!mapColours) {
        TakeBytes(picture, image);
        SDL_FreeSurface(picture);
        return kLoaded;
    }
    // The picture is widened to plain red, green and blue bytes (exact for
    // every depth), and each pixel then takes the nearest element colour.
    // SDL's blit to 8 bits would first reduce the colours to a coarse cube.
    // Transparency is switched off: every pixel is imported by its own
    // colour, not blended with whatever lies beneath.
    SDL_SetAlpha(picture, 0, SDL_ALPHA_OPAQUE);
    SDL_SetColorKey(picture, 0, 0);
    SDL_PixelFormat rgb{};
    rgb.BitsPerPixel = 24;
    rgb.BytesPerPixel = 3;
    rgb.Rmask = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0x0000FF : 0xFF0000;
    rgb.Gmask = 0x00FF00;
    rgb.Bmask = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0xFF0000 : 0x0000FF;
    rgb.Rshift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0 : 16;
    rgb.Gshift = 8;
    rgb.Bshift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 16 : 0;
    rgb.alpha = 255;
    SDL_Surface* wide = SDL_ConvertSurface(picture, &rgb, SDL_SWSURFACE);
    bool ok = wide != nullptr;
    if (ok) {
        ElementColours colours(g);
        if (SDL_MUSTLOCK(wide)) SDL_LockSurface(wide);
        for (int y = 0; y < wide->h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(wide->pixels) + size_t(y) * wide->pitch;
            uint8_t* out = &image->cells[size_t(y) * wide->w];
            for (int x = 0; x < wide->w; ++x) out[x] = colours.Nearest(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        }
        if (SDL_MUSTLOCK(wide)) SDL_UnlockSurface(wide);
        SDL_FreeSurface(wide);
    } else {
        *reason = std::string("its colours could not be converted (") + SDL_GetError() + ").";
    }
    SDL_FreeSurface(picture);
    return ok ? kLoaded : kLoadFailed;
}
