// Stamp files: the saved-game PNG of a piece of the playfield, plus the
// names of the elements it holds, so that it can be pasted into a world
// whose ids differ.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/savegame.h"

// Writes a piece of the playfield as a PNG that also lists its element names, and reads such
// pictures into the ids of the current world. EncodeStamp adds the text from FormatStampNames to
// the picture. ReadStamp decodes a file, gathers the names through ParseStampNames and lets
// MapStampIds rewrite the cells; pictures without usable palette indices are mapped by colour
// while decoding.
const char* const kStampNamesKey = "Element names";

std::string FormatStampNames(const GameState& g, const DecodedGame& stamp) {
    bool used[kElementCount] = {};
    for (uint8_t id : stamp.cells) used[id] = true;
    std::string text;
    for (int id = 0; id < kElementCount; ++id) {
        if (!used[id]) continue;
        const char* name = g.elementName[id];
        // The bound keeps the read inside the name field even when no zero byte ends it.
        size_t length = strnlen(name, kNameSize - 1);
        if (length == 0) continue;
        text += std::to_string(id) + " " + std::string(name, length) + "\n";
    }
    return text;
}

// Reads line by line: "12 SAND" has its space at 2, so the id is 12 and the name SAND. The last
// line needs no line break, and a later line for the same id replaces the earlier one.
bool ParseStampNames(const std::string& text, StampNames* names) {
    bool any = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t space = line.find(' ');
        // One to three characters before the space keep the id at 999 or less, so the sum below
        // cannot overflow; the range check then drops ids that are too large.
        if (space == 0 || space == std::string::npos || space > 3) continue;
        int id = 0;
        bool digits = true;
        for (size_t i = 0; i < space; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            else id = id * 10 + (line[i] - '0');
        }
        std::string name = line.substr(space + 1);
        // A name is one word that fits the name field; anything else is no
        // name this game could have written.
        if (!digits || id >= kElementCount || name.empty() || name.size() >= kNameSize - 1 ||
            name.find_first_of(" \t\r\n", 0) != std::string::npos || name.find('\0') != std::string::npos)
            continue;
        names->known[id] = true;
        names->names[id] = name;
        any = true;
    }
    return any;
}

bool EncodeStamp(const GameState& g, const DecodedGame& stamp, std::vector<uint8_t>* bytes, std::string* reason) {
    if (stamp.width < 1 || stamp.height < 1 || stamp.cells.size() != size_t(stamp.width) * stamp.height) {
        *reason = "the stamp is empty.";
        return false;
    }
    std::string names = FormatStampNames(g, stamp);
    return EncodePngCells(g, stamp.cells.data(), stamp.width, stamp.width, stamp.height, kStampNamesKey,
                          names.c_str(), bytes, reason);
}

void MapStampIds(const GameState& g, const Colour* palette, int paletteSize, const StampNames* names,
                 DecodedGame* stamp) {
    // Clamped so that the name search covers defined elements only, and at least id 0.
    int last = LastElement(g);
    last = last < 0 ? 0 : (last > kMaxConfigElement ? kMaxConfigElement : last);
    bool used[kElementCount] = {};
    for (uint8_t id : stamp->cells) used[id] = true;
    ElementColours colours(g);
    // Works out one target for each id in use, then rewrites the cells in a single pass. Going
    // through the table keeps swaps right: with 5 to 7 and 7 to 5, no cell is mapped twice.
    uint8_t to[kElementCount] = {};
    for (int id = 0; id < kElementCount; ++id) {
        if (!used[id]) continue;
        if (names && id == 0) continue;  // empty stays empty
        int found = -1;
        if (names && names->known[id]) {
            for (int e = 0; e <= last && found < 0; ++e)
                if (names->names[id] == g.elementName[e]) found = e;
        }
        if (found >= 0) {
            to[id] = uint8_t(found);
        } else {
            // An id beyond the palette counts as black.
            Colour c = id < paletteSize ? palette[id] : Colour{0, 0, 0, 0};
            to[id] = colours.Nearest(c.r, c.g, c.b);
        }
    }
    for (uint8_t& cell : stamp->cells) cell = to[cell];
}

bool ReadStamp(const GameState& g, const char* path, DecodedGame* stamp, std::string* reason) {
    if (!IsPngPath(path)) {
        LoadOutcome outcome = DecodeBmp(g, path, true, stamp, reason);
        if (outcome == kLoadRefused)
            *reason = "a BMP picture must be " + std::to_string(kBmpMinSide) + " to " + std::to_string(kBmpMaxSide) +
                      " pixels wide and high.";
        return outcome == kLoaded;
    }
    PngExtras extras;
    if (DecodePng(g, path, false, stamp, reason, &extras) != kLoaded) return false;
    // These pixels are no palette indices, so the first pass gave no ids to map; the file is
    // decoded again, by colour.
    if (!extras.indexed) return DecodePng(g, path, true, stamp, reason) == kLoaded;
    StampNames names;
    bool named = false;
    for (const auto& text : extras.texts)
        if (text.first == kStampNamesKey && ParseStampNames(text.second, &names)) named = true;
    // Without a single readable name, null is passed, and id 0 is then mapped by colour as well.
    MapStampIds(g, extras.palette, extras.paletteSize, named ? &names : nullptr, stamp);
    return true;
}
