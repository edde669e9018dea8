// The simulation step: one tick of the particle world, in place on the
// playfield cells.
//
// The rules read more easily in tests/sim/reference_step.h, a plain
// transcription one cell at a time that this step must match cell for cell
// and draw for draw; docs/architecture.md says why this one looks as it
// does (speed on the largest playfield, docs/performance.md).
//
// Sections:
//   1. Per-step tables (down direction, inertness, packed per-element rules)
//   2. The visit of one cell: interactions, death, fall, sinking, flow
//   3. The row scan: 64 cells tested at a time, visits by the bits set
//   4. SimulationStep and the choice of scan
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
#include "sim/step.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#include <cpuid.h>
#include <immintrin.h>
#define SIM_X86 1
#else
#define SIM_X86 0
#endif
// WebAssembly built with its 128-bit vectors (-msimd128), which every
// current browser runs: the wide scan on them.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define SIM_WASM 1
#else
#define SIM_WASM 0
#endif

#include "services/platform.h"
#include "services/services.h"
#include "sim/interactions.h"
#include "sim/sim.h"

namespace {

// ---------------------------------------------------------------------------
// 1. Per-step tables

// Whether a % d == 0, for a divisor fixed during the step, with one 64-bit
// multiplication instead of a division: with c = ceil(2^64 / d), d divides a
// exactly when a * c (mod 2^64) <= c - 1 (Lemire's divisibility test; exact
// for every 32-bit a and d > 0, including d = 1, whose c wraps to 0). Every
// remainder the rules take is only ever compared with 0.
struct Modulus {
    uint64_t factor;
    uint32_t divisor;
    void set(uint32_t d) {
        divisor = d;
        factor = UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1;
    }
    bool divides(uint32_t a) const { return factor * a <= factor - 1; }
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
    uint8_t inert;           // elementInert: a visit can change nothing
    uint8_t surrounded;      // Surrounded: a visit where all four neighbours hold e
};

// What the visit of a particle does when its four neighbours hold its own
// element (the inside of a settled layer). Then no reaction can fire unless
// the element reacts with itself, nothing lies below to fall or sink into,
// and both sides block the flow search at the first distance. Unless it
// dies, such a particle stays; the visit only moves the row's generator:
//
//   surrounded | elements                       | the visit
//   -----------+--------------------------------+------------------------------
//   kStill     | immobile, no death draw        | nothing
//   kBlocked   | moving, no death draw          | one flow attempt: seed + 1,
//              |                                | and unless seed % flowDivisor
//              |                                | was 0 both flags open
//   kVisit     | dying, reacting with itself,   | the whole visit
//              | sinking into itself (Void)     |
enum Surrounded : uint8_t { kStill, kBlocked, kVisit };

struct StepTables {
    StepRule rule[kElementCount];
    // elementInert as two 16-byte tables for byte shuffles, each twice:
    // bit h of inertBits[0][lo] is elementInert[16 h + lo] (h 0..7), of
    // inertBits[1][lo] elementInert[16 (h + 8) + lo].
    alignas(32) uint8_t inertBits[2][32];
    // The same for the elements whose settled visit is a whole visit
    // (surrounded == kVisit), so that the scan's mask of settled cells can
    // leave them out before it is used.
    alignas(32) uint8_t wholeVisitBits[2][32];
    // Heaviness compared in sideways flow: moveChance, with the Wall made the
    // heaviest value of all, so the flow search stops at the Wall columns
    // whatever the other tables hold.
    int heaviness[kElementCount];
    // allEntries[e]: bit j for each active entry j of e whose partner is
    // All, which tries the two side neighbours the other way round.
    uint64_t allEntries[kElementCount];
};

// This step's tables, and the interaction lists and partner masks (a
// megabyte), live here: the step allocates nothing, and the visit finds
// them at fixed addresses instead of holding pointers to them.
StepTables gTables;
InteractionLists gInteractions;

// Sets element e's bit in a table laid out like inertBits.
void MarkElement(uint8_t (&bits)[2][32], int e) {
    const uint8_t bit = static_cast<uint8_t>(1u << ((e >> 4) & 7));
    bits[e >> 7][e & 15] |= bit;
    bits[e >> 7][16 + (e & 15)] |= bit;
}

// Divisors only a damaged table could make non-positive; 1 means "never".
uint32_t PositiveDivisor(int d) { return d > 0 ? static_cast<uint32_t>(d) : 1u; }

void PrepareStep(GameState& g, ptrdiff_t pitch) {
    StepTables& t = gTables;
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
        if (g.deathChance[e] != 0 || gInteractions.partnerEntries[e][e] != 0 || g.displaceChance[e][e] != 0)
            r.surrounded = kVisit;
        else
            r.surrounded = g.moveChance[e] == kImmobile ? kStill : kBlocked;
        t.heaviness[e] = g.moveChance[e];
    }
    // Empty cells never change by themselves. The frame ids are never
    // inert: inside the field a Wall or Void cell is visited like any other
    // (a Void there moves as an element of weight 1).
    g.elementInert[0] = 1;
    g.elementInert[kWall] = 0;
    g.elementInert[kVoid] = 0;
    std::memset(t.inertBits, 0, sizeof t.inertBits);
    std::memset(t.wholeVisitBits, 0, sizeof t.wholeVisitBits);
    for (int e = 0; e < kElementCount; ++e) {
        t.rule[e].inert = g.elementInert[e];
        if (g.elementInert[e]) MarkElement(t.inertBits, e);
        if (t.rule[e].surrounded == kVisit) MarkElement(t.wholeVisitBits, e);
    }
    t.heaviness[kWall] = 0x7fffffff;
    for (int e = 0; e < kElementCount; ++e) {
        uint64_t all = 0;
        for (int j = 0; j < gInteractions.activeCount[e] && j < kMaskedEntries; ++j)
            if (gInteractions.active[e][j].with < 0) all |= uint64_t{1} << j;
        t.allEntries[e] = all;
    }
}

// The frame columns end every flow search, and the frame rows hold only
// Wall or Void, which no particle enters and no interaction takes as
// partner. The menu draws the frame; should a cell of it hold anything else
// (a screen whose menu was never drawn), it is put back here, so no flow
// can run past its row. A frame that is in place is never written.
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
    int side;         // +1/-1: neighbour order of the interactions (rows: side * pitch)
    unsigned open;    // the flow flags, carried along the row: kRightOpen | kLeftOpen
};

// The flow flags, packed so that the row's state fits in few registers.
enum : unsigned { kRightOpen = 1, kLeftOpen = 2, kBothOpen = 3 };

struct Step {
    GameState& g;
    ptrdiff_t pitch;
    uint32_t* random;   // NextRandom's state, or null while a scripted source draws
    StepDecide decide;  // how visits decide: by the block, or one way forced
};

StepDecide gDecide = kStepDecideAuto;

SIM_INLINE void SwapCells(const Step& s, uint8_t* p, uint8_t* other, int e) {
    const int n = *other;
    *p = static_cast<uint8_t>(n);
    *other = static_cast<uint8_t>(e);
    s.g.elementPresent[n] = 1;
    s.g.elementPresent[e] = 1;
}

// How a visit decides what a particle does. Both ways take the same draws
// and give the same results; the row scan picks one per block of 64 cells
// (see MixedBlock).
//
//   kByBranches  a branch on each condition (does the element die, is the
//                cell below empty, does the draw say move, what holds the
//                flow back): fewest instructions, and fastest where the
//                processor guesses the outcomes, i.e. where they repeat from
//                visit to visit (settled layers, specks in them, heaps)
//   kBySelects   the death draw, the fall and the sinking as one decision
//                with conditional moves, and the flow search by table: more
//                instructions but fewer branches, fastest where the
//                outcomes are coin flips (a mix of grains, drops and bubbles
//                in the air, half of them above an empty cell)
enum Decide { kByBranches, kBySelects };

// What a visit wrote, as far as the cells after it in the scan care.
enum Wrote {
    kWroteNothing,
    kWroteCell,  // p, and perhaps the cell above or below it or cells behind it
    kWroteRow,   // cells of p's row ahead of p (a flow forward, a reaction sideways)
};

// One distance k of the flow search below: the flags after it, from the
// flags before it, the parity bit and which of P+k, Q+k, Q-k, P-k are
// lighter. Index: bits 0..1 the flags, bit 2 par, bits 3..6 lighter P+k,
// Q+k, Q-k, P-k. The search goes on to k + 1 exactly when both flags are
// still open afterwards (every case that ends it closes one).
struct FlowSteps {
    uint8_t open[128];
    constexpr FlowSteps() : open{} {
        for (unsigned index = 0; index < 128; ++index) {
            unsigned flags = index & 3;
            const bool par = index >> 2 & 1;
            const bool pRight = index >> 3 & 1, qRight = index >> 4 & 1, qLeft = index >> 5 & 1,
                       pLeft = index >> 6 & 1;
            bool ended = false;
            if (!pRight) {
                flags &= ~kRightOpen;
            } else if (!qRight) {
            } else if (!qLeft || !par) {
                flags &= ~kLeftOpen;
                ended = true;
            } else {
                flags &= ~kRightOpen;
            }
            if (!ended) {
                if (!pLeft) {
                    flags &= ~kLeftOpen;
                } else if (!qLeft) {
                } else if (!qRight) {
                    flags &= ~kRightOpen;
                } else if (!par) {
                    flags &= ~kLeftOpen;
                } else {
                    flags &= ~kRightOpen;
                }
            }
            open[index] = static_cast<uint8_t>(flags);
        }
    }
};
constexpr FlowSteps kFlowSteps;

// Sideways flow of element e at p, whose down cell is q, in a row scanned
// in direction Dir. Returns what it wrote: nothing, p and a cell behind it
// (kWroteCell: the cells ahead keep what the scan knows of them), or p and
// a cell ahead (kWroteRow).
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
//
// Calm blocks search by branches, mixed ones by one table look-up per
// distance (see Decide).
template <int Dir, Decide How>
SIM_INLINE Wrote Flow(const Step& s, Row& row, uint8_t* p, const uint8_t* q, int e, const StepRule& r) {
    const bool still = r.flow.divides(row.seed);
    ++row.seed;
    if (still) return kWroteNothing;
    const bool par = row.seed & 1u;
    const int heavy = r.moveChance;
    const int* heaviness = gTables.heaviness;
    auto lighter = [&](const uint8_t* cell) { return heaviness[*cell] < heavy; };

    unsigned open = row.open;
    int k = 1;
    if (How == kBySelects) {
        // What the four cells at each distance are, as a table index (see
        // FlowSteps), instead of a branch on each.
        for (;; ++k) {
            const unsigned cells = static_cast<unsigned>(lighter(p + k)) |
                                   static_cast<unsigned>(lighter(q + k)) << 1 |
                                   static_cast<unsigned>(lighter(q - k)) << 2 |
                                   static_cast<unsigned>(lighter(p - k)) << 3;
            open = kFlowSteps.open[open | par << 2 | cells << 3];
            if (open != kBothOpen) break;
        }
    } else {
        // The table above, case by case.
        for (;; ++k) {
            if (!lighter(p + k)) {
                open &= ~kRightOpen;
            } else if (!lighter(q + k)) {
            } else if (!lighter(q - k) || !par) {
                open &= ~kLeftOpen;
                break;
            } else {
                open &= ~kRightOpen;
            }
            if (!lighter(p - k)) {
                open &= ~kLeftOpen;
            } else if (!lighter(q - k)) {
            } else if (!lighter(q + k)) {
                open &= ~kRightOpen;
                break;
            } else if (!par) {
                open &= ~kLeftOpen;
                break;
            } else {
                open &= ~kRightOpen;
            }
            if (open != kBothOpen) break;
        }
    }

    const int step = k < 2 ? k : 2;
    if (open == 0) {
        row.open = kBothOpen;
        return kWroteNothing;
    }
    row.open = open;
    SwapCells(s, p, (open & kRightOpen) ? p + step : p - step, e);
    return ((open & kRightOpen) != 0) == (Dir > 0) ? kWroteRow : kWroteCell;
}

// `chosen` ? a : b, as a conditional move: compilers turn a plain select
// that a branch follows on the same condition back into a branch.
SIM_INLINE uint32_t Select(unsigned chosen, uint32_t a, uint32_t b) {
#if SIM_X86
    asm("test %[chosen], %[chosen]\n\tcmovnz %[a], %[b]" : [b] "+r"(b) : [chosen] "r"(chosen), [a] "r"(a) : "cc");
    return b;
#else
    return chosen ? a : b;
#endif
}

// The visit of cell p, holding a particle that is neither empty nor inert.
template <class Cells64, int Dir, Decide How>
SIM_INLINE Wrote Visit(const Step& s, Row& row, uint8_t* p, const StepRule& r) {
    const int e = *p;

    // A reaction, once fired, is the whole visit.
    // Elements without interactions have all-zero masks: asking them costs
    // less than guessing which element the cell holds.
    if (Cells64::Interact(s, row, p, e)) return kWroteRow;

    if (How == kBySelects) {
        // Whether the element draws for death at all is as hard to guess
        // as the element, in a mix of dying and lasting ones: the draw is
        // taken without a branch, and only a death, which is rare, is one.
        const unsigned mortal = r.deathChance != 0;
        const uint32_t deathDrawn = (row.seed * 3723u + 6u) & 32767u;
        row.seed = Select(mortal, deathDrawn, row.seed);
        if (mortal & (static_cast<int>(deathDrawn) <= r.deathChance)) {
            *p = r.dieTo;  // not marked present: presence is only conservative
            return kWroteCell;
        }
    } else if (r.deathChance != 0) {
        row.seed = (row.seed * 3723u + 6u) & 32767u;
        if (static_cast<int>(row.seed) <= r.deathChance) {
            *p = r.dieTo;
            return kWroteCell;
        }
    }
    if (r.moveChance == kImmobile) return kWroteNothing;

    // Falling into an empty cell, following a stream (spray) and sinking:
    //
    //   below  | spray follow                 | else, draw (seed * 7) and move if
    //   -------+------------------------------+------------------------------------
    //   empty  | seed % sprayDivisor != 0 and | seed < moveChance
    //          | the cell beyond holds e      |
    //   n      | never                        | seed < displaceChance[e][n]; no
    //          |                              | draw where that chance is 0
    uint8_t* q = p + r.down;
    const int n = *q;
    bool moves;
    if (How == kBySelects) {
        // One decision, made without a branch on what lies below: which of
        // the three applies is as hard to guess as its outcome. The cell
        // beyond q is at most one row past the frame, inside the screen
        // surface, so it is read whatever q holds.
        const bool empty = n == 0;
        const int displace = r.displace[n];
        const int chance = empty ? r.moveChance : displace;
        const unsigned follow = empty & !r.spray.divides(row.seed) & (q[r.down] == e);
        const unsigned draw = (follow ^ 1u) & (empty | (displace != 0));
        const uint32_t drawn = (row.seed * 7u) & 32767u;
        row.seed = draw ? drawn : row.seed;
        moves = follow | (draw & (static_cast<int>(drawn) < chance));
    } else if (n == 0) {
        moves = !r.spray.divides(row.seed) && q[r.down] == e;
        if (!moves) {
            row.seed = (row.seed * 7u) & 32767u;
            moves = static_cast<int>(row.seed) < r.moveChance;
        }
    } else {
        const int chance = r.displace[n];
        moves = false;
        if (chance != 0) {
            row.seed = (row.seed * 7u) & 32767u;
            moves = static_cast<int>(row.seed) < chance;
        }
    }
    if (!moves) return Flow<Dir, How>(s, row, p, q, e, r);
    // Sinking into a Wall or Void cell (the frame, or one inside the field)
    // takes the particle out of the world; the cell keeps its value.
    if (n >= kWall) {
        *p = 0;
        return kWroteCell;
    }
    SwapCells(s, p, q, e);
    return kWroteCell;
}

// ---------------------------------------------------------------------------
// 3. The row scan
//
// Most of a playfield is empty or holds elements that cannot change. The
// scan takes a row 64 cells at a time: wide compares turn them into a mask
// with one bit per cell that is not empty (with AVX2: neither empty nor
// inert), and the loop goes from set bit to set bit, so an empty block
// costs one test and a sparse one no guess per cell. A cell's bit says it
// held something worth a visit when its block was read; the visit itself
// looks at what the cell holds by then (a set bit whose cell has since
// emptied is passed over like an inert cell).
//
// Only one thing can put a particle where the mask saw none: a visit that
// writes its own row, which reaches at most two cells ahead (a flow moves a
// particle two cells at most, a reaction writes one side neighbour). After
// such a visit the two cells ahead are read again. Everything else a visit
// writes lies in other rows, which are read when their scan begins, or
// behind the scan.
//
// In scan order, index k of a block is the cell block + Dir * k. Masks keep
// the addresses' order (bit i = the i-th lowest address), so going left the
// scan order runs from the highest bit down.
//
// The 64-cell reads may reach 63 bytes past either end of a row: into the
// frame and the menu strips, or the neighbouring rows of the screen surface
// when the strips are narrower. Rows 0 .. height - 1 lie 40 rows inside the
// surface, so every read stays in it; bits for cells beyond the row are
// cleared before use.

static_assert(kFrameOffset >= 1 && kWindowExtraHeight - kFrameOffset >= 1 && kWindowExtraWidth >= 63,
              "the row scan's reads past a row end must stay inside the screen surface");

// The bit of scan index k (0..63) in an address-ordered mask.
template <int Dir>
SIM_INLINE uint64_t ScanBit(int k) {
    return Dir > 0 ? uint64_t{1} << k : (uint64_t{1} << 63) >> k;
}

// The scan index of the first set bit of a non-zero mask.
template <int Dir>
SIM_INLINE int FirstInScan(uint64_t mask) {
    return Dir > 0 ? __builtin_ctzll(mask) : __builtin_clzll(mask);
}

// The bits of scan indices 0 .. count - 1 (count 1..64).
template <int Dir>
SIM_INLINE uint64_t FirstCells(int count) {
    if (count >= 64) return ~uint64_t{0};
    return Dir > 0 ? (uint64_t{1} << count) - 1 : ~uint64_t{0} << (64 - count);
}

// The bits of scan indices k + 1 .. k + count (count 1..3), as far as they
// lie in the block.
template <int Dir>
SIM_INLINE uint64_t NextCells(int k, int count) {
    const uint64_t run = (uint64_t{1} << count) - 1;
    return Dir > 0 ? (run << k) << 1 : (run << (64 - count) >> k) >> 1;
}

// Cells64 policies, each over the 64 cells from `at` (bit i = at[i]):
//   AllEmpty<Bytes>(at)   whether all of at[0 .. Bytes - 1] are 0 (Bytes 64
//                         or 256)
//   Visitable(at, plain)  cells that are neither 0 nor inert, or, where the
//                         processor offers no byte shuffle, those not 0.
//                         plain: where the wasm scan looks both tables up
//                         in one go, the cells whose element does not make
//                         them a whole visit; elsewhere all
//   Settled(at, pitch, plain, oneOff)
//                         cells whose four neighbours (one column left and
//                         right, one row up and down) hold what they hold;
//                         where kSettledExact is set, less those whose
//                         element makes them a whole visit (from `plain`,
//                         or a byte shuffle looks the elements up here),
//                         elsewhere the scan asks each cell's rule. oneOff:
//                         with kSettledExact, the cells of the other
//                         elements whose neighbours but one, above or
//                         below, hold what they hold (see CalmDespite);
//                         elsewhere none
// k steps of NextRandom's generator at once: the state after k draws is
// mul[k] * state + add[k] (modulo 2^32), for k = 0..8.
struct RandomJumps {
    uint32_t mul[9];
    uint32_t add[9];
    constexpr RandomJumps() : mul{1}, add{0} {
        for (int k = 1; k < 9; ++k) {
            mul[k] = mul[k - 1] * kRandomMultiplier;
            add[k] = add[k - 1] * kRandomMultiplier + kRandomIncrement;
        }
    }
};
constexpr RandomJumps kJumps;

// For each set of lanes (bit l: lane l takes part), byte l of lane[set] is
// the number of taking lanes below l: which of the values drawn lane l gets.
struct DrawOfLane {
    uint8_t lane[256][8];
    constexpr DrawOfLane() : lane{} {
        for (int set = 0; set < 256; ++set)
            for (int l = 0, below = 0; l < 8; ++l) {
                lane[set][l] = static_cast<uint8_t>(below);
                below += set >> l & 1;
            }
    }
};
constexpr DrawOfLane kDrawOfLane;

// The lanes of two entries in the order they try their neighbours, from
// the neighbours that take part in them. Index: bit 0 the first entry's
// partner is All, bit 1 the second's, bit 2 the row's side is -1; then
// bits 0..3 the first entry's neighbours left, right, up, down, bits 4..7
// the second's. Lane 4 a + i is entry a's i-th neighbour in its order:
//
//   side | named partner             | All
//   -----+---------------------------+--------------------------
//   +1   | left, right, down, up     | right, left, down, up
//   -1   | right, left, up, down     | left, right, up, down
struct TryLanes {
    uint8_t lanes[8][256];
    constexpr TryLanes() : lanes{} {
        // order[named 0 / All 1][side +1: 0, -1: 1][i]: the neighbour
        // (0 left, 1 right, 2 up, 3 down) tried i-th.
        constexpr int order[2][2][4] = {{{0, 1, 3, 2}, {1, 0, 2, 3}}, {{1, 0, 3, 2}, {0, 1, 2, 3}}};
        for (int o = 0; o < 8; ++o)
            for (int in = 0; in < 256; ++in) {
                int set = 0;
                for (int a = 0; a < 2; ++a)
                    for (int i = 0; i < 4; ++i)
                        if (in >> (4 * a + order[o >> a & 1][o >> 2][i]) & 1) set |= 1 << (4 * a + i);
                lanes[o][in] = static_cast<uint8_t>(set);
            }
    }
};
constexpr TryLanes kTryLanes;

#if SIM_X86
// 16 cells per compare: SSE2 is part of every x86-64 processor.
struct NarrowCells {
    static SIM_INLINE __m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static SIM_INLINE uint64_t Bits(__m128i v, int i) {
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v))) << (16 * i);
    }
    template <int Bytes>
    static SIM_INLINE bool AllEmpty(const uint8_t* at) {
        __m128i any = Load(at);
        for (int i = 16; i < Bytes; i += 16) any = _mm_or_si128(any, Load(at + i));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
    static SIM_INLINE uint64_t NonEmpty(const uint8_t* at) {
        uint64_t empty = 0;
        for (int i = 0; i < 4; ++i) empty |= Bits(_mm_cmpeq_epi8(Load(at + 16 * i), _mm_setzero_si128()), i);
        return ~empty;
    }
    static SIM_INLINE uint64_t Visitable(const uint8_t* at, uint64_t& plain) {
        plain = ~uint64_t{0};
        return NonEmpty(at);
    }
    static constexpr bool kSettledExact = false;
    static SIM_INLINE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t, uint64_t& oneOff) {
        oneOff = 0;
        return Surrounded(at, pitch);
    }
    static SIM_INLINE bool Interact(const Step& s, const Row& row, uint8_t* p, int e) {
        return TryInteractions(s.g, gInteractions, p, e, row.side, s.pitch);
    }
    static SIM_INLINE uint64_t Surrounded(const uint8_t* at, ptrdiff_t pitch) {
        uint64_t same = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t* c = at + 16 * i;
            const __m128i v = Load(c);
            const __m128i row = _mm_and_si128(_mm_cmpeq_epi8(v, Load(c - 1)), _mm_cmpeq_epi8(v, Load(c + 1)));
            const __m128i column = _mm_and_si128(_mm_cmpeq_epi8(v, Load(c - pitch)), _mm_cmpeq_epi8(v, Load(c + pitch)));
            same |= Bits(_mm_and_si128(row, column), i);
        }
        return same;
    }
};

// 32 cells per compare. Only ever inlined into the AVX2 build of the scan,
// which runs only where the processor has AVX2 and the bit instructions
// that came with it (the scan's first and last set bits, one instruction
// each).
#define SIM_WIDE_TARGET "avx2,bmi,bmi2,popcnt,lzcnt"
#define SIM_WIDE __attribute__((target(SIM_WIDE_TARGET)))
struct WideCells {
    static inline SIM_WIDE __m256i Load(const uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static inline SIM_WIDE uint64_t Bits(__m256i v, int i) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v))) << (32 * i);
    }
    template <int Bytes>
    static inline SIM_WIDE bool AllEmpty(const uint8_t* at) {
        __m256i any = Load(at);
        for (int i = 32; i < Bytes; i += 32) any = _mm256_or_si256(any, Load(at + i));
        return _mm256_testz_si256(any, any);
    }
    // A per-element bit looked up 32 cells at a time in a table laid out
    // like inertBits: the low four bits of a cell pick a byte of the table
    // its top bit chooses, the next three bits a bit of that byte. Returns
    // the cells whose element has its bit clear.
    static inline SIM_WIDE uint64_t Unmarked(const uint8_t* at, const uint8_t (&bits)[2][32]) {
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(bits[0]));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(bits[1]));
        const __m256i powers = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                                8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i nibble = _mm256_set1_epi8(15);
        uint64_t unmarked = 0;
        for (int i = 0; i < 2; ++i) {
            const __m256i v = Load(at + 32 * i);
            const __m256i column = _mm256_and_si256(v, nibble);
            const __m256i rowBit = _mm256_shuffle_epi8(powers, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            const __m256i row =
                _mm256_blendv_epi8(_mm256_shuffle_epi8(low, column), _mm256_shuffle_epi8(high, column), v);
            const __m256i marked = _mm256_and_si256(row, rowBit);
            unmarked |= Bits(_mm256_cmpeq_epi8(marked, _mm256_setzero_si256()), i);
        }
        return unmarked;
    }
    static inline SIM_WIDE uint64_t Visitable(const uint8_t* at, uint64_t& plain) {
        plain = ~uint64_t{0};
        return Unmarked(at, gTables.inertBits);
    }
    // Settled cells whose visit is settled by their element alone, and in
    // `oneOff` the cells of such elements whose side neighbours and one
    // vertical neighbour hold what they hold, but not the other.
    static constexpr bool kSettledExact = true;
    static inline SIM_WIDE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t, uint64_t& oneOff) {
        uint64_t same = 0, off = 0;
        for (int i = 0; i < 2; ++i) {
            const uint8_t* c = at + 32 * i;
            const __m256i v = Load(c);
            const __m256i row = _mm256_and_si256(_mm256_cmpeq_epi8(v, Load(c - 1)), _mm256_cmpeq_epi8(v, Load(c + 1)));
            const __m256i up = _mm256_cmpeq_epi8(v, Load(c - pitch)), down = _mm256_cmpeq_epi8(v, Load(c + pitch));
            same |= Bits(_mm256_and_si256(row, _mm256_and_si256(up, down)), i);
            off |= Bits(_mm256_and_si256(row, _mm256_xor_si256(up, down)), i);
        }
        const uint64_t plain = Unmarked(at, gTables.wholeVisitBits);
        oneOff = off & plain;
        return same & plain;
    }
    static inline SIM_WIDE bool Interact(const Step& s, const Row& row, uint8_t* p, int e) {
        if (!s.random) return TryInteractions(s.g, gInteractions, p, e, row.side, s.pitch);
        return TryTwoEntries(s, row, p, e);
    }

    // The interactions of e at p, as TryInteractions tries them, with the
    // draws for the first two entries worth trying taken side by side: up
    // to eight values of the generator at once, compared with their
    // entries' rates in one go. Most tries that draw at all draw for one or
    // two entries and fire none; they take no branch on which neighbours
    // take part or on what was drawn.
    //
    // Lane 4 a + i stands for entry a (0: the first, 1: the second) and the
    // i-th neighbour in that entry's order; the lanes that take part draw
    // in lane order, so lane l takes the value whose number is the count of
    // taking lanes below l (kDrawOfLane), and the first lane whose value is
    // below its rate fires.
    static SIM_INLINE SIM_WIDE bool TryTwoEntries(const Step& s, const Row& row, uint8_t* p, int e) {
        const InteractionLists& lists = gInteractions;
        const uint64_t* partners = lists.partnerEntries[e];
        const ptrdiff_t pitch = s.pitch;
        const uint64_t left = partners[p[-1]], right = partners[p[1]];
        const uint64_t up = partners[p[-pitch]], down = partners[p[pitch]];
        const uint64_t candidates = left | right | up | down;
        const int side = row.side;
        if (candidates == 0) return false;
        if (candidates >> kMaskedEntries) return TryLongList(s.g, lists, p, e, side, side * pitch);
        // Without a second (or any) entry, bit 63, which no neighbour has,
        // stands in: its lanes take no part.
        const uint64_t later = candidates & (candidates - 1);
        const int j0 = __builtin_ctzll(candidates | uint64_t{1} << 63);
        const int j1 = __builtin_ctzll(later | uint64_t{1} << 63);
        const ActiveInteraction& a0 = lists.active[e][j0];
        const ActiveInteraction& a1 = lists.active[e][j1];
        // Which neighbours (left, right, up, down) take part in each entry:
        // its bit moved to the top of each mask, four signs read at once.
        const __m256i masks = _mm256_set_epi64x(static_cast<long long>(down), static_cast<long long>(up),
                                                static_cast<long long>(right), static_cast<long long>(left));
        const unsigned in0 = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sllv_epi64(masks, _mm256_set1_epi64x(63 - j0)))));
        const unsigned in1 = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sllv_epi64(masks, _mm256_set1_epi64x(63 - j1)))));
        const uint64_t all = gTables.allEntries[e];
        const unsigned orders = static_cast<unsigned>((all >> j0 & 1) | (all >> j1 & 1) << 1) |
                                static_cast<unsigned>(side < 0) << 2;
        const unsigned lanes = kTryLanes.lanes[orders][in0 | in1 << 4];

        const uint32_t state = *s.random;
        const __m256i states = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(state)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kJumps.mul + 1))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kJumps.add + 1)));
        const __m256i values = _mm256_and_si256(_mm256_srli_epi32(states, 16), _mm256_set1_epi32(32767));
        const __m256i order =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kDrawOfLane.lane[lanes])));
        const __m256i drawn = _mm256_permutevar8x32_epi32(values, order);
        const __m256i rates = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(a0.rate)),
                                                      _mm_set1_epi32(a1.rate), 1);
        const unsigned fired =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(rates, drawn)))) &
            lanes;
        if (fired == 0) {
            const int draws = __builtin_popcount(lanes);
            *s.random = kJumps.mul[draws] * state + kJumps.add[draws];
            const uint64_t rest = later & (later - 1);
            if (rest == 0) return false;
            return TryEntries(s.g, lists, p, e, side, pitch, rest);
        }
        const int lane = __builtin_ctz(fired);
        const int draws = __builtin_popcount(lanes & ((1u << lane) - 1)) + 1;
        *s.random = kJumps.mul[draws] * state + kJumps.add[draws];
        const ActiveInteraction& a = lane < 4 ? a0 : a1;
        const int i = lane & 3;
        const ptrdiff_t vert = side * pitch;
        ptrdiff_t offset = i == 0 ? -side : i == 1 ? side : i == 2 ? vert : -vert;
        if (a.with < 0 && i < 2) offset = -offset;
        FireInteraction(s.g, a, p, offset);
        return true;
    }
};
#else
#if SIM_WASM
// The wide scan on WebAssembly's 128-bit vectors: four compares of 16 cells
// give a block's mask, with the same settled runs and byte-shuffle look-ups
// as the AVX2 scan, and the draws of two interaction entries side by side.
struct WideCells {
    static SIM_INLINE v128_t Load(const uint8_t* at) { return wasm_v128_load(at); }
    static SIM_INLINE uint64_t Bits(v128_t v, int i) {
        return static_cast<uint64_t>(static_cast<uint16_t>(wasm_i8x16_bitmask(v))) << (16 * i);
    }
    // The ors of each 64 cells, joined by maxima: the compiler turns any
    // tree of ors into one chain, where each or waits for the one before,
    // and the engine keeps that order; a maximum it leaves where it is.
    template <int Bytes>
    static SIM_INLINE bool AllEmpty(const uint8_t* at) {
        return !wasm_v128_any_true(Any<Bytes>(at));
    }
    // Bytes a power of two from 64: halves joined by a maximum.
    template <int Bytes>
    static SIM_INLINE v128_t Any(const uint8_t* at) {
        if constexpr (Bytes == 64)
            return wasm_v128_or(wasm_v128_or(Load(at), Load(at + 16)), wasm_v128_or(Load(at + 32), Load(at + 48)));
        else
            return wasm_u8x16_max(Any<Bytes / 2>(at), Any<Bytes / 2>(at + Bytes / 2));
    }
    // The cells whose element has its bit clear in inertBits, and in
    // `plain` those whose has it clear in wholeVisitBits, looked up 16 at a
    // time as the AVX2 scan does (see there), both from one reading of the
    // cells. Index v & 0x8F picks from the table of ids below 128 and
    // (v & 0x8F) ^ 0x80 from the other: a swizzle gives 0 for an index of
    // 16 or more, so each table answers only for its own ids.
    static SIM_INLINE uint64_t Visitable(const uint8_t* at, uint64_t& plain) {
        const v128_t v0 = Load(at), v1 = Load(at + 16), v2 = Load(at + 32), v3 = Load(at + 48);
        // Most blocks hold only ids below 128 (the frame's are above):
        // their look-ups need only the tables of those.
        if (wasm_i8x16_bitmask(wasm_v128_or(wasm_v128_or(v0, v1), wasm_v128_or(v2, v3))) == 0) {
            const v128_t inertLow = wasm_v128_load(gTables.inertBits[0]);
            const v128_t wholeLow = wasm_v128_load(gTables.wholeVisitBits[0]);
            uint64_t visitable = 0, settles = 0;
            const v128_t vs[4] = {v0, v1, v2, v3};
            for (int i = 0; i < 4; ++i) {
                const v128_t column = wasm_v128_and(vs[i], wasm_i8x16_splat(15));
                const v128_t rowBit = wasm_i8x16_swizzle(BitOfRow(), wasm_u8x16_shr(vs[i], 4));
                visitable |= Bits(wasm_i8x16_eq(wasm_v128_and(wasm_i8x16_swizzle(inertLow, column), rowBit),
                                                wasm_i8x16_splat(0)), i);
                settles |= Bits(wasm_i8x16_eq(wasm_v128_and(wasm_i8x16_swizzle(wholeLow, column), rowBit),
                                              wasm_i8x16_splat(0)), i);
            }
            plain = settles;
            return visitable;
        }
        const v128_t inertLow = wasm_v128_load(gTables.inertBits[0]);
        const v128_t inertHigh = wasm_v128_load(gTables.inertBits[1]);
        const v128_t wholeLow = wasm_v128_load(gTables.wholeVisitBits[0]);
        const v128_t wholeHigh = wasm_v128_load(gTables.wholeVisitBits[1]);
        const v128_t zero = wasm_i8x16_splat(0);
        uint64_t visitable = 0, settles = 0;
        const v128_t vs[4] = {v0, v1, v2, v3};
        for (int i = 0; i < 4; ++i) {
            const v128_t v = vs[i];
            const v128_t inLow = wasm_v128_and(v, wasm_i8x16_splat(static_cast<int8_t>(0x8F)));
            const v128_t inHigh = wasm_v128_xor(inLow, wasm_i8x16_splat(static_cast<int8_t>(0x80)));
            const v128_t rowBit = wasm_i8x16_swizzle(BitOfRow(), wasm_u8x16_shr(v, 4));
            const v128_t inert = wasm_v128_or(wasm_i8x16_swizzle(inertLow, inLow), wasm_i8x16_swizzle(inertHigh, inHigh));
            const v128_t whole = wasm_v128_or(wasm_i8x16_swizzle(wholeLow, inLow), wasm_i8x16_swizzle(wholeHigh, inHigh));
            visitable |= Bits(wasm_i8x16_eq(wasm_v128_and(inert, rowBit), zero), i);
            settles |= Bits(wasm_i8x16_eq(wasm_v128_and(whole, rowBit), zero), i);
        }
        plain = settles;
        return visitable;
    }
    // For id >> 4, the bit that stands for its row of a table laid out
    // like inertBits.
    static SIM_INLINE v128_t BitOfRow() {
        return wasm_i8x16_const(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    }
    static constexpr bool kSettledExact = true;
    static SIM_INLINE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t plain, uint64_t& oneOff) {
        uint64_t same = 0, off = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t* c = at + 16 * i;
            const v128_t v = Load(c);
            const v128_t row = wasm_v128_and(wasm_i8x16_eq(v, Load(c - 1)), wasm_i8x16_eq(v, Load(c + 1)));
            const v128_t up = wasm_i8x16_eq(v, Load(c - pitch)), down = wasm_i8x16_eq(v, Load(c + pitch));
            same |= Bits(wasm_v128_and(row, wasm_v128_and(up, down)), i);
            off |= Bits(wasm_v128_and(row, wasm_v128_xor(up, down)), i);
        }
        oneOff = off & plain;
        return same & plain;
    }
    static SIM_INLINE bool Interact(const Step& s, const Row& row, uint8_t* p, int e) {
        if (!s.random) return TryInteractions(s.g, gInteractions, p, e, row.side, s.pitch);
        return TryTwoEntries(s, row, p, e);
    }

    // The AVX2 scan's TryTwoEntries (see there) in two vectors of four
    // lanes. Instead of handing each taking lane its value, the values are
    // compared in draw order with the rate of the lane that draws them:
    // the d-th value goes to the d-th taking lane, which is one of the
    // first entry's while d is below the count of those.
    static SIM_INLINE bool TryTwoEntries(const Step& s, const Row& row, uint8_t* p, int e) {
        const InteractionLists& lists = gInteractions;
        const uint64_t* partners = lists.partnerEntries[e];
        const ptrdiff_t pitch = s.pitch;
        const uint64_t left = partners[p[-1]], right = partners[p[1]];
        const uint64_t up = partners[p[-pitch]], down = partners[p[pitch]];
        const uint64_t candidates = left | right | up | down;
        const int side = row.side;
        if (candidates == 0) return false;
        if (candidates >> kMaskedEntries) return TryLongList(s.g, lists, p, e, side, side * pitch);
        const uint64_t later = candidates & (candidates - 1);
        const int j0 = __builtin_ctzll(candidates | uint64_t{1} << 63);
        const int j1 = __builtin_ctzll(later | uint64_t{1} << 63);
        const ActiveInteraction& a0 = lists.active[e][j0];
        const ActiveInteraction& a1 = lists.active[e][j1];
        auto taking = [&](int j) {
            return static_cast<unsigned>((left >> j & 1) | (right >> j & 1) << 1 | (up >> j & 1) << 2 |
                                         (down >> j & 1) << 3);
        };
        const uint64_t all = gTables.allEntries[e];
        const unsigned orders = static_cast<unsigned>((all >> j0 & 1) | (all >> j1 & 1) << 1) |
                                static_cast<unsigned>(side < 0) << 2;
        const unsigned lanes = kTryLanes.lanes[orders][taking(j0) | taking(j1) << 4];
        const int total = __builtin_popcount(lanes);
        const int first = __builtin_popcount(lanes & 15);

        const uint32_t state = *s.random;
        const v128_t base = wasm_i32x4_splat(static_cast<int>(state));
        const v128_t low15 = wasm_i32x4_splat(32767);
        const v128_t firstCount = wasm_i32x4_splat(first);
        const v128_t rate0 = wasm_i32x4_splat(a0.rate), rate1 = wasm_i32x4_splat(a1.rate);
        // The d-th value against the rate of the d-th taking lane: the
        // first entry's while d < first.
        auto below = [&](int from) {
            const v128_t draws = wasm_i32x4_add(wasm_i32x4_mul(base, wasm_v128_load(kJumps.mul + 1 + from)),
                                                wasm_v128_load(kJumps.add + 1 + from));
            const v128_t values = wasm_v128_and(wasm_u32x4_shr(draws, 16), low15);
            const v128_t rates = wasm_v128_bitselect(
                rate0, rate1, wasm_i32x4_gt(firstCount, wasm_i32x4_make(from, from + 1, from + 2, from + 3)));
            return static_cast<unsigned>(wasm_i32x4_bitmask(wasm_i32x4_gt(rates, values))) << from;
        };
        // Most tries draw four values or fewer: the second vector only for
        // the others.
        unsigned drawnBelow = below(0);
        if (total > 4) drawnBelow |= below(4);
        const unsigned fired = drawnBelow & ((1u << total) - 1);
        if (fired == 0) {
            *s.random = kJumps.mul[total] * state + kJumps.add[total];
            const uint64_t rest = later & (later - 1);
            if (rest == 0) return false;
            return TryEntries(s.g, lists, p, e, side, pitch, rest);
        }
        const int drawn = __builtin_ctz(fired);
        *s.random = kJumps.mul[drawn + 1] * state + kJumps.add[drawn + 1];
        unsigned rest = lanes;
        for (int d = 0; d < drawn; ++d) rest &= rest - 1;
        const int lane = __builtin_ctz(rest);
        const ActiveInteraction& a = lane < 4 ? a0 : a1;
        const int i = lane & 3;
        const ptrdiff_t vert = side * pitch;
        ptrdiff_t offset = i == 0 ? -side : i == 1 ? side : i == 2 ? vert : -vert;
        if (a.with < 0 && i < 2) offset = -offset;
        FireInteraction(s.g, a, p, offset);
        return true;
    }
};
#endif

// One cell per test, on processors whose vector units the step does not know.
struct NarrowCells {
    template <int Bytes>
    static SIM_INLINE bool AllEmpty(const uint8_t* at) {
        for (int i = 0; i < Bytes; i += 64)
            if (NonEmpty(at + i) != 0) return false;
        return true;
    }
    static SIM_INLINE uint64_t NonEmpty(const uint8_t* at) {
        uint64_t mask = 0;
        for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(at[i] != 0) << i;
        return mask;
    }
    static SIM_INLINE uint64_t Visitable(const uint8_t* at, uint64_t& plain) {
        plain = ~uint64_t{0};
        return NonEmpty(at);
    }
    static constexpr bool kSettledExact = false;
    static SIM_INLINE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t, uint64_t& oneOff) {
        oneOff = 0;
        return Surrounded(at, pitch);
    }
    static SIM_INLINE bool Interact(const Step& s, const Row& row, uint8_t* p, int e) {
        return TryInteractions(s.g, gInteractions, p, e, row.side, s.pitch);
    }
    static SIM_INLINE uint64_t Surrounded(const uint8_t* at, ptrdiff_t pitch) {
        uint64_t mask = 0;
        for (int i = 0; i < 64; ++i) {
            const uint8_t* c = at + i;
            const bool same = c[-1] == *c && c[1] == *c && c[-pitch] == *c && c[pitch] == *c;
            mask |= static_cast<uint64_t>(same) << i;
        }
        return mask;
    }
};
#endif

// The run of set bits of `mask` from scan index k on (bit k set), as its
// length 1..64 - k.
template <int Dir>
SIM_INLINE int RunLength(uint64_t mask, int k) {
    const uint64_t notRun = ~(Dir > 0 ? mask >> k : mask << k);
    if (notRun == 0) return 64;
    return Dir > 0 ? __builtin_ctzll(notRun) : __builtin_clzll(notRun);
}

// The bits of scan indices k .. k + length - 1 (length 1..64 - k).
template <int Dir>
SIM_INLINE uint64_t RunBits(int k, int length) {
    const uint64_t run = length >= 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
    return Dir > 0 ? run << k : (run << (64 - length)) >> k;
}

// Whether the particle at c, of an element whose settled visit is settled
// by the element alone, whose side neighbours and one vertical neighbour
// hold its own element, can do nothing a settled one cannot despite the
// other vertical neighbour (the cell above or below a speck, a layer's
// edge): that neighbour takes part in none of its interactions, and if it
// is the cell below a particle that moves, it holds it (not empty, no
// sinking into it). The sides stop its flow search as in a settled layer.
SIM_INLINE bool CalmDespite(const Step& s, const uint8_t* c) {
    const int e = *c;
    // -pitch when the cell above differs, else +pitch; without a branch,
    // which would be a coin flip here.
    const ptrdiff_t offset = s.pitch - 2 * s.pitch * static_cast<ptrdiff_t>(c[-s.pitch] != e);
    const int n = c[offset];
    const StepRule& r = gTables.rule[e];
    const unsigned noPartner = gInteractions.partnerEntries[e][n] == 0;
    const unsigned isBelow = (offset == r.down) & (r.moveChance != kImmobile);
    const unsigned holds = (n != 0) & (r.displace[n] == 0);
    return noPartner & ((isBelow ^ 1u) | holds);
}

// The visits of one block of a row: `pending` the cells to visit, `settled`
// those of them whose visit is settled (see below), `inRow` the block's
// cells that lie in the row.
template <int Dir, class Cells64, Decide How>
SIM_INLINE void VisitBlock(const Step& s, Row& row, uint8_t* block, uint64_t pending, uint64_t settled,
                           uint64_t inRow) {
    const StepRule* rules = gTables.rule;
    while (pending != 0) {
        const int k = FirstInScan<Dir>(pending);
        const uint64_t bit = ScanBit<Dir>(k);
        uint8_t* c = block + Dir * k;
        const StepRule& r = rules[*c];
        if ((settled & bit) && (Cells64::kSettledExact || r.surrounded != kVisit)) {
            const int length = RunLength<Dir>(settled, k);
            const uint64_t run = RunBits<Dir>(k, length);
            pending &= ~run;
            settled &= ~run;
            if (r.surrounded == kBlocked) {
                if (r.flow.divisor > 1 && (length > 1 || !r.flow.divides(row.seed))) row.open = kBothOpen;
                row.seed += static_cast<uint32_t>(length);
            }
            continue;
        }
        pending &= ~bit;
        if (r.inert) continue;
        const Wrote what = Visit<Cells64, Dir, How>(s, row, c, r);
        if (what == kWroteCell) {
            settled &= ~NextCells<Dir>(k, 1);  // p is the next cell's side neighbour
        } else if (what == kWroteRow) {
            settled &= ~NextCells<Dir>(k, 3);
            // The two cells ahead, as they are now, without a branch on
            // what they hold (both lie inside the row or its frame).
            const uint64_t next = NextCells<Dir>(k, 1), afterNext = NextCells<Dir>(k, 2) ^ next;
            const uint64_t ahead = (next & (0 - static_cast<uint64_t>(c[Dir] != 0))) |
                                   (afterNext & (0 - static_cast<uint64_t>(c[2 * Dir] != 0)));
            pending |= ahead & inRow;
        }
    }
}

// How the visits of a block decide (see Decide), from what the block holds
// as the scan reads it: a block between 3/8 and 3/4 full of particles to
// visit is a mix in the air, where whether the cell below is empty, and so
// what a particle does, is a coin flip from visit to visit; there selects
// win. Anywhere else the outcomes repeat and branches win, with fewer
// instructions: full pools and settled layers (nothing below is empty), a
// sparse rain of grains (nearly all fall), the edges of heaps. The choice
// needs no history, so it is as right in the first step after a load, and
// in rows that change character from step to step, as anywhere.
SIM_INLINE bool MixedBlock(int particles, int cells) {
    return 6 * cells <= 16 * particles && 16 * particles <= 12 * cells;
}

// One row: `first` is its first cell in scan direction, `width` its length.
//
// Next to the mask of cells to visit the scan keeps one of cells whose four
// neighbours held their own element when the block was read: their visit is
// settled by the element alone (see Surrounded). The wide scan adds the
// cells whose fourth neighbour, above or below, leaves them as calm (see
// CalmDespite): their visit is the same. A visit that goes through
// the whole rules can change what the cells after it see around them: one
// that wrote p, the cell above or below it, or cells behind it, drops the
// next cell's bit (p is its side neighbour); one that wrote up to two cells
// ahead in the row drops the next three. No visit writes other columns of other rows.
//
// Neighbouring settled cells hold the same element (each is the other's
// side neighbour), so a run of them is taken in one go: n visits that each
// make one blocked flow attempt add n to the seed, and open both flags if
// any attempt had seed % flowDivisor != 0, which for n >= 2 consecutive
// seeds is so whenever flowDivisor > 1.
template <int Dir, class Cells64>
SIM_INLINE void ScanRow(const Step& s, Row& row, uint8_t* first, int width) {
    for (int done = 0; done < width; done += 64) {
        uint8_t* block = first + Dir * done;
        const uint8_t* low = Dir > 0 ? block : block - 63;
        if (Cells64::template AllEmpty<64>(low)) {
            // Past an empty block, open sky is likely: the blocks after it
            // four at a time, one test and one well-guessed branch instead
            // of four.
            for (;;) {
                const int next = done + 64;
                if (width - next < 4 * 64 ||
                    !Cells64::template AllEmpty<4 * 64>(Dir > 0 ? first + next : first - next - 255))
                    break;
                done += 4 * 64;
            }
            continue;
        }
        const int cells = width - done < 64 ? width - done : 64;
        const uint64_t inRow = FirstCells<Dir>(cells);
        uint64_t plain;
        const uint64_t pending = Cells64::Visitable(low, plain) & inRow;
        if (pending == 0) continue;
        uint64_t oneOff;
        uint64_t settled = Cells64::Settled(low, s.pitch, plain, oneOff) & pending;
        oneOff &= pending;
        while (oneOff != 0) {  // address order: bit i is low + i
            const int i = __builtin_ctzll(oneOff);
            oneOff &= oneOff - 1;
            settled |= static_cast<uint64_t>(CalmDespite(s, low + i)) << i;
        }
        const bool selects = s.decide == kStepDecideAuto ? MixedBlock(__builtin_popcountll(pending), cells)
                                                          : s.decide == kStepDecideSelects;
        if (selects)
            VisitBlock<Dir, Cells64, kBySelects>(s, row, block, pending, settled, inRow);
        else
            VisitBlock<Dir, Cells64, kByBranches>(s, row, block, pending, settled, inRow);
    }
}

// NextRandom, taken here where the plain generator runs: a call per row
// costs a browser's engine more than the draw itself.
SIM_INLINE int RowDraw(const Step& s) {
    if (!s.random) return NextRandom();
    *s.random = *s.random * kRandomMultiplier + kRandomIncrement;
    return static_cast<int>((*s.random >> 16) & 32767u);
}

// Every row of one step, against gravity: a falling particle lands in a row
// already scanned and moves at most one row per step, while one rising
// against gravity enters rows still to come and may rise several.
template <class Cells64>
SIM_INLINE void ScanRows(GameState& g, const Cells& c) {
    const bool bottomFirst = g.gravityDirection > 0;
    const Step s{g, c.pitch, PlainRandomState(), gDecide};
    for (int i = 0; i < c.height; ++i) {
        const int y = bottomFirst ? c.height - 1 - i : i;
        uint8_t* cells = c.origin + static_cast<ptrdiff_t>(y) * c.pitch;
        // One draw per row: the seed, and from its parity the orientation.
        const int draw = RowDraw(s);
        Row row{static_cast<uint32_t>(draw), (draw & 1) ? 1 : -1, kBothOpen};
        if (g.scanFromRight)
            ScanRow<-1, Cells64>(s, row, cells + c.width - 1, c.width);
        else
            ScanRow<+1, Cells64>(s, row, cells, c.width);
    }
}

// ---------------------------------------------------------------------------
// 4. The choice of scan

void ScanRowsNarrow(GameState& g, const Cells& c) { ScanRows<NarrowCells>(g, c); }

#if SIM_X86
// The whole scan built for AVX2: `flatten` inlines the visit and the wide
// compares into this one function, the only place they may be.
__attribute__((target(SIM_WIDE_TARGET), flatten)) void ScanRowsWide(GameState& g, const Cells& c) {
    ScanRows<WideCells>(g, c);
}

bool ProcessorHasWideScan() {
    __builtin_cpu_init();
    // LZCNT is asked of the processor itself (extended leaf, ECX bit 5):
    // clang's __builtin_cpu_supports knows no name for it.
    unsigned a = 0, b = 0, c = 0, d = 0;
    bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 5));
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt") && lzcnt;
}
#elif SIM_WASM
void ScanRowsWide(GameState& g, const Cells& c) { ScanRows<WideCells>(g, c); }
// A module built with vectors only loads where they run.
bool ProcessorHasWideScan() { return true; }
#else
void ScanRowsWide(GameState& g, const Cells& c) { ScanRowsNarrow(g, c); }
bool ProcessorHasWideScan() { return false; }
#endif

StepScan BestScan() { return ProcessorHasWideScan() ? kStepScanWide : kStepScanNarrow; }

StepScan gScan = kStepScanAuto;  // resolved at the first step

}  // namespace

bool SetStepScan(StepScan scan) {
    if (scan == kStepScanWide && !ProcessorHasWideScan()) return false;
    if (scan != kStepScanAuto && scan != kStepScanNarrow && scan != kStepScanWide) return false;
    gScan = scan == kStepScanAuto ? BestScan() : scan;
    return true;
}

StepScan StepScanInUse() {
    if (gScan == kStepScanAuto) gScan = BestScan();
    return gScan;
}

bool SetStepDecide(StepDecide decide) {
    if (decide != kStepDecideAuto && decide != kStepDecideBranches && decide != kStepDecideSelects) return false;
    gDecide = decide;
    return true;
}

StepDecide StepDecideInUse() { return gDecide; }

void SimulationStep(GameState& g) {
    const Cells c = PlayfieldCells(g);
    if (!c.origin || c.width <= 0 || c.height <= 0) return;
    KeepFrame(g, c);

    PrepareStep(g, c.pitch);
    g.scanFromRight = !g.scanFromRight;

    if (StepScanInUse() == kStepScanWide)
        ScanRowsWide(g, c);
    else
        ScanRowsNarrow(g, c);
}
