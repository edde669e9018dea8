// A screen file that includes downward and within its layer: allowed.
#include "savegame/savegame.h"
#include "sim/sim.h"
