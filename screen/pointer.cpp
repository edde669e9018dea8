// Pointer, keyboard and commands (not written yet).
#include "screen/screen.h"

void HandlePointer(GameState&, int, int, bool) {}
void HandleKey(GameState&, int) {}
void SetDrawSize(GameState& g, int size) { g.drawsize = size; }
void SetSpeed(GameState& g, int speed) { g.speed = speed; }
void SelectElement(GameState&, int, int) {}
void SelectGroup(GameState&, int) {}
void SelectTool(GameState&, int) {}
void ClearPlayfield(GameState&) {}
void Rotate(GameState&, bool) {}
