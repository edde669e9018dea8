// moraplex-sim, run as a program: options, relative paths, the order of
// load and "Start", repeatable results, and failures.
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "config/config.h"
#include "screen/save_load.h"
#include "tests/formats/image_files.h"

using namespace image_files;

namespace {

// The tool is built next to the test program.
std::string SimBinary() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "moraplex-sim").string();
}

// Runs the tool in `folder` with `arguments` (already quoted for the shell).
int RunSim(const std::string& folder, const std::string& arguments, std::string* output) {
    return RunCommand("cd '" + folder + "' && '" + SimBinary() + "' " + arguments, output);
}

class SimToolTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (!FileExists(SimBinary())) GTEST_SKIP() << "moraplex-sim is not built";
        std::filesystem::create_directories(dir.file("run"));
    }
    // A private copy of a world folder with the shipped font.
    std::string CopyWorld(const std::string& from) {
        std::string world = dir.file("world");
        std::filesystem::copy(from, world, std::filesystem::copy_options::recursive);
        if (!FileExists(world + "/font.ttf")) std::filesystem::copy_file(TestFontPath(), world + "/font.ttf");
        return world;
    }
    // Saves a width x height game whose cells are id(x, y).
    template <class IdFn>
    void SaveCells(const std::string& path, int width, int height, IdFn id) {
        GameState* g = MakeGame(nullptr, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetCell(*g, x, y, id(x, y));
        ASSERT_TRUE(SaveGameFile(*g, path.c_str()));
        FreeGame(g);
    }
    ScratchDir dir;
};

// The test world's ids.
enum { kEmpty = 0, kSand = 1, kStone = 2, kWater = 3 };

// A block of sand resting in the air over a stone floor.
int SandOverStone(int x, int y) {
    if (y == 149) return kStone;
    if (y >= 20 && y < 60 && x >= 50 && x < 150) return kSand;
    return kEmpty;
}

}  // namespace

TEST_F(SimToolTest, HelpNamesTheOptions) {
    std::string out;
    EXPECT_EQ(RunSim(dir.path(), "--help", &out), 0);
    for (const char* option : {"--world DIR", "--load FILE", "--steps N", "--save FILE", "--map-colours"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

TEST_F(SimToolTest, VersionIsTheGames) {
    std::string out;
    EXPECT_EQ(RunSim(dir.path(), "--version", &out), 0);
    EXPECT_EQ(out, std::string("moraplex-sim ") + kVersion + "\n");
    EXPECT_NE(std::string(kVersion), "unknown");
}

TEST_F(SimToolTest, TheNameAsWrittenChoosesPngOrBmp) {
    // The rule --help states: the name as written ending in ".png" (in any
    // case), or of 4
    // characters or fewer, gives a PNG; the tool's longer path of it does not
    // count. --load reads by the same rule.
    CopyWorld(SourcePath("tests/tools/world"));
    struct Case {
        const char* name;
        bool png;
    } cases[] = {{"ab", true}, {"x.p", true}, {"abcd", true}, {"abcde", false}, {"out.png", true},
                 {"out.PNG", true}, {"out.bmp", false}, {"sub/x", false}};
    std::filesystem::create_directories(dir.file("run/sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_EQ(RunSim(dir.file("run"), std::string("--world ../world --steps 0 -q --save ") + c.name, &out), 0)
            << out;
        std::vector<uint8_t> bytes = ReadBytes(dir.file(std::string("run/") + c.name));
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G', c.png);
        EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', !c.png);
        // Loaded back by the same name.
        ASSERT_EQ(RunSim(dir.file("run"), std::string("--world ../world --steps 0 -q --load ") + c.name, &out), 0)
            << out;
    }
}

TEST_F(SimToolTest, WrongOptionsExitWithAPointerToHelp) {
    const char* cases[] = {"--bogus", "--steps", "--steps ten", "--steps -1", "--steps 99999999999",
                           "stray-argument"};
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        std::string out;
        EXPECT_EQ(RunSim(dir.path(), arguments, &out), 2);
        EXPECT_NE(out.find("--help"), std::string::npos) << out;
    }
}

TEST_F(SimToolTest, RunsASavedGameRepeatablyWithPathsFromTheStartingFolder) {
    CopyWorld(SourcePath("tests/tools/world"));
    SaveCells(dir.file("run/start.png"), 200, 150, SandOverStone);
    std::string out;
    for (const char* result : {"first.png", "second.png"}) {
        ASSERT_EQ(RunSim(dir.file("run"),
                         std::string("--world ../world --load start.png --steps 1000 --save ") + result, &out),
                  0)
            << out;
        EXPECT_NE(out.find("steps per second"), std::string::npos) << out;
    }
    std::vector<uint8_t> first = ReadBytes(dir.file("run/first.png"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(ReadBytes(dir.file("run/second.png")) == first);
    EXPECT_FALSE(FileExists(dir.file("world/first.png")));

    // The game loads the result; the sand has come down onto the stone.
    GameState& g = Load(nullptr);
    ASSERT_EQ(LoadGameFile(g, dir.file("run/first.png").c_str(), false), kLoaded);
    EXPECT_EQ(g.playfieldWidth, 200);
    EXPECT_EQ(g.playfieldHeight, 150);
    int sand = 0, sandOnTheFloor = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (Cell(g, x, y) != kSand) continue;
            ++sand;
            if (y == 148) ++sandOnTheFloor;
        }
    }
    EXPECT_EQ(Cell(g, 0, 149), kStone);
    EXPECT_EQ(sand, 40 * 100 + 100);  // the block and the "Start" line
    EXPECT_GT(sandOnTheFloor, 50);
}

TEST_F(SimToolTest, StartRunsAfterTheSavedGameIsLoaded) {
    std::string world = CopyWorld(SourcePath("tests/tools/world"));
    SaveCells(dir.file("run/start.bmp"), 200, 150, SandOverStone);
    std::string out;
    ASSERT_EQ(RunSim(dir.path(), "--world world --load run/start.bmp --steps 0 --save run/after.png -q", &out), 0)
        << out;
    EXPECT_EQ(out, "");
    GameState& g = Load(nullptr);
    ASSERT_EQ(LoadGameFile(g, dir.file("run/after.png").c_str(), false), kLoaded);
    ASSERT_EQ(g.playfieldWidth, 200);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(Cell(g, x, 5), x >= 10 && x < 110 ? kSand : kEmpty) << x;
    EXPECT_EQ(Cell(g, 60, 30), kSand);
}

TEST_F(SimToolTest, FailuresNameTheirCause) {
    std::string world = CopyWorld(SourcePath("tests/tools/world"));
    std::filesystem::create_directories(dir.file("empty-world"));
    std::filesystem::create_directories(dir.file("nothing-here"));
    std::filesystem::copy_file(TestFontPath(), dir.file("empty-world/font.ttf"));
    dir.write("run/broken.png", "not a picture");
    SaveCells(dir.file("run/tiny.bmp"), 50, 50, SandOverStone);
    struct Case {
        std::string arguments;
        int exitCode;
        std::string said;
    } cases[] = {
        {"--world ../no-such-world", 1, "no-such-world"},
        // A folder that holds no world says where it looked, besides the
        // game's own words.
        {"--world ../nothing-here", 1, "Couldn't laod font."},
        {"--world ../nothing-here", 1, "no world in " + dir.file("nothing-here")},
        {"--world ../empty-world --steps 1", 1, "No elements in Config File."},
        {"--world ../world --load missing.png", 1, "missing.png: No such file or directory"},
        {"--world ../world --load broken.png", 1, "broken.png: it is not a PNG file"},
        {"--world ../world --load tiny.bmp", 1, "122 to 1920"},
        {"--world ../world --steps 3 --save no-folder/out.png", 1, "no-folder/out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string out;
        EXPECT_EQ(RunSim(dir.file("run"), c.arguments, &out), c.exitCode) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

TEST_F(SimToolTest, RunsASavedGameOfTheShippedWorld) {
    std::string world = CopyWorld(SourcePath("world"));
    // Bands of every element the shipped world defines.
    GameState& g = Load(nullptr);
    std::string before = WorkingDirGuard::Current();
    ASSERT_EQ(chdir(world.c_str()), 0);
    bool read = ReadConfig(g, "config.cfg");
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_TRUE(read);
    int elements = LastElement(g) + 1;
    ASSERT_GT(elements, 0);
    SaveCells(dir.file("run/shipped.png"), 300, 200,
              [&](int x, int y) { return y < 40 ? 0 : (x / 12 + y / 9) % elements; });
    std::string out;
    for (const char* result : {"a.png", "b.png"})
        ASSERT_EQ(RunSim(dir.file("run"), std::string("--world ../world --load shipped.png --save ") + result, &out),
                  0)
            << out;
    EXPECT_TRUE(ReadBytes(dir.file("run/a.png")) == ReadBytes(dir.file("run/b.png")));
    ASSERT_EQ(LoadGameFile(g, dir.file("run/a.png").c_str(), false), kLoaded);
    EXPECT_EQ(g.playfieldWidth, 300);
    EXPECT_EQ(g.playfieldHeight, 200);
    EXPECT_TRUE(gShownMessages.empty());
}
