// The simulation step (not written yet: nothing moves).
#include "sim/sim.h"

void SimulationStep(GameState& g) { g.scanFromRight = !g.scanFromRight; }
