// Brushes: PaintStroke turns one pointer sample into dabs, lines or
// rectangles by the modifier keys, and PaintBrush stamps the current tool's
// shape. Everything is written straight into the cells of the screen
// surface; the next flip shows it.
//
// PaintStroke by modifier (L = strokeLast, A = strokeAnchor, P = this point):
//
//   Ctrl  Alt   result
//   yes   yes   filled rectangle between L and P (edges with the brush,
//               inside with size 1)
//   yes   no    dabs from P back toward L, L itself not painted again
//   no    yes   rectangle outline between L and P
//   no    no    one dab at P; with Shift (or Num/Caps Lock) held on a drag,
//               or on any drag when "Set wholestrokes" is on, dabs joining
//               A to P
//
// Shapes are clipped to the cells: their loops only visit rows and columns
// that can reach the playfield, so even absurd sizes (a configuration can
// set any drawsize) cost no more than the playfield itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "SDL.h"
#include "services/platform.h"
#include "services/services.h"
#include "screen/screen.h"

namespace {

// PaintDab: PaintBrush, with the random tool drawing for every position of
// its square or (everyPosition false) only for its cells. `changed`: the
// stroke has changed a cell already. Returns whether it has now.
bool PaintDab(GameState& g, int x, int y, int element, bool everyPosition, bool changed);

// The random brush draws a value for every position of its square, cell or
// not, so the shared random sequence advances the same way wherever the dab
// lands. Two bounds keep a dab or a stroke from freezing the game; inside
// them (every size the wheel, the slider and the default buttons give, and
// every stroke a player can drag at such sizes without a pause) the draws
// are exact. Beyond them a dab draws only for its cells:
// - a dab larger than the wheel's cap (1000; a square of 2003 x 2003 costs
//   about 18 ms): only a configuration can ask for one, and a size of 10000
//   would take seconds for each dab;
// - a line or rectangle outline whose dabs together would draw more than
//   kStrokeDraws values (about half a second): at size 499 a Ctrl line
//   across the field is hundreds of dabs of a million draws each.
const int64_t kRandomExactSize = 1000;
const double kStrokeDraws = 1e8;

const double kPi = 3.14159265358979323846;

// The cells are the window positions 40..W+39 x 40..H+39.
struct Bounds {
    int64_t x0, x1, y0, y1;  // inclusive
};

Bounds CellBounds(const GameState& g) {
    return Bounds{40, static_cast<int64_t>(g.playfieldWidth) + 39, 40,
                  static_cast<int64_t>(g.playfieldHeight) + 39};
}

inline bool IsCell(const Bounds& b, int64_t x, int64_t y) {
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

// Pen: what a dab writes and how. Every shape writes through it, so the
// mode "paint only into empty cells" needs no copy of the cells around a
// dab, and the stroke learns whether it changed anything (a stroke that
// changed nothing keeps no undo step). Once a stroke has changed a cell,
// plain runs are written without looking at what they held.
struct Pen {
    Cells c;
    uint8_t v;       // the element written
    bool emptyOnly;  // write only cells holding 0
    bool changed;    // some cell of the stroke now holds v that did not before
};

inline void SetCellAt(Pen& p, int64_t x, int64_t y) {
    uint8_t& cell = p.c.at(static_cast<int>(x) - kFrameOffset, static_cast<int>(y) - kFrameOffset);
    if (cell == p.v || (p.emptyOnly && cell != 0)) return;
    cell = p.v;
    p.changed = true;
}

// FillEmpty: v into the cells of row[0..n) that hold 0. memchr finds the
// empty cells, and each run of them is filled in one go, so a dab over
// filled cells costs a read and one over empty space about a memset.
void FillEmpty(Pen& p, uint8_t* row, size_t n) {
    size_t i = 0;
    while (i < n) {
        const void* found = std::memchr(row + i, 0, n - i);
        if (!found) return;
        size_t start = static_cast<size_t>(static_cast<const uint8_t*>(found) - row);
        size_t end = start + 1;
        uint64_t word;
        while (end + 8 <= n && (std::memcpy(&word, row + end, 8), word == 0)) end += 8;
        while (end < n && row[end] == 0) ++end;
        if (p.v != 0) {
            std::memset(row + start, p.v, end - start);
            p.changed = true;
        }
        i = end;
    }
}

// PaintRun: paints the cells of row y from x0 to x1 (inclusive), clipped.
void PaintRun(Pen& p, const Bounds& b, int64_t x0, int64_t x1, int64_t y) {
    if (y < b.y0 || y > b.y1) return;
    x0 = std::max(x0, b.x0);
    x1 = std::min(x1, b.x1);
    if (x0 > x1) return;
    uint8_t* row = &p.c.at(static_cast<int>(x0) - kFrameOffset, static_cast<int>(y) - kFrameOffset);
    size_t n = static_cast<size_t>(x1 - x0 + 1);
    if (p.emptyOnly) {
        FillEmpty(p, row, n);
        return;
    }
    if (!p.changed) {
        uint8_t differs = 0;
        for (size_t i = 0; i < n; ++i) differs |= row[i] ^ p.v;
        if (!differs) return;
        p.changed = true;
    }
    std::memset(row, p.v, n);
}

// IntSqrt: floor(sqrt(v)) for v >= 0, exact where doubles are not.
int64_t IntSqrt(int64_t v) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

void PaintDisc(Pen& p, const Bounds& b, int64_t x, int64_t y, int64_t r) {
    int64_t dyFrom = std::max(-r, b.y0 - y), dyTo = std::min(r, b.y1 - y);
    for (int64_t dy = dyFrom; dy <= dyTo; ++dy) {
        int64_t half = IntSqrt(r * r - dy * dy);
        PaintRun(p, b, x - half, x + half, y + dy);
    }
}

// RingRanges: the runs of samples k (0..last) of a ring of radius r around
// (x, y) that can land on a cell, at most three, in ascending order;
// returns how many. Truncation moves a sample less than one pixel, so the
// cells grown by one pixel on each side bound every sample that matters.
int RingRanges(const Bounds& b, double x, double y, double r, int64_t last, int64_t from[3],
               int64_t to[3]) {
    double bx0 = b.x0 - 1.0, bx1 = b.x1 + 1.0, by0 = b.y0 - 1.0, by1 = b.y1 + 1.0;
    double cornersX[4] = {bx0, bx1, bx0, bx1}, cornersY[4] = {by0, by0, by1, by1};
    double far = 0;
    for (int i = 0; i < 4; ++i) far = std::max(far, std::hypot(cornersX[i] - x, cornersY[i] - y));
    double nearX = std::clamp(x, bx0, bx1), nearY = std::clamp(y, by0, by1);
    double near = std::hypot(nearX - x, nearY - y);
    if (r > far + 1 || r + 1 < near) return 0;  // the ring misses every cell
    if (near == 0) {
        // Centred on the playfield: the ring is no larger than the playfield,
        // so every sample is cheap enough to visit.
        from[0] = 0;
        to[0] = last;
        return 1;
    }
    // Sample k sits at angle k / r in direction (-sin, cos): angle 0 points
    // down. Seen from outside, the box spans less than half a turn; find its
    // angular interval around the direction of its centre.
    auto angleOf = [&](double px, double py) { return std::atan2(-(px - x), py - y); };
    double mid = angleOf((bx0 + bx1) / 2, (by0 + by1) / 2);
    double lo = 0, hi = 0;
    for (int i = 0; i < 4; ++i) {
        double d = std::remainder(angleOf(cornersX[i], cornersY[i]) - mid, 2 * kPi);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // The samples cover the angles 0 .. last / r, just short of a full turn:
    // the interval may show up there shifted by a whole turn either way.
    int n = 0;
    for (int turn = -1; turn <= 1; ++turn) {
        double k0 = (mid + lo + 2 * kPi * turn) * r - 2, k1 = (mid + hi + 2 * kPi * turn) * r + 2;
        if (k1 < 0 || k0 > static_cast<double>(last)) continue;
        int64_t f = k0 <= 0 ? 0 : static_cast<int64_t>(std::floor(k0));
        int64_t t = k1 >= static_cast<double>(last) ? last : static_cast<int64_t>(std::ceil(k1));
        if (n > 0 && f <= to[n - 1]) {
            to[n - 1] = std::max(to[n - 1], t);  // overlapping runs of a tiny ring
            continue;
        }
        from[n] = f;
        to[n] = t;
        ++n;
    }
    return n;
}

void PaintRing(Pen& p, const Bounds& b, int64_t x, int64_t y, int64_t r) {
    if (r <= 0) return;  // size 0 has no circumference; negative sizes none either
    // The constant 3.14, not pi: the ring takes floor(2 * r * 3.14) + 1
    // samples and stops just short of a full turn.
    int64_t last = static_cast<int64_t>(2.0 * static_cast<double>(r) * 3.14);
    int64_t from[3], to[3];
    double rr = static_cast<double>(r);
    int runs = RingRanges(b, static_cast<double>(x), static_cast<double>(y), rr, last, from, to);
    for (int run = 0; run < runs; ++run) {
        for (int64_t k = from[run]; k <= to[run]; ++k) {
            double a = static_cast<double>(k) / rr;
            int64_t px = x - static_cast<int64_t>(std::trunc(rr * std::sin(a)));
            int64_t py = y + static_cast<int64_t>(std::trunc(rr * std::cos(a)));
            if (IsCell(b, px, py)) SetCellAt(p, px, py);
        }
    }
}

void PaintRandom(GameState& g, Pen& p, const Bounds& b, int64_t x, int64_t y, int64_t r,
                 bool everyPosition) {
    int64_t x0 = x - r - 1, x1 = x + r + 1, y0 = y - r - 1, y1 = y + r + 1;
    if (!everyPosition || r > kRandomExactSize) {
        x0 = std::max(x0, b.x0);
        x1 = std::min(x1, b.x1);
        y0 = std::max(y0, b.y0);
        y1 = std::min(y1, b.y1);
    }
    int64_t threshold = static_cast<int64_t>(g.randomBrush) * g.randomBrush;
    // Column by column, a value for every position in this order.
    for (int64_t i = x0; i <= x1; ++i) {
        for (int64_t j = y0; j <= y1; ++j) {
            int value = NextRandom();
            if (value < threshold && IsCell(b, i, j)) SetCellAt(p, i, j);
        }
    }
}

// Range: a, a +- 1, ... stepping toward b and stopping before it.
template <typename F>
void StepToward(int a, int b, F f) {
    int step = a < b ? 1 : -1;
    for (int i = a; i != b; i += step) f(i);
}

// RectangleEdges: the brush along the four edges between the last point and
// (x, y), without the far corners' closing dabs.
bool RectangleEdges(GameState& g, int x, int y, int element, bool everyPosition) {
    int lx = g.input.strokeLastX, ly = g.input.strokeLastY;
    bool changed = false;
    StepToward(lx, x, [&](int i) {
        changed = PaintDab(g, i, y, element, everyPosition, changed);
        changed = PaintDab(g, i, ly, element, everyPosition, changed);
    });
    StepToward(ly, y, [&](int j) {
        changed = PaintDab(g, x, j, element, everyPosition, changed);
        changed = PaintDab(g, lx, j, element, everyPosition, changed);
    });
    return changed;
}

// DabLine: n dabs from (x, y) toward (tx, ty), i / n of the way each.
bool DabLine(GameState& g, int x, int y, int tx, int ty, int64_t n, int element, bool everyPosition) {
    int64_t dx = static_cast<int64_t>(tx) - x, dy = static_cast<int64_t>(ty) - y;
    bool changed = false;
    for (int64_t i = 0; i < n; ++i)
        changed = PaintDab(g, static_cast<int>(x + dx * i / n), static_cast<int>(y + dy * i / n), element,
                           everyPosition, changed);
    return changed;
}

// FillRectangle: the inside of a Ctrl+Alt rectangle, a size-1 dab at every
// point from (lx, ly) toward (x, y).
bool FillRectangle(GameState& g, int lx, int ly, int x, int y, int element) {
    int size = g.drawsize;
    g.drawsize = 1;
    // A size-1 dab reaches at most two pixels from its point, so points
    // further off the playfield change nothing and are skipped. The random
    // tool draws its values for every point inside the window, as a
    // pointer can reach them; beyond the window only cells could matter.
    Bounds b = CellBounds(g);
    int64_t x0 = b.x0 - 3, x1 = b.x1 + 3, y0 = b.y0 - 3, y1 = b.y1 + 3;
    if (g.drawbrush == kToolRandom && g.screen) {
        x0 = -3;
        y0 = -3;
        x1 = static_cast<int64_t>(g.screen->w) + 2;
        y1 = static_cast<int64_t>(g.screen->h) + 2;
    }
    // Clamping both ends keeps the direction and drops only far points;
    // the end point itself is excluded by StepToward either way.
    auto clip = [](int a, int64_t lo, int64_t hi) { return static_cast<int>(std::clamp<int64_t>(a, lo, hi)); };
    int fromX = clip(lx, x0, x1), toX = clip(x, x0, x1);
    int fromY = clip(ly, y0, y1), toY = clip(y, y0, y1);
    bool changed = false;
    StepToward(fromX, toX, [&](int i) {
        StepToward(fromY, toY, [&](int j) { changed = PaintDab(g, i, j, element, true, changed); });
    });
    g.drawsize = size;
    return changed;
}

// Whether the random tool's dabs of a stroke of `dabs` dabs draw for every
// position of their squares (see kStrokeDraws); other tools draw nothing.
bool EveryPosition(const GameState& g, double dabs) {
    if (g.drawbrush != kToolRandom) return true;
    double side = 2.0 * g.drawsize + 3;
    if (side < 0) side = 0;
    return dabs * side * side <= kStrokeDraws;
}

int64_t Distance(int ax, int ay, int bx, int by) {
    double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
    return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

void PaintBrush(GameState& g, int x, int y, int element) { PaintDab(g, x, y, element, true, false); }

namespace {

bool PaintDab(GameState& g, int x, int y, int element, bool everyPosition, bool changed) {
    Pen p{PlayfieldCells(g), static_cast<uint8_t>(element), g.tools.emptyOnly, changed};
    if (p.c.origin) {
        Bounds b = CellBounds(g);
        int64_t r = g.drawsize;
        switch (g.drawbrush) {
        case kToolCircle: PaintDisc(p, b, x, y, r); break;
        case kToolRing: PaintRing(p, b, x, y, r); break;
        case kToolHorizontal: PaintRun(p, b, x - r - 1, x + r + 1, static_cast<int64_t>(y) - 1); break;
        case kToolVertical: {
            if (x < b.x0 || x > b.x1) break;
            int64_t from = std::max(static_cast<int64_t>(y) - r - 1, b.y0);
            int64_t to = std::min(static_cast<int64_t>(y) + r + 1, b.y1);
            for (int64_t j = from; j <= to; ++j) SetCellAt(p, x, j);
            break;
        }
        case kToolRandom: PaintRandom(g, p, b, x, y, r, everyPosition); break;
        default: break;  // the text tool and unknown tools paint nothing
        }
    }
    g.elementPresent[p.v] = 1;
    return p.changed;
}

}  // namespace

bool PaintStroke(GameState& g, int x, int y, int element, bool pressed) {
    // Pointer positions are 16-bit; larger ones would only make lines and
    // rectangles needlessly long.
    x = std::clamp(x, -32768, 32767);
    y = std::clamp(y, -32768, 32767);
    int mods = gPlatform.modState();
    bool ctrl = (mods & kModCtrl) != 0, alt = (mods & kModAlt) != 0;
    int lx = g.input.strokeLastX, ly = g.input.strokeLastY;
    // The outline's dabs: two per step along each side.
    double edgeDabs = 2.0 * (std::abs(double(x) - lx) + std::abs(double(y) - ly));
    bool changed = false;
    if (ctrl && alt) {
        changed = RectangleEdges(g, x, y, element, EveryPosition(g, edgeDabs));
        changed |= FillRectangle(g, lx, ly, x, y, element);
    } else if (ctrl) {
        int64_t n = Distance(lx, ly, x, y);
        changed = DabLine(g, x, y, lx, ly, n, element, EveryPosition(g, double(n)));
    } else if (alt) {
        changed = RectangleEdges(g, x, y, element, EveryPosition(g, edgeDabs));
    } else {
        // A press, the random tool, or no modifier at all start afresh; a
        // drag with Shift (or a lock key) joins on to the previous sample,
        // and so does a plain drag in a world that asks for whole strokes.
        bool joinPlain = g.tools.wholeStrokes != 0;
        if (pressed || g.drawbrush == kToolRandom || (mods == 0 && !joinPlain)) SetStrokeAnchor(g, x, y);
        int ax = g.input.strokeAnchorX, ay = g.input.strokeAnchorY;
        int64_t n = Distance(ax, ay, x, y) + 1;
        changed = DabLine(g, x, y, ax, ay, n, element, EveryPosition(g, double(n)));
    }
    SetStrokePoints(g, x, y);
    return changed;
}

void StartStroke(GameState& g, int x, int y) {
    if (g.input.strokeStarted) return;
    g.input.strokeStarted = true;
    SetStrokePoints(g, x, y);
}

void SetStrokeAnchor(GameState& g, int x, int y) {
    g.input.strokeAnchorX = x;
    g.input.strokeAnchorY = y;
}

void SetStrokePoints(GameState& g, int x, int y) {
    g.input.strokeLastX = g.input.strokeAnchorX = x;
    g.input.strokeLastY = g.input.strokeAnchorY = y;
}
