// Stamps: copy, cut, paste and turn pieces of the playfield, keep them as
// files, and the library that shows those files (see screen/stamps.h).
#include "screen/stamps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <dirent.h>
#include <strings.h>

#include "services/platform.h"
#include "services/recording.h"
#include "services/services.h"
#include "screen/hints.h"
#include "screen/screen.h"
#include "screen/tools.h"

namespace {

// Bits of StampPointer's mask. The left button counts only when the mask equals kLeft exactly,
// while the right bit is tested on its own, so a right press ends a mode whatever else is held.
enum : int { kLeft = 1, kRight = 4 };

// The colour of every outline the modes draw: the frame's white, which no
// configuration can redefine.
const uint8_t kOutline = 255;

// Makes the store when there is none, so it may return null; functions that only look at a store
// read g.stamps.store and check it themselves.
StampStore* Store(GameState& g) { return StampStoreOf(g); }

// The stamps folder's listing; a recording keeps it, and its playback
// takes the recorded one (the folder may hold other stamps by then).
std::vector<std::string> LibraryListing(GameState& g) {
    std::vector<uint8_t> names;
    if (Playing(g)) {
        PlayedInput(g, kRecordLibrary, &names);
        std::vector<std::string> out;
        for (size_t at = 0; at < names.size();) {
            // The recorded listing is one run of bytes in which a zero ends each name. A tail
            // without its zero is dropped, which also keeps the length from running past the
            // buffer.
            const void* zero = std::memchr(&names[at], 0, names.size() - at);
            if (!zero) break;
            const size_t length = static_cast<const uint8_t*>(zero) - &names[at];
            out.emplace_back(reinterpret_cast<const char*>(&names[at]), length);
            at += length + 1;
        }
        return out;
    }
    std::vector<std::string> listing = ListStamps(StampFolder(g));
    if (Recording(g)) {
        // The + 1 takes in the string's closing zero, which the playback branch needs to split the
        // names: "a.png" and "b.png" become 12 bytes.
        for (const std::string& name : listing) names.insert(names.end(), name.c_str(), name.c_str() + name.size() + 1);
        RecordOutside(g, kRecordLibrary, names);
    }
    return listing;
}

// A library stamp's cells: read from its file (and recorded), or in a
// playback the recorded ones. False after a message when it cannot be read.
bool LibraryPiece(GameState& g, const std::string& path, DecodedGame* piece) {
    std::vector<uint8_t> bytes;
    if (Playing(g)) {
        // The recorded form is the width and the height, four bytes each, then one byte per cell,
        // row by row. A 3 x 2 piece is 8 + 6 = 14 bytes, and any other length for that size is
        // refused below.
        if (!PlayedInput(g, kRecordStampCells, &bytes) || bytes.size() < 8) return false;
        const uint32_t w = GetU32(bytes.data()), h = GetU32(bytes.data() + 4);
        if (w == 0 || h == 0 || bytes.size() - 8 != size_t(w) * h) return false;
        const int last = LastElement(g);
        // PlaceStamp uses each id as an index into elementPresent, so ids above the last element
        // are stopped here. 0 stays allowed as the empty cell.
        for (size_t i = 8; i < bytes.size(); ++i)
            if (bytes[i] != 0 && bytes[i] > last) return false;  // no element of this world
        piece->width = static_cast<int>(w);
        piece->height = static_cast<int>(h);
        piece->cells.assign(bytes.begin() + 8, bytes.end());
        return true;
    }
    std::string reason;
    if (!ReadStamp(g, path.c_str(), piece, &reason)) {
        ReleaseMouseButtons(g, true);
        ShowMessage(("Couldn't read the stamp " + path + ": " + reason).c_str());
        return false;
    }
    // bytes is still empty here, because only the playback branch above fills it. The order
    // written must stay the one that branch reads: width, height, cells.
    if (Recording(g)) {
        PutU32(bytes, static_cast<uint32_t>(piece->width));
        PutU32(bytes, static_cast<uint32_t>(piece->height));
        bytes.insert(bytes.end(), piece->cells.begin(), piece->cells.end());
        RecordOutside(g, kRecordStampCells, bytes);
    }
    return true;
}

// Takes a window position, not a cell: the playfield begins kFrameOffset in from the left and the
// top. With a playfield 100 wide, x passes from kFrameOffset to kFrameOffset + 99.
bool InsideCells(const GameState& g, int x, int y) {
    return x >= kFrameOffset && y >= kFrameOffset && x < g.playfieldWidth + kFrameOffset &&
           y < g.playfieldHeight + kFrameOffset;
}

// Turns a window coordinate into a cell index, holding positions outside at the nearest edge cell.
// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
int ClampCell(int v, int size) { return std::clamp(v - kFrameOffset, 0, std::max(size - 1, 0)); }

struct LibraryGrid {
    int cols, rows, perPage;
};

// Tiles that fit whole, but at least one each way, so that perPage and cols can be divided by. A
// playfield of 629 x 200 gives 8 columns and 2 rows, 16 stamps a page.
LibraryGrid Grid(const GameState& g) {
    LibraryGrid grid;
    grid.cols = std::max(1, g.playfieldWidth / kThumbnailTile);
    grid.rows = std::max(1, g.playfieldHeight / kThumbnailTile);
    grid.perPage = grid.cols * grid.rows;
    return grid;
}

// PictureLibraryPage: the thumbnails of the page shown, made once each.
void PictureLibraryPage(GameState& g) {
    StampStore* store = g.stamps.store;
    if (!store) return;
    const std::string folder = StampFolder(g);
    // The last page may be only partly filled, so the end is held to the library's size.
    const int first = g.stamps.libraryFirst, end = std::min<int>(first + Grid(g).perPage, store->library.size());
    for (int i = std::max(first, 0); i < end; ++i) {
        LibraryStamp& stamp = store->library[i];
        if (stamp.pictured) continue;
        // Set before the file is read, so one that fails is not read again each time its page is
        // shown. Its thumbnail then keeps width 0, which DrawLibrary shows as an empty box.
        stamp.pictured = true;
        DecodedGame full;
        std::string reason;
        if (ReadStamp(g, (folder + "/" + stamp.name).c_str(), &full, &reason))
            MakeThumbnail(full, kThumbnailSide, &stamp.thumbnail);
    }
}

// Cover: keeps the pixels of a rectangle of cells (clipped) before the
// overlay draws over them.
void Cover(const Cells& c, int x, int y, int w, int h, CoveredPixels* under) {
    // The far ends must be worked out before x and y are clipped, or the rectangle would slide
    // instead of shrinking. With x = -1 and w = 5, x1 is 4 and x becomes 0, leaving 4 columns.
    int x1 = std::min(x + w, c.width), y1 = std::min(y + h, c.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    under->x = x;
    under->y = y;
    under->w = std::max(x1 - x, 0);
    under->h = std::max(y1 - y, 0);
    under->pixels.resize(static_cast<size_t>(under->w) * under->h);
    for (int j = 0; j < under->h; ++j)
        std::memcpy(&under->pixels[static_cast<size_t>(j) * under->w], &c.at(x, y + j), under->w);
}

// Drops pixels outside the playfield, so Outline can be called with a frame that partly hangs over
// an edge, as the paste preview's does.
void Put(const Cells& c, int x, int y, uint8_t value) {
    if (x >= 0 && y >= 0 && x < c.width && y < c.height) c.at(x, y) = value;
}

// The lines run along the inside of the w x h rectangle, so a caller that wants them around
// something passes a rectangle one pixel larger on each side.
void Outline(const Cells& c, int x, int y, int w, int h) {
    for (int i = x; i < x + w; ++i) {
        Put(c, i, y, kOutline);
        Put(c, i, y + h - 1, kOutline);
    }
    for (int j = y; j < y + h; ++j) {
        Put(c, x, j, kOutline);
        Put(c, x + w - 1, j, kOutline);
    }
}

// Draws a piece's non-empty cells with its top-left at cell (left, top).
void DrawPiece(const Cells& c, const DecodedGame& piece, int left, int top) {
    // The range of the piece's own columns that land on the playfield. With left = -3 drawing
    // starts at the piece's column 3; with left = c.width - 4 it stops after four columns.
    const int x0 = std::max(0, -left), x1 = std::min(piece.width, c.width - left);
    const int y0 = std::max(0, -top), y1 = std::min(piece.height, c.height - top);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* from = &piece.cells[static_cast<size_t>(y) * piece.width];
        // Stands for the piece's column 0, which lies left of the playfield when left is negative.
        // Only to[x] with x from x0 on may be used, since x0 brings it back to column 0.
        uint8_t* to = &c.at(left, top + y);
        for (int x = x0; x < x1; ++x)
            if (from[x]) to[x] = from[x];
    }
}

void DrawLibrary(GameState& g, const Cells& c, int px, int py) {
    for (int y = 0; y < c.height; ++y) std::memset(&c.at(0, y), 0, c.width);
    StampStore* store = g.stamps.store;
    if (!store) return;
    const LibraryGrid grid = Grid(g);
    const int hovered = LibraryStampAt(g, px, py);
    for (int k = 0; k < grid.perPage; ++k) {
        int index = g.stamps.libraryFirst + k;
        // Past the last stamp the remaining tiles keep the 0 the playfield was filled with above.
        if (index < 0 || index >= static_cast<int>(store->library.size())) break;
        const DecodedGame& t = store->library[index].thumbnail;
        // Tiles fill row by row, as LibraryStampAt counts them: with 8 columns, k = 9 is column 1
        // of row 1, at (72, 72).
        const int tileX = (k % grid.cols) * kThumbnailTile, tileY = (k / grid.cols) * kThumbnailTile;
        // A stamp that cannot be read shows as an empty box.
        const int w = t.width > 0 ? t.width : kThumbnailSide, h = t.height > 0 ? t.height : kThumbnailSide;
        // Centres the picture in its tile: one of 64 x 32 sits 4 pixels in and 20 down.
        const int x = tileX + (kThumbnailTile - w) / 2, y = tileY + (kThumbnailTile - h) / 2;
        if (t.width > 0) DrawPiece(c, t, x, y);
        Outline(c, x - 1, y - 1, w + 2, h + 2);
        // Runs outside the largest picture's own frame: within the tile that frame spans pixels 3
        // to 68 and this one 1 to 70, so the two never overlap.
        if (index == hovered) Outline(c, tileX + 1, tileY + 1, kThumbnailTile - 2, kThumbnailTile - 2);
    }
}

// ClipCorners: the rectangle between two corner cells given in any order,
// as left-top and right-bottom inside the cells; false when none of it is.
bool ClipCorners(const Cells& c, int* x0, int* y0, int* x1, int* y1) {
    // Ordering comes first, because the clipping below takes the first corner as the left-top one.
    // Corners (5, 9) and (2, 3) become (2, 3) and (5, 9). A rectangle wholly left of the playfield
    // ends with x1 below 0 and x0 at 0, which the final test reports as false.
    if (*x0 > *x1) std::swap(*x0, *x1);
    if (*y0 > *y1) std::swap(*y0, *y1);
    *x0 = std::max(*x0, 0);
    *y0 = std::max(*y0, 0);
    *x1 = std::min(*x1, c.width - 1);
    *y1 = std::min(*y1, c.height - 1);
    return *x0 <= *x1 && *y0 <= *y1;
}

}  // namespace

// --- The pieces ------------------------------------------------------------------

bool CopyCells(const GameState& g, int x0, int y0, int x1, int y1, DecodedGame* piece) {
    Cells c = PlayfieldCells(g);
    if (!c.origin) return false;
    if (!ClipCorners(c, &x0, &y0, &x1, &y1)) return false;
    // Both corners belong to the rectangle, hence the + 1: columns 2 to 5 are 4 wide.
    piece->width = x1 - x0 + 1;
    piece->height = y1 - y0 + 1;
    piece->cells.resize(static_cast<size_t>(piece->width) * piece->height);
    // Copied row by row, since the piece packs its rows at its own width and not at the
    // playfield's.
    for (int y = 0; y < piece->height; ++y)
        std::memcpy(&piece->cells[static_cast<size_t>(y) * piece->width], &c.at(x0, y0 + y), piece->width);
    return true;
}

void EmptyCells(GameState& g, int x0, int y0, int x1, int y1) {
    Cells c = PlayfieldCells(g);
    if (!c.origin) return;
    if (!ClipCorners(c, &x0, &y0, &x1, &y1)) return;
    for (int y = y0; y <= y1; ++y) std::memset(&c.at(x0, y), 0, static_cast<size_t>(x1 - x0 + 1));
    // The cleared cells now hold id 0, so its mark is set, just as PlaceStamp marks each id it
    // writes.
    g.elementPresent[0] = 1;
}

void TurnStamp(DecodedGame& piece) {
    const int w = piece.width, h = piece.height;
    // A second buffer is needed because a turned cell lands where another one has yet to be read.
    // The new rows are h long, so a new position is x * h + (h - 1 - y): in a 3 x 2 piece the cell
    // (0, 0) goes to index 1, and (2, 1) goes to index 4, the start of the third row.
    std::vector<uint8_t> turned(piece.cells.size());
    // Clockwise, as "turnright" turns the playfield: (x, y) goes to (h - 1 - y, x).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) turned[static_cast<size_t>(x) * h + (h - 1 - y)] = piece.cells[static_cast<size_t>(y) * w + x];
    piece.cells.swap(turned);
    piece.width = h;
    piece.height = w;
}

void MirrorStamp(DecodedGame& piece, bool leftRight) {
    const int w = piece.width, h = piece.height;
    if (leftRight) {
        for (int y = 0; y < h; ++y) {
            auto row = piece.cells.begin() + static_cast<ptrdiff_t>(y) * w;
            std::reverse(row, row + w);
        }
        return;
    }
    // Going only to half the height swaps each pair once; the full height would swap them all
    // back. With 5 rows, 0 changes with 4 and 1 with 3, and the middle row stays.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(piece.cells.begin() + static_cast<ptrdiff_t>(y) * w,
                         piece.cells.begin() + static_cast<ptrdiff_t>(y + 1) * w,
                         piece.cells.begin() + static_cast<ptrdiff_t>(h - 1 - y) * w);
}

int PlaceStamp(GameState& g, const DecodedGame& piece, int left, int top) {
    Cells c = PlayfieldCells(g);
    // A piece whose cell count does not match its sides would be read past its end below, so
    // nothing of it is placed.
    if (!c.origin || piece.cells.size() != static_cast<size_t>(piece.width) * piece.height) return 0;
    // Far-off positions are clamped first, so the sums below stay in range.
    left = std::clamp(left, -piece.width, c.width);
    top = std::clamp(top, -piece.height, c.height);
    // The clamped extremes still lie wholly outside: left = -width makes x0 equal the width, and
    // left = c.width makes x1 equal 0, so a far-off piece writes nothing.
    const int x0 = std::max(0, -left), x1 = std::min(piece.width, c.width - left);
    const int y0 = std::max(0, -top), y1 = std::min(piece.height, c.height - top);
    const bool emptyOnly = g.tools.emptyOnly;
    int written = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* from = &piece.cells[static_cast<size_t>(y) * piece.width];
        uint8_t* to = &c.at(left, top + y);
        for (int x = x0; x < x1; ++x) {
            const uint8_t id = from[x];
            // Neither kind of skipped cell is counted, so a return of 0 can also mean that every
            // cell was empty or already taken.
            if (id == 0 || (emptyOnly && to[x] != 0)) continue;
            to[x] = id;
            g.elementPresent[id] = 1;
            ++written;
        }
    }
    return written;
}

// --- Stamp files ------------------------------------------------------------------

std::string StampFolder(const GameState& g) {
    // The array is used as a string only when a closing zero is found inside it. With no usable
    // name the folder is "stamps", relative to the current folder.
    const bool known = memchr(g.startFolder, 0, sizeof g.startFolder) && g.startFolder[0];
    return known ? std::string(g.startFolder) + "/stamps" : std::string("stamps");
}

std::string StampFileName(long long millis) {
    // The first part counts down as time goes on, so that sorted by name
    // the newest stamp comes first; the date after it is for the player.
    const long long kLast = 9999999999999LL;
    // Keeps the difference below between 0 and kLast, so it fills exactly 13 digits. Another
    // length would upset the sorting by name, and StampTitle would no longer know the name.
    millis = std::clamp(millis, 0LL, kLast);
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm when{};
    // The date is local time and may jump back when the clocks change; the order of the names does
    // not suffer, as the first 13 digits come from millis alone.
    localtime_r(&seconds, &when);
    char name[64];
    std::snprintf(name, sizeof name, "%013lld-%04d%02d%02d-%02d%02d%02d.png", kLast - millis, when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return name;
}

std::string StampTitle(const std::string& name) {
    // The names StampFileName gives: 13 digits, the date, the time, ".png".
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The places are fixed: digits 0 to 12, a dash at 13, the date from 14 to 21, a dash at 22,
    // the time from 23 to 28 and the ending from 29 to 32. A change to StampFileName's format must
    // be made here too.
    bool ours = name.size() == 33 && name[13] == '-' && name[22] == '-' && name.compare(29, 4, ".png") == 0;
    // With digits at all these places the std::stoi calls below cannot throw.
    for (size_t i = 0; ours && i < 29; ++i)
        if (i != 13 && i != 22 && !std::isdigit(static_cast<unsigned char>(name[i]))) ours = false;
    if (!ours) return name;
    const int month = std::stoi(name.substr(18, 2));
    // Digits alone do not make a month: 00 or 13 would index outside kMonths.
    if (month < 1 || month > 12) return name;
    const int day = std::stoi(name.substr(20, 2));
    return "made " + std::to_string(day) + " " + kMonths[month - 1] + " " + name.substr(14, 4) + " at " +
           name.substr(23, 2) + ":" + name.substr(25, 2) + ":" + name.substr(27, 2);
}

bool SaveStamp(const GameState& g, const DecodedGame& piece, const std::string& folder, std::string* path) {
    std::vector<uint8_t> bytes;
    std::string reason;
    // A folder that is already there is no failure. Only the last part of the path is made, so its
    // parent must exist.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        ShowMessage(("Couldn't save the stamp in " + folder + ": " + std::strerror(errno) + ".").c_str());
        return false;
    }
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long long millis = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Two stamps in one millisecond: the later one counts as a millisecond
    // newer, so no stamp replaces another.
    for (int i = 0; i < 1000; ++i) {
        *path = folder + "/" + StampFileName(millis + i);
        // *path is set anew each round, so after the break it holds the name that was found free.
        // Each round lowers the leading number by one, which sorts the later stamp first.
        if (access(path->c_str(), F_OK) != 0) break;
    }
    // Writing is tried only when encoding worked, so reason tells of the step that failed.
    bool ok = EncodeStamp(g, piece, &bytes, &reason) && WriteFileReplacing(path->c_str(), bytes, &reason);
    if (!ok) ShowMessage(("Couldn't save the stamp to " + *path + ": " + reason).c_str());
    return ok;
}

std::vector<std::string> ListStamps(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as one without stamps, so the library opens empty and
    // shows no message.
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Five characters are the least a name with a four-character ending can have, and that
        // keeps the step back by 4 below inside the string. The dot test drops "." and ".." along
        // with hidden files.
        if (name.size() < 5 || name[0] == '.') continue;
        // Any case: a stamp copied from another system may be STAMP.PNG.
        const char* ending = name.c_str() + name.size() - 4;
        if (strcasecmp(ending, ".png") != 0 && strcasecmp(ending, ".bmp") != 0) continue;
        struct stat info;
        // Asks about the full path, as the bare name would be looked up in the current folder. A
        // folder called "x.png" is left out, while a link to a regular file is kept.
        if (stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    // Plain byte order: names from StampFileName come newest first, and names that begin with a
    // letter follow after them.
    std::sort(names.begin(), names.end());
    return names;
}

void MakeThumbnail(const DecodedGame& piece, int side, DecodedGame* thumbnail) {
    const int longest = std::max(piece.width, piece.height);
    if (longest < 1 || side < 1) {
        *thumbnail = DecodedGame();
        return;
    }
    // The longer side becomes `side` and the other shrinks in proportion: 200 x 50 at side 64
    // gives 64 x 16. A very thin piece such as 1000 x 5 would come to 0 high, so 1 is the least.
    // The 64-bit product keeps large sides from overflowing.
    const int w = longest <= side ? piece.width : std::max(1, static_cast<int>(int64_t(piece.width) * side / longest));
    const int h = longest <= side ? piece.height : std::max(1, static_cast<int>(int64_t(piece.height) * side / longest));
    thumbnail->width = w;
    thumbnail->height = h;
    thumbnail->cells.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &piece.cells[static_cast<size_t>(int64_t(y) * piece.height / h) * piece.width];
        uint8_t* to = &thumbnail->cells[static_cast<size_t>(y) * w];
        // Picks one cell and never mixes neighbours, because the bytes are element ids and a mean
        // of two ids would be an unrelated element. From 200 to 64 columns, x = 10 takes column 31
        // and the last, x = 63, takes 196, still inside the row.
        for (int x = 0; x < w; ++x) to[x] = row[int64_t(x) * piece.width / w];
    }
}

// --- The modes --------------------------------------------------------------------

bool StartStampMode(GameState& g, StampMode mode) {
    // Runs before the checks, so a start that fails still closes the mode that was on.
    LeaveStampMode(g);
    StampStore* store = Store(g);
    if (!store) return false;
    if (mode == kStampPaste && store->clipboard.cells.empty()) {
        ReleaseMouseButtons(g, true);
        ShowMessage("Nothing is copied yet: press Ctrl+C and drag over the playfield to copy a piece of it.");
        return false;
    }
    if (mode == kStampLibrary) {
        store->library.clear();
        for (std::string& name : LibraryListing(g)) {
            store->library.emplace_back();
            store->library.back().name = std::move(name);
        }
        g.stamps.libraryFirst = 0;
    }
    g.stamps.mode = mode;
    if (mode == kStampLibrary) PictureLibraryPage(g);
    return true;
}

// Empties the library, so whatever a caller needs from an entry must be taken before this call.
// swallowHeld is left alone; StampPointer and StampButtonsUp look after it.
void LeaveStampMode(GameState& g) {
    g.stamps.mode = kStampOff;
    g.stamps.dragging = false;
    // The thumbnails go with the library; the clipboard stays.
    if (g.stamps.store) {
        g.stamps.store->library.clear();
        // clear() alone would keep the vector's storage; this asks for that to be given back too.
        g.stamps.store->library.shrink_to_fit();
    }
}

bool TurnClipboard(GameState& g) {
    if (g.stamps.mode != kStampPaste || !g.stamps.store) return false;
    TurnStamp(g.stamps.store->clipboard);
    return true;
}

bool MirrorClipboard(GameState& g, bool leftRight) {
    if (g.stamps.mode != kStampPaste || !g.stamps.store) return false;
    MirrorStamp(g.stamps.store->clipboard, leftRight);
    return true;
}

bool StampPointer(GameState& g, int x, int y, int mask, bool pressed) {
    StampState& s = g.stamps;
    if (s.swallowHeld) {
        // The button that ended a mode is still held: it does nothing more.
        if (!pressed) return true;
        // A new press ends the swallowing by itself and is then handled like any other.
        s.swallowHeld = false;
    }
    if (s.mode == kStampOff) return false;
    const bool inside = InsideCells(g, x, y);
    // Tested before the position, so a right press ends the mode even outside the playfield.
    // During a drag it drops the selection: dragging is cleared, and StampButtonsUp then finds
    // nothing to finish.
    if (pressed && (mask & kRight)) {
        LeaveStampMode(g);
        s.swallowHeld = true;
        return true;
    }
    switch (s.mode) {
    case kStampSelectCopy:
    case kStampSelectCut:
    case kStampSelectSave:
        // A drag in progress also takes positions outside the playfield, so the selection follows
        // along the edge and the menu does not get the held button.
        if (s.dragging) {
            s.cornerX = ClampCell(x, g.playfieldWidth);
            s.cornerY = ClampCell(y, g.playfieldHeight);
            return true;
        }
        if (pressed && mask == kLeft && inside) {
            s.dragging = true;
            // Both corners start on the same cell, so a click without any movement selects exactly
            // that cell.
            s.anchorX = s.cornerX = ClampCell(x, g.playfieldWidth);
            s.anchorY = s.cornerY = ClampCell(y, g.playfieldHeight);
        }
        return inside;
    case kStampPaste: {
        if (!inside) return false;
        const DecodedGame& piece = s.store->clipboard;
        if (pressed && mask == kLeft) {
            SaveSnapshot(g);  // each placement is one undo step
            // Centres the piece on the pointer: one 5 wide starts 2 cells to its left.
            // DrawStampOverlay uses the same sums for the preview, and the two must agree or the
            // piece would land beside its picture.
            PlaceStamp(g, piece, x - kFrameOffset - piece.width / 2, y - kFrameOffset - piece.height / 2);
        }
        return true;
    }
    case kStampLibrary:
        if (!inside) return false;
        if (pressed && mask == kLeft) {
            int index = LibraryStampAt(g, x, y);
            // This switches to paste mode with the button still down. Nothing is placed by that,
            // as paste acts only on a new press.
            if (index >= 0) TakeLibraryStamp(g, index);
        }
        return true;
    default:
        return false;
    }
}

bool StampButtonsUp(GameState& g) {
    StampState& s = g.stamps;
    s.swallowHeld = false;
    if (!s.dragging) return false;
    s.dragging = false;
    // Kept aside because the mode is switched off before the work is done, and the branches below
    // still need to know which selection it was.
    const int mode = s.mode;
    s.mode = kStampOff;
    DecodedGame piece;
    // True even though nothing was copied: the selection's outline has to vanish from the screen.
    if (!CopyCells(g, s.anchorX, s.anchorY, s.cornerX, s.cornerY, &piece)) return true;
    StampStore* store = Store(g);
    const std::string size = std::to_string(piece.width) + " x " + std::to_string(piece.height);
    if (mode == kStampSelectSave) {
        // A playback writes no files: the stamp was saved when it was recorded.
        std::string path;
        if (!Playing(g) && SaveStamp(g, piece, StampFolder(g), &path))
            SetNote(g, "Stamp saved, " + StampTitle(path.substr(path.find_last_of('/') + 1)) + ": K shows the stamps");
        return true;
    }
    // Without a store there is nowhere to keep the piece, so a cut must stop here, before its
    // cells are emptied and lost.
    if (!store) return true;
    if (mode == kStampSelectCut) {
        // The snapshot has to come before the emptying, or undo would bring back the empty
        // rectangle.
        SaveSnapshot(g);
        EmptyCells(g, s.anchorX, s.anchorY, s.cornerX, s.cornerY);
        SetNote(g, "Cut " + size + " cells: Ctrl+V pastes, Ctrl+Z brings them back");
    } else {
        SetNote(g, "Copied " + size + " cells: Ctrl+V pastes");
    }
    store->clipboard = std::move(piece);
    return true;
}

bool PageLibrary(GameState& g, int pages) {
    if (g.stamps.mode != kStampLibrary || !g.stamps.store) return false;
    const int perPage = Grid(g).perPage;
    const int count = static_cast<int>(g.stamps.store->library.size());
    // The first index of the last page that holds a stamp. With 16 a page, 20 stamps give 19 / 16
    // * 16 = 16, and exactly 16 stamps give 0, so no empty page follows a full one.
    const int lastFirst = count > 0 ? (count - 1) / perPage * perPage : 0;
    // Worked out in 64 bits, so that a large page count is clamped below and does not overflow
    // first.
    const int64_t first = int64_t(g.stamps.libraryFirst) + int64_t(pages) * perPage;
    g.stamps.libraryFirst = static_cast<int>(std::clamp<int64_t>(first, 0, lastFirst));
    PictureLibraryPage(g);
    return true;
}

int LibraryStampAt(const GameState& g, int x, int y) {
    if (g.stamps.mode != kStampLibrary || !g.stamps.store || !InsideCells(g, x, y)) return -1;
    const LibraryGrid grid = Grid(g);
    const int col = (x - kFrameOffset) / kThumbnailTile, row = (y - kFrameOffset) / kThumbnailTile;
    // The strip right of the last whole tile or below it belongs to no stamp. Without this test,
    // column 8 of a grid with 8 columns would count as the first stamp of the next row.
    if (col >= grid.cols || row >= grid.rows) return -1;
    // With 8 columns and a page that starts at 16, row 1, column 2 is stamp 16 + 8 + 2 = 26.
    const int index = g.stamps.libraryFirst + row * grid.cols + col;
    return index < static_cast<int>(g.stamps.store->library.size()) ? index : -1;
}

bool TakeLibraryStamp(GameState& g, int index) {
    StampStore* store = g.stamps.store;
    if (!store || index < 0 || index >= static_cast<int>(store->library.size())) return false;
    // The path is made while the entry still exists; LeaveStampMode below empties the library.
    const std::string path = StampFolder(g) + "/" + store->library[index].name;
    DecodedGame piece;
    // Read into a local piece first, so a failure leaves both the open library and the old
    // clipboard as they were.
    if (!LibraryPiece(g, path, &piece)) return false;
    LeaveStampMode(g);
    store->clipboard = std::move(piece);
    g.stamps.mode = kStampPaste;
    return true;
}

bool DeleteStampAt(GameState& g, int x, int y) {
    const int index = LibraryStampAt(g, x, y);
    if (index < 0) return false;
    StampStore* store = g.stamps.store;
    const std::string path = StampFolder(g) + "/" + store->library[index].name;
    ReleaseMouseButtons(g, true);
    // A playback takes the player's recorded answer and deletes no file.
    std::vector<uint8_t> answer(1, 0);
    if (Playing(g))
        PlayedInput(g, kRecordAnswer, &answer);
    else
        answer[0] = gPlatform.confirm(("Delete the stamp " + StampTitle(store->library[index].name) + "?").c_str()) ? 1 : 0;
    RecordOutside(g, kRecordAnswer, answer);
    // An answer of any other length or value counts as no.
    if (answer.size() != 1 || answer[0] != 1) return false;
    // A file that is already gone is no failure: its entry still has to leave the list.
    if (!Playing(g) && std::remove(path.c_str()) != 0 && errno != ENOENT) {
        ShowMessage(("Couldn't delete the stamp " + path + ": " + std::strerror(errno) + ".").c_str());
        return false;
    }
    // Done in a playback as well, although no file is deleted, so that later clicks meet the same
    // stamps at the same places as in the recording.
    store->library.erase(store->library.begin() + index);
    PageLibrary(g, 0);  // the page may have become empty; the next stamps move up
    return true;
}

std::string StampStatus(const GameState& g) {
    switch (g.stamps.mode) {
    case kStampSelectCopy: return "  [Copy: drag over the playfield]";
    case kStampSelectCut: return "  [Cut: drag over the playfield]";
    case kStampSelectSave: return "  [Save stamp: drag over the playfield]";
    case kStampPaste: return "  [Paste: click places, R turns, Esc ends]";
    case kStampLibrary: {
        const StampStore* store = g.stamps.store;
        const int count = store ? static_cast<int>(store->library.size()) : 0;
        if (count == 0) return "  [Stamps: none saved yet]";
        // Counted from 1 for the player: with 20 stamps, 16 a page and libraryFirst at 16, this
        // gives 17 and min(20, 32) = 20, shown as "17-20 of 20".
        const int first = g.stamps.libraryFirst + 1, last = std::min(count, first - 1 + Grid(g).perPage);
        return "  [Stamps " + std::to_string(first) + "-" + std::to_string(last) + " of " + std::to_string(count) +
               ": click pastes]";
    }
    default: return "";
    }
}

// Each case calls Cover before it draws, since pixels kept afterwards would already hold the
// overlay. On false nothing was drawn and *under was not touched.
bool DrawStampOverlay(GameState& g, int px, int py, CoveredPixels* under) {
    Cells c = PlayfieldCells(g);
    const StampState& s = g.stamps;
    if (!c.origin || c.width < 1 || c.height < 1) return false;
    switch (s.mode) {
    case kStampSelectCopy:
    case kStampSelectCut:
    case kStampSelectSave: {
        if (!s.dragging) return false;
        const int x = std::min(s.anchorX, s.cornerX), y = std::min(s.anchorY, s.cornerY);
        const int w = std::abs(s.anchorX - s.cornerX) + 1, h = std::abs(s.anchorY - s.cornerY) + 1;
        Cover(c, x, y, w, h, under);
        Outline(c, x, y, w, h);
        return true;
    }
    case kStampPaste: {
        if (!s.store || !InsideCells(g, px, py)) return false;
        const DecodedGame& piece = s.store->clipboard;
        const int left = px - kFrameOffset - piece.width / 2, top = py - kFrameOffset - piece.height / 2;
        // One pixel larger on each side than the piece, to take in the outline drawn around it.
        Cover(c, left - 1, top - 1, piece.width + 2, piece.height + 2, under);
        DrawPiece(c, piece, left, top);
        Outline(c, left - 1, top - 1, piece.width + 2, piece.height + 2);
        return true;
    }
    case kStampLibrary:
        // The library paints over the whole playfield, so all of it is kept.
        Cover(c, 0, 0, c.width, c.height, under);
        DrawLibrary(g, c, px, py);
        return true;
    default:
        return false;
    }
}

void RestoreStampOverlay(GameState& g, const CoveredPixels& under) {
    Cells c = PlayfieldCells(g);
    // Guards against a playfield that became smaller since the pixels were kept. Cover never
    // leaves x or y negative, so only the far ends need a test. A default CoveredPixels has no
    // rows and restores nothing.
    if (!c.origin || under.x + under.w > c.width || under.y + under.h > c.height) return;
    for (int j = 0; j < under.h; ++j)
        std::memcpy(&c.at(under.x, under.y + j), &under.pixels[static_cast<size_t>(j) * under.w], under.w);
}

StampStore* StampStoreOf(GameState& g) {
    // A failed allocation leaves the pointer null, so the next call simply tries again.
    if (!g.stamps.store) g.stamps.store = new (std::nothrow) StampStore();
    return g.stamps.store;
}

void FreeStamps(GameState& g) {
    delete g.stamps.store;
    // Cleared so that a later StampStoreOf makes a new store, and a second call here deletes null,
    // which does nothing.
    g.stamps.store = nullptr;
}
