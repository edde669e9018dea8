// Interactions: when a particle of element E touches a partner, it may turn
// into `into` and the partner into `and`.
//
// Neighbour orders, with side and vert drawn per row (odd draw: +1, +1;
// even draw: -1, -1; "below" is the next larger y):
//
//   row draw | named partner              | All
//   ---------+----------------------------+----------------------------
//   odd      | left, right, below, above  | right, left, below, above
//   even     | right, left, above, below  | left, right, above, below
//
// Every neighbour that can be a partner draws its own random value, so a
// partner present on several sides gets several tries per entry and visit.
//
// The walk over an element's list goes by partner masks (interactions.h):
// entries and neighbours that could never draw are passed over without a
// comparison each, so an element with acid's long list costs about as much
// as one with two entries.
#include "sim/interactions.h"

#include <cstring>

#include "services/platform.h"

namespace {

// The frame ids are never partners: this keeps every write inside the
// playfield, since the frame cells around it hold nothing else.
constexpr int kLastPartner = 253;

// Entries from bad input (a partner that is no element id, an into or and
// beyond a byte) are left out rather than written as something else.
bool UsableEntry(int with, int into, int andElement) {
    if (with < -1 || with > kLastPartner) return false;
    if (into < -1 || into > 255) return false;
    if (andElement < -1 || andElement > 255) return false;
    return true;
}

// Whether a neighbour holding n takes part in entry a of element e.
bool TakesPart(const ActiveInteraction& a, int e, int n) {
    if (a.with >= 0) return n == a.with;
    return n != e && n != a.notElement && n <= kLastPartner;
}

uint64_t EntryBit(int j) { return uint64_t{1} << (j < kMaskedEntries ? j : kMaskedEntries); }

// Fires a named-partner entry on neighbour nb: -1 is written as element 255,
// as it stands in the tables.
void FireNamed(GameState& g, const ActiveInteraction& a, uint8_t* p, uint8_t* nb) {
    uint8_t partner = static_cast<uint8_t>(a.andElement < 0 ? kVoid : a.andElement);
    uint8_t self = static_cast<uint8_t>(a.into < 0 ? kVoid : a.into);
    *nb = partner;
    *p = self;
    g.elementPresent[partner] = 1;
    g.elementPresent[self] = 1;
}

// Fires an All entry on neighbour nb: an `and` of -1 leaves the partner
// alone, an `into` of -1 copies whatever the partner holds afterwards.
void FireAll(GameState& g, const ActiveInteraction& a, uint8_t* p, uint8_t* nb) {
    if (a.andElement >= 0) {
        *nb = static_cast<uint8_t>(a.andElement);
        g.elementPresent[*nb] = 1;
    }
    uint8_t self = a.into >= 0 ? static_cast<uint8_t>(a.into) : *nb;
    *p = self;
    g.elementPresent[self] = 1;
}

}  // namespace

void PrepareInteractions(const GameState& g, InteractionLists& lists) {
    for (int e = 0; e < kElementCount; ++e) {
        uint64_t* partners = lists.partnerEntries[e];
        if (lists.rowInUse[e]) std::memset(partners, 0, sizeof lists.partnerEntries[e]);
        int count = 0;
        for (int j = 0; j < kMaxInteractions && g.interactionRate[e][j] != 0; ++j) {
            if (!g.interactionsOn) break;
            int with = g.interactionWith[e][j];
            int into = g.interactionInto[e][j];
            int andElement = g.interactionAnd[e][j];
            if (!UsableEntry(with, into, andElement)) continue;
            if (with >= 0 && !g.elementPresent[with]) continue;
            const ActiveInteraction a{g.interactionRate[e][j], with, g.interactionNot[e][j], into, andElement};
            const uint64_t bit = EntryBit(count);
            lists.active[e][count++] = a;
            if (with >= 0) {
                partners[with] |= bit;
            } else {
                for (int n = 0; n <= kLastPartner; ++n)
                    if (TakesPart(a, e, n)) partners[n] |= bit;
            }
        }
        lists.activeCount[e] = count;
        lists.rowInUse[e] = count > 0;
    }
}

void FireInteraction(GameState& g, const ActiveInteraction& a, uint8_t* p, ptrdiff_t offset) {
    if (a.with >= 0)
        FireNamed(g, a, p, p + offset);
    else
        FireAll(g, a, p, p + offset);
}

bool TryLongList(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side, ptrdiff_t vertOffset) {
    const ptrdiff_t named[4] = {-side, side, vertOffset, -vertOffset};
    const ptrdiff_t all[4] = {side, -side, vertOffset, -vertOffset};
    for (int j = 0; j < lists.activeCount[e]; ++j) {
        const ActiveInteraction& a = lists.active[e][j];
        for (ptrdiff_t offset : a.with >= 0 ? named : all) {
            if (!TakesPart(a, e, p[offset])) continue;
            if (NextRandom() < a.rate) {
                FireInteraction(g, a, p, offset);
                return true;
            }
        }
    }
    return false;
}
