// The saving and loading commands around the formats (formats/savegame.h).
//
// Loading decodes the whole picture before the playfield is touched: a
// damaged file leaves the game exactly as it was. Only then is the window
// reopened at the picture's size.
#include "screen/save_load.h"

#include <cstring>
#include <string>
#include <vector>

#include "services/platform.h"
#include "services/recording.h"
#include "services/services.h"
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
