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
//   use            | update of seed                 | decision
//   ---------------+--------------------------------+---------------------------------
//   death          | seed = (seed * 3723 + 6) % 32768 | dies if seed <= deathChance[e]
//   fall           | seed = seed * 7 % 32768        | falls if seed < moveChance[e]
//   sink through n | seed = seed * 7 % 32768        | swaps if seed < displaceChance[e][n]
//   spray follow   | none (reads seed % sprayDivisor[e])
//   sideways flow  | seed + 1, after reading seed % flowDivisor[e]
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

class RowStepper {
public:
    RowStepper(GameState& g, const StepTables& t) : g_(g), t_(t) {}

    // Starts a row with one value of NextRandom.
    void startRow(int draw, ptrdiff_t pitch) {
        seed_ = static_cast<uint32_t>(draw);
        side_ = (draw & 1) ? 1 : -1;
        vert_ = side_ * pitch;
        rightOpen_ = leftOpen_ = true;
    }

    template <int Dir>
    void scanRow(uint8_t* first, const uint8_t* wall);

private:
    void visit(uint8_t* p);
    void flow(uint8_t* p, const uint8_t* q, int e, const StepRule& r);
    void swapCells(uint8_t* p, uint8_t* other, int e) {
        int n = *other;
        *p = static_cast<uint8_t>(n);
        *other = static_cast<uint8_t>(e);
        g_.elementPresent[n] = 1;
        g_.elementPresent[e] = 1;
    }

    GameState& g_;
    const StepTables& t_;
    uint32_t seed_ = 0;      // the row's generator state
    int side_ = 1;           // +1/-1: neighbour order of the interactions
    ptrdiff_t vert_ = 0;     // +pitch/-pitch: likewise, in rows
    bool rightOpen_ = true;  // the flow flags, carried along the row
    bool leftOpen_ = true;
};

void RowStepper::visit(uint8_t* p) {
    const int e = *p;
    const StepRule& r = t_.rule[e];

    // A reaction, once fired, is the whole visit.
    if (r.interacts && TryInteractions(g_, gInteractions, p, e, side_, vert_)) return;

    if (r.deathChance != 0) {
        seed_ = (seed_ * 3723u + 6u) & 32767u;
        if (static_cast<int>(seed_) <= r.deathChance) {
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
        if (q[r.down] == e && r.spray.of(seed_) != 0) {
            swapCells(p, q, e);
            return;
        }
        seed_ = (seed_ * 7u) & 32767u;
        if (static_cast<int>(seed_) < r.moveChance) {
            swapCells(p, q, e);
            return;
        }
        flow(p, q, e, r);
        return;
    }

    const int chance = g_.displaceChance[e][n];
    if (chance == 0) {
        flow(p, q, e, r);
        return;
    }
    seed_ = (seed_ * 7u) & 32767u;
    if (static_cast<int>(seed_) >= chance) {
        flow(p, q, e, r);
        return;
    }
    // Sinking into a Wall or Void cell (the frame, or one inside the field)
    // takes the particle out of the world; the cell keeps its value.
    if (n >= kWall) {
        *p = 0;
        return;
    }
    swapCells(p, q, e);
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
void RowStepper::flow(uint8_t* p, const uint8_t* q, int e, const StepRule& r) {
    const uint32_t m = r.flow.of(seed_);
    ++seed_;
    if (m == 0) return;
    const bool par = seed_ & 1u;
    const int heavy = r.moveChance;
    const int* heaviness = t_.heaviness;
    auto lighter = [&](const uint8_t* cell) { return heaviness[*cell] < heavy; };

    int k = 1;
    for (;; ++k) {
        // Right side at distance k.
        if (!lighter(p + k)) {
            rightOpen_ = false;
        } else if (!lighter(q + k)) {
            // no hole to the right yet
        } else if (!lighter(q - k)) {
            leftOpen_ = false;
            break;
        } else if (!par) {
            leftOpen_ = false;
            break;
        } else {
            rightOpen_ = false;
        }
        // Left side at distance k.
        if (!lighter(p - k)) {
            leftOpen_ = false;
        } else if (!lighter(q - k)) {
            // no hole to the left yet
        } else if (!lighter(q + k)) {
            rightOpen_ = false;
            break;
        } else if (!par) {
            leftOpen_ = false;
            break;
        } else {
            rightOpen_ = false;
        }
        if (!(leftOpen_ && rightOpen_)) break;
    }

    const int s = k < 2 ? k : 2;
    if (!rightOpen_ && !leftOpen_) {
        rightOpen_ = leftOpen_ = true;
    } else if (!rightOpen_) {
        swapCells(p, p - s, e);
    } else if (!leftOpen_) {
        swapCells(p, p + s, e);
    }
}

// ---------------------------------------------------------------------------
// 3. The row scan
//
// Most of a playfield is empty or holds elements that cannot change, so the
// scan passes runs of empty cells eight at a time and tests single cells
// against elementInert. The Wall columns are never empty and never inert:
// they stop both loops, and only then is the position compared with the end
// of the row. The eight-byte reads may reach up to seven bytes past a Wall
// column; the frame lies 40 pixels inside the screen surface, so those bytes
// are menu pixels of the same surface.

// Offset of the first non-zero byte of a non-zero word, in scan direction:
// the lowest address going right, the highest going left.
template <int Dir>
inline int FirstSetByte(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return Dir > 0 ? __builtin_clzll(word) >> 3 : __builtin_ctzll(word) >> 3;
#else
    return Dir > 0 ? __builtin_ctzll(word) >> 3 : __builtin_clzll(word) >> 3;
#endif
}

template <int Dir>
void RowStepper::scanRow(uint8_t* first, const uint8_t* wall) {
    const uint8_t* inert = g_.elementInert;
    uint8_t* c = first;
    for (;;) {
        uint64_t word;
        std::memcpy(&word, Dir > 0 ? c : c - 7, sizeof word);
        if (word == 0) {
            c += 8 * Dir;
            continue;
        }
        c += Dir * FirstSetByte<Dir>(word);
        if (inert[*c]) {
            c += Dir;
            continue;
        }
        if (c == wall) return;
        visit(c);  // the cell's element at this moment, moved here or not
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
    RowStepper stepper(g, tables);
    for (int i = 0; i < c.height; ++i) {
        const int y = bottomFirst ? c.height - 1 - i : i;
        uint8_t* row = c.origin + static_cast<ptrdiff_t>(y) * c.pitch;
        stepper.startRow(NextRandom(), c.pitch);
        if (g.scanFromRight)
            stepper.scanRow<-1>(row + c.width - 1, row - 1);
        else
            stepper.scanRow<+1>(row, row + c.width);
    }
}
