// Saved games: the file dialogs, the name rule, and the common flow of
// saving and loading around the PNG and BMP formats (png.cpp, bmp.cpp).
//
// Saving builds the whole file in memory and only then replaces the target
// with ReplaceFile (services/files.h): a full disk or a vanished folder never
// costs the player the save that was there before, and a save the player
// made read-only is refused. Loading decodes the whole
// picture before the playfield is touched: a damaged file leaves the game
// exactly as it was.
#include "savegame/savegame.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "SDL.h"
#include "services/files.h"
#include "services/platform.h"
#include "services/services.h"
#include "services/recording.h"
#include "screen/screen.h"
#include "sim/sim.h"

namespace {

const char* const kWildcard = "Savegames (*.png)|*.png|Savegames (*.bmp)|*.bmp";

std::string SaveFailure(const char* path, const std::string& reason) {
    return std::string("Couldn't save the game to ") + path + ": " + reason;
}

std::string LoadFailure(const char* path, const std::string& reason) {
    return std::string("Couldn't load the game from ") + path + ": " + reason;
}

}  // namespace

bool IsPngPath(const char* path) {
    size_t length = std::strlen(path);
    if (length <= 4) return true;
    return strcasecmp(path + length - 4, ".png") == 0;
}

bool LooksLikePng(const char* path) {
    // A file says what it is in its first bytes: a save named "x.PNG" by an
    // older game is a BMP, and loads as one.
    FILE* file = std::fopen(path, "rb");
    if (!file) return IsPngPath(path);
    unsigned char start[8] = {0};
    size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof start && std::memcmp(start, kPngSignature, sizeof start) == 0) return true;
    if (got >= 2 && start[0] == 'B' && start[1] == 'M') return false;
    return IsPngPath(path);
}

bool FitsPlayfield(int width, int height, std::string* reason) {
    if (width >= 1 && height >= 1 && width <= kMaxPlayfieldWidth && height <= kMaxPlayfieldHeight)
        return true;
    *reason = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels; a playfield can be 1 to " + std::to_string(kMaxPlayfieldWidth) + " wide and 1 to " +
              std::to_string(kMaxPlayfieldHeight) + " high.";
    return false;
}

SDL_Surface* NewPaletteSurface(const GameState& g, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
    if (!surface) return nullptr;
    SDL_Color colours[kElementCount];
    for (int i = 0; i < kElementCount; ++i)
        colours[i] = SDL_Color{g.elementColour[i].r, g.elementColour[i].g, g.elementColour[i].b, 0};
    SDL_SetColors(surface, colours, 0, kElementCount);
    return surface;
}

ElementColours::ElementColours(const GameState& g) : game_(g) {
    int last = LastElement(g);
    last_ = last < 0 ? 0 : (last > kMaxConfigElement ? kMaxConfigElement : last);
    for (uint32_t& colour : cachedColour_) colour = 0xFFFFFFFFu;
}

uint8_t ElementColours::Nearest(uint8_t red, uint8_t green, uint8_t blue) {
    uint32_t colour = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    uint32_t slot = (colour * 2654435761u) >> 20;
    if (cachedColour_[slot] == colour) return cachedId_[slot];
    int best = 0;
    long bestDistance = -1;
    for (int id = 0; id <= last_; ++id) {
        const Colour& c = game_.elementColour[id];
        long dr = long(c.r) - red, dg = long(c.g) - green, db = long(c.b) - blue;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = id;
            bestDistance = distance;
        }
    }
    cachedColour_[slot] = colour;
    cachedId_[slot] = uint8_t(best);
    return uint8_t(best);
}

bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* reason) {
    FileFailure failure;
    if (ReplaceFile(path, bytes.data(), bytes.size(), &failure)) return true;
    *reason = std::string(std::strerror(failure.error)) + ".";
    return false;
}

bool SaveGameFile(const GameState& g, const char* path, const char* formatName) {
    if (!path || !*path) {
        ShowMessage("Couldn't save the game: no file name was given.");
        return false;
    }
    std::string reason;
    if (!g.screen) {
        ShowMessage(SaveFailure(path, "there is no playfield.").c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    bool ok = IsPngPath(formatName ? formatName : path) ? EncodePng(g, &bytes, &reason)
                                                        : EncodeBmp(g, &bytes, &reason);
    if (ok) ok = WriteFileReplacing(path, bytes, &reason);
    if (!ok) ShowMessage(SaveFailure(path, reason).c_str());
    return ok;
}

LoadOutcome LoadGameFile(GameState& g, const char* path, bool mapColours, const char* formatName) {
    if (!path || !*path) {
        ShowMessage("Couldn't load a game: no file name was given.");
        return kLoadFailed;
    }
    DecodedGame image;
    std::string reason;
    LoadOutcome outcome = LooksLikePng(path) ? DecodePng(g, path, mapColours, &image, &reason)
                                             : DecodeBmp(g, path, mapColours, &image, &reason);
    if (outcome == kLoadRefused) {
        UpdatePresence(g);
        ShowMessage(LoadFailure(path, reason).c_str());
        return kLoadRefused;
    }
    if (outcome == kLoadFailed) {
        ShowMessage(LoadFailure(path, reason).c_str());
        return kLoadFailed;
    }
    if (!FitsPlayfield(image.width, image.height, &reason)) {
        ShowMessage(LoadFailure(path, reason).c_str());
        return kLoadFailed;
    }
    // SetPlayfieldSize reports its own failures and then keeps the old size
    // (and cells) where it can; the picture is dropped in that case.
    SetPlayfieldSize(g, image.width, image.height);
    if (!g.screen || g.playfieldWidth != image.width || g.playfieldHeight != image.height)
        return kLoadFailed;
    Cells cells = PlayfieldCells(g);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&cells.at(0, y), &image.cells[static_cast<size_t>(y) * image.width], image.width);
    UpdatePresence(g);
    return kLoaded;
}

void SaveGame(GameState& g, const char* path) {
    std::string chosen;
    if (!path) {
        ReleaseMouseButtons(g, true);
        if (!gPlatform.chooseFile("Save Game", kWildcard, kFileSave | kFileChangeDir, &chosen)) return;
        path = chosen.c_str();
        // The working folder followed the file: the text tool's font may be
        // another one from now on, and a recording must know.
        RecordFolderChange(g);
    }
    SaveGameFile(g, path);
}

LoadOutcome LoadGame(GameState& g, const char* path, bool mapColours) {
    std::string chosen;
    if (!path) {
        ReleaseMouseButtons(g, true);
        if (!gPlatform.chooseFile("Load Game", kWildcard, kFileOpen, &chosen)) return kLoadCancelled;
        path = chosen.c_str();
        // A recording holds the picture itself: the file may be gone by the
        // time it is played back.
        RecordLoadedFile(g, path);
    }
    return LoadGameFile(g, path, mapColours);
}
