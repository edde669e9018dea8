// Events, triggers and timers (not written yet).
#include "sim/sim.h"

void RunEvent(GameState&, int) {}
void TickTimers(GameState&) {}
void DrawLineAction(GameState&, int, int, int, int, int) {}
void MoveBlock(GameState&, int, int, int, int, int, int, bool) {}
void UpdatePresence(GameState&) {}
