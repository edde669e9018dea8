// The undo history: whole-playfield snapshots, compressed with zlib.
//
// A full-size playfield (1920 x 1905) is 3.6 MB of cells; most of a
// playfield is runs of one element, which zlib's fastest level packs to a
// few percent of that, so dozens of steps fit in the budget. A snapshot
// also carries an Adler-32 of its cells: an action that starts from the
// state already kept (a second "new" on an empty field, a load that was
// cancelled) adds no step.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "services/services.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "sim/sim.h"

struct Snapshot {
    int width = 0, height = 0;
    uLong checksum = 0;
    std::vector<uint8_t> packed;  // zlib stream of the cells, row after row
};

// The cells one typed letter covered before it was stamped.
struct TypedLetter {
    int x = 0, y = 0, w = 0, h = 0;  // the letter's box, cells
    int textX = 0;                   // the text cursor before the letter
    std::vector<uint8_t> cells;      // the box's cells, row after row
};

struct UndoHistory {
    std::deque<Snapshot> undo;  // oldest first
    std::deque<Snapshot> redo;  // nearest last
    Snapshot held;              // a stroke's playfield before it, until it changes a cell
    bool holding = false;       // `held` is waiting to be kept
    size_t bytes = 0;
    std::vector<uint8_t> rows;  // scratch: the cells without the pitch
    std::vector<TypedLetter> letters;  // the letters of the typing run since its undo step
};

namespace {

UndoHistory* History(GameState& g) {
    if (!g.tools.history) g.tools.history = new (std::nothrow) UndoHistory();
    return g.tools.history;
}

// Gather: the cells of the playfield into h.rows, row after row.
bool Gather(const Cells& c, UndoHistory& h) {
    size_t size = static_cast<size_t>(c.width) * c.height;
    try {
        h.rows.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < c.height; ++y) std::memcpy(&h.rows[static_cast<size_t>(y) * c.width], &c.at(0, y), c.width);
    return true;
}

uLong Checksum(const UndoHistory& h) {
    return adler32(adler32(0, nullptr, 0), h.rows.data(), static_cast<uInt>(h.rows.size()));
}

bool Pack(const Cells& c, UndoHistory& h, Snapshot* s) {
    s->width = c.width;
    s->height = c.height;
    s->checksum = Checksum(h);
    uLongf size = compressBound(static_cast<uLong>(h.rows.size()));
    try {
        s->packed.resize(size);
        if (compress2(s->packed.data(), &size, h.rows.data(), static_cast<uLong>(h.rows.size()), 1) != Z_OK)
            return false;
        s->packed.resize(size);
        s->packed.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Take: the playfield as it is now.
bool Take(GameState& g, UndoHistory& h, Snapshot* s) {
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width < 1 || c.height < 1) return false;
    return Gather(c, h) && Pack(c, h, s);
}

// Restore: the playfield becomes the snapshot, resized first if it differs.
bool Restore(GameState& g, UndoHistory& h, const Snapshot& s) {
    size_t size = static_cast<size_t>(s.width) * s.height;
    try {
        h.rows.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uLongf got = static_cast<uLongf>(size);
    if (uncompress(h.rows.data(), &got, s.packed.data(), static_cast<uLong>(s.packed.size())) != Z_OK ||
        got != size)
        return false;
    if ((g.playfieldWidth != s.width || g.playfieldHeight != s.height) && !SetPlayfieldSize(g, s.width, s.height))
        return false;
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width != s.width || c.height != s.height) return false;
    for (int y = 0; y < c.height; ++y) std::memcpy(&c.at(0, y), &h.rows[static_cast<size_t>(y) * c.width], c.width);
    UpdatePresence(g);
    return true;
}

size_t Cost(const Snapshot& s) { return s.packed.size() + sizeof(Snapshot); }

void Push(UndoHistory& h, std::deque<Snapshot>& to, Snapshot&& s) {
    h.bytes += Cost(s);
    to.push_back(std::move(s));
}

Snapshot Pop(UndoHistory& h, std::deque<Snapshot>& from) {
    Snapshot s = std::move(from.back());
    from.pop_back();
    h.bytes -= Cost(s);
    return s;
}

// Trim: the oldest undo steps go first, then the furthest redo steps,
// until the history fits its budget again.
void Trim(UndoHistory& h) {
    while (!h.undo.empty() && (h.bytes > kHistoryBudget || h.undo.size() > static_cast<size_t>(kHistorySteps))) {
        h.bytes -= Cost(h.undo.front());
        h.undo.pop_front();
    }
    while (!h.redo.empty() && (h.bytes > kHistoryBudget || h.redo.size() > static_cast<size_t>(kHistorySteps))) {
        h.bytes -= Cost(h.redo.front());
        h.redo.pop_front();
    }
}

bool Same(const Snapshot& a, const Snapshot& b) {
    return a.width == b.width && a.height == b.height && a.checksum == b.checksum && a.packed == b.packed;
}

// Whether the playfield differs from snapshot `s`: it is packed only where
// its size and checksum match, to tell a checksum's coincidence apart.
bool Changed(GameState& g, UndoHistory& h, const Snapshot& s) {
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width < 1 || c.height < 1 || !Gather(c, h)) return true;
    if (c.width != s.width || c.height != s.height || Checksum(h) != s.checksum) return true;
    Snapshot now;
    return !Pack(c, h, &now) || !Same(now, s);
}

// Move: one step from `from` to the playfield, the playfield onto `to`.
bool Move(GameState& g, std::deque<Snapshot>& from, std::deque<Snapshot>& to) {
    UndoHistory* h = g.tools.history;
    if (!h) return false;
    h->holding = false;  // an undo or redo ends the stroke's claim on a step
    if (from.empty()) return false;
    h->letters.clear();  // the boxes they kept belong to another playfield now
    Snapshot now;
    if (!Take(g, *h, &now)) return false;
    Snapshot target = Pop(*h, from);
    if (!Restore(g, *h, target)) {
        Push(*h, from, std::move(target));
        return false;
    }
    Push(*h, to, std::move(now));
    Trim(*h);
    return true;
}

// Keep: `s` becomes the newest undo step; the redo steps go.
void Keep(UndoHistory& h, Snapshot&& s) {
    h.letters.clear();  // a new action: Backspace takes back only what follows
    while (!h.redo.empty()) Pop(h, h.redo);
    if (!h.undo.empty() && Same(h.undo.back(), s)) return;
    Push(h, h.undo, std::move(s));
    Trim(h);
}

}  // namespace

bool SaveSnapshot(GameState& g) {
    UndoHistory* h = History(g);
    if (!h) return false;
    Snapshot s;
    if (!Take(g, *h, &s)) return false;
    Keep(*h, std::move(s));
    return true;
}

bool HoldSnapshot(GameState& g) {
    UndoHistory* h = History(g);
    if (!h) return false;
    h->holding = Take(g, *h, &h->held);
    return h->holding;
}

void KeepHeldSnapshot(GameState& g) {
    UndoHistory* h = g.tools.history;
    if (!h || !h->holding) return;
    h->holding = false;
    Keep(*h, std::move(h->held));
    h->held = Snapshot();
}

void RunUndoable(GameState& g, void (*command)(GameState& g)) {
    UndoHistory* h = History(g);
    Snapshot before;
    bool taken = h && Take(g, *h, &before);
    command(g);
    if (!taken) return;
    // The history may have been made anew meanwhile; look it up again.
    h = g.tools.history;
    if (h && Changed(g, *h, before)) Keep(*h, std::move(before));
}

bool UndoPlayfield(GameState& g) {
    return g.tools.history && Move(g, g.tools.history->undo, g.tools.history->redo);
}

bool RedoPlayfield(GameState& g) {
    return g.tools.history && Move(g, g.tools.history->redo, g.tools.history->undo);
}

bool KeepLetterBox(GameState& g, int x, int y, int w, int h) {
    UndoHistory* history = History(g);
    Cells c = PlayfieldCells(g);
    if (!history || !c.origin) return false;
    // Window coordinates to cells, clipped to the playfield.
    long x0 = std::max(0L, static_cast<long>(x) - kFrameOffset), y0 = std::max(0L, static_cast<long>(y) - kFrameOffset);
    long x1 = std::min(static_cast<long>(c.width), static_cast<long>(x) - kFrameOffset + w);
    long y1 = std::min(static_cast<long>(c.height), static_cast<long>(y) - kFrameOffset + h);
    TypedLetter letter;
    letter.textX = g.textX;
    if (x1 > x0 && y1 > y0) {
        letter.x = static_cast<int>(x0);
        letter.y = static_cast<int>(y0);
        letter.w = static_cast<int>(x1 - x0);
        letter.h = static_cast<int>(y1 - y0);
    }
    try {
        letter.cells.resize(static_cast<size_t>(letter.w) * letter.h);
        for (int j = 0; j < letter.h; ++j)
            std::memcpy(&letter.cells[static_cast<size_t>(j) * letter.w], &c.at(letter.x, letter.y + j), letter.w);
        history->letters.push_back(std::move(letter));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TakeBackLetter(GameState& g) {
    UndoHistory* h = g.tools.history;
    Cells c = PlayfieldCells(g);
    if (!h || h->letters.empty() || !c.origin) return false;
    TypedLetter letter = std::move(h->letters.back());
    h->letters.pop_back();
    if (letter.x + letter.w <= c.width && letter.y + letter.h <= c.height)
        for (int j = 0; j < letter.h; ++j)
            std::memcpy(&c.at(letter.x, letter.y + j), &letter.cells[static_cast<size_t>(j) * letter.w], letter.w);
    g.textX = letter.textX;
    // Every letter of the run taken back: the run's undo step would undo
    // nothing, so it goes, and the next letter starts a run of its own.
    if (h->letters.empty() && !h->undo.empty() && !Changed(g, *h, h->undo.back())) {
        Pop(*h, h->undo);
        g.tools.typingSnapshot = false;
    }
    return true;
}

HistoryStats GetHistoryStats(const GameState& g) {
    HistoryStats stats{};
    if (const UndoHistory* h = g.tools.history) {
        stats.undoSteps = static_cast<int>(h->undo.size());
        stats.redoSteps = static_cast<int>(h->redo.size());
        stats.bytes = h->bytes;
    }
    return stats;
}

void FreeHistory(GameState& g) {
    delete g.tools.history;
    g.tools.history = nullptr;
}
