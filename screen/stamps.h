// Stamps: pieces of the playfield copied, cut, pasted, turned, and kept as
// files in the world folder's stamps/ for later or for another world.
//
// The modes (g.stamps.mode) take the pointer over the playfield while they
// last; clicks on the menu still reach its buttons. Everything they show
// (the selection rectangle, the paste preview, the library's pictures) is
// drawn onto the presented picture only, never into the cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/game.h"
#include "formats/savegame.h"

enum StampMode : int {
    kStampOff = 0,
    kStampSelectCopy,  // Ctrl+C: the dragged rectangle becomes the clipboard
    kStampSelectCut,   // Ctrl+X: the same, and the rectangle is emptied (an undo step)
    kStampSelectSave,  // S: the dragged rectangle is saved as a stamp file
    kStampPaste,       // Ctrl+V: the clipboard follows the pointer; a left click places it
    kStampLibrary,     // K: the stamp files as a grid of pictures
};

enum : int {
    kThumbnailSide = 64,  // the largest side of a library picture, in pixels
    kThumbnailTile = 72,  // room for one picture in the library's grid
};

// One stamp file of the library and its picture (made when its page is
// first shown).
struct LibraryStamp {
    std::string name;       // file name inside the stamps folder
    bool pictured = false;  // thumbnail made (it may have failed: then empty)
    DecodedGame thumbnail;  // the picture, as ids of the current world
};

struct StampStore {
    DecodedGame clipboard;               // what Ctrl+V pastes, turned as the player turned it
    std::vector<LibraryStamp> library;   // the stamps folder, newest first
};

// --- The pieces ------------------------------------------------------------------

// CopyCells: the cells of the rectangle between two corner cells (either
// order, both included, clipped to the playfield) into *piece. False when
// no cell of it lies on the playfield.
bool CopyCells(const GameState& g, int x0, int y0, int x1, int y1, DecodedGame* piece);
// EmptyCells: the same rectangle emptied (0).
void EmptyCells(GameState& g, int x0, int y0, int x1, int y1);
// TurnStamp: a quarter turn clockwise. MirrorStamp: left to right
// (leftRight) or top to bottom.
void TurnStamp(DecodedGame& piece);
void MirrorStamp(DecodedGame& piece, bool leftRight);
// PlaceStamp: writes the piece with its top-left cell at cell (left, top):
// empty cells of the piece leave what is under them, cells past the
// playfield's edges are dropped, and in paint-only-into-empty mode only
// empty cells are written. Returns the number of cells written.
int PlaceStamp(GameState& g, const DecodedGame& piece, int left, int top);

// --- Stamp files ------------------------------------------------------------------

// StampFolder: the world folder's stamps/ (the folder the game started in).
std::string StampFolder(const GameState& g);
// StampFileName: the file name of a stamp saved at `millis` (milliseconds
// since 1970): names sort newest first.
std::string StampFileName(long long millis);
// StampTitle: a stamp file's name for the player: "made 16 Dec 2026 at
// 06:04:25" for the names StampFileName gives, the file name otherwise.
std::string StampTitle(const std::string& name);
// SaveStamp: writes the piece as a new stamp file in `folder` (made if
// missing); *path receives its full path. False after a message.
bool SaveStamp(const GameState& g, const DecodedGame& piece, const std::string& folder, std::string* path);
// ListStamps: the PNG and BMP files in `folder`, newest first (by name).
std::vector<std::string> ListStamps(const std::string& folder);
// MakeThumbnail: the piece shrunk to fit side x side (never enlarged),
// each pixel the cell at its place.
void MakeThumbnail(const DecodedGame& piece, int side, DecodedGame* thumbnail);

// --- The modes --------------------------------------------------------------------

// StartStampMode: enters a mode (leaving any other). Paste needs a
// clipboard and the library reads the stamps folder; false when the mode
// could not start (nothing copied yet).
bool StartStampMode(GameState& g, StampMode mode);
// LeaveStampMode: back to the plain game.
void LeaveStampMode(GameState& g);
// TurnClipboard / MirrorClipboard: R, Shift+R, Ctrl+Shift+R while pasting.
// False outside paste mode.
bool TurnClipboard(GameState& g);
bool MirrorClipboard(GameState& g, bool leftRight);
// StampPointer: a press (pressed) or a held button at a window position
// while a mode is on. True when the mode took it (the caller does nothing
// more); false lets it reach the menu as usual.
bool StampPointer(GameState& g, int x, int y, int mask, bool pressed);
// StampButtonsUp: no button is held any more; ends a selection's drag
// (copies, cuts or saves it). True when something changed on screen.
bool StampButtonsUp(GameState& g);
// PageLibrary: the library's next (pages > 0) or previous pages. False
// when the library is not open.
bool PageLibrary(GameState& g, int pages);
// DeleteStampAt: the library's stamp under the window position is removed
// once the player confirms. False when nothing was removed.
bool DeleteStampAt(GameState& g, int x, int y);
// LibraryStampAt: index of the library's stamp under the window position
// on the page shown, -1 for none.
int LibraryStampAt(const GameState& g, int x, int y);
// TakeLibraryStamp: the library's stamp `index` becomes the clipboard and
// paste mode starts; false after a message when it cannot be read.
bool TakeLibraryStamp(GameState& g, int index);

// StampStatus: the words the status line adds for the mode on ("" none).
std::string StampStatus(const GameState& g);

// The screen-only drawing: DrawStampOverlay draws what the mode shows for
// the pointer at (px, py) and keeps the pixels it covered in *under;
// RestoreStampOverlay puts them back, so no cell ever changes.
struct CoveredPixels {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint8_t> pixels;
};
bool DrawStampOverlay(GameState& g, int px, int py, CoveredPixels* under);
void RestoreStampOverlay(GameState& g, const CoveredPixels& under);

// StampStoreOf: the clipboard and library, made on first use; null without
// memory.
StampStore* StampStoreOf(GameState& g);

// FreeStamps: releases the clipboard and the library.
void FreeStamps(GameState& g);
