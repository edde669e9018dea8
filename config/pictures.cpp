// Button pictures: a word rendered in the small font, a 32 x 32 two-colour
// bitmap written as hexadecimal digits, or a BMP file from "img/".
//
// Pictures are only ever added; the words each was made from are kept
// (unshortened) so the configuration writer can write them back.
#include <sys/stat.h>

#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "services/platform.h"
#include "config/config.h"
#include "config/scanner.h"

namespace {

const int kPictureWidth = 32;  // Text pictures are cut to this width; HEX pictures are square
const int kHexDigits = 256;    // 4 pixels each: 32 rows of 8 digits

void StoreSource(PictureSource& source, const std::string& text) {
    size_t length = text.size() < sizeof source.text - 1 ? text.size() : sizeof source.text - 1;
    text.copy(source.text, length);
    source.text[length] = '\0';
}

// A source word must fit its field; one read from the configuration is
// reported like any other word that is too long.
bool SourceFits(ConfigScanner* scanner, const std::string& source, bool fromScanner) {
    if (source.size() <= static_cast<size_t>(kMaxWordLength)) return true;
    if (fromScanner && scanner) scanner->status = kScanLongWord;
    return false;
}

SDL_Surface* MakeTextPicture(GameState& g, const std::string& word) {
    if (!g.smallFont) return nullptr;
    SDL_Color white = {255, 255, 255, 0};
    std::string shown = word;
    SDL_Surface* surface = shown.empty() ? nullptr : TTF_RenderText_Solid(g.smallFont, shown.c_str(), white);
    // Shortened from the end until it fits the button.
    while (surface && surface->w > kPictureWidth) {
        SDL_FreeSurface(surface);
        surface = nullptr;
        shown.pop_back();
        if (!shown.empty()) surface = TTF_RenderText_Solid(g.smallFont, shown.c_str(), white);
    }
    return surface;
}

// The four pixels of one digit, most significant bit first. Lower-case
// letters set all four pixels (they have always drawn that way); any other
// character, and a digit missing from a short source, draws nothing.
int HexDigitBits(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return 15;
    return 0;
}

SDL_Surface* MakeHexPicture(const std::string& digits, SDL_Color colour) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, kPictureWidth, kPictureWidth, 8, 0, 0, 0, 0);
    if (!surface) return nullptr;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int i = 0; i < kHexDigits; ++i) {
        int bits = i < static_cast<int>(digits.size()) ? HexDigitBits(digits[i]) : 0;
        int row = i / 8;
        int column = 4 * (i % 8);
        for (int b = 0; b < 4; ++b) pixels[row * surface->pitch + column + b] = (bits >> (3 - b)) & 1;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_Color black = {0, 0, 0, 0};
    SDL_SetColors(surface, &black, 0, 1);
    SDL_SetColors(surface, &colour, 1, 1);
    return surface;
}

SDL_Surface* LoadFilePicture(const GameState& g, const char* folder, const std::string& name) {
    std::string path = LocateConfigFile(g, folder ? folder : "", "img/" + name);
    // Only a regular file: opening a named pipe would wait for a writer
    // that may never come (the same rule as for included files).
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    return SDL_LoadBMP_RW(file, 1);
}

}  // namespace

int ReadPicture(GameState& g, ConfigScanner* scanner, const char* kind, const char* source, const char* folder) {
    int n = g.pictureCount;
    if (n >= kMaxPictures) {
        ShowMessage("Too many pictures");
        return 0;
    }
    if (n < 0) return -1;

    std::string kindWord, sourceWord;
    if (kind) {
        kindWord = kind;
    } else if (!scanner || !ScanWord(*scanner, &kindWord)) {
        return -1;
    }
    if (source) {
        sourceWord = source;
    } else if (!scanner || !ScanWord(*scanner, &sourceWord)) {
        return -1;
    }

    SDL_Surface* surface = nullptr;
    PictureSource& stored = g.pictureSource[n];
    if (kindWord == "Text") {
        if (!SourceFits(scanner, sourceWord, !source)) return -1;
        g.pictureKind[n] = kPictureText;
        StoreSource(stored, sourceWord);
        surface = MakeTextPicture(g, sourceWord);
    } else if (kindWord == "HEX") {
        // Only the first 256 characters make the picture; only they are kept.
        std::string digits = sourceWord.substr(0, kHexDigits);
        g.pictureKind[n] = kPictureHex;
        StoreSource(stored, digits);
        int red = 0, green = 0, blue = 0;
        if (!scanner || !ScanInteger(*scanner, &red) || !ScanInteger(*scanner, &green) ||
            !ScanInteger(*scanner, &blue))
            return -1;
        stored.red = static_cast<uint8_t>(red);
        stored.green = static_cast<uint8_t>(green);
        stored.blue = static_cast<uint8_t>(blue);
        surface = MakeHexPicture(digits, SDL_Color{stored.red, stored.green, stored.blue, 0});
    } else if (kindWord == "File") {
        if (!SourceFits(scanner, sourceWord, !source)) return -1;
        g.pictureKind[n] = kPictureFile;
        StoreSource(stored, sourceWord);
        surface = LoadFilePicture(g, folder, sourceWord);
    }
    if (!surface) return -1;

    if (g.pictureSurface[n]) SDL_FreeSurface(g.pictureSurface[n]);
    g.pictureSurface[n] = surface;
    g.pictureCount = n + 1;
    return n;
}

void FreePictures(GameState& g) {
    for (int i = 0; i < kPictureSlots; ++i) {
        if (g.pictureSurface[i]) SDL_FreeSurface(g.pictureSurface[i]);
        g.pictureSurface[i] = nullptr;
    }
}
