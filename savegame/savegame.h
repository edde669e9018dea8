// Saved games: the playfield as an 8-bit PNG or BMP picture whose pixels are
// element ids and whose palette is the element colours.
#pragma once

#include <string>

#include "app/game.h"

// SaveGame: writes the playfield to `path`, or asks for a path in the "Save
// Game" dialog when it is null. A failed write shows a message naming the
// file and the reason and leaves any earlier file at that path intact.
void SaveGame(GameState& g, const char* path);
// LoadGame: reads a saved game from `path` (or one chosen in the "Load Game"
// dialog), resizing the playfield to it; mapColours converts colours to the
// nearest palette entries instead of taking pixel values as ids.
void LoadGame(GameState& g, const char* path, bool mapColours);

// IsPngPath: the format rule shared by saving and loading.
bool IsPngPath(const char* path);
