// Button pictures: HEX bitmaps, Text words, BMP files, numbering and the
// size of the picture table.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "config/config.h"
#include "tests/support/test_support.h"

namespace {

// Its one element has no group and ends in "Text E", so picture 0 is taken before a test adds
// anything. That is why the tests look for their own picture at index 1.
const std::string kBase = "Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n";  // picture 0

class Pictures : public GameTest {
protected:
    // The picture an "Icon new" statement made from `words`.
    SDL_Surface* IconPicture(const std::string& words, int* number = nullptr) {
        // The statement gives its picture to the button at kCommandBase, so the picture number is
        // read from there instead of being assumed. The words must not contain a line break, or
        // the rest would be read as another statement.
        GameState& g = Load((kBase + "Icon new " + words + "\n").c_str());
        int n = g.buttonPicture[kCommandBase];
        if (number) *number = n;
        // A failed picture leaves -1 on the button, which must not be used as an index; callers
        // get a null surface instead.
        return n >= 0 ? g.pictureSurface[n] : nullptr;
    }
    static int Pixel(SDL_Surface* s, int x, int y) {
        // Reads one byte per pixel, so it only suits 8-bit surfaces. Rows are pitch bytes apart,
        // which may be more than the width: with a pitch of 32, pixel (3, 2) is byte 67.
        return static_cast<uint8_t*>(s->pixels)[y * s->pitch + x];
    }
};

// Eight hexadecimal digits are 32 bits, one row of the picture; the default 32 repeats give the
// full 256 digits.
std::string Rows(const std::string& row, int times = 32) {
    std::string digits;
    for (int i = 0; i < times; ++i) digits += row;
    return digits;
}

}  // namespace

TEST_F(Pictures, HexPixelsFollowTheirDigits) {
    struct Case {
        const char* what;
        std::string digits;
        // Gives the palette index wanted at a pixel. In "12480000" the digits are 0001, 0010, 0100
        // and 1000, which set x = 3, 6, 9 and 12. Lower-case a to d do not follow their bits: each
        // sets its whole group of four.
        int (*expected)(int x, int y);
    } cases[] = {
        {"all F fills the square", Rows("FFFFFFFF"), [](int, int) { return 1; }},
        {"all 0 is empty", Rows("00000000"), [](int, int) { return 0; }},
        {"8 then seven 0 sets the first pixel of every row", Rows("80000000"),
         [](int x, int) { return x == 0 ? 1 : 0; }},
        {"lower-case letters set all four pixels", Rows("a0b0c0d0"), [](int x, int) { return (x / 4) % 2 == 0 ? 1 : 0; }},
        {"most significant bit first", Rows("12480000"),
         [](int x, int) { return x == 3 || x == 6 || x == 9 || x == 12 ? 1 : 0; }},
        {"rows top to bottom", "FFFFFFFF" + Rows("00000000", 31), [](int, int y) { return y == 0 ? 1 : 0; }},
        {"a short source leaves the rest empty", "F", [](int x, int y) { return y == 0 && x < 4 ? 1 : 0; }},
        {"other characters draw nothing", Rows("GZ-.0000"), [](int, int) { return 0; }},
        {"digits beyond 256 are ignored", Rows("00000000") + "FFFF", [](int, int) { return 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = IconPicture("HEX " + c.digits + " 10 20 30");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->w, 32);
        ASSERT_EQ(s->h, 32);
        ASSERT_EQ(s->format->BitsPerPixel, 8);
        // Counts every mismatch but reports only the first three, so a wholly wrong picture
        // doesn't print 1024 failures.
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (Pixel(s, x, y) != c.expected(x, y) && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        // The stored source is cut to 256 digits as well; the row with 260 digits is the one that
        // shows it.
        EXPECT_EQ(std::string(game->pictureSource[1].text), c.digits.substr(0, 256));
    }
}

TEST_F(Pictures, HexColourGoesToPaletteEntryOneByItsLowBits) {
    // Only the low 8 bits of each colour number count: 256 becomes 0, -1 becomes 255 and 300
    // becomes 300 - 256 = 44.
    SDL_Surface* s = IconPicture("HEX " + Rows("F0F0F0F0") + " 256 -1 300");
    ASSERT_NE(s, nullptr);
    const PictureSource& source = game->pictureSource[1];
    EXPECT_EQ(game->pictureKind[1], kPictureHex);
    EXPECT_EQ(source.red, 0);
    EXPECT_EQ(source.green, 255);
    EXPECT_EQ(source.blue, 44);
    SDL_Color one = s->format->palette->colors[1];
    SDL_Color zero = s->format->palette->colors[0];
    EXPECT_EQ(one.r, 0);
    EXPECT_EQ(one.g, 255);
    EXPECT_EQ(one.b, 44);
    EXPECT_EQ(zero.r, 0);
    EXPECT_EQ(zero.g, 0);
    EXPECT_EQ(zero.b, 0);
}

TEST_F(Pictures, ALongTextWordIsShortenedToFitButKeptWhole) {
    const char* word = "Quicksilverwaterfall";
    SDL_Surface* s = IconPicture(std::string("Text ") + word);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(s->w, 32);
    EXPECT_GT(s->w, 20);  // shortened from the end, one character at a time
    EXPECT_EQ(game->pictureKind[1], kPictureText);
    // The shortening affects only the rendered surface; the source keeps the full word.
    EXPECT_STREQ(game->pictureSource[1].text, word);
    // Exactly the longest start of the word that fits.
    std::string fits = word;
    // Repeats the shortening with the same font, so the test doesn't depend on particular glyph
    // widths. The loop stops right after a measurement, so w is the width of what is left in fits.
    int w = 0, h = 0;
    while (TTF_SizeText(game->smallFont, fits.c_str(), &w, &h) == 0 && w > 32) fits.pop_back();
    EXPECT_EQ(s->w, w) << fits;
}

TEST_F(Pictures, AShortTextWordIsUsedAsRendered) {
    SDL_Surface* s = IconPicture("Text Ab");
    ASSERT_NE(s, nullptr);
    int w = 0, h = 0;
    TTF_SizeText(game->smallFont, "Ab", &w, &h);
    EXPECT_EQ(s->w, w);
    // Confirms that the sample really is narrower than the limit; otherwise the equality above
    // would not show that short words are left alone.
    EXPECT_LT(w, 32);
}

TEST_F(Pictures, AMissingFileGivesNoPictureAndUsesNoNumber) {
    GameState& g = Load((kBase + "Icon new File no-such.bmp\nIcon save Picture x 1 2 3\nIcon load Text L\n").c_str());
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(g.buttonPicture[kCommandBase + 0], -1);
    EXPECT_EQ(g.buttonPicture[kCommandBase + 1], -1);  // unknown kind: the rest of its line is skipped
    // Neither failed statement used up a number, so this picture comes directly after picture 0
    // and the count is 2.
    EXPECT_EQ(g.buttonPicture[kCommandBase + 2], 1);
    EXPECT_EQ(g.pictureCount, 2);
}

// A File picture that names a named pipe waited forever for a writer, with
// the game's window not yet open; now it makes no picture, like a missing
// file.
TEST_F(Pictures, AFilePictureOfAPipeMakesNoPicture) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("img").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("img/pipe.bmp").c_str(), 0600), 0);
    std::string config = std::string(kOneElementConfig) + "Icon new File pipe.bmp\nSet speed 7\n";
    // The read runs in a child process, so its change of directory doesn't reach the other tests.
    // Exit code 2 tells a failed chdir from a completed read.
    EXPECT_EXIT(
        {
            if (chdir(dir.path().c_str()) != 0) std::_Exit(2);
            ReadInChild(config);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Pictures, AFileIsLoadedFromImgAsItIs) {
    ScratchDir dir;
    ASSERT_EQ(system(("mkdir -p " + dir.file("img")).c_str()), 0);
    // At 10 by 7 and 24 bits the bitmap differs from the 32 by 32, 8-bit HEX form, so any scaling
    // to that size would show.
    SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, 10, 7, 24, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_EQ(SDL_SaveBMP(made, dir.file("img/pic.bmp").c_str()), 0);
    SDL_FreeSurface(made);
    // File names are looked up in img under the working directory, which belongs to the whole
    // process, so the old one is kept for the way back.
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    int number = -2;
    SDL_Surface* s = IconPicture("File pic.bmp", &number);
    // Goes back before the assertion on the surface, because a failed ASSERT leaves the test at
    // once and later tests would run in the scratch directory.
    EXPECT_EQ(chdir(old), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(s->w, 10);
    EXPECT_EQ(s->h, 7);
    EXPECT_EQ(game->pictureKind[1], kPictureFile);
    EXPECT_STREQ(game->pictureSource[1].text, "pic.bmp");
}

TEST_F(Pictures, TheEditorHandsKindAndSourceOver) {
    GameState& g = Load(kBase.c_str());
    // With a null second argument the kind and source come from the two strings, and the return
    // value is the new picture's number or -1.
    EXPECT_EQ(ReadPicture(g, nullptr, "Text", "Hi"), 1);
    EXPECT_STREQ(g.pictureSource[1].text, "Hi");
    EXPECT_EQ(ReadPicture(g, nullptr, "HEX", "FFFF"), -1);  // its colour can only come from a configuration
    EXPECT_EQ(ReadPicture(g, nullptr, "File", "none.bmp"), -1);
    EXPECT_EQ(ReadPicture(g, nullptr, "Text", std::string(300, 'x').c_str()), -1);
    EXPECT_EQ(ReadPicture(g, nullptr, nullptr, nullptr), -1);
    // None of the four refused calls took a number, so only pictures 0 and 1 exist.
    EXPECT_EQ(g.pictureCount, 2);
}

TEST_F(Pictures, After511PicturesEverySpecGivesPictureZero) {
    GameState& g = Load(kBase.c_str());
    // Picture 0 came from kBase, so numbers 1 to 510 fill the table to 511.
    for (int i = 1; i < 511; ++i) ASSERT_EQ(ReadPicture(g, nullptr, "Text", "P"), i);
    ResetRules(g);
    // The same through a configuration: 511 pictures, then two more pictures.
    std::string text = kBase;
    for (int i = 1; i < 511; ++i) text += "Icon new Text P\n";
    text += "Icon save Text Q\nIcon load HEX FF 1 2 3\nGroup After 5 Text A\n";
    gShownMessages.clear();
    ASSERT_TRUE(ReadConfig(g, "many.cfg", text.c_str()));
    EXPECT_EQ(g.pictureCount, 511);
    // Every "Icon new" replaces the button's picture, so the last one made, 510, remains.
    EXPECT_EQ(g.buttonPicture[kCommandBase + 0], 510);
    EXPECT_EQ(g.buttonPicture[kCommandBase + 1], 0);
    EXPECT_EQ(g.buttonPicture[kCommandBase + 2], 0);
    EXPECT_EQ(g.buttonPicture[0], 0);
    // The full table costs the group only its picture; its other operand is still stored.
    EXPECT_EQ(g.groupMenuOrder[0], 5);
    // One message for each of the three specs that found the table full, and the read still
    // succeeds.
    EXPECT_EQ(gShownMessages, std::vector<std::string>(3, "Too many pictures"));
}
