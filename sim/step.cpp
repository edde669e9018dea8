// The simulation step: one tick of the particle world, in place on the
// playfield cells.
//
// Sections:
//   1. Per-step tables (down direction, inertness, packed per-element rules)
//   2. The visit of one cell: interactions, death, fall, sinking, flow
//   3. The row scan: skipping empty and inert cells, ended by the Wall columns
//   4. SimulationStep
//
// Randomness: one NextRandom per row seeds `seed`, a cheap generator that all
// decisions of that row use (interaction tries draw NextRandom themselves):
//
//   use            | update of seed                   | decision
//   ---------------+----------------------------------+--------------------------------------
//   death          | seed = (seed * 3723 + 6) % 32768 | dies if seed <= deathChance[e]
//   fall           | seed = seed * 7 % 32768          | falls if seed < moveChance[e]
//   sink through n | seed = seed * 7 % 32768          | swaps if seed < displaceChance[e][n]
//   spray follow   | none                             | follows if seed % sprayDivisor[e] != 0
//   sideways flow  | seed + 1, after the decision     | flows unless seed % flowDivisor[e] == 0
//
// Every modulus of 32768 is a mask of the low 15 bits, which unsigned 32-bit
// arithmetic keeps exact even when the product wraps, so no playfield width
// can make the generator overflow.
//
// The order of the visits and of the random draws is part of the game's
// behaviour (the same seed gives the same world); nothing here may change it
// for speed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "app/platform.h"
#include "sim/interactions.h"
#include "sim/sim.h"

namespace {

// ---------------------------------------------------------------------------
// 1. Per-step tables

// a % d for a divisor fixed during the step, with one wide multiplication
// instead of a division (Lemire's fastmod; exact for every 32-bit a and d > 0,
// including d = 1, whose factor wraps to 0).
struct Modulus {
    uint64_t factor;
    uint32_t divisor;
    void set(uint32_t d) {
        divisor = d;
        factor = UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1;
    }
    uint32_t of(uint32_t a) const {
        uint64_t low = factor * a;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * divisor) >> 64);
    }
};

// What a visit needs of one element, packed together so that a visit reads
// one or two cache lines of rules.
struct StepRule {
    int moveChance;          // fall chance and heaviness in flow; kImmobile never moves
    int deathChance;         // 0 = the visit skips the death draw
    ptrdiff_t down;          // offset of the down cell: +pitch or -pitch
    const int* displace;     // displaceChance[e]: chance to sink through each element
    Modulus spray;           // sprayDivisor
    Modulus flow;            // flowDivisor
    uint8_t dieTo;           // what a death writes
    uint8_t interacts;       // the element has active interactions this step
};

struct StepTables {
    StepRule rule[kElementCount];
    // Heaviness compared in sideways flow: moveChance, with the Wall made the
    // heaviest value of all, so the flow search stops at the Wall columns
    // whatever the other tables hold.
    int heaviness[kElementCount];
};

// The interaction lists are half a megabyte; they live here so that the step
// allocates nothing.
InteractionLists gInteractions;

// Divisors only a damaged table could make non-positive; 1 means "never".
uint32_t PositiveDivisor(int d) { return d > 0 ? static_cast<uint32_t>(d) : 1u; }

void PrepareStep(GameState& g, ptrdiff_t pitch, StepTables& t) {
    for (int e = 0; e < kElementCount; ++e) g.downStep[e] = g.gravityWeight[e] > 0 ? 1 : -1;

    PrepareInteractions(g, gInteractions);

    for (int e = 0; e < kElementCount; ++e) {
        bool interacts = gInteractions.activeCount[e] > 0;
        g.elementInert[e] = g.moveWeight[e] == kImmobile && g.deathChance[e] == 0 && !interacts;
        StepRule& r = t.rule[e];
        r.moveChance = g.moveChance[e];
        r.deathChance = g.deathChance[e];
        r.down = g.downStep[e] * pitch;
        r.displace = g.displaceChance[e];
        r.spray.set(PositiveDivisor(g.sprayDivisor[e]));
        r.flow.set(PositiveDivisor(g.flowDivisor[e]));
        r.dieTo = g.elementDieTo[e];
        r.interacts = interacts;
        t.heaviness[e] = g.moveChance[e];
    }
    // Empty cells never change by themselves; Wall and Void cells must stop
    // the skip loop: the frame columns end each row that way.
    g.elementInert[0] = 1;
    g.elementInert[kWall] = 0;
    g.elementInert[kVoid] = 0;
    t.heaviness[kWall] = 0x7fffffff;
}

// The frame columns are the sentinels of every row scan and flow search, and
// the frame rows hold only Wall or Void, which no particle enters and no
// interaction takes as partner. The menu draws the frame; should a cell of
// it hold anything else (a screen whose menu was never drawn), it is put
// back here, so no scan can run past its row. A frame that is in place is
// never written.
void KeepFrame(const GameState& g, const Cells& c) {
    for (int y = -1; y <= c.height; ++y) {
        if (c.at(-1, y) != kWall) c.at(-1, y) = kWall;
        if (c.at(c.width, y) != kWall) c.at(c.width, y) = kWall;
    }
    const uint8_t edge = g.borderClosed ? kWall : kVoid;
    for (int x = 0; x < c.width; ++x) {
        if (c.at(x, -1) < kWall) c.at(x, -1) = edge;
        if (c.at(x, c.height) < kWall) c.at(x, c.height) = edge;
    }
}

// ---------------------------------------------------------------------------
// 2. The visit of one cell
//
// The row's state is a local of the scan loop and every function below is
// inlined into it, so the seed and the flags stay in registers across the
// cell writes.

#define SIM_INLINE inline __attribute__((always_inline))

struct Row {
    uint32_t seed;    // the row's generator state
    int side;         // +1/-1: neighbour order of the interactions
    ptrdiff_t vert;   // +pitch/-pitch: likewise, in rows
    bool rightOpen;   // the flow flags, carried along the row
    bool leftOpen;
};

struct Step {
    GameState& g;
    const StepTables& t;
};

SIM_INLINE void SwapCells(const Step& s, uint8_t* p, uint8_t* other, int e) {
    const int n = *other;
    *p = static_cast<uint8_t>(n);
    *other = static_cast<uint8_t>(e);
    s.g.elementPresent[n] = 1;
    s.g.elementPresent[e] = 1;
}

// Sideways flow of element e at p, whose down cell is q.
//
// A cell is "lighter" when its heaviness is below e's. P+k / P-k are the
// cells k columns right / left in p's row, Q+k / Q-k the same in q's row
// (holes are lighter cells there). Distances k = 1, 2, ... are examined
// while both flags stay open; at each k the right side, then the left:
//
//   right side at k (first that applies)   | left side at k (first that applies)
//   ---------------------------------------+---------------------------------------
//   P+k not lighter: close right, go left  | P-k not lighter: close left, go on
//   Q+k not lighter: go left               | Q-k not lighter: go on
//   Q-k not lighter: close left, decide    | Q+k not lighter: close right, decide
//   holes both sides: par 0 close left and | holes both sides: par 0 close left and
//     decide; par 1 close right, go left   |   decide; par 1 close right, go on
//
// "go on": next k while both flags are open, else decide. Decide, with
// s = min(k, 2): both closed -> reopen both, no move; right closed -> move
// s left; left closed -> move s right.
//
// Example (W Wall, # ground that is not lighter, . empty and lighter, o the
// particle, h a hole), both flags open at the start:
//
//   row p:  W . . . . o . . . . W        k = 1, 2: no side blocked, no hole
//   row q:  W # # # # # # # h # W        k = 3: hole at Q+3, Q-3 is ground:
//                                        close left, move min(3, 2) = 2 right
//
// The flags are not reset between cells: an attempt that starts with one
// flag closed never looks beyond k = 1 and can only move toward the side of
// the previous move (or close both and so reopen them). The Wall columns
// are never lighter, so every search ends at them without a bounds check.
SIM_INLINE void Flow(const Step& s, Row& row, uint8_t* p, const uint8_t* q, int e, const StepRule& r) {
    const uint32_t m = r.flow.of(row.seed);
    ++row.seed;
    if (m == 0) return;
    const bool par = row.seed & 1u;
    const int heavy = r.moveChance;
    const int* heaviness = s.t.heaviness;
    auto lighter = [&](const uint8_t* cell) { return heaviness[*cell] < heavy; };

    int k = 1;
    for (;; ++k) {
        // Right side at distance k.
        if (!lighter(p + k)) {
            row.rightOpen = false;
        } else if (!lighter(q + k)) {
            // no hole to the right yet
        } else if (!lighter(q - k)) {
            row.leftOpen = false;
            break;
        } else if (!par) {
            row.leftOpen = false;
            break;
        } else {
            row.rightOpen = false;
        }
        // Left side at distance k.
        if (!lighter(p - k)) {
            row.leftOpen = false;
        } else if (!lighter(q - k)) {
            // no hole to the left yet
        } else if (!lighter(q + k)) {
            row.rightOpen = false;
            break;
        } else if (!par) {
            row.leftOpen = false;
            break;
        } else {
            row.rightOpen = false;
        }
        if (!(row.leftOpen && row.rightOpen)) break;
    }

    const int step = k < 2 ? k : 2;
    if (!row.rightOpen && !row.leftOpen) {
        row.rightOpen = row.leftOpen = true;
    } else if (!row.rightOpen) {
        SwapCells(s, p, p - step, e);
    } else if (!row.leftOpen) {
        SwapCells(s, p, p + step, e);
    }
}

SIM_INLINE void Visit(const Step& s, Row& row, uint8_t* p) {
    const int e = *p;
    const StepRule& r = s.t.rule[e];

    // A reaction, once fired, is the whole visit.
    if (r.interacts && TryInteractions(s.g, gInteractions, p, e, row.side, row.vert)) return;

    if (r.deathChance != 0) {
        row.seed = (row.seed * 3723u + 6u) & 32767u;
        if (static_cast<int>(row.seed) <= r.deathChance) {
            *p = r.dieTo;  // not marked present: presence is only conservative
            return;
        }
    }
    if (r.moveChance == kImmobile) return;

    uint8_t* q = p + r.down;
    const int n = *q;
    if (n == 0) {
        // Spray: a particle follows one of its own kind that has just fallen
        // away beneath it, whatever its weight, so streams stay together.
        if (q[r.down] == e && r.spray.of(row.seed) != 0) {
            SwapCells(s, p, q, e);
            return;
        }
        row.seed = (row.seed * 7u) & 32767u;
        if (static_cast<int>(row.seed) < r.moveChance) {
            SwapCells(s, p, q, e);
            return;
        }
        Flow(s, row, p, q, e, r);
        return;
    }

    const int chance = r.displace[n];
    if (chance == 0) {
        Flow(s, row, p, q, e, r);
        return;
    }
    row.seed = (row.seed * 7u) & 32767u;
    if (static_cast<int>(row.seed) >= chance) {
        Flow(s, row, p, q, e, r);
        return;
    }
    // Sinking into a Wall or Void cell (the frame, or one inside the field)
    // takes the particle out of the world; the cell keeps its value.
    if (n >= kWall) {
        *p = 0;
        return;
    }
    SwapCells(s, p, q, e);
}

// ---------------------------------------------------------------------------
// 3. The row scan
//
// Most of a playfield is empty or holds elements that cannot change. A run
// of empty cells is passed 32 cells at a time, then 8, by reading several
// cells as one integer; other cells are tested one by one against
// elementInert. The Wall columns are never empty and never inert: they stop
// both, and only then is the position compared with the end of the row.
// The wide reads may reach up to 31 bytes past a Wall column; the frame lies
// 40 pixels inside the screen surface, so those bytes are menu pixels of the
// same surface.

static_assert(kFrameOffset >= 32 + 1 && kWindowExtraWidth - kFrameOffset >= 32 + 1,
              "the wide reads of the row scan must stay inside the screen surface");

SIM_INLINE uint64_t Load8(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Offset of the first non-zero byte of a non-zero word, in scan direction:
// the lowest address going right, the highest going left.
template <int Dir>
SIM_INLINE int FirstSetByte(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return Dir > 0 ? __builtin_clzll(word) >> 3 : __builtin_ctzll(word) >> 3;
#else
    return Dir > 0 ? __builtin_ctzll(word) >> 3 : __builtin_clzll(word) >> 3;
#endif
}

// From an empty cell c to the next non-empty one in scan direction (at the
// latest the Wall column).
template <int Dir>
SIM_INLINE uint8_t* SkipEmpty(uint8_t* c) {
    // The 32 or 8 cells from c on in scan direction start at `low`.
    for (;;) {
        const uint8_t* low = Dir > 0 ? c : c - 31;
        if ((Load8(low) | Load8(low + 8) | Load8(low + 16) | Load8(low + 24)) != 0) break;
        c += 32 * Dir;
    }
    for (;;) {
        const uint64_t word = Load8(Dir > 0 ? c : c - 7);
        if (word != 0) return c + Dir * FirstSetByte<Dir>(word);
        c += 8 * Dir;
    }
}

template <int Dir>
void ScanRow(const Step& s, Row& row, uint8_t* first, const uint8_t* wall) {
    const uint8_t* inert = s.g.elementInert;
    uint8_t* c = first;
    for (;;) {
        if (*c == 0) c = SkipEmpty<Dir>(c);
        if (inert[*c]) {
            c += Dir;
            continue;
        }
        if (c == wall) return;
        Visit(s, row, c);  // the cell's element at this moment, moved here or not
        c += Dir;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// 4. SimulationStep

void SimulationStep(GameState& g) {
    const Cells c = PlayfieldCells(g);
    if (!c.origin || c.width <= 0 || c.height <= 0) return;
    KeepFrame(g, c);

    StepTables tables;
    PrepareStep(g, c.pitch, tables);
    g.scanFromRight = !g.scanFromRight;

    // Rows go against gravity: a falling particle lands in a row already
    // scanned and moves at most one row per step, while one rising against
    // gravity enters rows still to come and may rise several.
    const bool bottomFirst = g.gravityDirection > 0;
    const Step s{g, tables};
    for (int i = 0; i < c.height; ++i) {
        const int y = bottomFirst ? c.height - 1 - i : i;
        uint8_t* cells = c.origin + static_cast<ptrdiff_t>(y) * c.pitch;
        // One draw per row: the seed, and from its parity the orientation.
        const int draw = NextRandom();
        Row row{static_cast<uint32_t>(draw), (draw & 1) ? 1 : -1, 0, true, true};
        row.vert = row.side * static_cast<ptrdiff_t>(c.pitch);
        if (g.scanFromRight)
            ScanRow<-1>(s, row, cells + c.width - 1, cells - 1);
        else
            ScanRow<+1>(s, row, cells, cells + c.width);
    }
}
