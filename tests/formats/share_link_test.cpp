// Share links: a playfield packed into a link's text comes back cell for
// cell with its names, a typical creation stays short enough for chat
// programs, and any other text is refused with a sentence.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <string>
#include <vector>

#include "formats/share_link.h"

namespace {

// Builds a w by h playfield filled with id 0 and names ids 0 to 3, so a test has only to overwrite
// the cells it cares about. Ids from 4 up stay unnamed here, and the tests rely on that for the
// case of a cell whose element has no name.
SharedCreation Creation(int w, int h) {
    SharedCreation c;
    c.width = w;
    c.height = h;
    c.cells.assign(static_cast<size_t>(w) * h, 0);
    const char* names[] = {"Empty", "Sand", "Water", "Stone"};
    for (int id = 0; id < 4; ++id) {
        c.named[id] = true;
        c.names[id] = names[id];
        // Red rises by 60 and green falls by 40 with each id, giving 0, 200 for Empty and 180, 80
        // for Stone, so colours that came back under the wrong id would not compare equal.
        c.colours[id] = Colour{static_cast<uint8_t>(id * 60), static_cast<uint8_t>(200 - id * 40), 7, 0};
    }
    return c;
}

// A 420 x 420 playfield as players leave it: a floor of stone, a sea, a
// pile of sand and a scatter of grains in the air.
SharedCreation TypicalCreation() {
    SharedCreation c = Creation(420, 420);
    // The fixed seed gives the same scatter, and so the same cells, on every run; a random one
    // would let the length check pass or fail by luck.
    uint32_t seed = 12345;
    // The unsigned multiplication wraps by definition, and the shift keeps the upper 16 bits
    // because the low bits of such a generator repeat after short cycles.
    auto random = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int y = 0; y < 420; ++y) {
        for (int x = 0; x < 420; ++x) {
            uint8_t id = 0;
            // The order of the branches matters: the floor is taken first, so sea and sand stop at
            // row 400. The sand peaks at x 300, y 300 and slopes one row for two columns, reaching
            // y 350 at x 200. The grains fill about one in 50 of the 84,000 cells above row 200,
            // some 1,700 that hardly compress.
            if (y >= 400) id = 3;
            else if (y >= 330 && x < 200) id = 2;
            else if (y >= 300 + std::abs(x - 300) / 2 && x >= 200) id = 1;
            else if (y < 200 && random() % 50 == 0) id = 1;
            c.cells[static_cast<size_t>(y) * 420 + x] = id;
        }
    }
    return c;
}

// Packs the bytes into six-bit groups, highest bits first, and writes no '=' padding. The tests
// use it to build links without calling the encoder, so the decoder is also checked against bytes
// the encoder would not produce.
std::string Base64Url(const std::vector<uint8_t>& bytes) {
    static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        // Old bits shift out at the top of acc without harm, since no more than the low 12 are
        // still wanted and the mask below drops the rest.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += a[(acc >> bits) & 63];
        }
    }
    // Two or four bits can be left over and are filled up with zeros on the right. The single byte
    // 0xFF gives 63, then 3 << 4 = 48, so "_w".
    if (bits > 0) out += a[(acc << (6 - bits)) & 63];
    return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& cells) {
    // compressBound gives the worst-case length, so compress2 has room even for cells that do not
    // shrink. compress2 then overwrites size with the length used, and out must be cut to it or
    // the stream would carry stray bytes at its end.
    uLongf size = compressBound(static_cast<uLong>(cells.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, cells.data(), static_cast<uLong>(cells.size()), 9);
    out.resize(size);
    return out;
}

// The packed bytes of a link by hand: header, names, then `stream`.
std::vector<uint8_t> Packed(int format, int w, int h, const std::vector<uint8_t>& names, int nameCount,
                            const std::vector<uint8_t>& stream) {
    // Ten bytes, the numbers low byte first: a nameCount of 257 becomes 1, 1. The count is passed
    // apart from the names so that a test can make the two disagree.
    const uint8_t header[] = {'M', 'X', static_cast<uint8_t>(format), 0,
                              static_cast<uint8_t>(w & 255), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(h & 255), static_cast<uint8_t>(h >> 8),
                              static_cast<uint8_t>(nameCount & 255), static_cast<uint8_t>(nameCount >> 8)};
    std::vector<uint8_t> p;
    p.reserve(sizeof header + names.size() + stream.size());
    for (uint8_t b : header) p.push_back(b);
    for (uint8_t b : names) p.push_back(b);
    for (uint8_t b : stream) p.push_back(b);
    return p;
}

std::string Link(const std::vector<uint8_t>& packed) { return std::string(kShareLinkKey) + Base64Url(packed); }

TEST(ShareLink, RoundTripKeepsCellsNamesColoursAndSettings) {
    struct Case {
        const char* what;
        int w, h;
        bool gravity, border;
    } cases[] = {
        {"one cell", 1, 1, false, false},
        {"a row", 7, 1, true, false},
        {"the shipped size", 420, 420, false, true},
        {"the largest playfield", kShareMaxSide, kShareMaxSide, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SharedCreation c = Creation(k.w, k.h);
        // Steps through all five ids and shifts the pattern by one every five cells: 0 2 4 1 3,
        // then 1 3 0 2 4. The one-cell case holds id 0 alone, so there the names of 1 to 3 must
        // stay behind.
        for (size_t i = 0; i < c.cells.size(); ++i) c.cells[i] = static_cast<uint8_t>((i * 7 + i / 5) % 5);
        c.gravityUpsideDown = k.gravity;
        c.borderClosed = k.border;
        std::string text, reason;
        ASSERT_TRUE(EncodeShareLink(c, &text, &reason)) << reason;
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the key.
        EXPECT_EQ(text.rfind(kShareLinkKey, 0), 0u);
        // The cast is needed because isalnum is undefined for a negative char.
        for (char ch : text.substr(std::string(kShareLinkKey).size()))
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') << ch;
        SharedCreation back;
        // The encoder's text starts with the key itself; the '#' is added here as it stands in an
        // address, and other tests decode without it.
        ASSERT_TRUE(DecodeShareLink("#" + text, &back, &reason)) << reason;
        EXPECT_EQ(back.width, k.w);
        EXPECT_EQ(back.height, k.h);
        EXPECT_EQ(back.cells, c.cells);
        EXPECT_EQ(back.gravityUpsideDown, k.gravity);
        EXPECT_EQ(back.borderClosed, k.border);
        // Ids 0..3 have names, which travel where the cells use them; 4
        // has none.
        for (int id = 0; id < 5; ++id) {
            const bool used = std::find(c.cells.begin(), c.cells.end(), id) != c.cells.end();
            EXPECT_EQ(back.named[id], used && id < 4) << id;
            // An id without a name has nothing further to compare.
            if (!back.named[id]) continue;
            EXPECT_EQ(back.names[id], c.names[id]);
            EXPECT_EQ(back.colours[id].r, c.colours[id].r);
            EXPECT_EQ(back.colours[id].g, c.colours[id].g);
            EXPECT_EQ(back.colours[id].b, c.colours[id].b);
        }
    }
}

TEST(ShareLink, OnlyUsedAndReadableNamesTravel) {
    SharedCreation c = Creation(4, 1);
    // Ids 2 and 3 are named but unused, and 5 is used but gets an unreadable name, so each reason
    // for leaving a name out is met. The cells must still come back whole, the 5 included.
    c.cells = {0, 1, 1, 5};
    c.named[5] = true;
    c.names[5] = "two words";  // no name the game could read back
    std::string text, reason;
    ASSERT_TRUE(EncodeShareLink(c, &text, &reason)) << reason;
    SharedCreation back;
    ASSERT_TRUE(DecodeShareLink(text, &back, &reason)) << reason;
    EXPECT_TRUE(back.named[0]);
    EXPECT_TRUE(back.named[1]);
    EXPECT_FALSE(back.named[2]);  // Water is in the world but not in the cells
    EXPECT_FALSE(back.named[5]);
    EXPECT_EQ(back.cells, c.cells);
}

TEST(ShareLink, TypicalCreationFitsWhatChatProgramsPassOn) {
    std::string text, reason;
    ASSERT_TRUE(EncodeShareLink(TypicalCreation(), &text, &reason)) << reason;
    // Each character carries six bits, so 16,384 characters hold 12,288 bytes, for a playfield of
    // 176,400 cells.
    EXPECT_LT(text.size(), 16u * 1024) << "a 420 x 420 creation made a link of " << text.size() << " characters";
}

TEST(ShareLink, ToleratesWhatLinksPickUpOnTheWay) {
    SharedCreation c = Creation(3, 2);
    c.cells = {1, 2, 3, 0, 1, 2};
    std::string text, reason;
    ASSERT_TRUE(EncodeShareLink(c, &text, &reason)) << reason;
    // A line break and a space in the middle, as wrapped text has them, must be skipped and not
    // end the link.
    std::string broken = "#" + text.substr(0, 12) + "\n " + text.substr(12);
    std::string plain = text;  // a plain base64 encoder's alphabet
    for (char& ch : plain) ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
    for (const std::string& t : {broken, plain}) {
        SharedCreation back;
        ASSERT_TRUE(DecodeShareLink(t, &back, &reason)) << reason;
        EXPECT_EQ(back.cells, c.cells);
    }
}

TEST(ShareLink, RefusesAnythingElseWithASentence) {
    // Six cells fit the 3 x 2 header of most cases. The same stream under 3 x 3 is three cells
    // short, and under 2 x 2 two too many.
    const std::vector<uint8_t> cells(6, 1);
    const std::vector<uint8_t> good = Deflate(cells);
    // One name entry: the id, red, green and blue, the length of the name, then its letters
    // without a closing zero.
    std::vector<uint8_t> oneName = {1, 10, 20, 30, 4, 'S', 'a', 'n', 'd'};
    std::vector<uint8_t> twice = oneName;
    twice.insert(twice.end(), oneName.begin(), oneName.end());
    std::vector<uint8_t> spaced = {1, 10, 20, 30, 3, 'a', ' ', 'b'};
    // A zlib stream ends in a four-byte checksum, so losing three bytes leaves the cell data whole
    // and only the end of the stream missing. That must still be refused.
    std::vector<uint8_t> truncatedStream(good.begin(), good.end() - 3);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // The first two bytes are a valid zlib header; the 0xff after it asks for a block type that
    // deflate reserves, so the failure comes from inside the stream.
    std::vector<uint8_t> garbage = {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff};
    struct Case {
        const char* what;
        std::string text;
        const char* says;  // part of the sentence
    } cases[] = {
        {"empty", "", "no creation"},
        {"another key", "#level=abc", "no creation"},
        {"key only", "creation=", "cut short"},
        {"characters outside the alphabet", "creation=AB*CD", "characters"},
        {"another magic", Link({'P', 'K', 1, 0, 1, 0, 1, 0, 0, 0, 0}), "no creation"},
        {"a newer format", Link(Packed(2, 3, 2, {}, 0, good)), "newer version"},
        {"header cut short", Link({'M', 'X', 1, 0, 3}), "cut short"},
        {"zero width", Link(Packed(1, 0, 2, {}, 0, good)), "no size"},
        {"wider than any playfield", Link(Packed(1, kShareMaxSide + 1, 2, {}, 0, good)), "no size"},
        {"the largest 16-bit size", Link(Packed(1, 65535, 65535, {}, 0, good)), "no size"},
        {"more names than elements", Link(Packed(1, 3, 2, {}, 257, good)), "more elements"},
        {"names cut short", Link(Packed(1, 3, 2, {1, 10, 20}, 1, {})), "cut short"},
        {"a name cut short", Link(Packed(1, 3, 2, {1, 10, 20, 30, 9, 'S'}, 1, {})), "cut short"},
        {"an id named twice", Link(Packed(1, 3, 2, twice, 2, good)), "garbled"},
        {"a name with a space", Link(Packed(1, 3, 2, spaced, 1, good)), "garbled"},
        {"an empty name", Link(Packed(1, 3, 2, {1, 0, 0, 0, 0}, 1, good)), "garbled"},
        {"no cells", Link(Packed(1, 3, 2, oneName, 1, {})), "cut short"},
        {"cells cut short", Link(Packed(1, 3, 2, oneName, 1, truncatedStream)), "cut short"},
        {"fewer cells than the playfield", Link(Packed(1, 3, 3, oneName, 1, good)), "fewer cells"},
        {"more cells than the playfield", Link(Packed(1, 2, 2, oneName, 1, good)), "more cells"},
        {"bytes after the cells", Link(Packed(1, 3, 2, oneName, 1, trailing)), "damaged"},
        {"no zlib stream", Link(Packed(1, 3, 2, oneName, 1, garbage)), "damaged"},
        {"far too long", std::string("creation=") + std::string(kShareMaxText, 'A'), "too long"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SharedCreation back;
        back.width = 77;  // untouched on failure
        std::string reason;
        EXPECT_FALSE(DecodeShareLink(k.text, &back, &reason));
        // Looks for a fragment only, so a sentence can be reworded around it, yet a refusal for
        // the wrong reason still fails.
        EXPECT_NE(reason.find(k.says), std::string::npos) << reason;
        EXPECT_EQ(back.width, 77);
    }
}

// A small link may claim the largest playfield and unpack to it: the header
// bounds what is unpacked, so it opens (all empty) instead of growing.
TEST(ShareLink, SmallLinkOfTheLargestPlayfieldUnpacksToExactlyIt) {
    const std::vector<uint8_t> cells(static_cast<size_t>(kShareMaxSide) * kShareMaxSide, 0);
    const std::string text = Link(Packed(1, kShareMaxSide, kShareMaxSide, {}, 0, Deflate(cells)));
    // Makes sure the link really is small for what it unpacks to: 8,000 characters carry at most
    // 6,000 bytes.
    EXPECT_LT(text.size(), 8000u);
    SharedCreation back;
    std::string reason;
    ASSERT_TRUE(DecodeShareLink(text, &back, &reason)) << reason;
    EXPECT_EQ(back.cells.size(), cells.size());
}

TEST(ShareLink, EncodeRefusesNoPlayfield) {
    SharedCreation c = Creation(3, 2);
    // Leaves five cells for a size of 3 x 2, so the encoder has to compare the count with the size
    // before it packs.
    c.cells.pop_back();
    std::string text, reason;
    EXPECT_FALSE(EncodeShareLink(c, &text, &reason));
    EXPECT_FALSE(reason.empty());
    SharedCreation none;
    EXPECT_FALSE(EncodeShareLink(none, &text, &reason));
}

}  // namespace
