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

#include "app/platform.h"
#include "app/services.h"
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
};

SIM_INLINE void SwapCells(const Step& s, uint8_t* p, uint8_t* other, int e) {
    const int n = *other;
    *p = static_cast<uint8_t>(n);
    *other = static_cast<uint8_t>(e);
    s.g.elementPresent[n] = 1;
    s.g.elementPresent[e] = 1;
}

// Sideways flow of element e at p, whose down cell is q. Returns whether
// the particle moved.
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
SIM_INLINE bool Flow(const Step& s, Row& row, uint8_t* p, const uint8_t* q, int e, const StepRule& r) {
    const bool still = r.flow.divides(row.seed);
    ++row.seed;
    if (still) return false;
    const bool par = row.seed & 1u;
    const int heavy = r.moveChance;
    const int* heaviness = gTables.heaviness;
    auto lighter = [&](const uint8_t* cell) { return heaviness[*cell] < heavy; };

    unsigned open = row.open;
    int k = 1;
    for (;; ++k) {
        // Right side at distance k.
        if (!lighter(p + k)) {
            open &= ~kRightOpen;
        } else if (!lighter(q + k)) {
            // no hole to the right yet
        } else if (!lighter(q - k)) {
            open &= ~kLeftOpen;
            break;
        } else if (!par) {
            open &= ~kLeftOpen;
            break;
        } else {
            open &= ~kRightOpen;
        }
        // Left side at distance k.
        if (!lighter(p - k)) {
            open &= ~kLeftOpen;
        } else if (!lighter(q - k)) {
            // no hole to the left yet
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

    const int step = k < 2 ? k : 2;
    if (open == 0) {
        row.open = kBothOpen;
        return false;
    }
    row.open = open;
    SwapCells(s, p, (open & kRightOpen) ? p + step : p - step, e);
    return true;
}

// What a visit wrote, as far as the cells after it in the scan care.
enum Wrote {
    kWroteNothing,
    kWroteCell,  // p, and perhaps the cell above or below it
    kWroteRow,   // cells of p's row besides p (a flow, a reaction sideways)
};

// The visit of cell p, holding a particle that is neither empty nor inert.
SIM_INLINE Wrote Visit(const Step& s, Row& row, uint8_t* p, const StepRule& r) {
    const int e = *p;

    // A reaction, once fired, is the whole visit.
    // Elements without interactions have all-zero masks: asking them costs
    // less than guessing which element the cell holds.
    if (TryInteractions(s.g, gInteractions, p, e, row.side, s.pitch)) return kWroteRow;

    // A branch, though in a random mix of dying and lasting elements it is
    // often guessed wrong: taking the draw without one would put it on the
    // seed's path through every visit of the row.
    if (r.deathChance != 0) {
        row.seed = (row.seed * 3723u + 6u) & 32767u;
        if (static_cast<int>(row.seed) <= r.deathChance) {
            *p = r.dieTo;  // not marked present: presence is only conservative
            return kWroteCell;
        }
    }
    if (r.moveChance == kImmobile) return kWroteNothing;

    uint8_t* q = p + r.down;
    const int n = *q;
    if (n == 0) {
        // Spray: a particle follows one of its own kind that has just fallen
        // away beneath it, whatever its weight, so streams stay together.
        if (!r.spray.divides(row.seed) && q[r.down] == e) {
            SwapCells(s, p, q, e);
            return kWroteCell;
        }
        row.seed = (row.seed * 7u) & 32767u;
        if (static_cast<int>(row.seed) < r.moveChance) {
            SwapCells(s, p, q, e);
            return kWroteCell;
        }
        return Flow(s, row, p, q, e, r) ? kWroteRow : kWroteNothing;
    }

    const int chance = r.displace[n];
    if (chance == 0) return Flow(s, row, p, q, e, r) ? kWroteRow : kWroteNothing;
    row.seed = (row.seed * 7u) & 32767u;
    if (static_cast<int>(row.seed) >= chance) return Flow(s, row, p, q, e, r) ? kWroteRow : kWroteNothing;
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
//   AllEmpty(at)          whether all 64 are 0
//   Visitable(at)         cells that are neither 0 nor inert, or, where the
//                         processor offers no byte shuffle, those not 0
//   Settled(at, pitch, oneOff)
//                         cells whose four neighbours (one column left and
//                         right, one row up and down) hold what they hold;
//                         where kSettledExact is set, less those whose
//                         element makes them a whole visit (a byte shuffle
//                         looks the elements up), elsewhere the scan asks
//                         each cell's rule. oneOff: with kSettledExact, the
//                         cells of the other elements whose neighbours but
//                         one, above or below, hold what they hold (see
//                         CalmDespite); elsewhere none
#if SIM_X86
// 16 cells per compare: SSE2 is part of every x86-64 processor.
struct NarrowCells {
    static SIM_INLINE __m128i Load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static SIM_INLINE uint64_t Bits(__m128i v, int i) {
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v))) << (16 * i);
    }
    static SIM_INLINE bool AllEmpty(const uint8_t* at) {
        const __m128i any = _mm_or_si128(_mm_or_si128(Load(at), Load(at + 16)), _mm_or_si128(Load(at + 32), Load(at + 48)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
    static SIM_INLINE uint64_t NonEmpty(const uint8_t* at) {
        uint64_t empty = 0;
        for (int i = 0; i < 4; ++i) empty |= Bits(_mm_cmpeq_epi8(Load(at + 16 * i), _mm_setzero_si128()), i);
        return ~empty;
    }
    static SIM_INLINE uint64_t Visitable(const uint8_t* at) { return NonEmpty(at); }
    static constexpr bool kSettledExact = false;
    static SIM_INLINE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t& oneOff) {
        oneOff = 0;
        return Surrounded(at, pitch);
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
    static inline SIM_WIDE bool AllEmpty(const uint8_t* at) {
        const __m256i any = _mm256_or_si256(Load(at), Load(at + 32));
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
    static inline SIM_WIDE uint64_t Visitable(const uint8_t* at) { return Unmarked(at, gTables.inertBits); }
    // Settled cells whose visit is settled by their element alone, and in
    // `oneOff` the cells of such elements whose side neighbours and one
    // vertical neighbour hold what they hold, but not the other.
    static constexpr bool kSettledExact = true;
    static inline SIM_WIDE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t& oneOff) {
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
};
#else
// One cell per test, on processors whose vector units the step does not know.
struct NarrowCells {
    static SIM_INLINE bool AllEmpty(const uint8_t* at) { return NonEmpty(at) == 0; }
    static SIM_INLINE uint64_t NonEmpty(const uint8_t* at) {
        uint64_t mask = 0;
        for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(at[i] != 0) << i;
        return mask;
    }
    static SIM_INLINE uint64_t Visitable(const uint8_t* at) { return NonEmpty(at); }
    static constexpr bool kSettledExact = false;
    static SIM_INLINE uint64_t Settled(const uint8_t* at, ptrdiff_t pitch, uint64_t& oneOff) {
        oneOff = 0;
        return Surrounded(at, pitch);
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

// One row: `first` is its first cell in scan direction, `width` its length.
//
// Next to the mask of cells to visit the scan keeps one of cells whose four
// neighbours held their own element when the block was read: their visit is
// settled by the element alone (see Surrounded). The wide scan adds the
// cells whose fourth neighbour, above or below, leaves them as calm (see
// CalmDespite): their visit is the same. A visit that goes through
// the whole rules can change what the cells after it see around them: one
// that wrote p, or the cell above or below it, drops the next cell's bit
// (p is its side neighbour); one that wrote up to two cells ahead in the row
// drops the next three. No visit writes other columns of other rows.
//
// Neighbouring settled cells hold the same element (each is the other's
// side neighbour), so a run of them is taken in one go: n visits that each
// make one blocked flow attempt add n to the seed, and open both flags if
// any attempt had seed % flowDivisor != 0, which for n >= 2 consecutive
// seeds is so whenever flowDivisor > 1.
template <int Dir, class Cells64>
SIM_INLINE void ScanRow(const Step& s, Row& row, uint8_t* first, int width) {
    const StepRule* rules = gTables.rule;
    for (int done = 0; done < width; done += 64) {
        uint8_t* block = first + Dir * done;
        const uint8_t* low = Dir > 0 ? block : block - 63;
        if (Cells64::AllEmpty(low)) continue;
        const uint64_t inRow = FirstCells<Dir>(width - done);
        uint64_t pending = Cells64::Visitable(low) & inRow;
        if (pending == 0) continue;
        uint64_t oneOff;
        uint64_t settled = Cells64::Settled(low, s.pitch, oneOff) & pending;
        oneOff &= pending;
        while (oneOff != 0) {  // address order: bit i is low + i
            const int i = __builtin_ctzll(oneOff);
            oneOff &= oneOff - 1;
            settled |= static_cast<uint64_t>(CalmDespite(s, low + i)) << i;
        }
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
                    if (r.flow.divisor > 1 && (length > 1 || !r.flow.divides(row.seed)))
                        row.open = kBothOpen;
                    row.seed += static_cast<uint32_t>(length);
                }
                continue;
            }
            pending &= ~bit;
            if (r.inert) continue;
            const Wrote wrote = Visit(s, row, c, r);
            if (wrote == kWroteCell) {
                settled &= ~NextCells<Dir>(k, 1);  // p is the next cell's side neighbour
            } else if (wrote == kWroteRow) {
                settled &= ~NextCells<Dir>(k, 3);
                // The two cells ahead, as they are now.
                uint64_t ahead = 0;
                if (k + 1 < 64 && c[Dir] != 0) ahead |= ScanBit<Dir>(k + 1);
                if (k + 2 < 64 && c[2 * Dir] != 0) ahead |= ScanBit<Dir>(k + 2);
                pending |= ahead & inRow;
            }
        }
    }
}

// Every row of one step, against gravity: a falling particle lands in a row
// already scanned and moves at most one row per step, while one rising
// against gravity enters rows still to come and may rise several.
template <class Cells64>
SIM_INLINE void ScanRows(GameState& g, const Cells& c) {
    const bool bottomFirst = g.gravityDirection > 0;
    const Step s{g, c.pitch};
    for (int i = 0; i < c.height; ++i) {
        const int y = bottomFirst ? c.height - 1 - i : i;
        uint8_t* cells = c.origin + static_cast<ptrdiff_t>(y) * c.pitch;
        // One draw per row: the seed, and from its parity the orientation.
        const int draw = NextRandom();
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
