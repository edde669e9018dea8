// A simulation file that reaches up into the screen: the layer check must
// refuse this tree.
#include "services/game.h"
#include "screen/screen.h"
