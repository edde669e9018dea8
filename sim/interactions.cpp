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
#include "sim/interactions.h"

#include <cstring>

#include "app/platform.h"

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
    std::memset(lists.interactsWith, 0, sizeof lists.interactsWith);
    for (int e = 0; e < kElementCount; ++e) {
        int count = 0;
        for (int j = 0; j < kMaxInteractions && g.interactionRate[e][j] != 0; ++j) {
            if (!g.interactionsOn) break;
            int with = g.interactionWith[e][j];
            int into = g.interactionInto[e][j];
            int andElement = g.interactionAnd[e][j];
            if (!UsableEntry(with, into, andElement)) continue;
            if (with >= 0 && !g.elementPresent[with]) continue;
            lists.active[e][count++] = ActiveInteraction{g.interactionRate[e][j], with,
                                                         g.interactionNot[e][j], into, andElement};
            if (with >= 0)
                lists.interactsWith[e][with] = 1;
            else
                std::memset(lists.interactsWith[e], 1, kElementCount);
        }
        lists.activeCount[e] = count;
    }
}

bool TryInteractions(GameState& g, const InteractionLists& lists, uint8_t* p, int e, int side,
                     ptrdiff_t vertOffset) {
    const uint8_t* partner = lists.interactsWith[e];
    if (!(partner[p[-1]] | partner[p[1]] | partner[p[-vertOffset]] | partner[p[vertOffset]]))
        return false;

    uint8_t* const namedOrder[4] = {p - side, p + side, p + vertOffset, p - vertOffset};
    uint8_t* const allOrder[4] = {p + side, p - side, p + vertOffset, p - vertOffset};
    const ActiveInteraction* list = lists.active[e];
    for (int i = 0; i < lists.activeCount[e]; ++i) {
        const ActiveInteraction& a = list[i];
        if (a.with >= 0) {
            for (uint8_t* nb : namedOrder) {
                if (*nb != a.with) continue;
                if (NextRandom() < a.rate) {
                    FireNamed(g, a, p, nb);
                    return true;
                }
            }
        } else {
            for (uint8_t* nb : allOrder) {
                int n = *nb;
                if (n == e || n == a.notElement || n > kLastPartner) continue;
                if (NextRandom() < a.rate) {
                    FireAll(g, a, p, nb);
                    return true;
                }
            }
        }
    }
    return false;
}
