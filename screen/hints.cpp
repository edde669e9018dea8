// The brush outline, the caret, the cell's state, notes and the status
// line's continuation (see screen/hints.h).
#include "screen/hints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SDL.h"
#include "SDL_ttf.h"
#include "services/platform.h"
#include "services/services.h"
#include "screen/buttons.h"
#include "screen/stamps.h"

namespace {

// The frame's white, which no configuration can redefine: the colour of
// every outline, as the stamp modes draw theirs.
const uint8_t kOutline = 255;

// Sizes beyond this outline as this: no playfield is that large, and the
// sums below stay far from overflowing.
const int64_t kLargestRadius = 1 << 20;

// The text caret's height where the text tool has no font (size 0).
const int kCaretWithoutFont = 12;

// Lines of continued status text at most: the rest of a longer text is
// dropped rather than covering the playfield.
const int kMoreLines = 3;
const int kLineHeight = 15;

struct Pen {
    Cells c;
    std::vector<CoveredCell>* under;
    void Put(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
        uint8_t& cell = c.at(static_cast<int>(x), static_cast<int>(y));
        under->push_back({y * c.width + x, cell});
        cell = kOutline;
    }
    void Box(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
        // Only the part on the cells is walked.
        for (int64_t i = std::max<int64_t>(x0, 0); i <= std::min<int64_t>(x1, c.width - 1); ++i) {
            Put(i, y0);
            if (y1 != y0) Put(i, y1);
        }
        for (int64_t j = std::max<int64_t>(y0 + 1, 0); j <= std::min<int64_t>(y1 - 1, c.height - 1); ++j) {
            Put(x0, j);
            if (x1 != x0) Put(x1, j);
        }
    }
};

int64_t Root(int64_t v) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Circle: the cells at distance r from (x, y), walked by rows and by
// columns so the outline has no gaps; only rows and columns on the cells.
void Circle(const Pen& p, int64_t x, int64_t y, int64_t r) {
    for (int64_t dy = std::max(-r, -y); dy <= std::min(r, p.c.height - 1 - y); ++dy) {
        int64_t half = Root(r * r - dy * dy);
        p.Put(x - half, y + dy);
        p.Put(x + half, y + dy);
    }
    for (int64_t dx = std::max(-r, -x); dx <= std::min(r, p.c.width - 1 - x); ++dx) {
        int64_t half = Root(r * r - dx * dx);
        p.Put(x + dx, y - half);
        p.Put(x + dx, y + half);
    }
}

// Caret: an I-beam as tall as a letter of the text tool, its foot on the
// baseline y, at window position x (cell coordinates given).
void Caret(const GameState& g, const Pen& p, int64_t x, int64_t y) {
    int height = kCaretWithoutFont, descent = 0;
    if (g.textFont) {
        height = TTF_FontHeight(g.textFont);
        descent = TTF_FontDescent(g.textFont);
    }
    // The rows DrawText stamps a letter into.
    const int64_t top = y - height - descent, bottom = y - descent - 1;
    for (int64_t j = std::max<int64_t>(top, 0); j <= std::min<int64_t>(bottom, p.c.height - 1); ++j) p.Put(x, j);
    for (int64_t i = x - 2; i <= x + 2; ++i) {
        p.Put(i, top);
        p.Put(i, bottom);
    }
}

bool Dies(const GameState& g, int e) { return g.elementDeathRate[e] > 0; }

// Lights: one of e's reactions turns its partner into something else that
// burns out (a flame, an ember, a blast): e sets what it touches burning.
bool Lights(const GameState& g, int e) {
    for (int k = 0; k < kInteractionSlots && g.interactionRate[e][k] != 0; ++k) {
        const int made = g.interactionAnd[e][k];
        if (made > 0 && made < kElementCount && made != e && made != g.interactionWith[e][k] && Dies(g, made))
            return true;
    }
    return false;
}

// Grows: one of e's reactions keeps e and turns its partner into e.
bool Grows(const GameState& g, int e) {
    for (int k = 0; k < kInteractionSlots && g.interactionRate[e][k] != 0; ++k)
        if (g.interactionInto[e][k] == e && g.interactionAnd[e][k] == e && g.interactionWith[e][k] != e) return true;
    return false;
}

}  // namespace

void RestoreCells(GameState& g, const std::vector<CoveredCell>& under) {
    Cells c = PlayfieldCells(g);
    if (!c.origin) return;
    const int64_t size = static_cast<int64_t>(c.width) * c.height;
    for (auto it = under.rbegin(); it != under.rend(); ++it) {
        if (it->at < 0 || it->at >= size) continue;
        c.at(static_cast<int>(it->at % c.width), static_cast<int>(it->at / c.width)) = it->value;
    }
}

bool DrawBrushOutline(GameState& g, int px, int py, std::vector<CoveredCell>* under) {
    if (!g.guide.brushOutline || g.stamps.mode != kStampOff) return false;
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width < 1 || c.height < 1) return false;
    Pen p{c, under};
    const size_t before = under->size();
    // A placed text cursor shows where the next letter goes, wherever the pointer is.
    if (g.textElement != -1) Caret(g, p, int64_t(g.textX) - kFrameOffset, int64_t(g.textY) - kFrameOffset);
    const int64_t x = int64_t(px) - kFrameOffset, y = int64_t(py) - kFrameOffset;
    if (x >= 0 && y >= 0 && x < c.width && y < c.height) {
        const int64_t r = std::min<int64_t>(g.drawsize, kLargestRadius);
        switch (g.drawbrush) {
        case kToolCircle:
        case kToolRing:
            // Just outside the cells a dab paints, so the outline stays
            // visible over what is painted. A dab of size 0 or 1 is a cell
            // or a cross: a box shows it.
            if (r >= 2) Circle(p, x, y, r + 1);
            else if (r >= 0) p.Box(x - 2, y - 2, x + 2, y + 2);
            break;
        case kToolHorizontal:
            if (r >= -1) p.Box(x - r - 2, y - 2, x + r + 2, y);
            break;
        case kToolVertical:
            if (r >= -1) p.Box(x - 1, y - r - 2, x + 1, y + r + 2);
            break;
        case kToolRandom:
            if (r >= -1) p.Box(x - r - 1, y - r - 1, x + r + 1, y + r + 1);
            break;
        case kToolText:
            if (g.textElement == -1) Caret(g, p, x, y);
            break;
        default:
            break;
        }
    }
    return under->size() != before;
}

std::string TypingStatus(const GameState& g) {
    if (!g.guide.brushOutline || g.textElement == -1) return "";
    return "  [Typing: keys write letters; Backspace, Esc ends]";
}

const char* ElementState(const GameState& g, int e) {
    if (e <= 0 || e >= kElementCount) return "";
    if (Dies(g, e)) {
        const int into = g.elementDieTo[e];
        if (Lights(g, e) || (into > 0 && into < kElementCount && into != e && Dies(g, into) && Lights(g, into)))
            return "fire";
    }
    // What falls and turns its neighbours into itself (lava melting
    // metal) is still a liquid or powder: life stays where it grows.
    if (Grows(g, e) && g.elementWeight[e] <= 0) return "life";
    if (g.elementWeight[e] < 0) return "gas";
    if (g.elementWeight[e] == 0) return "solid";
    return g.elementSlide[e] >= 2 ? "liquid" : "powder";
}

std::string CellInfo(const GameState& g, int cell) {
    if (!g.guide.cellInfo || cell <= 0 || cell >= kElementCount) return "";
    std::string text = std::string(" (") + ElementState(g, cell) + ")";
    const char* info = g.guide.elementInfo[cell];
    const size_t length = strnlen(info, kInfoSize);
    if (length) text += ": " + std::string(info, length);
    return text;
}

void SetNote(GameState& g, const std::string& text) {
    if (!g.guide.notes) return;
    const size_t n = std::min(text.size(), sizeof g.guide.note - 1);
    std::memcpy(g.guide.note, text.data(), n);
    g.guide.note[n] = 0;
    g.guide.noteUntil = gPlatform.tick() + kNoteMs;
}

std::string NoteStatus(const GameState& g) {
    if (!g.guide.notes || !g.guide.note[0]) return "";
    // Compared as a difference, so the clock wrapping round does not keep a note forever.
    if (static_cast<int>(g.guide.noteUntil - gPlatform.tick()) <= 0) return "";
    return "  [" + std::string(g.guide.note, strnlen(g.guide.note, sizeof g.guide.note)) + "]";
}

int StatusTextWidth(const GameState& g, const std::string& text) {
    int w = 0, h = 0;
    if (!g.smallFont || text.empty() || TTF_SizeText(g.smallFont, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

StatusParts SplitStatusLine(const std::string& line, int width, int (*measure)(const GameState&, const std::string&),
                            const GameState& g) {
    StatusParts parts{line, ""};
    if (!measure || measure(g, line) <= width) return parts;
    // The widest break that fits: a double space between parts of the
    // line, else a space between words, else as many characters as fit. A
    // part break that would leave the line less than half full (a short
    // clock before a long part) gives way to a word break.
    for (const char* gap : {"  ", " "}) {
        size_t best = std::string::npos;
        for (size_t at = line.find(gap); at != std::string::npos && at > 0; at = line.find(gap, at + 1)) {
            if (measure(g, line.substr(0, at)) > width) break;
            best = at;
        }
        if (best != std::string::npos && gap[1] == ' ' && measure(g, line.substr(0, best)) * 2 < width) continue;
        if (best != std::string::npos) {
            parts.first = line.substr(0, best);
            size_t from = line.find_first_not_of(' ', best);
            parts.rest = from == std::string::npos ? "" : line.substr(from);
            return parts;
        }
    }
    size_t n = 1;
    while (n < line.size() && measure(g, line.substr(0, n + 1)) <= width) ++n;
    parts.first = line.substr(0, n);
    parts.rest = line.substr(n);
    return parts;
}

bool DrawStatusMore(GameState& g, std::vector<CoveredCell>* under) {
    if (!g.guide.statusWrap || !g.guide.statusMore[0] || !g.smallFont || !g.screen) return false;
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width < 1) return false;
    std::string rest(g.guide.statusMore, strnlen(g.guide.statusMore, sizeof g.guide.statusMore));
    const int width = c.width - 6;
    SDL_Color white = {255, 255, 255, 0};
    const uint8_t black = static_cast<uint8_t>(SDL_MapRGB(g.screen->format, 0, 0, 0));
    Pen p{c, under};
    for (int line = 0; line < kMoreLines && !rest.empty(); ++line) {
        StatusParts parts = SplitStatusLine(rest, width, StatusTextWidth, g);
        rest = parts.rest;
        const int top = line * kLineHeight;
        if (top + kLineHeight > c.height) break;
        SDL_Surface* text = TTF_RenderText_Solid(g.smallFont, parts.first.c_str(), white);
        // A black band under the words, so they read over anything.
        for (int j = top; j < top + kLineHeight; ++j)
            for (int i = 0; i < c.width; ++i) {
                under->push_back({int64_t(j) * c.width + i, c.at(i, j)});
                c.at(i, j) = black;
            }
        if (!text) continue;
        const uint8_t* pixels = static_cast<const uint8_t*>(text->pixels);
        for (int j = 0; j < text->h && j + top < c.height; ++j)
            for (int i = 0; i < text->w && i + 3 < c.width; ++i)
                if (pixels[j * text->pitch + i]) p.Put(i + 3, j + top);
        SDL_FreeSurface(text);
    }
    return true;
}
