// Stamp files: the saved-game PNG of a piece plus the names of its
// elements, read back into this world or another whose ids differ.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/save_load.h"
#include "screen/stamps.h"
#include "tests/support/test_support.h"

namespace {

// World A and world B hold some of the same elements under other ids.
const char* const kWorldA =
    "Group G 1 Text G\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element G Sand 230 200 120 0 0 0 1 0 Sand 1 Text Sand\n"
    "Element G Water 30 90 255 0 0 0 1 0 Water 2 Text Water\n"
    "Element G Lava 255 80 0 0 0 0 1 0 Lava 3 Text Lava\n";
const char* const kWorldB =
    "Group G 1 Text G\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element G Water 30 90 255 0 0 0 1 0 Water 1 Text Water\n"
    "Element G Stone 120 120 120 0 0 0 1 0 Stone 2 Text Stone\n"
    "Element G Sand 230 200 120 0 0 0 1 0 Sand 3 Text Sand\n"
    "Element G Fire 250 70 10 0 0 0 1 0 Fire 4 Text Fire\n";

DecodedGame Piece(int w, int h, std::vector<uint8_t> cells) {
    DecodedGame piece;
    piece.width = w;
    piece.height = h;
    piece.cells = std::move(cells);
    return piece;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// One PNG chunk of `type` holding `data`, with its CRC.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    PutBe32(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    PutBe32(chunk, uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(data.size() + 4))));
    return chunk;
}

// A chunk of `type` laid out as zTXt and iCCP are (a key, deflate, the
// packed data) whose data unpacks to `size` blanks: a few kilobytes in
// the file for megabytes in memory.
std::vector<uint8_t> BigPackedChunk(const char* type, const std::string& key, size_t size) {
    std::vector<uint8_t> text(size, ' ');
    uLongf packedSize = compressBound(uLong(size));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, text.data(), uLong(size), 9);
    std::vector<uint8_t> data(key.begin(), key.end());
    data.push_back(0);
    data.push_back(0);  // deflate
    data.insert(data.end(), packed.begin(), packed.begin() + long(packedSize));
    return PngChunk(type, data);
}

// `chunks` put into the PNG `png` just before its image data.
std::vector<uint8_t> WithChunksBeforeImage(std::vector<uint8_t> png, const std::vector<uint8_t>& chunks) {
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(reinterpret_cast<const char*>(&png[at + 4]), 4) == "IDAT") {
            png.insert(png.begin() + long(at), chunks.begin(), chunks.end());
            return png;
        }
        at += 12 + length;
    }
    return {};
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

class StampFileTest : public GameTest {
protected:
    // Saves `piece` as a stamp of world `config` and returns its path.
    std::string StampOf(const char* config, const DecodedGame& piece) {
        GameState& g = Load(config);
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(EncodeStamp(g, piece, &bytes, &reason)) << reason;
        std::string path = dir.file("stamp" + std::to_string(++made) + ".png");
        WriteBytes(path, bytes);
        return path;
    }
    ScratchDir dir;
    int made = 0;
};

TEST_F(StampFileTest, RoundTripKeepsCellsAndRecordsNames) {
    // Sand, Water, Lava, empty and an id no element has (7).
    DecodedGame piece = Piece(3, 2, {1, 2, 3, 0, 1, 7});
    std::string path = StampOf(kWorldA, piece);
    GameState& g = *game;
    DecodedGame back;
    std::string reason;
    ASSERT_TRUE(ReadStamp(g, path.c_str(), &back, &reason)) << reason;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    // Every named id comes back as it was; 7 has no name and goes by its
    // (black) colour to Empty.
    EXPECT_EQ(back.cells, (std::vector<uint8_t>{1, 2, 3, 0, 1, 0}));

    PngExtras extras;
    DecodedGame raw;
    ASSERT_EQ(DecodePng(g, path.c_str(), false, &raw, &reason, &extras), kLoaded);
    EXPECT_EQ(raw.cells, piece.cells);  // the file holds the ids themselves
    ASSERT_EQ(extras.texts.size(), 1u);
    EXPECT_EQ(extras.texts[0].first, kStampNamesKey);
    EXPECT_EQ(extras.texts[0].second, "0 Empty\n1 Sand\n2 Water\n3 Lava\n");

    // LOAD opens it as a saved game of the piece's size.
    ASSERT_EQ(LoadGameFile(g, path.c_str(), false), kLoaded);
    EXPECT_EQ(g.playfieldWidth, 3);
    EXPECT_EQ(g.playfieldHeight, 2);
    EXPECT_EQ(Cell(g, 2, 0), 3);
}

TEST_F(StampFileTest, NamesFindTheirElementsWhereIdsMoved) {
    std::string path = StampOf(kWorldA, Piece(4, 1, {1, 2, 0, 1}));
    GameState& b = Load(kWorldB);
    DecodedGame back;
    std::string reason;
    ASSERT_TRUE(ReadStamp(b, path.c_str(), &back, &reason)) << reason;
    // Sand 1 -> 3, Water 2 -> 1, empty stays empty.
    EXPECT_EQ(back.cells, (std::vector<uint8_t>{3, 1, 0, 3}));
}

TEST_F(StampFileTest, MissingNamesFallBackToTheNearestColourNeverTheFrame) {
    // Lava is not in world B: its orange goes to Fire. A cell holding the
    // frame's ids (254, 255) has no name and a grey or white colour: it
    // must become a defined element, never the frame again.
    std::string path = StampOf(kWorldA, Piece(3, 1, {3, 254, 255}));
    GameState& b = Load(kWorldB);
    DecodedGame back;
    std::string reason;
    ASSERT_TRUE(ReadStamp(b, path.c_str(), &back, &reason)) << reason;
    EXPECT_EQ(back.cells[0], 4);  // Fire
    for (uint8_t id : back.cells) EXPECT_LE(id, LastElement(b));
    EXPECT_EQ(back.cells[1], 3);  // white-ish grey 255 is nearest to Sand among B's colours
}

TEST_F(StampFileTest, AStampWithoutNamesMapsByColourLikeARightClickLoad) {
    GameState& a = Load(kWorldA);
    // A saved game of world A: no names.
    for (int y = 0; y < a.playfieldHeight; ++y)
        for (int x = 0; x < a.playfieldWidth; ++x) SetCell(a, x, y, (x + y) % 4);
    std::string path = dir.file("saved.png");
    ASSERT_TRUE(SaveGameFile(a, path.c_str()));
    GameState& b = Load(kWorldB);
    DecodedGame back;
    std::string reason;
    ASSERT_TRUE(ReadStamp(b, path.c_str(), &back, &reason)) << reason;
    ASSERT_EQ(LoadGameFile(b, path.c_str(), true), kLoaded);
    ASSERT_EQ(back.width, b.playfieldWidth);
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x)
            ASSERT_EQ(back.cells[static_cast<size_t>(y) * back.width + x], Cell(b, x, y)) << x << "," << y;
    EXPECT_EQ(Cell(b, 1, 0), 3);  // A's Sand by colour is B's Sand
}

TEST_F(StampFileTest, ALyingNameChunkCostsOnlyTheNamesItGarbles) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint8_t> expected;  // ids 1 2 3 of world A read in world B
    } cases[] = {
        {"names of ids the piece lacks", "9 Stone\n1 Sand\n", {3, 1, 4}},
        {"an id beyond 255", "300 Stone\n1 Sand\n", {3, 1, 4}},
        {"a name naming another element", "1 Stone\n2 Water\n", {2, 1, 4}},
        {"no digits, spaces in names", "x Sand\n1 Sand Dune\n 2 Water\n", {3, 1, 4}},
        {"a name longer than any name field", "1 " + std::string(400, 'S') + "\n", {3, 1, 4}},
        {"carriage returns and no final newline", "1 Sand\r\n2 Water", {3, 1, 4}},
        {"empty", "", {3, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& a = Load(kWorldA);
        const uint8_t ids[] = {1, 2, 3};
        std::vector<uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(EncodePngCells(a, ids, 3, 3, 1, kStampNamesKey, c.text.c_str(), &bytes, &reason));
        std::string path = dir.file("lying.png");
        WriteBytes(path, bytes);
        GameState& b = Load(kWorldB);
        DecodedGame back;
        ASSERT_TRUE(ReadStamp(b, path.c_str(), &back, &reason)) << reason;
        EXPECT_EQ(back.cells, c.expected);
    }
}

TEST_F(StampFileTest, ADamagedOrOversizedStampIsRefusedWithAReason) {
    GameState& g = Load(kWorldA);
    std::vector<uint8_t> good;
    std::string reason;
    DecodedGame piece = Piece(2, 2, {1, 2, 3, 0});
    ASSERT_TRUE(EncodeStamp(g, piece, &good, &reason));
    // A header claiming 5000 x 1: width at bytes 16..19 of the file.
    std::vector<uint8_t> wide = good;
    wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = 0x88;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"not a picture", std::vector<uint8_t>(200, 'x')},
        {"too wide", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("bad.png");
        WriteBytes(path, c.bytes);
        DecodedGame back;
        reason.clear();
        EXPECT_FALSE(ReadStamp(g, path.c_str(), &back, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(StampNamesTest, StampFileNamesSortNewestFirst) {
    const long long times[] = {0, 999, 1000, 1765000000000LL, 1765000000001LL, 1765000060000LL};
    for (size_t i = 1; i < sizeof times / sizeof times[0]; ++i) {
        SCOPED_TRACE(times[i]);
        EXPECT_LT(StampFileName(times[i]), StampFileName(times[i - 1]));
        EXPECT_EQ(StampFileName(times[i]).substr(StampFileName(times[i]).size() - 4), ".png");
    }
}

}  // namespace

TEST_F(StampFileTest, ChunksAroundThePixelsAreReadInBoundedMemory) {
    // A stamp whose names chunk is followed by 20 compressed text chunks
    // of 2 MB each, a colour profile of 2 MB and 40 unknown chunks: read
    // whole, the picture would take 80 MB; scaled to the file size a
    // player can be sent, gigabytes.
    std::string path = StampOf(kWorldA, Piece(3, 2, {1, 2, 3, 0, 1, 2}));
    std::vector<uint8_t> junk;
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> chunk = BigPackedChunk("zTXt", "Comment " + std::to_string(i), 2 << 20);
        junk.insert(junk.end(), chunk.begin(), chunk.end());
    }
    std::vector<uint8_t> profile = BigPackedChunk("iCCP", "icc", 2 << 20);
    junk.insert(junk.end(), profile.begin(), profile.end());
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> chunk = PngChunk("quUx", std::vector<uint8_t>(1000, uint8_t(i)));
        junk.insert(junk.end(), chunk.begin(), chunk.end());
    }
    std::vector<uint8_t> bytes = WithChunksBeforeImage(ReadFileBytes(path), junk);
    ASSERT_FALSE(bytes.empty());
    ASSERT_LT(bytes.size(), 200000u);
    std::string big = dir.file("big.png");
    WriteBytes(big, bytes);

    GameState& g = *game;
    PngExtras extras;
    DecodedGame raw;
    std::string reason;
    ASSERT_EQ(DecodePng(g, big.c_str(), false, &raw, &reason, &extras), kLoaded) << reason;
    EXPECT_EQ(raw.cells, (std::vector<uint8_t>{1, 2, 3, 0, 1, 2}));
    // The names chunk came first and is kept; of the rest, only a few
    // chunks of at most a megabyte each.
    ASSERT_FALSE(extras.texts.empty());
    EXPECT_EQ(extras.texts[0].first, kStampNamesKey);
    EXPECT_LE(extras.texts.size(), 16u);
    for (const auto& text : extras.texts) EXPECT_LE(text.second.size(), size_t(1) << 20) << text.first;

    // The stamp reads with its names, and LOAD takes the picture as a game.
    DecodedGame back;
    ASSERT_TRUE(ReadStamp(g, big.c_str(), &back, &reason)) << reason;
    EXPECT_EQ(back.cells, (std::vector<uint8_t>{1, 2, 3, 0, 1, 2}));
    ASSERT_EQ(LoadGameFile(g, big.c_str(), false), kLoaded);
    EXPECT_EQ(Cell(g, 2, 0), 3);
}
