// Events, triggers and timers: the scripted actions of a configuration (draw
// a line, move a block, start a timer), and the presence table.
//
// Every coordinate and element here comes from a configuration file, so each
// is bounded before it touches a cell or a table: lines and blocks are
// clipped to the playfield on all four sides and never reach the frame.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "services/platform.h"
#include "services/services.h"
#include "sim/sim.h"

namespace {

void StartTimer(GameState& g, int steps, int event) {
    for (Timer& t : g.timer) {
        if (t.timerCount != 0) continue;
        t.timerCount = steps;
        t.timerEvent = event;
        return;
    }
    // All slots busy: the action is dropped.
}

// One coordinate of point j of a line: from + (to - from) * j / n, truncating
// toward zero. Wide arithmetic, since the coordinates may be any int.
int64_t LinePoint(int64_t from, int64_t delta, int64_t j, int64_t n) {
    return from + static_cast<int64_t>(static_cast<__int128>(delta) * j / n);
}

// The points j of 0..n-1 whose coordinate lies in [0, limit) form one
// interval, because a coordinate moves monotonically with j. Narrows
// [*lo, *hi] to it; the interval may become empty (*lo > *hi).
void ClipLineRange(int64_t from, int64_t delta, int64_t n, int64_t limit, int64_t* lo, int64_t* hi) {
    auto inside = [&](int64_t j) {
        int64_t v = LinePoint(from, delta, j, n);
        return v >= 0 && v < limit;
    };
    // Below the interval: the coordinate is still on the near side.
    auto before = [&](int64_t j) {
        int64_t v = LinePoint(from, delta, j, n);
        return delta >= 0 ? v < 0 : v >= limit;
    };
    // First j that is not before the interval.
    int64_t a = *lo, b = *hi + 1;
    while (a < b) {
        int64_t mid = a + (b - a) / 2;
        if (before(mid))
            a = mid + 1;
        else
            b = mid;
    }
    // First j past the interval, searched from there.
    int64_t c = a, d = *hi + 1;
    while (c < d) {
        int64_t mid = c + (d - c) / 2;
        if (inside(mid))
            c = mid + 1;
        else
            d = mid;
    }
    *lo = a;
    *hi = c - 1;
}

}  // namespace

void RunEvent(GameState& g, int event) {
    for (int i = 0; i < kTriggerSlots; ++i) {
        const Trigger& t = g.trigger[i];
        if (t.triggerEvent == -1) break;
        if (t.triggerEvent != event) continue;
        switch (t.triggerAction) {
        case kActionTimer:
            StartTimer(g, t.triggerValue, t.triggerArgs[0]);
            break;
        case kActionDrawLine:
            DrawLineAction(g, t.triggerValue, t.triggerArgs[0], t.triggerArgs[1], t.triggerArgs[2],
                           t.triggerArgs[3]);
            break;
        case kActionMove:
            MoveBlock(g, t.triggerArgs[0], t.triggerArgs[1], t.triggerArgs[2], t.triggerArgs[3],
                      t.triggerArgs[4], t.triggerArgs[5], true);
            break;
        default:
            break;
        }
    }
}

void TickTimers(GameState& g) {
    // Holding any modifier pauses the scripted chain without losing counts.
    if (gPlatform.modState() != 0) return;
    for (int i = 0; i < kTimerSlots; ++i) {
        Timer& t = g.timer[i];
        if (t.timerCount <= 0) continue;
        if (--t.timerCount == 0) RunEvent(g, t.timerEvent);
    }
}

void DrawLineAction(GameState& g, int element, int x1, int y1, int x2, int y2) {
    const Cells c = PlayfieldCells(g);
    if (!c.origin || element < 0 || element > 255) return;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const int64_t n = static_cast<int64_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (n <= 0) return;
    // Only the points inside the playfield are visited, so a line with far
    // away end points costs no more than one across the field.
    int64_t lo = 0, hi = n - 1;
    ClipLineRange(x1, dx, n, c.width, &lo, &hi);
    if (lo > hi) return;
    ClipLineRange(y1, dy, n, c.height, &lo, &hi);
    for (int64_t j = lo; j <= hi; ++j) {
        int64_t x = LinePoint(x1, dx, j, n);
        int64_t y = LinePoint(y1, dy, j, n);
        if (x < 0 || x >= c.width || y < 0 || y >= c.height) continue;
        c.at(static_cast<int>(x), static_cast<int>(y)) = static_cast<uint8_t>(element);
        g.elementPresent[element] = 1;
    }
}

void MoveBlock(GameState& g, int x, int y, int w, int h, int destX, int destY, bool clearSource) {
    const Cells c = PlayfieldCells(g);
    if (!c.origin || w <= 0 || h <= 0) return;
    // The first row and column of the source keep their cells; remember
    // where they were before clipping moves the corner.
    const int64_t firstX = x, firstY = y;
    int64_t sx = x, sy = y, dx = destX, dy = destY, cw = w, ch = h;
    // Left and top: cut both rectangles alike, so every copied cell keeps its
    // offset. The cut part is neither copied nor cleared.
    if (sx < 0) { dx -= sx; cw += sx; sx = 0; }
    if (dx < 0) { sx -= dx; cw += dx; dx = 0; }
    if (sy < 0) { dy -= sy; ch += sy; sy = 0; }
    if (dy < 0) { sy -= dy; ch += dy; dy = 0; }
    // Right and bottom.
    if (sx + cw > c.width) cw = c.width - sx;
    if (sy + ch > c.height) ch = c.height - sy;
    if (dx + cw > c.width) cw = c.width - dx;
    if (dy + ch > c.height) ch = c.height - dy;
    if (cw <= 0 || ch <= 0) return;

    // Copied out first, so overlapping rectangles move correctly.
    const int bw = static_cast<int>(cw), bh = static_cast<int>(ch);
    std::vector<uint8_t> block(static_cast<size_t>(bw) * bh);
    for (int j = 0; j < bh; ++j) std::memcpy(&block[static_cast<size_t>(j) * bw], &c.at(static_cast<int>(sx), static_cast<int>(sy) + j), bw);

    if (clearSource) {
        for (int j = 0; j < bh; ++j) {
            if (sy + j == firstY) continue;
            for (int i = 0; i < bw; ++i) {
                if (sx + i == firstX) continue;
                c.at(static_cast<int>(sx) + i, static_cast<int>(sy) + j) = 0;
            }
        }
    }
    for (int j = 0; j < bh; ++j) std::memcpy(&c.at(static_cast<int>(dx), static_cast<int>(dy) + j), &block[static_cast<size_t>(j) * bw], bw);
}

void UpdatePresence(GameState& g) {
    std::memset(g.elementPresent, 0, sizeof g.elementPresent);
    const Cells c = PlayfieldCells(g);
    if (!c.origin) return;
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* row = &c.at(0, y);
        for (int x = 0; x < c.width; ++x) g.elementPresent[row[x]] = 1;
    }
}
