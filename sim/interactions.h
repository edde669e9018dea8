// Interactions inside the simulation step: the per-step lists of the
// interactions that can fire, and the attempt made at every visited cell.
// Internal to sim/; the rest of the game sees only SimulationStep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/game.h"
#include "services/platform.h"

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

// FireInteraction: entry a of the particle at p fires with the neighbour at
// p + offset: writes both, as the entry says, and marks what it wrote in
// elementPresent.
void FireInteraction(GameState& g, const ActiveInteraction& a, uint8_t* p, ptrdiff_t offset);

// TryLongList: TryInteractions for a cell where an entry from 63 on can
// fire: the whole list, entry by entry, without the masks.
bool TryLongList(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side, ptrdiff_t vertOffset);

// TryEntries: the tries of TryInteractions for the entries in `candidates`
// alone (a non-zero mask below bit 63, of entries that some neighbour can
// be a partner of), in list order.
inline bool TryEntries(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side, ptrdiff_t pitch,
                       uint64_t candidates) {
    const uint64_t* partners = lists.partnerEntries[e];
    const uint64_t left = partners[p[-1]], right = partners[p[1]];
    const uint64_t up = partners[p[-pitch]], down = partners[p[pitch]];
    const ptrdiff_t vert = side * pitch;
    // The neighbours in the order named partners try them: p - side,
    // p + side, p + vert, p - vert. All tries the first two the other way.
    const bool even = side < 0;
    const uint64_t first = even ? right : left, second = even ? left : right;
    const uint64_t third = even ? up : down, fourth = even ? down : up;
    do {
        const int j = __builtin_ctzll(candidates);
        candidates &= candidates - 1;
        const ActiveInteraction& a = lists.active[e][j];
        const unsigned all = a.with < 0;
        unsigned one = static_cast<unsigned>(first >> j & 1), two = static_cast<unsigned>(second >> j & 1);
        const unsigned swap = (one ^ two) & all;
        one ^= swap;
        two ^= swap;
        unsigned takesPart = one | two << 1 | static_cast<unsigned>(third >> j & 1) << 2 |
                             static_cast<unsigned>(fourth >> j & 1) << 3;
        do {
            const int i = __builtin_ctz(takesPart);
            takesPart &= takesPart - 1;
            if (NextRandom() < a.rate) {
                ptrdiff_t offset = i == 0 ? -side : i == 1 ? side : i == 2 ? vert : -vert;
                if (all && i < 2) offset = -offset;
                FireInteraction(g, a, p, offset);
                return true;
            }
        } while (takesPart != 0);
    } while (candidates != 0);
    return false;
}

// TryInteractions: the interactions of element e at cell p, in list order;
// `side` (+1/-1) is the row's orientation and rows are `pitch` apart (the
// row's vertical orientation is side * pitch). Fires the first one whose
// random draw succeeds: writes p and one neighbour, marks what it wrote in
// elementPresent and returns true. Draws NextRandom only for neighbours
// that can be partners, and none at all where no neighbour can be one (most
// cells). Never writes a frame cell: partners are never 254 or 255.
//
// Inlined into the step's visit. The four neighbours' partner masks, or-ed,
// pick the entries worth trying; bit j of each neighbour's own mask says
// whether it takes part in entry j:
//
//   entries of Acid:  0 Stone  1 Brick  2 Metal ... 23 Water
//   neighbours:       left Water, right Stone, below Stone, above Empty
//   or-ed masks:      bits 0 (Stone) and 23 (Water): entry 0 draws for right
//                     and below (in the row's order), then entry 23 for left
inline bool TryInteractions(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side, ptrdiff_t pitch) {
    const uint64_t* partners = lists.partnerEntries[e];
    const uint64_t candidates = partners[p[-1]] | partners[p[1]] | partners[p[-pitch]] | partners[p[pitch]];
    if (candidates == 0) return false;
    if (candidates >> kMaskedEntries) return TryLongList(g, lists, p, e, side, side * pitch);
    return TryEntries(g, lists, p, e, side, pitch, candidates);
}
