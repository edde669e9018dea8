// Share links: packing a playfield into a link's text and reading it back
// (the format is in share_link.h).
#include "formats/share_link.h"

#include <zlib.h>

#include <cstring>

// Turns a playfield into link text and back. EncodeShareLink puts a header, a table of named
// elements and the zlib stream of cells into one byte buffer, which ToBase64Url spells out after
// the key. DecodeShareLink goes the other way: FromBase64Url restores the bytes, then header,
// names and cells are read in that order, each checked before the next. Put16 and Get16, and the
// two base64 helpers, mirror each other, so a change to one side needs the same change on the
// other.
const char* const kShareLinkKey = "creation=";

namespace {

// The encoder writes this number and the decoder accepts no other, so a changed layout needs a new
// one; otherwise old and new bytes would be read by the wrong rules.
const uint8_t kFormat = 1;
const size_t kHeaderSize = 10;  // magic, format, flags, width, height, name count
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Both directions use this test, so the encoder leaves out the names the decoder would refuse. The
// length travels in a single byte, hence the limit of 255. A std::string can hold a zero byte
// inside, so that is refused along with white space.
bool NameFits(const std::string& name) {
    if (name.empty() || name.size() >= static_cast<size_t>(kNameSize - 1) || name.size() > 255) return false;
    for (char c : name)
        if (c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return false;
    return true;
}

// Low byte first: 1920 is 0x780 and goes out as 0x80, 0x07, which Get16 reads back as 128 + 7 *
// 256.
void Put16(std::vector<uint8_t>* out, int v) {
    out->push_back(static_cast<uint8_t>(v & 0xFF));
    out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

int Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Three bytes become four characters of six bits each: 'M', 'X', 1 are 0x4D, 0x58, 0x01, which
// split into 19, 21, 32, 1, so the text after the key begins with TVgB.
std::string ToBase64Url(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    // One byte left over gives two characters and two bytes give three, the unused low bits being
    // zero. No padding is needed, since the text's length tells the decoder where the bytes end.
    const size_t left = bytes.size() - i;
    if (left > 0) {
        const uint32_t v = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        if (left > 1) text += kAlphabet[(v >> 6) & 63];
    }
    return text;
}

int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;  // '+' and '/': the same link from a plain base64 encoder
    if (c == '_' || c == '/') return 63;
    return -1;
}

bool FromBase64Url(const std::string& text, size_t from, std::vector<uint8_t>* bytes) {
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // Skipped anywhere in the text, so a link wrapped over several lines still reads, as does
        // one padded with '='.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') continue;
        const int v = Sextet(c);
        if (v < 0) return false;
        // At most six bits are waiting here, so no more than twelve matter after the shift; bits
        // already written out fall off the top of the unsigned value.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes->push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits are dropped unchecked: two characters carry 12 bits, which is one byte and 4
    // bits of filling.
    return true;
}

}  // namespace

bool EncodeShareLink(const SharedCreation& c, std::string* text, std::string* reason) {
    if (c.width < 1 || c.height < 1 || c.width > kShareMaxSide || c.height > kShareMaxSide ||
        c.cells.size() != static_cast<size_t>(c.width) * c.height) {
        *reason = "There is no playfield to share.";
        return false;
    }
    std::vector<uint8_t> packed = {'M', 'X', kFormat,
                                   static_cast<uint8_t>((c.gravityUpsideDown ? 1 : 0) | (c.borderClosed ? 2 : 0))};
    Put16(&packed, c.width);
    Put16(&packed, c.height);
    // Only the ids the cells use travel: names of elements nobody painted
    // would only make the link longer.
    bool used[kElementCount] = {};
    for (uint8_t id : c.cells) used[id] = true;
    std::vector<int> ids;
    // The ids are gathered first because their count goes before the entries. Each id appears
    // once, which the decoder insists on.
    for (int id = 0; id < kElementCount; ++id)
        if (used[id] && c.named[id] && NameFits(c.names[id])) ids.push_back(id);
    Put16(&packed, static_cast<int>(ids.size()));
    for (int id : ids) {
        const Colour& colour = c.colours[id];
        packed.insert(packed.end(), {static_cast<uint8_t>(id), colour.r, colour.g, colour.b,
                                     static_cast<uint8_t>(c.names[id].size())});
        packed.insert(packed.end(), c.names[id].begin(), c.names[id].end());
    }
    // compress2 takes the buffer's capacity in size and leaves the stream's real length there, so
    // only that many bytes are appended below. No length is stored: the stream runs to the end of
    // the packed bytes.
    uLongf size = compressBound(static_cast<uLong>(c.cells.size()));
    std::vector<uint8_t> deflated(size);
    if (compress2(deflated.data(), &size, c.cells.data(), static_cast<uLong>(c.cells.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        *reason = "The playfield could not be packed (out of memory).";
        return false;
    }
    packed.insert(packed.end(), deflated.begin(), deflated.begin() + static_cast<long>(size));
    *text = std::string(kShareLinkKey) + ToBase64Url(packed);
    return true;
}

bool DecodeShareLink(const std::string& text, SharedCreation* c, std::string* reason) {
    if (text.size() > static_cast<size_t>(kShareMaxText)) {
        *reason = "The link is far too long to hold a creation of this game.";
        return false;
    }
    size_t at = 0;
    while (at < text.size() && (text[at] == '#' || text[at] == ' ' || text[at] == '\n' || text[at] == '\t')) ++at;
    const size_t keyLength = std::strlen(kShareLinkKey);
    // A text shorter than the key simply compares unequal, so an empty link ends here too.
    if (text.compare(at, keyLength, kShareLinkKey) != 0) {
        *reason = "The link holds no creation of this game.";
        return false;
    }
    std::vector<uint8_t> packed;
    packed.reserve((text.size() - at) * 3 / 4 + 3);
    if (!FromBase64Url(text, at + keyLength, &packed)) {
        *reason = "The link's creation is damaged: it holds characters a link of this game never has.";
        return false;
    }
    const char* const cutShort = "The link's creation is cut short: was the whole link copied?";
    if (packed.size() < kHeaderSize) {
        *reason = packed.size() >= 2 && (packed[0] != 'M' || packed[1] != 'X') ? "The link holds no creation of this game."
                                                                               : cutShort;
        return false;
    }
    if (packed[0] != 'M' || packed[1] != 'X') {
        *reason = "The link holds no creation of this game.";
        return false;
    }
    if (packed[2] != kFormat) {
        *reason = "The link's creation was made by a newer version of the game.";
        return false;
    }
    // Filled apart from the caller's creation and moved there only at the very end, so a refused
    // link leaves *c as it was.
    SharedCreation out;
    out.gravityUpsideDown = packed[3] & 1;
    out.borderClosed = packed[3] & 2;
    out.width = Get16(&packed[4]);
    out.height = Get16(&packed[6]);
    if (out.width < 1 || out.height < 1 || out.width > kShareMaxSide || out.height > kShareMaxSide) {
        *reason = "The link's creation is damaged: its playfield of " + std::to_string(out.width) + " x " +
                  std::to_string(out.height) + " cells is no size a playfield can have.";
        return false;
    }
    const int count = Get16(&packed[8]);
    size_t p = kHeaderSize;
    if (count > kElementCount) {
        *reason = "The link's creation is damaged: it names more elements than a world can have.";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // p never passes packed.size(), so these unsigned differences cannot wrap; keep each check
        // ahead of the reads it covers. An entry is 5 bytes and its name: a name of 4 letters
        // moves p on by 9.
        if (packed.size() - p < 5) {
            *reason = cutShort;
            return false;
        }
        const int id = packed[p];
        const size_t length = packed[p + 4];
        if (packed.size() - p - 5 < length) {
            *reason = cutShort;
            return false;
        }
        std::string name(reinterpret_cast<const char*>(&packed[p + 5]), length);
        // An id listed twice is refused, as otherwise a later entry would silently replace the
        // name and colour of an earlier one.
        if (out.named[id] || !NameFits(name)) {
            *reason = "The link's creation is damaged: its list of element names is garbled.";
            return false;
        }
        out.named[id] = true;
        out.names[id] = std::move(name);
        out.colours[id] = Colour{packed[p + 1], packed[p + 2], packed[p + 3], 0};
        p += 5 + length;
    }
    // The header fixes the size of the cells: inflate into exactly that and
    // no further, whatever the stream claims.
    const size_t cells = static_cast<size_t>(out.width) * out.height;
    out.cells.assign(cells, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *reason = "The link's creation could not be unpacked (out of memory).";
        return false;
    }
    z.next_in = packed.data() + p;
    z.avail_in = static_cast<uInt>(packed.size() - p);
    z.next_out = out.cells.data();
    z.avail_out = static_cast<uInt>(cells);
    const int result = inflate(&z, Z_FINISH);
    // All three must hold: the stream ended, its checksum included, it filled every cell, and no
    // bytes follow it. A 10 x 10 playfield whose stream ends after 90 cells leaves avail_out at 10
    // and is refused.
    const bool whole = result == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    // Input used up before the stream's end (its checksum included): cut
    // short; the playfield full with input left over: too many cells.
    const bool truncated = result == Z_BUF_ERROR && z.avail_in == 0;
    const bool overlong = !truncated && result != Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) {
        *reason = truncated ? cutShort
                  : overlong ? "The link's creation is damaged: it holds more cells than its playfield."
                             : result == Z_STREAM_END && z.avail_out > 0
                                   ? "The link's creation is damaged: it holds fewer cells than its playfield."
                                   : "The link's creation is damaged: its cells cannot be unpacked.";
        return false;
    }
    *c = std::move(out);
    return true;
}
