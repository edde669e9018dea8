// Loading games: damaged files, sizes, pixel values as ids, and colours
// mapped to the nearest palette entries.
#include <filesystem>
#include <random>

#include "screen/save_load.h"
#include "screen/screen.h"
#include "tests/formats/image_files.h"

using namespace image_files;

namespace {

// Fixture for the load tests. A test writes picture files into dir, loads them into the game from
// MarkedGame, and compares cells, size, presence and shown messages with what it expects.
class LoadTest : public GameTest {
protected:
    // A 150 x 140 playfield with a known pattern, a distinct palette and a
    // presence table that no recomputation would give.
    GameState& MarkedGame() {
        GameState& g = Load(nullptr, 150, 140);
        SetDistinctPalette(g);
        LastElement(g) = kMaxConfigElement;  // every id a configuration can define
        // The cells hold ids 0 to 4 only; cell (5, 7), for example, is (5 + 14) % 5 = 4. Tests
        // rely on this when they look for a changed cell or a recomputed presence table.
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 150; ++x) SetCell(g, x, y, (x + 2 * y) % 5);
        // Marks 0, 3, 6 and so on up to 255. A recount of cells 0 to 4 would set 1, 2 and 4 and
        // clear 6, so a load that touches the table can't go unnoticed.
        for (int e = 0; e < 256; ++e) g.elementPresent[e] = uint8_t(e % 3 == 0);
        return g;
    }
    // Returns a copy, so a table taken before a load can be compared with the one after it.
    std::vector<uint8_t> Presence(const GameState& g) {
        return std::vector<uint8_t>(g.elementPresent, g.elementPresent + 256);
    }
    // Saves a game of width x height with cells id(x, y) to `path`.
    template <class IdFn>
    void SaveCells(const std::string& path, int width, int height, IdFn id) {
        // The picture is built in a game of its own, so the game under test keeps its cells, size
        // and presence while the file is made.
        GameState* other = MakeGame(nullptr, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetCell(*other, x, y, id(x, y));
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void.
        ASSERT_TRUE(SaveGameFile(*other, path.c_str()));
        FreeGame(other);
    }
    ScratchDir dir;
};

// Gives the first size bytes as a new vector and leaves the source alone. A size beyond the end is
// clamped, so it yields the whole file instead of reading past it.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

}  // namespace

// Makes one good PNG and one good BMP, derives broken variants from their bytes, and loads each
// variant both by id and by colour. Each load must show exactly one message that names the file,
// and must leave the cells and the presence table alone.
TEST_F(LoadTest, DamagedFilesLeaveTheGameAsItWas) {
    // A width of 200 is a multiple of four, so the BMP rows carry no padding and one row is
    // exactly 200 bytes. The one-row-short case depends on that.
    SaveCells(dir.file("good.png"), 200, 180, [](int x, int y) { return (x * y) % 251; });
    SaveCells(dir.file("good.bmp"), 200, 180, [](int x, int y) { return (x * y) % 251; });
    std::vector<uint8_t> png = ReadBytes(dir.file("good.png"));
    std::vector<uint8_t> bmp = ReadBytes(dir.file("good.bmp"));
    std::vector<Chunk> chunks = PngChunks(png);
    std::vector<uint8_t> badCrc = png;
    // A chunk's offset points at its data, and IHDR data starts with the big-endian width.
    // Flipping this bit turns 200 (0x00C8) into 0x40C8, a plausible width that only the checksum
    // gives away.
    badCrc[chunks[0].offset + 2] ^= 0x40;  // IHDR width, CRC left stale
    std::vector<uint8_t> badSignature = png;
    badSignature[1] = 'X';
    std::vector<uint8_t> badDepth = png;
    // Byte 8 of the IHDR data is the bit depth. The checksum is renewed afterwards, so the depth
    // itself is what has to be refused and not a stale CRC.
    badDepth[chunks[0].offset + 8] = 7;  // no such bit depth
    FixCrc(badDepth, chunks[0]);
    // The edits and cuts below use fixed BMP offsets, so the file has to be long enough to hold
    // them.
    ASSERT_GT(bmp.size(), 1000u);
    std::vector<uint8_t> zeroWidth = bmp;
    // Bytes 18 to 21 are the little-endian width: 14 bytes of file header, then the 4-byte size
    // field of the info header.
    for (int i = 18; i < 22; ++i) zeroWidth.at(i) = 0;
    std::vector<uint8_t> badDepthBmp = bmp;
    badDepthBmp.at(28) = 3;  // no such bits per pixel

    // The PNG cuts follow the chunk layout. Cutting at chunks[1].offset keeps that chunk's length
    // and type but none of its data, and chunks[2].offset - 8 ends just before the third chunk
    // begins. For the BMP, 54 is the 14-byte file header plus a 40-byte info header, and 500 more
    // bytes leave 125 of the 256 four-byte palette entries.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty.png", {}},
        {"empty.bmp", {}},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}},
        {"text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"signature-only.png", Cut(png, 8)},
        {"header-only.png", Cut(png, chunks[1].offset)},
        {"no-image-data.png", Cut(png, chunks[2].offset - 8)},
        {"half-image-data.png", Cut(png, chunks[2].offset + chunks[2].length / 2)},
        {"all-but-the-last-bytes.png", Cut(png, png.size() - 20)},
        {"bad-crc.png", badCrc},
        {"bad-signature.png", badSignature},
        {"bad-depth.png", badDepth},
        {"header-only.bmp", Cut(bmp, 54)},
        {"palette-cut.bmp", Cut(bmp, 54 + 500)},
        {"half-pixels.bmp", Cut(bmp, bmp.size() / 2)},
        {"one-row-short.bmp", Cut(bmp, bmp.size() - 200)},
        {"zero-width.bmp", zeroWidth},
        {"bad-depth.bmp", badDepthBmp},
    };
    GameState& g = MarkedGame();
    // Taken once, before the loop, so a small change made by any of the failed loads still shows
    // in the later comparisons.
    std::vector<uint8_t> before = Snapshot(g);
    std::vector<uint8_t> presence = Presence(g);
    for (const Case& c : cases) {
        for (bool mapColours : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (mapColours ? " mapped" : " as ids"));
            WriteBytes(dir.file(c.name), c.bytes);
            // Cleared before each load, so the count below belongs to that load alone.
            gShownMessages.clear();
            LoadGame(g, dir.file(c.name).c_str(), mapColours);
            EXPECT_TRUE(Snapshot(g) == before);
            EXPECT_TRUE(Presence(g) == presence);
            // This must be an ASSERT, because the next line reads the first message and there may
            // be none.
            ASSERT_EQ(gShownMessages.size(), 1u);
            EXPECT_NE(gShownMessages[0].find(dir.file(c.name)), std::string::npos) << gShownMessages[0];
        }
    }
    // A file that isn't there must be reported with the system's own reason, again without
    // touching the cells.
    gShownMessages.clear();
    LoadGame(g, dir.file("missing.png").c_str(), false);
    ASSERT_EQ(gShownMessages.size(), 1u);
    EXPECT_NE(gShownMessages[0].find("No such file"), std::string::npos) << gShownMessages[0];
    EXPECT_TRUE(Snapshot(g) == before);
}

// Cuts both formats at regular steps from the empty file up to almost the whole one. A cut may
// fall in a header, the palette or the pixel data, and each must give one message and leave the
// game unchanged.
TEST_F(LoadTest, TruncatedFilesAtEveryCutAreRefused) {
    // 130 cells make BMP rows of 132 bytes, so some cuts can also fall in the row padding.
    SaveCells(dir.file("good.png"), 130, 125, [](int x, int y) { return (x ^ y) & 0xFF; });
    SaveCells(dir.file("good.bmp"), 130, 125, [](int x, int y) { return (x ^ y) & 0xFF; });
    GameState& g = MarkedGame();
    std::vector<uint8_t> before = Snapshot(g);
    for (const char* name : {"good.png", "good.bmp"}) {
        std::vector<uint8_t> whole = ReadBytes(dir.file(name));
        // A PNG may lose its final IEND chunk (12 bytes) and still be whole.
        size_t shortest = std::string(name).find(".png") != std::string::npos ? 12 : 1;
        // The bound keeps the cut shorter than the shortest file that may still load: for a PNG at
        // least 13 bytes are missing. The step of 97 is one more than a multiple of four, so
        // successive cuts land on different bytes of the four-byte fields.
        for (size_t size = 0; size + shortest < whole.size(); size += 97) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(size));
            // The length goes in front of the name, as in "97-good.png", so the extension stays at
            // the end and each cut has its own file.
            std::string path = dir.file(std::to_string(size) + "-" + name);
            WriteBytes(path, Cut(whole, size));
            gShownMessages.clear();
            LoadGame(g, path.c_str(), false);
            EXPECT_EQ(gShownMessages.size(), 1u);
            EXPECT_TRUE(Snapshot(g) == before);
        }
    }
}

// Checks both ends of the range for each side separately. 122 and 1920 are accepted, while 121 and
// 1921 are refused with a message that gives the picture's size and the limits.
TEST_F(LoadTest, BmpOutsideItsSizeRangeIsRefusedWithItsLimits) {
    SDL_Color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = SDL_Color{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // In each row one side sits at or near a limit while the other is well inside or at its own
    // limit, so a check that looks at only one side fails. A row expects a message exactly when it
    // expects no load.
    struct Case {
        int width, height;
        bool loaded;
        bool message;
    } cases[] = {
        {121, 200, false, true}, {200, 121, false, true}, {1921, 130, false, true},
        {130, 1921, false, true}, {122, 122, true, false}, {1920, 130, true, false},
        {130, 1905, true, false}, {130, 1920, true, false},
    };
    GameState& g = MarkedGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // An earlier row may have loaded a picture of another size, so each row starts again from
        // the same playfield and cells.
        SetPlayfieldSize(g, 150, 140);
        FillCells(g, 4);
        for (int e = 0; e < 256; ++e) g.elementPresent[e] = 1;
        std::vector<uint8_t> before = Snapshot(g);
        std::string path = dir.file("sized.bmp");
        ASSERT_TRUE(WriteIndexedBmp(path, c.width, c.height, palette, [](int x, int y) { return (x + y) % 7; }));
        gShownMessages.clear();
        LoadGame(g, path.c_str(), false);
        ASSERT_EQ(gShownMessages.size(), c.message ? 1u : 0u);
        if (c.message) {
            // The player learns the picture's size and the real limits.
            std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_NE(gShownMessages[0].find(size), std::string::npos) << gShownMessages[0];
            EXPECT_NE(gShownMessages[0].find("from 122 to 1920 cells wide and high"), std::string::npos)
                << gShownMessages[0];
        }
        if (c.loaded) {
            EXPECT_EQ(g.playfieldWidth, c.width);
            EXPECT_EQ(g.playfieldHeight, c.height);
            // The bottom-right cell shows that the last row and column arrived in their places.
            // For 130 x 1905 it is (130 + 1905 - 2) % 7 = 2033 % 7 = 3.
            EXPECT_EQ(Cell(g, c.width - 1, c.height - 1), (c.width + c.height - 2) % 7);
        } else {
            EXPECT_TRUE(Snapshot(g) == before);
        }
    }
}

// Unlike a BMP, a PNG has no lower limit of 122 cells, so even 1 x 1 becomes the playfield. Only a
// side above 1920 is refused.
TEST_F(LoadTest, PngOfAnySizeAWindowCanHoldBecomesThePlayfield) {
    struct Case {
        int width, height;
        bool loaded;
    } cases[] = {
        {1, 1, true}, {3, 700, true}, {1920, 1920, true}, {1921, 5, false}, {5, 1921, false},
    };
    GameState& g = MarkedGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SetPlayfieldSize(g, 150, 140);
        std::vector<uint8_t> before = Snapshot(g);
        PngSpec spec{c.width, c.height, PNG_COLOR_TYPE_PALETTE, 8, {}, {}};
        // All 256 entries share one colour, so the expected cells can only come from the palette
        // indexes. A load that went by colour couldn't tell the pixels apart.
        spec.palette.assign(256, png_color{1, 2, 3});
        // The samples count on from row to row, so a wrong row length shifts the ids. In the 3 x
        // 700 picture the last sample is 2099 % 11 = 9.
        for (int i = 0; i < c.width * c.height; ++i) spec.samples.push_back(i % 11);
        ASSERT_TRUE(WritePng(dir.file("sized.png"), spec));
        gShownMessages.clear();
        LoadGame(g, dir.file("sized.png").c_str(), false);
        if (c.loaded) {
            EXPECT_TRUE(gShownMessages.empty());
            EXPECT_EQ(g.playfieldWidth, c.width);
            EXPECT_EQ(g.playfieldHeight, c.height);
            EXPECT_EQ(Cell(g, c.width - 1, c.height - 1), (c.width * c.height - 1) % 11);
        } else {
            ASSERT_EQ(gShownMessages.size(), 1u);
            EXPECT_NE(gShownMessages[0].find("1920 wide"), std::string::npos) << gShownMessages[0];
            EXPECT_TRUE(Snapshot(g) == before);
        }
    }
}

// When colours aren't mapped, the id is the first byte of the unpacked pixel: the index, the grey
// value or the red value. Further channels, alpha and the low byte of 16-bit samples play no part.
TEST_F(LoadTest, IdsAreTakenFromTheFirstByteOfEachPixel) {
    // Four pixels per case, in one row; ids expected for each.
    std::vector<png_color> palette(16, png_color{0, 0, 0});
    // Samples are listed channel by channel. A 16-bit sample gives its high byte, so 0x1234
    // becomes 0x12 and 0x00FF becomes 0. Samples of 1 or 4 bits keep their value without being
    // scaled up, so a 1-bit 1 is id 1 and not 255.
    struct Case {
        const char* what;
        PngSpec spec;
        std::vector<int> ids;
    } cases[] = {
        {"8-bit indexed", {4, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 9, 200, 255}, std::vector<png_color>(256)},
         {0, 9, 200, 255}},
        {"4-bit indexed", {4, 1, PNG_COLOR_TYPE_PALETTE, 4, {1, 15, 0, 7}, palette}, {1, 15, 0, 7}},
        {"1-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 1, 1}, {}}, {1, 0, 1, 1}},
        {"8-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 6, 7, 8}, {}}, {5, 6, 7, 8}},
        {"16-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 16, {0x1234, 0xFF00, 0x00FF, 0}, {}}, {0x12, 0xFF, 0, 0}},
        {"grey and alpha", {4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 90, 2, 91, 3, 92, 4, 93}, {}}, {1, 2, 3, 4}},
        {"RGB", {4, 1, PNG_COLOR_TYPE_RGB, 8, {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}, {}},
         {10, 20, 30, 40}},
        {"RGBA 16-bit",
         {4, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
          {0x0A00, 1, 1, 1, 0x1400, 1, 1, 1, 0x1E00, 1, 1, 1, 0x2800, 1, 1, 1}, {}},
         {10, 20, 30, 40}},
    };
    GameState& g = MarkedGame();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In an interlaced PNG the pixels of a row are spread over several passes. Here pixel 0
        // comes in pass 1, pixel 2 in pass 4, and pixels 1 and 3 in pass 6, so the loader has to
        // put the row together again.
        for (bool interlaced : {false, true}) {
            c.spec.interlaced = interlaced;
            ASSERT_TRUE(WritePng(dir.file("ids.png"), c.spec));
            gShownMessages.clear();
            LoadGame(g, dir.file("ids.png").c_str(), false);
            // The streamed text is only evaluated when the check fails, and then there is a first
            // message to read.
            ASSERT_TRUE(gShownMessages.empty()) << gShownMessages[0];
            ASSERT_EQ(g.playfieldWidth, 4);
            for (int x = 0; x < 4; ++x) EXPECT_EQ(Cell(g, x, 0), c.ids[x]) << x;
        }
    }
}

// An id must be the stored index whatever colour the picture gives it. The reversed palette makes
// the two differ: index 3 has red 252, so reading colours would show at once.
TEST_F(LoadTest, BmpIdsIgnoreThePicturesOwnPalette) {
    SDL_Color reversed[256];
    for (int i = 0; i < 256; ++i) reversed[i] = SDL_Color{uint8_t(255 - i), uint8_t(i), 0, 0};
    GameState& g = MarkedGame();
    // The width of 130 isn't a multiple of four, so each row ends in two padding bytes that must
    // not slip into the next row of cells.
    ASSERT_TRUE(WriteIndexedBmp(dir.file("ids.bmp"), 130, 125, reversed, [](int x, int y) { return (x * 3 + y) % 256; }));
    LoadGame(g, dir.file("ids.bmp").c_str(), false);
    ASSERT_EQ(g.playfieldWidth, 130);
    // Steps of 7 rows and 3 columns sample the whole area without comparing each cell.
    for (int y = 0; y < 125; y += 7)
        for (int x = 0; x < 130; x += 3) ASSERT_EQ(Cell(g, x, y), (x * 3 + y) % 256) << x << "," << y;
}

// Compares each mapped cell with NearestEntry, which serves as the reference answer, for random
// pixels with and without an alpha channel.
TEST_F(LoadTest, TruecolourPngMapsEveryPixelToTheNearestPaletteEntry) {
    GameState& g = MarkedGame();
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE(colourType);
        int channels = ChannelsOf(colourType);
        PngSpec spec{60, 50, colourType, 8, {}, {}};
        // For RGBA the alpha samples are random too. The expected entry is computed from red,
        // green and blue alone, so alpha must have no influence.
        for (int i = 0; i < 60 * 50 * channels; ++i) spec.samples.push_back(int(random() % 256));
        // Exact palette colours map to their own entries.
        for (int i = 0; i < 40; ++i) {
            // The first 40 pixels of the top row take every sixth palette colour, from entry 0 to
            // entry 39 * 6 = 234. Each colour needs to be unique in the palette, or another entry
            // could be an equally good answer.
            const Colour& c = g.elementColour[i * 6];
            spec.samples[size_t(i) * channels] = c.r;
            spec.samples[size_t(i) * channels + 1] = c.g;
            spec.samples[size_t(i) * channels + 2] = c.b;
        }
        ASSERT_TRUE(WritePng(dir.file("colours.png"), spec));
        LoadGame(g, dir.file("colours.png").c_str(), true);
        ASSERT_EQ(g.playfieldWidth, 60);
        ASSERT_EQ(g.playfieldHeight, 50);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(Cell(g, i, 0), i * 6);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
                // Samples lie row by row with the channels side by side. In the RGB picture, pixel
                // (2, 1) starts at sample (60 + 2) * 3 = 186.
                const int* p = &spec.samples[(size_t(y) * 60 + x) * channels];
                ASSERT_EQ(Cell(g, x, y), NearestEntry(g, p[0], p[1], p[2])) << x << "," << y;
            }
        }
    }
}

// With colour mapping on, a sample is first turned into the colour it shows, by scaling greys to
// 0..255 or looking up the picture's palette. That colour then picks the entry.
TEST_F(LoadTest, GreyAndIndexedPngsMapByTheColoursTheyShow) {
    GameState& g = MarkedGame();
    // Pure black, white and three greys sit in the palette at known places.
    g.elementColour[17] = Colour{0, 0, 0, 0};
    // The greys 85 and 170 are thirds of 255, which are the values that 2-bit samples 1 and 2
    // stand for once scaled.
    g.elementColour[42] = Colour{255, 255, 255, 0};
    g.elementColour[99] = Colour{85, 85, 85, 0};
    g.elementColour[133] = Colour{170, 170, 170, 0};
    g.elementColour[200] = Colour{200, 10, 10, 0};
    SetScreenPalette(g);
    std::vector<png_color> palette = {{255, 255, 255}, {200, 10, 10}, {0, 0, 0}, {85, 85, 85}};
    // A 2-bit grey of 2 shows 2 * 85 = 170 and so gives entry 133; a 16-bit 0x5555 shows 85 and
    // gives entry 99. Alpha doesn't blend: white with alpha 0 is still white, entry 42. An indexed
    // sample of 3 goes through the picture's palette to 85 grey, again entry 99.
    struct Case {
        const char* what;
        PngSpec spec;
        std::vector<int> ids;
    } cases[] = {
        {"1-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0}, {}}, {17, 42, 42, 17}},
        {"2-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3}, {}}, {17, 99, 133, 42}},
        {"8-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 85, 170, 255}, {}}, {17, 99, 133, 42}},
        {"16-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 16, {0, 0x5555, 0xAAAA, 0xFFFF}, {}}, {17, 99, 133, 42}},
        {"grey and alpha", {4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 0, 0, 9, 170, 255, 85, 30}, {}},
         {42, 17, 133, 99}},
        {"8-bit indexed", {4, 1, PNG_COLOR_TYPE_PALETTE, 8, {3, 2, 1, 0}, palette}, {99, 17, 200, 42}},
        {"2-bit indexed", {4, 1, PNG_COLOR_TYPE_PALETTE, 2, {1, 0, 3, 2}, palette}, {200, 42, 99, 17}},
        {"16-bit RGB",
         {4, 1, PNG_COLOR_TYPE_RGB, 16,
          {0xC800, 0x0A00, 0x0A00, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0x5555, 0x5555, 0x5555}, {}},
         {200, 17, 42, 99}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WritePng(dir.file("grey.png"), c.spec));
        gShownMessages.clear();
        LoadGame(g, dir.file("grey.png").c_str(), true);
        ASSERT_TRUE(gShownMessages.empty()) << gShownMessages[0];
        ASSERT_EQ(g.playfieldWidth, 4);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Cell(g, x, 0), c.ids[x]) << x;
    }
}

// Loads the same pattern once as truecolour and once as 8-bit indexed, and expects identical cells
// from both, because only the colours shown should count.
TEST_F(LoadTest, BmpColoursMapToThePaletteEntriesThatShowThem) {
    GameState& g = MarkedGame();
    g.elementColour[5] = Colour{255, 0, 0, 0};
    g.elementColour[6] = Colour{0, 0, 255, 0};
    g.elementColour[7] = Colour{255, 255, 255, 0};
    // The entries other than 5, 6 and 7 share one green that the pictures don't contain, so an
    // exact match exists only at those three.
    for (int i = 8; i < 256; ++i) g.elementColour[i] = Colour{40, 200, 40, 0};
    for (int i = 0; i < 5; ++i) g.elementColour[i] = Colour{40, 200, 40, 0};
    SetScreenPalette(g);
    // Blocks of 10 x 10 cells cycle through red, blue and white, written as 0xRRGGBB. At (25, 10)
    // the sum is 2 + 1 = 3, which wraps to 0 and gives red.
    auto colourAt = [](int x, int y) -> uint32_t {
        const uint32_t colours[3] = {0xFF0000, 0x0000FF, 0xFFFFFF};
        return colours[(x / 10 + y / 10) % 3];
    };
    // Uses the same block formula as colourAt, so red, blue and white correspond to ids 5, 6 and
    // 7.
    auto idAt = [](int x, int y) { return 5 + (x / 10 + y / 10) % 3; };
    ASSERT_TRUE(WriteTruecolourBmp(dir.file("true.bmp"), 130, 124, colourAt));
    // An 8-bit picture whose palette holds the colours at other places.
    SDL_Color own[256] = {};
    // Indexes 1 to 3 hold the colours of ids 5 to 7, hence the "- 4" when the file is written.
    // Taking the indexes for ids would give 1 to 3 and fail.
    own[1] = SDL_Color{255, 0, 0, 0};
    own[2] = SDL_Color{0, 0, 255, 0};
    own[3] = SDL_Color{255, 255, 255, 0};
    ASSERT_TRUE(WriteIndexedBmp(dir.file("indexed.bmp"), 130, 124, own,
                                [&](int x, int y) { return idAt(x, y) - 4; }));
    for (const char* name : {"true.bmp", "indexed.bmp"}) {
        SCOPED_TRACE(name);
        // Wipes the cells of the previous file, so the second one can't pass on what the first one
        // left.
        FillCells(g, 0);
        LoadGame(g, dir.file(name).c_str(), true);
        ASSERT_EQ(g.playfieldWidth, 130);
        ASSERT_EQ(g.playfieldHeight, 124);
        for (int y = 0; y < 124; ++y)
            for (int x = 0; x < 130; ++x) ASSERT_EQ(Cell(g, x, y), idAt(x, y)) << x << "," << y;
    }
}

// Only ids up to LastElement may result from a load by colour, even where a higher id has the very
// colour of the pixel. The same pixels are tried through three kinds of file.
TEST_F(LoadTest, PicturesLoadedByColourGiveOnlyDefinedElements) {
    // Six elements whose colours lie close together (a coarse colour cube
    // would merge them); the undefined ids and the frame ids hold white and
    // the exact colours too, and must never be chosen.
    GameState& g = MarkedGame();
    const Colour defined[6] = {{0, 0, 0, 0},       {238, 214, 175, 0}, {230, 210, 160, 0},
                               {120, 120, 120, 0}, {128, 128, 128, 0}, {250, 250, 250, 0}};
    // Makes 0 to 5 the defined ids. This has to be in place before the loads, since the choice of
    // entries depends on it.
    LastElement(g) = 5;
    for (int i = 0; i < 256; ++i) g.elementColour[i] = i < 6 ? defined[i] : Colour{255, 255, 255, 0};
    // Runs after the white fill and overwrites part of it, so ids 6 to 11 become exact twins of 0
    // to 5.
    for (int i = 6; i < 12; ++i) g.elementColour[i] = defined[i - 6];
    SetScreenPalette(g);
    // 0xE9D3A1 is (233, 211, 161). Its squared distance is 9 + 1 + 1 = 11 to id 2 but 25 + 9 + 196
    // = 230 to id 1, so id 2 wins. 0x7C7C7C is 124 grey, equally far from 120 and 128, and the
    // lower id, 3, is expected.
    struct Pixel {
        uint32_t colour;
        int id;
    } pixels[] = {
        {0xEED6AF, 1}, {0xE6D2A0, 2}, {0x787878, 3}, {0x808080, 4}, {0xFAFAFA, 5},
        {0xFFFFFF, 5},  // white: the nearest defined colour, not a frame wall
        {0x000000, 0}, {0x7C7C7C, 3}, {0xE9D3A1, 2},
    };
    const int count = int(sizeof pixels / sizeof pixels[0]);
    auto colourAt = [&](int x, int) { return pixels[x % count].colour; };
    ASSERT_TRUE(WriteTruecolourBmp(dir.file("true.bmp"), 130, 124, colourAt));
    PngSpec spec{130, 124, PNG_COLOR_TYPE_RGB, 8, {}, {}};
    // The shifts 16, 8 and 0 take out red, green and blue in the order a PNG stores them; 0xEED6AF
    // becomes 238, 214, 175.
    for (int y = 0; y < 124; ++y)
        for (int x = 0; x < 130; ++x)
            for (int shift : {16, 8, 0}) spec.samples.push_back(int(colourAt(x, y) >> shift & 0xFF));
    ASSERT_TRUE(WritePng(dir.file("true.png"), spec));
    SDL_Color own[256] = {};
    for (int i = 0; i < count; ++i)
        own[i] = SDL_Color{uint8_t(pixels[i].colour >> 16), uint8_t(pixels[i].colour >> 8), uint8_t(pixels[i].colour), 0};
    ASSERT_TRUE(WriteIndexedBmp(dir.file("indexed.bmp"), 130, 124, own, [&](int x, int) { return x % count; }));
    for (const char* name : {"true.bmp", "true.png", "indexed.bmp"}) {
        SCOPED_TRACE(name);
        FillCells(g, 0);
        LoadGame(g, dir.file(name).c_str(), true);
        ASSERT_EQ(g.playfieldWidth, 130);
        // The colour depends on the column alone, so a single row checks the whole set of colours.
        for (int x = 0; x < 130; ++x) ASSERT_EQ(Cell(g, x, 77), pixels[x % count].id) << x;
    }
}

// After a successful load the table must hold exactly the ids in the new cells. After a BMP
// refused for its size it must match the cells that stayed, unlike after a damaged file, which
// leaves the table alone.
TEST_F(LoadTest, PresenceIsRecomputedAfterEveryLoad) {
    SaveCells(dir.file("few.png"), 130, 130, [](int x, int y) { return x < 65 ? 7 : 200; });
    SDL_Color grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = SDL_Color{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // A width of 100 is below the BMP minimum of 122, so id 9 must never reach the cells or the
    // table.
    ASSERT_TRUE(WriteIndexedBmp(dir.file("small.bmp"), 100, 130, grey, [](int, int) { return 9; }));
    struct Case {
        const char* name;
        std::vector<int> present;
    } cases[] = {
        {"few.png", {7, 200}},
        // A BMP ignored for its size still brings presence up to date.
        {"small.bmp", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = MarkedGame();  // cells 0..4, presence of every third id
        LoadGame(g, dir.file(c.name).c_str(), false);
        // Compares the whole table, so leftover marks from MarkedGame, such as 6 or 9, fail the
        // test as surely as missing ones.
        std::vector<uint8_t> expected(256, 0);
        for (int e : c.present) expected[e] = 1;
        EXPECT_EQ(Presence(g), expected);
    }
}

// Pairs names and contents that disagree. LooksLikePng and LoadGame must both go by the contents.
TEST_F(LoadTest, TheFileItselfSaysWhetherItIsPngOrBmp) {
    // An upper-case extension is a PNG; a BMP that an older game saved
    // under a ".PNG" name, or a PNG named ".bmp", still loads by what it is.
    SDL_Color grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = SDL_Color{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    SaveCells(dir.file("LEVEL.PNG"), 130, 125, [](int x, int) { return x % 3; });
    WriteBytes(dir.file("png-inside.bmp"), ReadBytes(dir.file("LEVEL.PNG")));
    ASSERT_TRUE(WriteIndexedBmp(dir.file("old.PNG"), 130, 125, grey, [](int x, int) { return x % 3; }));
    ASSERT_TRUE(WriteIndexedBmp(dir.file("old-bmp"), 130, 125, grey, [](int x, int) { return x % 3; }));
    ASSERT_TRUE(WriteIndexedBmp(dir.file("bmp-inside.png"), 130, 125, grey, [](int x, int) { return x % 3; }));
    struct Case { const char* name; bool png; } cases[] = {
        {"LEVEL.PNG", true}, {"png-inside.bmp", true}, {"old.PNG", false}, {"old-bmp", false}, {"bmp-inside.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LooksLikePng(dir.file(c.name).c_str()), c.png);
        GameState& g = MarkedGame();
        gShownMessages.clear();
        LoadGame(g, dir.file(c.name).c_str(), false);
        EXPECT_TRUE(gShownMessages.empty());
        EXPECT_EQ(g.playfieldWidth, 130);
        // The pictures hold 5 % 3 = 2 here, while MarkedGame has 4 in this cell, so a load that
        // did nothing is noticed.
        EXPECT_EQ(Cell(g, 5, 7), 2);
    }
}

// Overwrites a few random bytes per round and doesn't predict whether the load succeeds. It only
// checks what must hold either way, so it also suits damage that happens to be harmless.
TEST_F(LoadTest, MutatedFilesNeverHarmTheGame) {
    // Random damage anywhere in the file: each load either succeeds with a
    // playfield a window can hold, or leaves everything as it was.
    SaveCells(dir.file("good.png"), 130, 125, [](int x, int y) { return (x * 5 + y) % 256; });
    SaveCells(dir.file("good.bmp"), 130, 125, [](int x, int y) { return (x * 5 + y) % 256; });
    std::mt19937 random(99);
    GameState& g = MarkedGame();
    for (const char* name : {"good.png", "good.bmp"}) {
        std::vector<uint8_t> whole = ReadBytes(dir.file(name));
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            std::vector<uint8_t> bytes = whole;
            int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i) {
                // Mostly the headers, where damage matters most.
                size_t at = random() % 3 ? random() % std::min<size_t>(bytes.size(), 80) : random() % bytes.size();
                // The new byte may equal the old one, and a later change may hit the same place,
                // so a round can even leave the file intact.
                bytes[at] = uint8_t(random());
            }
            std::string path = dir.file(std::string("mutated-") + name);
            WriteBytes(path, bytes);
            // An earlier round may have loaded a picture of another size, so the playfield is set
            // back before the snapshot is taken.
            SetPlayfieldSize(g, 150, 140);
            std::vector<uint8_t> before = Snapshot(g);
            gShownMessages.clear();
            // Odd rounds map colours and even rounds take ids, so both ways of loading meet
            // damaged data.
            LoadGame(g, path.c_str(), round % 2 == 1);
            ASSERT_NE(g.screen, nullptr);
            // A message means the load was refused, and a refused load must not have changed
            // anything.
            if (!gShownMessages.empty()) {
                EXPECT_TRUE(Snapshot(g) == before);
            }
            EXPECT_GE(g.playfieldWidth, 1);
            EXPECT_LE(g.playfieldWidth, 1920);
            EXPECT_GE(g.playfieldHeight, 1);
            EXPECT_LE(g.playfieldHeight, 1920);
        }
    }
}
