// The configuration writer: exact text, pictures, interactions, files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SDL.h"
#include "app/app.h"
#include "config/config.h"
#include "tests/support/test_support.h"

namespace {

// Runs the test inside a scratch folder holding img/stone.bmp, so that
// File pictures can be made, and goes back afterwards.
class InScratchFolder {
public:
    // Sets up the folder in the order the test depends on: the current folder is noted first, the
    // picture is made, and the change of folder comes last. A test creates this object before it
    // reads a configuration with a File picture, because such a picture is named without its
    // folder, as in "File stone.bmp".
    InScratchFolder() {
        // When getcwd fails, for instance because the path does not fit in the buffer, old_
        // becomes an empty string. The chdir in the destructor then fails and its EXPECT reports
        // it.
        if (!getcwd(old_, sizeof old_)) old_[0] = 0;
        std::filesystem::create_directory(dir_.file("img"));
        // At 8 bits per pixel the surface uses a palette, so the four colour masks are given as 0.
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
        SDL_SaveBMP(s, dir_.file("img/stone.bmp").c_str());
        SDL_FreeSurface(s);
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    // The body of a destructor runs before the members are destroyed, so the process has left the
    // scratch folder by the time dir_ goes away.
    ~InScratchFolder() { EXPECT_EQ(chdir(old_), 0); }

private:
    ScratchDir dir_;
    char old_[4096];
};

// Returns the whole file as bytes, with no translation of line ends. A file that cannot be opened
// gives an empty string and no failure, so callers compare the result with text that is not empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds rules straight into the state, the way the reader leaves them.
class WriterTest : public GameTest {
protected:
    // After the reset the lists are empty, so the first Group and the first Element get index 0.
    // The tests count on this when they pass plain numbers as group, die-to or partner.
    void SetUp() override {
        GameTest::SetUp();
        g = &Load(nullptr);
        ResetRules(*g);
    }

    // Appends a picture and returns its number, which Group and Element take as their last
    // argument. The kind is not checked against the source, so a test can store texts that a
    // configuration line could not hold. A source longer than the buffer is cut by snprintf.
    int Picture(int kind, const char* source, int r = 0, int gr = 0, int b = 0) {
        int n = g->pictureCount++;
        g->pictureKind[n] = kind;
        std::snprintf(g->pictureSource[n].text, kPictureSourceSize, "%s", source);
        g->pictureSource[n].red = static_cast<uint8_t>(r);
        g->pictureSource[n].green = static_cast<uint8_t>(gr);
        g->pictureSource[n].blue = static_cast<uint8_t>(b);
        return n;
    }

    int Group(const char* name, int order, int picture) {
        // LastGroup gives a reference to the index of the last group, so the increment both makes
        // the list longer and yields the new index.
        int i = ++LastGroup(*g);
        std::snprintf(g->groupName[i], kNameSize, "%s", name);
        g->groupMenuOrder[i] = order;
        g->buttonPicture[i] = picture;
        return i;
    }

    // Element with group (255 none), colour, weight, spray, slide,
    // viscosity, death rate, die-to, menu order, picture.
    int Element(int group, const char* name, int r, int gr, int b, int weight, int spray, int slide,
                int viscosity, int death, int dieTo, int order, int picture) {
        // Works like the increment in Group. Elements are therefore numbered in the order of the
        // calls, and a die-to may name an element that is added later, or the element itself.
        int e = ++LastElement(*g);
        std::snprintf(g->elementName[e], kNameSize, "%s", name);
        // The index is kept in one unsigned byte, where 255 stands for no group.
        g->elementGroup[e] = static_cast<uint8_t>(group);
        g->elementColour[e] = Colour{uint8_t(r), uint8_t(gr), uint8_t(b), 0};
        g->elementWeight[e] = weight;
        g->elementSpray[e] = spray;
        g->elementSlide[e] = slide;
        g->elementViscosity[e] = viscosity;
        g->elementDeathRate[e] = death;
        g->elementDieTo[e] = static_cast<uint8_t>(dieTo);
        g->elementMenuOrder[e] = order;
        // Groups and elements share one picture table: entries 0 to 255 belong to the groups, and
        // element e has entry 256 + e. Element 3, for example, uses entry 259.
        g->buttonPicture[256 + e] = picture;
        return e;
    }

    // Fills the first free slot of element e. In with, into and with2 a value of -1 stands for
    // All, and in no it means that nothing is excluded.
    void Interaction(int e, int with, int into, int with2, int rate, int no) {
        // A rate of 0 marks the end of the list, so the search stops at the first slot without a
        // rate. The caller must pass a rate other than 0, or the next call overwrites this slot,
        // and the row must still have a free slot.
        int k = 0;
        while (g->interactionRate[e][k] != 0) ++k;
        g->interactionWith[e][k] = with;
        g->interactionInto[e][k] = into;
        g->interactionAnd[e][k] = with2;
        g->interactionRate[e][k] = rate;
        g->interactionNot[e][k] = no;
    }

    // Without a path WriteConfig only fills the string, so tests that compare text need no file.
    std::string Text() {
        std::string text;
        EXPECT_TRUE(WriteConfig(*g, nullptr, &text));
        return text;
    }

    // The rules of the reader's example, as reading it leaves them.
    void BuildExample() {
        // Powders becomes group 0 and Liquids group 1; the elements below refer to them by these
        // numbers.
        Group("Powders", 1, Picture(kPictureText, "Powders"));
        Group("Liquids", 2, Picture(kPictureText, "Liquids"));
        // The elements get the indexes Empty 0, Grit 1, Stone 2, Water 3, Steam 4 and Lava 5.
        // Their die-to values use the same numbers: Steam has 3 and so dies to Water, while the
        // others die to themselves.
        Element(255, "Empty", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, Picture(kPictureText, "Empty"));
        Element(0, "Grit", 238, 214, 175, 30, 0, 1, 1, 0, 1, 10, Picture(kPictureText, "Grit"));
        Element(0, "Stone", 120, 120, 120, 0, 0, 0, 1, 0, 2, 20, Picture(kPictureFile, "stone.bmp"));
        Element(1, "Water", 30, 90, 255, 20, 2, 10, 1, 0, 3, 10, Picture(kPictureText, "Water"));
        Element(1, "Steam", 200, 200, 220, -10, 0, 5, 1, 300, 3, 20, Picture(kPictureText, "Steam"));
        Element(1, "Lava", 255, 80, 0, 10, 0, 2, 4, 0, 5, 30, Picture(kPictureText, "Lava"));
        // Water (3) meeting Lava (5) turns into Steam (4) and the partner operand becomes Stone
        // (2), at rate 3000. This gives the line "Interaction Water Lava Steam Stone 3000".
        Interaction(3, 5, 4, 2, 3000, -1);
    }

    GameState* g = nullptr;
};

// The exact text for BuildExample: the two includes, then groups, elements and interactions, in
// index order within each kind. On an element line the eight numbers after the name are red,
// green, blue, weight, spray, slide, viscosity and death rate; the die-to name, the menu order and
// the picture follow.
const char* const kExampleText =
    "Include menuitems\n"
    "Include settings\n"
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Grit 238 214 175 30 0 1 1 0 Grit 10 Text Grit\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 File stone.bmp\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Element Liquids Steam 200 200 220 -10 0 5 1 300 Water 20 Text Steam\n"
    "Element Liquids Lava 255 80 0 10 0 2 4 0 Lava 30 Text Lava\n"
    "Interaction Water Lava Steam Stone 3000\n";

}  // namespace

// Covers the three ways to call WriteConfig: text only, file only, and both together. They must
// agree byte for byte.
TEST_F(WriterTest, ExampleIsWrittenExactlyToTextAndFile) {
    BuildExample();
    EXPECT_EQ(Text(), kExampleText);

    // A folder of its own, so the files written here do not land in the current folder.
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WriteConfig(*g, dir.file("out.cfg").c_str(), nullptr, &error)) << error;
    EXPECT_EQ(ReadFile(dir.file("out.cfg")), kExampleText);

    // Both at once: the returned text is what the file receives.
    std::string text;
    ASSERT_TRUE(WriteConfig(*g, dir.file("both.cfg").c_str(), &text, &error)) << error;
    EXPECT_EQ(text, ReadFile(dir.file("both.cfg")));
}

// Straight after SetUp there are no groups, elements or interactions, which shows that the include
// lines do not depend on the rules.
TEST_F(WriterTest, NoRulesGiveOnlyTheTwoIncludes) {
    EXPECT_EQ(Text(), "Include menuitems\nInclude settings\n");
}

// A usable picture is written as its own specification. Where there is none, or its text could not
// be read back as one word, the writer falls back to "Text" and the name of the group or element.
TEST_F(WriterTest, PictureSpecsOnGroupAndElementLines) {
    std::string digits(256, 'F');
    digits[0] = '8';
    // The pictures get numbers 0 to 3 in this order. A hex picture also carries its three colour
    // values, which follow the digits on the line.
    int hex = Picture(kPictureHex, digits.c_str(), 255, 0, 128);
    int wide = Picture(kPictureText, "Extraordinarily_wide_caption");
    int spaced = Picture(kPictureText, "two words");  // only the editor can make such a text
    int empty = Picture(kPictureText, "");
    Group("Hexed", 3, hex);
    Group("Bare", 4, -1);
    // Shares picture 0 with the group Hexed; both lines must repeat the full specification. The
    // die-to is 0 here and below, so each element line names A as its die-to.
    Element(0, "A", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, hex);
    Element(1, "B", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, wide);
    Element(1, "C", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, -1);
    // A caption with a space would split into two operands when read, so the line gets the
    // element's name, D, instead.
    Element(1, "D", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, spaced);
    Element(1, "E", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, empty);
    Element(1, "F", 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 77);  // no picture was made under 77
    std::string expected = "Include menuitems\nInclude settings\n"
                           "Group Hexed 3 HEX " + digits + " 255 0 128\n"
                           "Group Bare 4 Text Bare\n"
                           "Element Hexed A 1 2 3 0 0 0 1 0 A 0 HEX " + digits + " 255 0 128\n"
                           "Element Bare B 1 2 3 0 0 0 1 0 A 0 Text Extraordinarily_wide_caption\n"
                           "Element Bare C 1 2 3 0 0 0 1 0 A 0 Text C\n"
                           "Element Bare D 1 2 3 0 0 0 1 0 A 0 Text D\n"
                           "Element Bare E 1 2 3 0 0 0 1 0 A 0 Text E\n"
                           "Element Bare F 1 2 3 0 0 0 1 0 A 0 Text F\n";
    EXPECT_EQ(Text(), expected);
}

// Uses indexes above 127, which would turn negative if the bytes were read as signed: 199 would
// become -57 and 245 would become -11, and neither would find its name.
TEST_F(WriterTest, GroupAndDieToBytesAreUnsignedNames) {
    int pic = Picture(kPictureText, "x");
    // Groups G0 to G199. The elements below are E0 to E245: the odd ones go to group 199, the even
    // ones to no group, and they share the die-to 245.
    for (int i = 0; i < 200; ++i) Group(("G" + std::to_string(i)).c_str(), i, pic);
    for (int e = 0; e < 246; ++e)
        Element(e % 2 ? 199 : 255, ("E" + std::to_string(e)).c_str(), 0, 0, 0, 0, 0, 0, 1, 0, 245, 0, pic);
    // E7 is odd and so was in G199. With an index past the last group its line must say None, just
    // as for 255.
    g->elementGroup[7] = 230;  // no group has this index
    std::string text = Text();
    // The leading line break ties the match to the start of a line, and the full line shows the
    // group and the die-to name together.
    EXPECT_NE(text.find("\nElement None E0 0 0 0 0 0 0 1 0 E245 0 Text x\n"), std::string::npos);
    EXPECT_NE(text.find("\nElement G199 E1 0 0 0 0 0 0 1 0 E245 0 Text x\n"), std::string::npos);
    EXPECT_NE(text.find("\nElement None E7 "), std::string::npos);
    EXPECT_NE(text.find("\nElement G199 E245 0 0 0 0 0 0 1 0 E245 0 Text x\n"), std::string::npos);
}

// An interaction line ends at the rate when the partner is named. When the partner is All, a sixth
// operand says which element is excluded, or All if none is.
TEST_F(WriterTest, InteractionsWriteFiveOperandsOrSixForAll) {
    int pic = Picture(kPictureText, "x");
    Element(255, "Empty", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    Element(255, "Fire", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    Element(255, "Wood", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    Interaction(1, 2, 1, 1, 500, 2);     // named partner: its Not is not written
    Interaction(1, -1, 1, -1, 1, -1);    // All, nothing excluded
    // The largest rate used here, with -1 in all three places. The excluded element is 0, a real
    // element, so the line ends in Empty and not in All.
    Interaction(1, -1, -1, -1, 32768, 0);
    // All as the second result does not call for the sixth operand; only the partner decides that.
    Interaction(2, 1, 1, -1, 20, -1);
    // Set by hand in the slot of element 0. Its rate of 9 makes the slot look used, so the writer
    // has to skip it because of the element and not because the list is empty.
    g->interactionWith[0][0] = 1;        // the reader refuses these: not written
    g->interactionRate[0][0] = 9;
    EXPECT_EQ(Text(),
              "Include menuitems\nInclude settings\n"
              "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text x\n"
              "Element None Fire 0 0 0 0 0 0 1 0 Empty 0 Text x\n"
              "Element None Wood 0 0 0 0 0 0 1 0 Empty 0 Text x\n"
              "Interaction Fire Wood Fire Fire 500\n"
              "Interaction Fire All Fire All 1 All\n"
              "Interaction Fire All All All 32768 Empty\n"
              "Interaction Wood Fire Fire All 20\n");
}

// With no rate of 0 left in the row, a writer that looked only for the end mark would run on into
// memory behind it. The count of 100 lines shows that it also stops by the number of slots.
TEST_F(WriterTest, AFullInteractionListStopsAtItsLastSlot) {
    int pic = Picture(kPictureText, "x");
    Element(255, "Empty", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    Element(255, "Busy", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    for (int k = 0; k < kInteractionSlots; ++k) Interaction(1, 0, 1, 0, 1, 0);  // even the end mark
    std::string text = Text();
    size_t lines = 0;
    // Searching on from p + 1 finds the next line and not the same one again. No element name here
    // contains the word, so each hit is one line.
    for (size_t p = text.find("Interaction "); p != std::string::npos; p = text.find("Interaction ", p + 1))
        ++lines;
    EXPECT_EQ(lines, 100u);
}

TEST_F(WriterTest, ReplacingAFileKeepsItsModeAndLeavesNoTemporaryFile) {
    BuildExample();
    ScratchDir dir;
    dir.write("rules.cfg", "old contents\n");
    // A mode that a newly made file would not normally get, so the check below can tell a kept
    // mode from a default one.
    chmod(dir.file("rules.cfg").c_str(), 0640);
    ASSERT_TRUE(WriteConfig(*g, dir.file("rules.cfg").c_str(), nullptr));
    EXPECT_EQ(ReadFile(dir.file("rules.cfg")), kExampleText);
    struct stat st;
    ASSERT_EQ(stat(dir.file("rules.cfg").c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // One entry means that only rules.cfg is left, with nothing beside it.
    EXPECT_EQ(FolderEntries(dir.path()), 1);
}

// The link must stay a link and the new text must arrive in the file it points to. Replacing the
// link itself would leave real.cfg with its old contents.
TEST_F(WriterTest, ALinkedFileIsReplacedBehindItsLink) {
    BuildExample();
    ScratchDir dir;
    dir.write("real.cfg", "old\n");
    std::filesystem::create_symlink(dir.file("real.cfg"), dir.file("link.cfg"));
    ASSERT_TRUE(WriteConfig(*g, dir.file("link.cfg").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.cfg")));
    EXPECT_EQ(ReadFile(dir.file("real.cfg")), kExampleText);
}

// Runs four kinds of failure through the same checks: the call returns false, gives a reason,
// still returns the full text, and leaves what was there untouched.
TEST_F(WriterTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    BuildExample();
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("taken"));
    // The entry inside lets the end of the test show that the folder in the way was not emptied or
    // replaced.
    dir.write("taken/inside", "x");
    dir.write("old.cfg", "old contents\n");

    struct Case {
        const char* what;
        std::string path;
        bool fileSizeLimit;  // the disk fills up in the middle of the text
    } cases[] = {
        {"missing folder", dir.file("no/such/folder.cfg"), false},
        {"a folder is in the way", dir.file("taken"), false},
        {"empty name", "", false},
        {"disk full", dir.file("old.cfg"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.fileSizeLimit) {
            // Going over the file size limit raises SIGXFSZ, which by default ends the process.
            // When it is ignored, the write fails with an error that WriteConfig can report.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            // The example text is longer than 100 bytes, so the write breaks off part way. Only
            // the soft limit is lowered, because a process without privileges could not raise the
            // hard limit again.
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        std::string error, text;
        bool ok = WriteConfig(*g, c.path.c_str(), &text, &error);
        // Restored before the checks, so that the limit does not also hit files written by later
        // code, such as the test's own output.
        if (c.fileSizeLimit) setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(text, kExampleText);  // the text is complete all the same
    }
    EXPECT_EQ(ReadFile(dir.file("old.cfg")), "old contents\n");
    EXPECT_EQ(ReadFile(dir.file("taken/inside")), "x");
    // The two entries are the folder "taken" and old.cfg; the entry inside "taken" is not counted.
    EXPECT_EQ(FolderEntries(dir.path()), 2) << "a temporary file was left behind";
}

TEST_F(WriterTest, AProtectedFileIsRefusedAndAClosedFolderWrittenInPlace) {
    // As the user nobody: root would pass every permission check.
    BuildExample();
    // Mode 0755 lets other users enter the folder but not make files in it. The subfolder with
    // 0777 allows both, which gives the two situations of the cases below.
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("open"));
    chmod(dir.file("open").c_str(), 0777);
    struct Case {
        const char* name;  // "open/": nobody may make files beside it; else not
        mode_t mode;
        std::string outcome;
        std::string after;
    } cases[] = {
        {"open/protected.cfg", 0444, "cannot write over it: Permission denied", "old\n"},
        {"protected.cfg", 0444, "cannot write over it: Permission denied", "old\n"},
        {"closed.cfg", 0644, "written", kExampleText},
    };
    // A read-only file is refused even in the open folder, where the folder's permissions alone
    // would allow replacing it. In the closed folder no file can be made beside closed.cfg, so the
    // text has to go into the existing file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        dir.write(c.name, "old\n");
        GiveToNobody(path, c.mode);
        // The lambda folds the result into one string, either "written" or the error, so one
        // comparison covers both success and the exact message.
        std::string outcome = RunAsNobody([&] {
            std::string error;
            return WriteConfig(*g, path.c_str(), nullptr, &error) ? std::string("written") : error;
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(ReadFile(path), c.after);
    }
    EXPECT_EQ(FolderEntries(dir.file("open")), 1) << "a temporary file was left behind";
}

// Unlike the size limit above, this fails with the system's own error for a full disk, whose
// wording must reach the caller.
TEST_F(WriterTest, AFullSmallDiskSaysWhyAndKeepsThePreviousFile) {
    SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    int pic = Picture(kPictureText, "x");
    // Even without the names an element line has 40 characters, so 246 lines come to more than
    // 9800 bytes, well over the 4096 given to the disk.
    for (int e = 0; e < 246; ++e)
        Element(255, ("Element_with_a_long_name_" + std::to_string(e)).c_str(), 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, pic);
    std::string path = disk.file("rules.cfg");
    // The unnamed stream is closed at the end of this statement, so the old contents are in the
    // file before WriteConfig runs.
    std::ofstream(path) << "old\n";
    std::string error;
    EXPECT_FALSE(WriteConfig(*g, path.c_str(), nullptr, &error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    EXPECT_EQ(ReadFile(path), "old\n");
}

using WriterRoundTrip = WriterTest;

TEST_F(WriterRoundTrip, TheExampleReadAndWrittenGivesTheExampleText) {
    // Needed because the example names stone.bmp, which is looked up from the current folder.
    InScratchFolder folder;
    ResetRules(*g);
    ASSERT_TRUE(ReadConfig(*g, "example.cfg", kExampleConfig));
    EXPECT_EQ(Text(), kExampleText);
}

// The configurations need not be in the writer's own form, so the first written text is the
// reference: reading it and writing again must change nothing.
TEST_F(WriterRoundTrip, WriteResetReadWriteGivesIdenticalText) {
    InScratchFolder folder;
    std::string digits;
    // Since 7 and 16 share no factor, the index goes through all sixteen digits before it repeats:
    // 0, 7, E, 5 and so on. A shifted or swapped digit would therefore show, unlike in a row of
    // equal ones.
    for (int i = 0; i < 256; ++i) digits += "0123456789ABCDEF"[(i * 7) % 16];
    struct Case {
        const char* what;
        std::string config;
    } cases[] = {
        {"the example", kExampleConfig},
        {"hex pictures, no group, All interactions, odd numbers",
         "Group Hot -4 HEX " + digits + " 255 0 7\n"
         "Element None Air 0 0 0 0 0 0 1 0 Air 0 HEX " + digits + " 1 2 3\n"
         "Element Hot Fire 255 90 0 -3000 25 -2 0 32768 Smoke -7 Text Fire\n"
         "Element None Smoke 90 90 90 -5 0 3 2 40000 Air 5 File stone.bmp\n"
         "Element Hot Wood 120 60 0 0 0 0 1 0 Wood 2 Text Wood\n"
         "Interaction Fire All Fire All 12 Smoke\n"
         "Interaction Fire Wood Fire Fire 0x100\n"
         "Interaction Wood All All Smoke 5\n"
         "Interaction Smoke Air Air Smoke 32768 All\n"},
        {"a button without picture", "Group G 1 File none.bmp\nElement G Air 0 0 0 0 0 0 1 0 Air 0 File none.bmp\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRules(*g);
        ASSERT_TRUE(ReadConfig(*g, "first.cfg", c.config.c_str()));
        std::string first = Text();
        ResetRules(*g);
        ASSERT_TRUE(ReadConfig(*g, "second.cfg", first.c_str())) << first;
        // Compared with the first output and not with the configuration, whose spelling may
        // differ, for example in a rate given as 0x100.
        EXPECT_EQ(Text(), first);
    }
}

namespace {

// Writes the rules, reads the text back after a reset, and writes again:
// the second text must read without a message and equal the first.
void ExpectRoundTrip(GameState& g) {
    // An ASSERT that fails here leaves only this helper, and the calling test goes on. On success
    // g holds the rules as read back, which the callers then check further.
    std::string written, rewritten;
    ASSERT_TRUE(WriteConfig(g, nullptr, &written));
    ResetRules(g);
    // Messages from the earlier Load must not count; only those of the second reading are compared
    // below.
    gShownMessages.clear();
    bool dieToMissing = false;
    EXPECT_TRUE(ReadConfig(g, "written", written.c_str(), &dieToMissing)) << written;
    EXPECT_FALSE(dieToMissing);
    EXPECT_EQ(gShownMessages, std::vector<std::string>{});
    ASSERT_TRUE(WriteConfig(g, nullptr, &rewritten));
    EXPECT_EQ(rewritten, written);
}

}  // namespace

// An element may be called "All" (it just cannot be named anywhere), but the
// writer used that name where the element was a die-to target by default
// (a statement cut off by the end of the text, or an element the editor
// added) or had interactions the editor gave it. The text then failed to
// read back: at start-up with exit code 13, in the editor with the backup
// lost. The writer now writes only names that read back as their element.
TEST_F(WriterRoundTrip, WrittenRulesReadBackWhenAnElementIsCalledAll) {
    // This local g hides the fixture's member of the same name.
    GameState& g = Load(
        "Element None All 0 0 0 0 0 0 1 0 Other 0 Text A\n"
        "Element None Other 9 9 9 10 0 1 1 0 Other 1 Text O\n"
        "Element None Cut 1 2 3");  // cut off before its die-to: it dies to element 0
    // The last index is 2, so the cut-off statement did create a third element.
    ASSERT_EQ(LastElement(g), 2);
    ExpectRoundTrip(g);
    // Checked on the rules read back: Other still dies to itself, although its neighbour All could
    // not be named.
    EXPECT_EQ(g.elementDieTo[1], 1);

    // What the editor can add: an interaction of the element called "All".
    GameState& h = Load(
        "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text E\n"
        "Element None All 9 9 9 10 0 1 1 0 Empty 1 Text A\n"
        "Element None Sand 9 9 9 10 0 1 1 0 Empty 1 Text S\n"
        "Interaction Sand Empty Sand Sand 7\n");
    // Set directly, since a text cannot name element 1: "All" in an operand reads as -1. The rate
    // of 5 makes the slot count as used.
    h.interactionRate[1][0] = 5;
    h.interactionWith[1][0] = 2;
    h.interactionInto[1][0] = 1;
    h.interactionAnd[1][0] = 2;
    ExpectRoundTrip(h);
    EXPECT_EQ(h.interactionRate[2][0], 7);  // the others are kept
}
