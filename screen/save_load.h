// The game's saving and loading commands (menu buttons "save" and "load",
// moraplex-sim): a dialog when no path is given, the file written or read
// through formats/savegame.h, and a loaded game of another size reopening
// the window at that size.
#pragma once

#include "formats/savegame.h"
#include "services/game.h"

// SaveGame: writes the playfield to `path`, or asks for a path in the "Save
// Game" dialog when it is null (the working directory then follows the
// chosen file). A failed write shows a message naming the file and the
// reason and leaves any earlier file at that path intact.
void SaveGame(GameState& g, const char* path);
// LoadGame: reads a saved game from `path` (or one chosen in the "Load Game"
// dialog), resizing the playfield to it; mapColours converts colours to the
// nearest palette entries instead of taking pixel values as ids. A file that
// cannot be read, or a BMP refused for its size, shows a message and changes
// nothing; after a load, and after a refused BMP, elementPresent is
// recomputed.
// Returns what happened (kLoadCancelled when the dialog was cancelled).
LoadOutcome LoadGame(GameState& g, const char* path, bool mapColours);

// SaveGameFile / LoadGameFile: SaveGame and LoadGame for a known path, with
// the outcome for callers that need it (moraplex-sim). Messages as above.
// `formatName` (null: the path) is the name IsPngPath decides the format
// by: moraplex-sim decides by the name as its user wrote it, not by the
// longer path it makes of it.
bool SaveGameFile(const GameState& g, const char* path, const char* formatName = nullptr);
LoadOutcome LoadGameFile(GameState& g, const char* path, bool mapColours, const char* formatName = nullptr);
