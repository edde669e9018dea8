// A plain transcription of the step's rules, one cell at a time, with no
// skipping, no packed tables and no fast modulus: the game's step must give
// exactly the same world, cell for cell and draw for draw. It runs on its
// own grid (frame included) and its own presence table, reading only the
// rule tables of a GameState.
#pragma once

#include <cstdint>
#include <vector>

#include "app/app.h"
#include "services/game.h"
#include "services/platform.h"

// The one-cell frame lets a step look one cell past the field on each side without testing for the
// border.
struct ReferenceWorld {
    int width = 0, height = 0;
    bool scanFromRight = false;
    // The step only ever sets these flags, so an element stays marked after its last cell is gone.
    uint8_t present[256] = {};
    std::vector<int> cells;  // (width + 2) x (height + 2), frame included

    // Coordinates run from -1 up to width or height. With width 3 a stored row has 5 cells, so
    // at(-1, -1) is cells[0] and at(0, 0) is cells[6].
    int& at(int x, int y) { return cells[static_cast<size_t>(y + 1) * (width + 2) + x + 1]; }
};

// A copy of the game's cells, frame included, its presence table and its
// scan direction, as a reference world.
inline ReferenceWorld MirrorGame(const GameState& g) {
    ReferenceWorld w;
    w.width = g.playfieldWidth;
    w.height = g.playfieldHeight;
    w.scanFromRight = g.scanFromRight;
    for (int e = 0; e < 256; ++e) w.present[e] = g.elementPresent[e];
    w.cells.resize(static_cast<size_t>(w.width + 2) * (w.height + 2));
    Cells c = PlayfieldCells(g);
    for (int y = -1; y <= w.height; ++y)
        for (int x = -1; x <= w.width; ++x) w.at(x, y) = c.at(x, y);
    return w;
}

namespace reference {

// One active rule. A `with` of -1 accepts any partner, and only then does notElement count.
struct Entry {
    int rate, with, notElement, into, andElement;
};

// Compares chances without their sign. Equal is not lighter, so a particle's own kind blocks its
// flow.
inline bool Lighter(const GameState& g, int cell, int e) { return g.moveChance[cell] < g.moveChance[e]; }

// Shared by all particles of a row: each leaves the seed and the open flags to the next one, so
// the order of visits affects the result.
struct RowState {
    long long seed;
    int side, vert;
    bool rightOpen, leftOpen;
};

// Returns whether an interaction fired.
inline bool Try(const GameState& g, ReferenceWorld& w, const std::vector<Entry>& list, int x, int y, int e,
                const RowState& s) {
    for (const Entry& a : list) {
        int named[4][2] = {{x - s.side, y}, {x + s.side, y}, {x, y + s.vert}, {x, y - s.vert}};
        int all[4][2] = {{x + s.side, y}, {x - s.side, y}, {x, y + s.vert}, {x, y - s.vert}};
        for (int i = 0; i < 4; ++i) {
            if (a.with != -1) {
                int& nb = w.at(named[i][0], named[i][1]);
                if (nb != a.with) continue;
                // Only a qualifying neighbour reaches this draw; an extra or missing call would
                // shift every later random value.
                if (NextRandom() < a.rate) {
                    nb = a.andElement == -1 ? 255 : a.andElement;
                    w.at(x, y) = a.into == -1 ? 255 : a.into;
                    w.present[nb] = 1;
                    w.present[w.at(x, y)] = 1;
                    return true;
                }
            } else {
                int& nb = w.at(all[i][0], all[i][1]);
                int n = nb;
                if (n == e || n == a.notElement || n > 253) continue;
                if (NextRandom() < a.rate) {
                    if (a.andElement != -1) {
                        nb = a.andElement;
                        w.present[nb] = 1;
                    }
                    // The partner must be written first, because an `into` of -1 copies what nb
                    // holds now.
                    w.at(x, y) = a.into != -1 ? a.into : nb;
                    w.present[w.at(x, y)] = 1;
                    return true;
                }
            }
        }
    }
    return false;
}

inline void Swap(ReferenceWorld& w, int x1, int y1, int x2, int y2) {
    int a = w.at(x1, y1), b = w.at(x2, y2);
    w.at(x1, y1) = b;
    w.at(x2, y2) = a;
    w.present[a] = w.present[b] = 1;
}

// Looks for a drop on both sides, one cell farther each round, and moves towards it. A side closes
// when its cell in the row is not lighter than e, or when the other side wins.
inline void Flow(const GameState& g, ReferenceWorld& w, int x, int y, int qy, int e, RowState& s) {
    // A divisor of 1 always returns here, so such an element never flows. With divisor 3, seed 9
    // returns and leaves 10; seed 10 goes on with 11, whose odd parity favours the left when both
    // sides drop.
    long long m = s.seed % g.flowDivisor[e];
    s.seed += 1;
    if (m == 0) return;
    long long par = s.seed % 2;
    int k = 1;
    int step = 3;
    auto L = [&](int cx, int cy) { return Lighter(g, w.at(cx, cy), e); };
    while (step != 6) {
        if (step == 3) {
            if (!L(x + k, y)) {
                s.rightOpen = false;
                step = 4;
            } else if (!L(x + k, qy)) {
                step = 4;
            } else if (!L(x - k, qy)) {
                s.leftOpen = false;
                step = 6;
            } else if (par == 0) {
                s.leftOpen = false;
                step = 6;
            } else {
                s.rightOpen = false;
                step = 4;
            }
        } else if (step == 4) {
            if (!L(x - k, y)) {
                s.leftOpen = false;
                step = 5;
            } else if (!L(x - k, qy)) {
                step = 5;
            } else if (!L(x + k, qy)) {
                s.rightOpen = false;
                step = 6;
            } else if (par == 0) {
                s.leftOpen = false;
                step = 6;
            } else {
                s.rightOpen = false;
                step = 5;
            }
        } else {  // step 5
            if (s.leftOpen && s.rightOpen) {
                ++k;
                step = 3;
            } else {
                step = 6;
            }
        }
    }
    // However far the drop was found, the particle jumps two cells at most: k = 5 still moves it
    // by 2.
    int sd = k < 2 ? k : 2;
    // With both sides closed nothing moves and both reopen. After a move the losing side stays
    // closed for the next particle in the row.
    if (!s.leftOpen && !s.rightOpen) {
        s.leftOpen = s.rightOpen = true;
    } else if (!s.rightOpen && s.leftOpen) {
        Swap(w, x, y, x - sd, y);
    } else if (!s.leftOpen && s.rightOpen) {
        Swap(w, x, y, x + sd, y);
    }
}

}  // namespace reference

// One step of the reference world under g's rule tables.
inline void ReferenceStep(const GameState& g, ReferenceWorld& w) {
    using namespace reference;
    int downStep[256];
    bool inert[256];
    std::vector<Entry> lists[256];
    for (int e = 0; e < 256; ++e) downStep[e] = g.gravityWeight[e] > 0 ? 1 : -1;
    for (int e = 0; e < 256; ++e) {
        for (int j = 0; j < 100 && g.interactionRate[e][j] != 0; ++j) {
            if (!g.interactionsOn) continue;
            int with = g.interactionWith[e][j];
            // Presence is read once, before any cell changes, so marks set during this step count
            // only from the next one.
            if (with != -1 && !w.present[with]) continue;
            lists[e].push_back(Entry{g.interactionRate[e][j], with, g.interactionNot[e][j],
                                     g.interactionInto[e][j], g.interactionAnd[e][j]});
        }
        inert[e] = g.moveWeight[e] == kImmobile && g.deathChance[e] == 0 && lists[e].empty();
    }
    // Must follow the loop, which would overwrite these entries.
    inert[0] = true;
    inert[254] = inert[255] = false;
    w.scanFromRight = !w.scanFromRight;

    // Rows start at the end heavy particles fall towards, so a falling one lands in a row already
    // done. One moving the other way enters the next row and can be visited again in the same
    // step.
    for (int i = 0; i < w.height; ++i) {
        int y = g.gravityDirection > 0 ? w.height - 1 - i : i;
        int r = NextRandom();
        RowState s{r, r % 2 ? 1 : -1, r % 2 ? 1 : -1, true, true};
        for (int j = 0; j < w.width; ++j) {
            int x = w.scanFromRight ? w.width - 1 - j : j;
            int e = w.at(x, y);
            if (e == 0 || inert[e]) continue;
            if (Try(g, w, lists[e], x, y, e, s)) continue;
            if (g.deathChance[e] != 0) {
                // Seed 100 becomes 372306 % 32768 = 11858, so a chance of 11858 or more kills. The
                // seed stays advanced for the movement tests below.
                s.seed = (s.seed * 3723 + 6) % 32768;
                if (s.seed <= g.deathChance[e]) {
                    w.at(x, y) = g.elementDieTo[e];
                    continue;
                }
            }
            if (g.moveChance[e] == kImmobile) continue;
            int qy = y + downStep[e];
            int n = w.at(x, qy);
            bool move = false;
            if (n == 0) {
                // Following its own kind two cells on needs no chance test. With divisor 4, seed 6
                // moves at once if that cell holds e, while seed 8 becomes 56 and must be below
                // moveChance.
                if (s.seed % g.sprayDivisor[e] != 0 && w.at(x, qy + downStep[e]) == e) {
                    move = true;
                } else {
                    s.seed = (s.seed * 7) % 32768;
                    move = s.seed < g.moveChance[e];
                }
            } else if (g.displaceChance[e][n] != 0) {
                s.seed = (s.seed * 7) % 32768;
                move = s.seed < g.displaceChance[e][n];
            }
            if (!move) {
                Flow(g, w, x, y, qy, e, s);
            } else if (n == 254 || n == 255) {
                // The particle vanishes and the frame id stays where it is.
                w.at(x, y) = 0;
            } else {
                Swap(w, x, y, x, qy);
            }
        }
    }
}
