// A screen file that includes downward and within its layer: allowed.
#include "formats/savegame.h"
#include "sim/sim.h"
