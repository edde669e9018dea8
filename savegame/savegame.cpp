// Saved games (not written yet).
#include "savegame/savegame.h"

void SaveGame(GameState&, const char*) {}
void LoadGame(GameState&, const char*, bool) {}
bool IsPngPath(const char*) { return true; }
