// A file format that reaches up for the window: refused.
#include "services/game.h"
#include "screen/save_load.h"
