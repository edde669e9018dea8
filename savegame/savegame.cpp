// Saved games: the file dialogs, the name rule, and the common flow of
// saving and loading around the PNG and BMP formats (png.cpp, bmp.cpp).
//
// Saving builds the whole file in memory and only then writes it beside the
// target and renames it into place: a full disk or a vanished folder never
// costs the player the save that was there before. Loading decodes the whole
// picture before the playfield is touched: a damaged file leaves the game
// exactly as it was.
#include "savegame/savegame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SDL.h"
#include "app/platform.h"
#include "app/services.h"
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

// The folder that holds `path`, for the temporary file: it must be on the
// same file system for the rename to replace the target in one go.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions a new file would get, or those of the file being replaced.
mode_t ModeForReplacement(const char* path) {
    struct stat old;
    if (stat(path, &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool IsPngPath(const char* path) {
    size_t length = std::strlen(path);
    if (length <= 4) return true;
    return std::memcmp(path + length - 4, ".png", 4) == 0;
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

bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* reason) {
    std::string target = path;
    // A save over a symbolic link replaces the file it points to, not the link.
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string temp = FolderOf(target) + "/.moraplex-save-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        *reason = std::string(std::strerror(errno)) + ".";
        return false;
    }
    fchmod(fd, ModeForReplacement(target.c_str()));
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        *reason = std::string(std::strerror(errno)) + ".";
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int writeError = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        writeError = errno;
    }
    if (!ok) {
        std::remove(temp.c_str());
        *reason = std::string(std::strerror(writeError ? writeError : EIO)) + ".";
    }
    return ok;
}

bool SaveGameFile(const GameState& g, const char* path) {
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
    bool ok = IsPngPath(path) ? EncodePng(g, &bytes, &reason) : EncodeBmp(g, &bytes, &reason);
    if (ok) ok = WriteFileReplacing(path, bytes, &reason);
    if (!ok) ShowMessage(SaveFailure(path, reason).c_str());
    return ok;
}

LoadOutcome LoadGameFile(GameState& g, const char* path, bool mapColours) {
    if (!path || !*path) {
        ShowMessage("Couldn't load a game: no file name was given.");
        return kLoadFailed;
    }
    DecodedGame image;
    std::string reason;
    LoadOutcome outcome = IsPngPath(path) ? DecodePng(g, path, mapColours, &image, &reason)
                                          : DecodeBmp(g, path, mapColours, &image, &reason);
    if (outcome == kLoadRefused) {
        UpdatePresence(g);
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
    }
    SaveGameFile(g, path);
}

void LoadGame(GameState& g, const char* path, bool mapColours) {
    std::string chosen;
    if (!path) {
        ReleaseMouseButtons(g, true);
        if (!gPlatform.chooseFile("Load Game", kWildcard, kFileOpen, &chosen)) return;
        path = chosen.c_str();
    }
    LoadGameFile(g, path, mapColours);
}
