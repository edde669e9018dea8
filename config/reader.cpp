// The configuration reader (not written yet: reads nothing).
#include "config/config.h"

bool ReadConfig(GameState&, const char*, const char*, bool*) { return true; }
int FindElement(const GameState&, const char*) { return -2; }
int FindGroup(const GameState&, const char*) { return -2; }
int FindEvent(const GameState&, const char*) { return -1; }
