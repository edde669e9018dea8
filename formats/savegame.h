// Saved games' file formats: the playfield as an 8-bit PNG or BMP picture
// whose pixels are element ids and whose palette is the element colours.
// Nothing else (rules, timers, settings) is stored: what the ids mean is up
// to the configuration loaded at the time. This level reads and writes
// files and memory only; the commands that open a dialog, resize the
// window and show the result are screen/save_load.h's.
//
// Sections:
//   1. The format rule and what a load can come to
//   2. The format level shared by savegame.cpp, png.cpp and bmp.cpp
//   3. Stamps
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/game.h"

// ---------------------------------------------------------------------------
// 1. The format rule and what a load can come to

// IsPngPath: the format rule of saving: PNG when the path ends in ".png"
// (in any case) or has 4 characters or fewer, BMP otherwise.
bool IsPngPath(const char* path);
// LooksLikePng: the format rule of loading: what the file's first bytes
// say (the PNG signature, or "BM"), else IsPngPath.
bool LooksLikePng(const char* path);

// What loading a saved game did. The decoders below answer kLoaded,
// kLoadFailed or kLoadRefused with the reason in words and change nothing;
// the commands (screen/save_load.h) show that reason and say the rest.
enum LoadOutcome : int {
    kLoaded = 0,       // the playfield now holds the picture
    kLoadFailed = 1,   // a message was shown; playfield, size and presence untouched
    kLoadRefused = 2,  // a BMP outside 122..1920 pixels: a message with the limits, presence recomputed
    kLoadCancelled = 3,  // the dialog was cancelled: nothing happened
};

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

// EncodePngCells: the same PNG for any rectangle of cells (row y starts at
// cells + y * pitch), with one tEXt chunk `textKey` holding `text` before
// the image when both are given.
bool EncodePngCells(const GameState& g, const uint8_t* cells, int pitch, int width, int height,
                    const char* textKey, const char* text, std::vector<uint8_t>* bytes, std::string* reason);

// What a PNG holds beyond its pixels, for readers that want it.
struct PngExtras {
    bool indexed = false;           // the pixels are palette indices
    int paletteSize = 0;            // entries of palette in use (PLTE), 0 = none
    Colour palette[kElementCount] = {};
    std::vector<std::pair<std::string, std::string>> texts;  // tEXt/zTXt/iTXt before the image: key, text
};

// DecodePng / DecodeBmp: read the file at `path` into *image, taking pixel
// values as ids or (mapColours) mapping colours to the nearest entries of
// elementColour. On kLoadFailed and kLoadRefused (a BMP of a size outside
// the limits) *reason says why. `extras`, when given, receives the palette
// and text chunks.
LoadOutcome DecodePng(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason, PngExtras* extras = nullptr);
LoadOutcome DecodeBmp(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason);
// DecodePngMemory: DecodePng of a PNG held in memory (a recording's start).
LoadOutcome DecodePngMemory(const GameState& g, const uint8_t* data, size_t size, bool mapColours,
                            DecodedGame* image, std::string* reason);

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

// WriteFileReplacing: ReplaceFile (services/files.h) for a saved game: `path`
// holds either its old content or all of the new; a file the player may not
// write is refused. Returns false with the reason ("Permission denied.") in
// *reason.
bool WriteFileReplacing(const char* path, const std::vector<uint8_t>& bytes, std::string* reason);

// ---------------------------------------------------------------------------
// 3. Stamps: pieces of a playfield kept as files
//
// A stamp file is the PNG that SAVE writes, of the piece's size, with one
// more chunk: a tEXt chunk keyed kStampNamesKey whose lines "ID NAME" name
// the element of each id the piece holds. Another world maps the ids by
// those names; any other picture is mapped by its colours.

extern const char* const kStampNamesKey;  // "Element names"

// The names a stamp records: names[id] where known[id].
struct StampNames {
    bool known[kElementCount] = {};
    std::string names[kElementCount];
};

// FormatStampNames: the chunk's text for the ids that occur in `cells`
// (ids without a name are left out). ParseStampNames reads it back; lines
// that are not "ID NAME" with ID 0..255 and a name of one word that fits a
// name field are skipped, so a damaged chunk only costs the names it
// garbled. Returns whether any name was read.
std::string FormatStampNames(const GameState& g, const DecodedGame& stamp);
bool ParseStampNames(const std::string& text, StampNames* names);

// EncodeStamp: the stamp file of `stamp` (its cells as ids of this world)
// in *bytes; false with *reason.
bool EncodeStamp(const GameState& g, const DecodedGame& stamp, std::vector<uint8_t>* bytes, std::string* reason);

// MapStampIds: the ids of a stamp made in another world, in place: 0 stays
// 0 (empty cells leave what is under them); an id whose recorded name this
// world defines becomes that element; any other id becomes the element of
// the nearest colour to its palette entry. With names null every id,
// 0 too, is mapped by colour, as a right-click LOAD maps a picture. Never
// yields an undefined id nor 254 or 255.
void MapStampIds(const GameState& g, const Colour* palette, int paletteSize, const StampNames* names,
                 DecodedGame* stamp);

// ReadStamp: the stamp file at `path` as cells of this world: a PNG of
// palette indices by its names (or, without names, by its palette's
// colours), any other PNG or BMP by its colours. False with *reason (a
// sentence) for a file that cannot be read or is larger than a playfield.
bool ReadStamp(const GameState& g, const char* path, DecodedGame* stamp, std::string* reason);
