// Saved games: the playfield as an 8-bit PNG or BMP picture whose pixels are
// element ids and whose palette is the element colours. Nothing else (rules,
// timers, settings) is stored: what the ids mean is up to the configuration
// loaded at the time.
//
// Sections:
//   1. The game's operations (menu buttons "save" and "load", moraplex-sim)
//   2. The format level shared by savegame.cpp, png.cpp and bmp.cpp
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/game.h"

// ---------------------------------------------------------------------------
// 1. The game's operations

// SaveGame: writes the playfield to `path`, or asks for a path in the "Save
// Game" dialog when it is null (the working directory then follows the
// chosen file). A failed write shows a message naming the file and the
// reason and leaves any earlier file at that path intact.
void SaveGame(GameState& g, const char* path);
// LoadGame: reads a saved game from `path` (or one chosen in the "Load Game"
// dialog), resizing the playfield to it; mapColours converts colours to the
// nearest palette entries instead of taking pixel values as ids. A file that
// cannot be read shows a message and changes nothing; after a load, and
// after a BMP refused for its size, elementPresent is recomputed.
void LoadGame(GameState& g, const char* path, bool mapColours);

// IsPngPath: the format rule shared by saving and loading: PNG when the
// path ends in exactly ".png" (case matters) or has 4 characters or fewer,
// BMP otherwise.
bool IsPngPath(const char* path);

// What LoadGameFile did.
enum LoadOutcome : int {
    kLoaded = 0,       // the playfield now holds the picture
    kLoadFailed = 1,   // a message was shown; playfield, size and presence untouched
    kLoadRefused = 2,  // a BMP outside 122..1920 pixels: silently ignored, presence recomputed
};

// SaveGameFile / LoadGameFile: SaveGame and LoadGame for a known path, with
// the outcome for callers that need it (moraplex-sim). Messages as above.
// `formatName` (null: the path) is the name IsPngPath decides the format
// by: moraplex-sim decides by the name as its user wrote it, not by the
// longer path it makes of it.
bool SaveGameFile(const GameState& g, const char* path, const char* formatName = nullptr);
LoadOutcome LoadGameFile(GameState& g, const char* path, bool mapColours, const char* formatName = nullptr);

// ---------------------------------------------------------------------------
// 2. The format level
//
// Encoders build the whole file in memory, so that a failure never touches
// the disk; decoders build the whole playfield before anything is changed.

enum : int {
    kBmpMinSide = 122,          // BMP sides accepted on loading
    kBmpMaxSide = 1920,
    // The largest playfield a loaded game may make. Resizing the window stops
    // at 1905 rows, but a saved game of 1920 rows (the BMP limit) still opens.
    kMaxPlayfieldWidth = 1920,
    kMaxPlayfieldHeight = 1920,
};

// A decoded saved game: cells[y * width + x] is the element id at (x, y).
struct DecodedGame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
};

// EncodePng / EncodeBmp: the playfield as a complete file in *bytes. Return
// false with the reason in *reason.
bool EncodePng(const GameState& g, std::vector<uint8_t>* bytes, std::string* reason);
bool EncodeBmp(const GameState& g, std::vector<uint8_t>* bytes, std::string* reason);

// DecodePng / DecodeBmp: read the file at `path` into *image, taking pixel
// values as ids or (mapColours) mapping colours to the nearest entries of
// elementColour. On kLoadFailed *reason says why; kLoadRefused (BMP only)
// is the silent size refusal.
LoadOutcome DecodePng(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason);
LoadOutcome DecodeBmp(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason);

// FitsPlayfield: whether a picture of width x height can become the
// playfield; otherwise *reason says why.
bool FitsPlayfield(int width, int height, std::string* reason);

// NewPaletteSurface: an 8-bit software surface of width x height whose 256
// palette entries are elementColour (caller frees it); null without memory.
SDL_Surface* NewPaletteSurface(const GameState& g, int width, int height);

// ElementColours: maps colours to the element whose colour is nearest (the
// smallest sum of squared differences of red, green and blue; the lowest id
// on a tie), among the defined elements 0..lastElement only: a picture
// loaded by colour never yields an undefined id nor the frame ids 254 and
// 255. Remembers recent answers, since pictures have far fewer colours than
// pixels.
class ElementColours {
public:
    explicit ElementColours(const GameState& g);
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue);

private:
    enum { kCacheSize = 4096 };
    const GameState& game_;
    int last_;                          // the highest id looked at
    uint32_t cachedColour_[kCacheSize];  // 0xFFFFFFFF: empty slot
    uint8_t cachedId_[kCacheSize];
};

// WriteFileReplacing: ReplaceFile (app/files.h) for a saved game: `path`
// holds either its old content or all of the new; a file the player may not
// write is refused. Returns false with the reason ("Permission denied.") in
// *reason.
bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* reason);
