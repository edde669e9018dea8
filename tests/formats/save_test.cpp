// Saving games: the round trip, the name rule, what the files hold, the
// dialog, and failures that must never cost the previous save.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "services/platform.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "tests/formats/image_files.h"

using namespace image_files;

namespace {

// Fixture for the save tests. They fill a game with a pattern, save it below dir, and then read
// the raw bytes or load the file back.
class SaveTest : public GameTest {
protected:
    // A playfield of width x height holding every id 0..255 in a pattern.
    GameState& PatternGame(int width, int height) {
        GameState& g = Load(nullptr, width, height);
        SetDistinctPalette(g);
        // The x * y term makes the step between neighbouring cells change from row to row, so
        // shifted or swapped rows show up. Cell (5, 7) is 35 + 91 + 35 = 161.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetCell(g, x, y, (x * 7 + y * 13 + x * y) % 256);
        return g;
    }
    ScratchDir dir;
    // Some tests change the working directory, by chdir or through the dialog. Members are
    // destroyed in reverse order, so this one goes before dir does.
    WorkingDirGuard cwd;
};

// The size test comes first, so memcmp never reads past the end of a short or empty file.
bool StartsWithPngSignature(const std::vector<uint8_t>& b) {
    return b.size() > 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
// Asks for more than the 54 header bytes, so callers may read the fixed header fields once this
// has passed.
bool StartsWithBm(const std::vector<uint8_t>& b) { return b.size() > 54 && b[0] == 'B' && b[1] == 'M'; }

// Files whose names begin with the temporary prefix, left in a folder.
int LeftoverTemporaries(const std::string& folder) {
    int count = 0;
    // With an error code the iterator doesn't throw: a folder that can't be opened counts as
    // having no leftovers.
    std::error_code ec;
    // rfind with position 0 can match only at the very start of the name, so this is a "begins
    // with" test.
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(".moraplex-", 0) == 0) ++count;
    return count;
}

}  // namespace

// Saves, changes the game, loads, and expects the first state back, for both formats. Both sides
// are at least 122 cells because a smaller BMP would be refused on loading.
TEST_F(SaveTest, SavedGameLoadsBackWithEveryCellAndTheSize) {
    for (const char* name : {"world.png", "world.bmp"}) {
        SCOPED_TRACE(name);
        GameState& g = PatternGame(157, 131);
        std::vector<uint8_t> before = Snapshot(g);
        SaveGame(g, dir.file(name).c_str());
        // Another size and a uniform fill make sure that the match below comes from the file and
        // not from cells that were never changed.
        SetPlayfieldSize(g, 420, 420);
        FillCells(g, 3);
        LoadGame(g, dir.file(name).c_str(), false);
        EXPECT_EQ(g.playfieldWidth, 157);
        EXPECT_EQ(g.playfieldHeight, 131);
        EXPECT_TRUE(Snapshot(g) == before);
        EXPECT_TRUE(gShownMessages.empty()) << gShownMessages.front();
    }
}

// The last four characters decide, in any letter case, and a name of four characters or fewer
// counts as PNG. So "abcd" is a PNG and "abcde" a BMP, and "x.png.bmp" goes by its final
// extension.
TEST_F(SaveTest, FileNameChoosesTheFormat) {
    // The short names must be passed as they are. With the folder in front, "abcd" would be a long
    // path without an extension and would become a BMP.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    struct Case {
        const char* name;
        bool png;
    } cases[] = {
        {"world.png", true},  {"world.PNG", true},  {"world.Png", true},  {"world.bmp", false},
        {"world", false},     {"abcde", false},     {"abcd", true},       {"a.pn", true},
        {"x.png.bmp", false}, {"x.bmp.png", true},  {".png", true},       {"png", true},
    };
    GameState& g = PatternGame(130, 125);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPngPath(c.name), c.png);
        SaveGame(g, c.name);
        std::vector<uint8_t> bytes = ReadBytes(dir.file(c.name));
        EXPECT_EQ(StartsWithPngSignature(bytes), c.png);
        EXPECT_EQ(StartsWithBm(bytes), !c.png);
    }
    // Only the name rule is asked here; saving to an empty name is refused with a message.
    EXPECT_TRUE(IsPngPath(""));
    EXPECT_TRUE(gShownMessages.empty());
}

// Reads the chunks straight from the file, so a mistake that saving and loading have in common
// can't hide.
TEST_F(SaveTest, PngIsIndexedWithTheElementColoursAndNothingElse) {
    GameState& g = PatternGame(77, 45);
    SaveGame(g, dir.file("world.png").c_str());
    std::vector<uint8_t> file = ReadBytes(dir.file("world.png"));
    std::vector<Chunk> chunks = PngChunks(file);
    // The checks below index the list, and the smallest valid layout is IHDR, PLTE, one IDAT and
    // IEND.
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (size_t i = 2; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << i;
    const uint8_t* ihdr = &file[chunks[0].offset];
    EXPECT_EQ(Be32(ihdr), 77u);
    EXPECT_EQ(Be32(ihdr + 4), 45u);
    EXPECT_EQ(ihdr[8], 8);   // bit depth
    EXPECT_EQ(ihdr[9], 3);   // indexed colour
    EXPECT_EQ(ihdr[10], 0);  // compression
    EXPECT_EQ(ihdr[11], 0);  // filter
    EXPECT_EQ(ihdr[12], 0);  // no interlacing
    // 256 entries of three bytes each. The palette must be complete, because the loop below reads
    // up to its last byte.
    ASSERT_EQ(chunks[1].length, 768u);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = &file[chunks[1].offset + 3 * i];
        EXPECT_EQ(entry[0], g.elementColour[i].r) << i;
        EXPECT_EQ(entry[1], g.elementColour[i].g) << i;
        EXPECT_EQ(entry[2], g.elementColour[i].b) << i;
    }

    // Independent validators agree.
    std::string out;
    // The outside tools are optional: where one isn't installed, its checks are passed over.
    if (FileExists("/usr/bin/pngcheck")) {
        EXPECT_EQ(RunCommand("/usr/bin/pngcheck -v " + dir.file("world.png"), &out), 0) << out;
        EXPECT_NE(out.find("77 x 45 image, 8-bit palette, non-interlaced"), std::string::npos) << out;
        EXPECT_NE(out.find("256 palette entries"), std::string::npos) << out;
    }
    // The last number counts the distinct colours in the picture, so 256 needs each id to occur
    // and no two palette entries to be alike.
    if (FileExists("/usr/bin/identify")) {
        EXPECT_EQ(RunCommand("/usr/bin/identify -format '%w %h %[png:IHDR.bit-depth-orig] "
                             "%[png:IHDR.color-type-orig] %[colors]\n' " + dir.file("world.png"), &out), 0)
            << out;
        EXPECT_EQ(out, "77 45 8 3 256\n");
    }
}

// Checks the header fields at their fixed little-endian offsets, then the palette, then a few
// pixels to prove the row order.
TEST_F(SaveTest, BmpIsEightBitWithTheElementColours) {
    GameState& g = PatternGame(130, 123);
    SaveGame(g, dir.file("world.bmp").c_str());
    std::vector<uint8_t> file = ReadBytes(dir.file("world.bmp"));
    ASSERT_TRUE(StartsWithBm(file));
    // The palette starts after the info header, whose size is read from the file and not taken to
    // be 40.
    uint32_t infoSize = Le32(&file[14]);
    EXPECT_EQ(Le32(&file[18]), 130u);
    EXPECT_EQ(Le32(&file[22]), 123u);
    EXPECT_EQ(Le16(&file[28]), 8);   // bits per pixel
    EXPECT_EQ(Le32(&file[30]), 0u);  // uncompressed
    EXPECT_EQ(Le32(&file[46]), 256u);
    EXPECT_EQ(Le32(&file[2]), file.size());
    // The palette is 256 * 4 = 1024 bytes, and the file has to hold it all before the loop reads
    // it.
    ASSERT_GE(file.size(), 14 + infoSize + 1024);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = &file[14 + infoSize + 4 * i];  // blue, green, red, 0
        EXPECT_EQ(entry[2], g.elementColour[i].r) << i;
        EXPECT_EQ(entry[1], g.elementColour[i].g) << i;
        EXPECT_EQ(entry[0], g.elementColour[i].b) << i;
    }
    // Bottom-up rows padded to four bytes: the top-left cell is in the last row.
    uint32_t pixels = Le32(&file[10]);
    // Rows of 130 cells take 132 bytes, and cell row y is stored as file row 122 - y. So row 0
    // starts 122 * 132 bytes into the pixels, and row 122 comes first.
    EXPECT_EQ(file[pixels + 122 * 132], Cell(g, 0, 0));
    EXPECT_EQ(file[pixels + 122 * 132 + 5], Cell(g, 5, 0));
    EXPECT_EQ(file[pixels + 5], Cell(g, 5, 122));
}

// Each path fails for a different reason: a missing folder, a plain file used as a folder, and a
// folder in place of the target. The message must give both the path and the system's reason.
TEST_F(SaveTest, FailedSaveNamesTheFileAndKeepsThePreviousOne) {
    GameState& g = PatternGame(150, 150);
    dir.write("plain-file", "not a folder");
    std::filesystem::create_directory(dir.file("a-folder.png"));
    struct Case {
        std::string path;
        std::string reasonPart;
    } cases[] = {
        {dir.file("missing/world.png"), "No such file or directory"},
        {dir.file("plain-file/world.bmp"), "Not a directory"},
        {dir.file("a-folder.png"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        gShownMessages.clear();
        SaveGame(g, c.path.c_str());
        ASSERT_EQ(gShownMessages.size(), 1u);
        EXPECT_NE(gShownMessages[0].find(c.path), std::string::npos) << gShownMessages[0];
        EXPECT_NE(gShownMessages[0].find(c.reasonPart), std::string::npos) << gShownMessages[0];
    }
    // The folder must not have been replaced by the save, and no temporary file may stay behind
    // after a failure.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a-folder.png")));
    EXPECT_EQ(LeftoverTemporaries(dir.path()), 0);

    gShownMessages.clear();
    // An empty name is an error with its own message, whereas a null name opens the dialog.
    SaveGame(g, "");
    ASSERT_EQ(gShownMessages.size(), 1u);
    EXPECT_NE(gShownMessages[0].find("no file name"), std::string::npos);
}

// Saves a small game, then makes a much larger save to the same name fail part-way. The first file
// must survive byte for byte.
TEST_F(SaveTest, FullDiskKeepsThePreviousSaveWhole) {
    // A file-size limit makes writes fail as a full disk would.
    for (const char* name : {"world.png", "world.bmp"}) {
        SCOPED_TRACE(name);
        GameState& small = PatternGame(130, 130);
        SaveGame(small, dir.file(name).c_str());
        std::vector<uint8_t> previous = ReadBytes(dir.file(name));
        ASSERT_FALSE(previous.empty());

        // Random cells: the PNG cannot compress below the limit either.
        GameState& big = PatternGame(1000, 1000);
        // A million random cells can't be packed below the 200,000-byte limit, so both formats run
        // into it.
        std::mt19937 random(7);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x) SetCell(big, x, y, int(random() % 256));
        gShownMessages.clear();
        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again.
        limited.rlim_cur = 200000;
        // Writing past the limit raises SIGXFSZ, which would end the process by default. With the
        // signal ignored the write fails with an error that SaveGame can report.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        SaveGame(big, dir.file(name).c_str());
        // Limit and handler are put back before the first check, because a failing ASSERT leaves
        // the function at once and later tests would inherit them.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        ASSERT_EQ(gShownMessages.size(), 1u);
        EXPECT_NE(gShownMessages[0].find(dir.file(name)), std::string::npos);
        EXPECT_NE(gShownMessages[0].find("too large"), std::string::npos) << gShownMessages[0];
        EXPECT_TRUE(ReadBytes(dir.file(name)) == previous);
        EXPECT_EQ(LeftoverTemporaries(dir.path()), 0);
    }
}

// Replacing a save must not change how the file is reached: its mode stays, and a symbolic link
// still leads to the file that gets the new contents.
TEST_F(SaveTest, ReplacingASaveKeepsItsPermissionsAndLinks) {
    GameState& g = PatternGame(130, 130);
    dir.write("world.png", "old");
    chmod(dir.file("world.png").c_str(), 0640);
    SaveGame(g, dir.file("world.png").c_str());
    struct stat st;
    ASSERT_EQ(stat(dir.file("world.png").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds, and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(StartsWithPngSignature(ReadBytes(dir.file("world.png"))));

    // Through a link: the file it points to is replaced, the link stays.
    std::filesystem::create_directory(dir.file("real"));
    dir.write("real/target.bmp", "old");
    std::filesystem::create_symlink(dir.file("real/target.bmp"), dir.file("link.bmp"));
    SaveGame(g, dir.file("link.bmp").c_str());
    // is_symlink looks at the link itself without following it, so it would be false had the save
    // put a regular file there.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bmp")));
    EXPECT_TRUE(StartsWithBm(ReadBytes(dir.file("real/target.bmp"))));
    EXPECT_TRUE(gShownMessages.empty());
}

// A read-only save is refused even in a folder where it could be replaced by another file. A
// writable save in a folder that takes no new files must still be saved.
TEST_F(SaveTest, AProtectedSaveIsRefusedAndAClosedFolderWrittenInPlace) {
    // As the user nobody: root would pass every permission check.
    GameState& g = PatternGame(130, 130);
    // Others may enter the scratch folder but not create files in it; "open" is then made writable
    // for everyone.
    chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("open"));
    chmod(dir.file("open").c_str(), 0777);
    struct Case {
        const char* name;  // "open/": nobody may make files beside it; else not
        mode_t mode;
        bool saved;
    } cases[] = {
        {"open/protected.png", 0444, false},
        {"open/protected.bmp", 0444, false},
        {"protected.png", 0444, false},
        {"closed.png", 0644, true},
        {"closed.bmp", 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        dir.write(c.name, "old");
        // The file is written first and handed over afterwards, with the mode under test, so
        // nobody is its owner when SaveGame runs.
        GiveToNobody(path, c.mode);
        // The outcome is returned as text and checked outside, with "saved" standing for no
        // message.
        std::string shown = RunAsNobody([&] {
            gShownMessages.clear();
            SaveGame(g, path.c_str());
            return gShownMessages.empty() ? std::string("saved") : gShownMessages[0];
        });
        if (!c.saved) {
            EXPECT_EQ(shown, "Couldn't save the game to " + path + ": Permission denied.");
            EXPECT_TRUE(ReadBytes(path) == std::vector<uint8_t>({'o', 'l', 'd'}));
        } else {
            EXPECT_EQ(shown, "saved");
            // Clears the cells first, so the value read back, 161 at (5, 7), has to come from the
            // file.
            FillCells(g, 0);
            LoadGame(g, path.c_str(), false);
            EXPECT_EQ(Cell(g, 5, 7), (5 * 7 + 7 * 13 + 5 * 7) % 256);
        }
    }
    EXPECT_EQ(LeftoverTemporaries(dir.file("open")), 0);
    EXPECT_EQ(LeftoverTemporaries(dir.path()), 0);
}

// Uses a real file system of 49,152 bytes. The 300 x 300 BMP needs 90,000 bytes for its pixels
// alone, so it can't fit.
TEST_F(SaveTest, AFullSmallDiskSaysWhyAndKeepsThePreviousSave) {
    SmallDisk disk(48 * 1024);
    // Where mounting isn't possible the test is skipped and not counted as a failure.
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    GameState& g = PatternGame(300, 300);  // a 90,000-byte BMP
    std::string path = disk.file("world.bmp");
    // The stream is a temporary that closes at the end of the statement, so "old" is on the disk
    // before the save begins.
    std::ofstream(path) << "old";
    gShownMessages.clear();
    SaveGame(g, path.c_str());
    ASSERT_EQ(gShownMessages.size(), 1u);
    EXPECT_EQ(gShownMessages[0], "Couldn't save the game to " + path + ": No space left on device.");
    EXPECT_TRUE(ReadBytes(path) == std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_EQ(LeftoverTemporaries(disk.path()), 0);
}

// Six nested folders add 6 * 61 = 366 characters, while each name stays at 60. Saving and loading
// must both cope with the whole path.
TEST_F(SaveTest, PathsLongerThanTheOldBufferWork) {
    std::string folder = dir.path();
    for (int i = 0; i < 6; ++i) folder += "/" + std::string(60, char('a' + i));
    std::filesystem::create_directories(folder);
    for (const char* name : {"/world.png", "/world.bmp"}) {
        std::string path = folder + name;
        SCOPED_TRACE(path.size());
        ASSERT_GT(path.size(), 300u);
        GameState& g = PatternGame(140, 135);
        std::vector<uint8_t> before = Snapshot(g);
        SaveGame(g, path.c_str());
        FillCells(g, 9);
        LoadGame(g, path.c_str(), false);
        EXPECT_TRUE(Snapshot(g) == before);
        EXPECT_TRUE(gShownMessages.empty());
    }
}

// --- The dialog --------------------------------------------------------------

namespace {

struct DialogScript {
    bool answer = false;
    std::string chosen;
    std::vector<std::string> calls;  // "release" and "dialog" in order
    std::string title, wildcard;
    int style = 0;
};
DialogScript gDialog;

// Stands in for the file dialog: it notes its arguments, then plays the scripted answer. On a
// cancel it returns before the directory or *path is touched.
bool ScriptedChooseFile(const char* title, const char* wildcard, int style, std::string* path) {
    gDialog.calls.push_back("dialog");
    gDialog.title = title;
    gDialog.wildcard = wildcard;
    gDialog.style = style;
    if (!gDialog.answer) return false;
    // What the toolkit's dialog does with its change-directory flag.
    if (style & kFileChangeDir) {
        // The part before the last slash. The chosen path must be absolute, or it would no longer
        // lead to the file after the chdir.
        std::string folder = gDialog.chosen.substr(0, gDialog.chosen.rfind('/'));
        if (chdir(folder.c_str()) != 0) return false;
    }
    *path = gDialog.chosen;
    return true;
}

// An unforced call gets a different name, so a test that expects "release" also checks that force
// was true.
void RecordRelease(bool force) { gDialog.calls.push_back(force ? "release" : "release-unforced"); }

class DialogTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // The script is global and keeps its contents from test to test, so each one starts with a
        // fresh copy. The hooks are set after the base class's SetUp, so that nothing there
        // replaces them.
        gDialog = DialogScript{};
        gPlatform.chooseFile = ScriptedChooseFile;
        gPlatform.releaseToolkitButtons = RecordRelease;
    }
};

const char* const kWildcard = "Savegames (*.png)|*.png|Savegames (*.bmp)|*.bmp";

}  // namespace

TEST_F(DialogTest, CancelledSaveWritesNothing) {
    GameState& g = PatternGame(130, 130);
    // From inside the scratch folder, a file written under a relative name would show up in the
    // check that the folder is empty.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    SaveGame(g, nullptr);
    // The order matters as well as the calls: the buttons are released before the dialog opens.
    EXPECT_EQ(gDialog.calls, (std::vector<std::string>{"release", "dialog"}));
    EXPECT_EQ(gDialog.title, "Save Game");
    EXPECT_EQ(gDialog.wildcard, kWildcard);
    EXPECT_EQ(gDialog.style, kFileSave | kFileChangeDir);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(WorkingDirGuard::Current(), dir.path());
    EXPECT_TRUE(gShownMessages.empty());
}

// The save dialog carries the change-directory flag, so the working directory follows the chosen
// file.
TEST_F(DialogTest, SaveThroughTheDialogMovesTheWorkingDirectory) {
    GameState& g = PatternGame(130, 130);
    std::filesystem::create_directory(dir.file("saves"));
    gDialog.answer = true;
    gDialog.chosen = dir.file("saves/mine.png");
    SaveGame(g, nullptr);
    EXPECT_TRUE(StartsWithPngSignature(ReadBytes(dir.file("saves/mine.png"))));
    EXPECT_EQ(WorkingDirGuard::Current(), dir.file("saves"));
}

TEST_F(DialogTest, CancelledLoadChangesNothing) {
    GameState& g = PatternGame(130, 140);
    g.elementPresent[77] = 1;  // stale on purpose: a cancelled load must not recompute it
    g.elementPresent[250] = 0;
    std::vector<uint8_t> before = Snapshot(g);
    std::string cwdBefore = WorkingDirGuard::Current();
    LoadGame(g, nullptr, true);
    EXPECT_EQ(gDialog.calls, (std::vector<std::string>{"release", "dialog"}));
    EXPECT_EQ(gDialog.title, "Load Game");
    EXPECT_EQ(gDialog.wildcard, kWildcard);
    // Loading doesn't ask for a change of directory, so the working directory must be the same
    // afterwards.
    EXPECT_EQ(gDialog.style, kFileOpen);
    EXPECT_TRUE(Snapshot(g) == before);
    EXPECT_EQ(g.elementPresent[77], 1);
    EXPECT_EQ(WorkingDirGuard::Current(), cwdBefore);
}

// The playfield is resized and cleared after the save, so the final match shows that the file
// picked in the dialog was read.
TEST_F(DialogTest, LoadThroughTheDialogReadsTheChosenFile) {
    GameState& g = PatternGame(150, 130);
    std::vector<uint8_t> saved = Snapshot(g);
    SaveGame(g, dir.file("chosen.bmp").c_str());
    SetPlayfieldSize(g, 420, 420);
    FillCells(g, 0);
    std::string cwdBefore = WorkingDirGuard::Current();
    gDialog.answer = true;
    gDialog.chosen = dir.file("chosen.bmp");
    LoadGame(g, nullptr, false);
    EXPECT_TRUE(Snapshot(g) == saved);
    EXPECT_EQ(WorkingDirGuard::Current(), cwdBefore);
}
