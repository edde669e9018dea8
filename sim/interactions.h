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

// Bits of a partner mask: bit j < 63 stands for active entry j alone, bit 63
// for entry 63 and every later one (an element may have up to 100).
constexpr int kMaskedEntries = 63;

// The interactions of one step. Rebuilt at the start of every step, so
// edits, the Interactions switch and elementPresent take effect at the next
// step. Lives in static storage: the step allocates nothing.
struct InteractionLists {
    // partnerEntries[e][n]: the active entries of e that can take a particle
    // of n as partner, as a partner mask. Or-ed over a cell's four
    // neighbours it names exactly the entries that can draw a random value
    // there; 0 lets the cell skip the list without drawing one.
    uint64_t partnerEntries[kElementCount][kElementCount];
    ActiveInteraction active[kElementCount][kMaxInteractions];  // in the element's own order
    int activeCount[kElementCount];                             // 0..100 entries in use
    uint8_t rowInUse[kElementCount];  // partnerEntries[e] may hold bits (cleared before reuse)
};

// PrepareInteractions: fills `lists` from the interaction tables, leaving out
// every entry while interactionsOn is clear, every entry whose named partner
// is not in elementPresent, and every entry whose ids are out of range.
// Called once per step, before the inert table is made.
void PrepareInteractions(const GameState& g, InteractionLists& lists);

// PartnerEntries: the entries of element e that a neighbour of cell p (left,
// right, a row up, a row down; rows `pitch` apart) could fire with now.
// Inlined into the step's visit: most cells get 0 here and go on at once.
inline uint64_t PartnerEntries(const InteractionLists& lists, const uint8_t* p, int e, ptrdiff_t pitch) {
    const uint64_t* partners = lists.partnerEntries[e];
    return partners[p[-1]] | partners[p[1]] | partners[p[-pitch]] | partners[p[pitch]];
}

// TryInteractions: the interactions of element e at cell p, in list order,
// given PartnerEntries (non-zero) for p; `side` (+1/-1, columns) and
// `vertOffset` (+pitch/-pitch) are the row's orientation. Fires the first
// one whose random draw succeeds: writes p and one neighbour, marks what it
// wrote in elementPresent and returns true. Draws NextRandom only for
// neighbours that can be partners. Never writes a frame cell: partners are
// never 254 or 255.
bool TryInteractions(GameState& g, const InteractionLists& lists, uint8_t* p, int e, uint64_t candidates,
                     int side, ptrdiff_t vertOffset);
