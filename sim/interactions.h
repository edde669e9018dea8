// Interactions inside the simulation step: the per-step lists of the
// interactions that can fire, and the attempt made at every visited cell.
// Internal to sim/; the rest of the game sees only SimulationStep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/game.h"

// One interaction as the step tries it, copied from the element's tables.
struct ActiveInteraction {
    int rate;        // chance /32768 per neighbour tried; below 0 never fires
    int with;        // partner element 0..253, or -1 for All
    int notElement;  // All: the element that is no partner, -1 none
    int into;        // what the particle becomes, 0..255 or -1
    int andElement;  // what the partner becomes, 0..255 or -1
};

// The interactions of one step. Rebuilt from scratch at the start of every
// step, so edits, the Interactions switch and elementPresent take effect at
// the next step. Lives in static storage: the step allocates nothing.
struct InteractionLists {
    // interactsWith[e][n]: some active entry of e can take a particle of n as
    // partner. Lets most cells skip the list walk without drawing a random value.
    uint8_t interactsWith[kElementCount][kElementCount];
    ActiveInteraction active[kElementCount][kMaxInteractions];  // in the element's own order
    int activeCount[kElementCount];                             // 0..100 entries in use
};

// PrepareInteractions: fills `lists` from the interaction tables, leaving out
// every entry while interactionsOn is clear, every entry whose named partner
// is not in elementPresent, and every entry whose ids are out of range.
// Called once per step, before the inert table is made.
void PrepareInteractions(const GameState& g, InteractionLists& lists);

// TryInteractions: the interactions of element e at cell p, in list order;
// `side` (+1/-1, columns) and `vertOffset` (+pitch/-pitch) are the row's
// orientation. Fires the first one whose random draw succeeds: writes p and
// one neighbour, marks what it wrote in elementPresent and returns true.
// Draws NextRandom only for neighbours that can be partners. Never writes a
// frame cell: partners are never 254 or 255.
bool TryInteractions(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side,
                     ptrdiff_t vertOffset);
