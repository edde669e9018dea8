// Button pictures (not written yet: makes none).
#include "config/config.h"

int ReadPicture(GameState&, ConfigScanner*, const char*, const char*) { return -1; }
