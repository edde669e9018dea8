// Reading configuration files: line endings, long lines, missing files, and
// the Include statement.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "SDL.h"
#include "app/app.h"
#include "config/config.h"
#include "tests/support/test_support.h"

namespace {

const char* const kElements =
    "Group G 1 Text G\n"
    "Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n"
    "Element G F 1 2 3 10 0 1 1 0 F 1 Text F\n";

class ConfigFiles : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game = MakeGame(nullptr);
        gShownMessages.clear();
    }
    bool Read(const std::string& path, bool* dieToMissing = nullptr) {
        return ReadConfig(*game, path.c_str(), nullptr, dieToMissing);
    }
    ScratchDir dir;
};

// Runs the test body inside another working directory.
class InDirectory {
public:
    explicit InDirectory(const std::string& path) {
        if (!getcwd(old_, sizeof old_)) old_[0] = 0;
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~InDirectory() {
        if (old_[0]) {
            EXPECT_EQ(chdir(old_), 0);
        }
    }

private:
    char old_[PATH_MAX];
};

}  // namespace

TEST_F(ConfigFiles, CarriageReturnsBelongToTheLineBreak) {
    dir.write("crlf.cfg", std::string(kElements) + "Message hello\r\nSet speed 12\r\n");
    ASSERT_TRUE(Read(dir.file("crlf.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{" hello"});
    EXPECT_EQ(game->speed, 12);
}

TEST_F(ConfigFiles, ALineOverTheLimitEndsTheFileSilently) {
    std::string longest(9999, ' ');
    dir.write("long.cfg", std::string(kElements) + "Set speed 5\n" + longest + "\nSet drawsize 6\n//" +
                              std::string(9998, 'x') + "\nSet speed 7\n");
    ASSERT_TRUE(Read(dir.file("long.cfg")));
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(game->speed, 5);
    EXPECT_EQ(game->drawsize, 6);  // a line of exactly 9999 bytes is still read
}

TEST_F(ConfigFiles, MissingOrEmptyOutermostFileHasNoElements) {
    EXPECT_FALSE(Read(dir.file("missing.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"No elements in Config File."});
}

// "Include" of something that is no regular file: a device that never ends
// (the read grew without bound until memory ran out), a named pipe nobody
// writes (opening it waited forever), a folder. Each reads as a missing
// file, and the including file goes on.
TEST_F(ConfigFiles, IncludeOfAnythingButAFileReadsAsMissing) {
    ScratchDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string targets[] = {"/dev/zero", "/dev/urandom", fifo, dir.path()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::string config = std::string(kOneElementConfig) + "Include " + target + "\nSet speed 7\n";
        EXPECT_EXIT(ReadInChild(config), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(ConfigFiles, ErrorsInAFileNameItsPathAndLine) {
    dir.write("bad.cfg", std::string(kElements) + "\n\nFoo\n");
    EXPECT_FALSE(Read(dir.file("bad.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"Error in Config File: \"" + dir.file("bad.cfg") +
                                                       "\" line:\"4\".\n\"Foo\" is no function."});
}

TEST_F(ConfigFiles, APathTooLongForTheFileTableIsRefused) {
    std::string path = dir.file(std::string(250, 'p'));
    EXPECT_FALSE(Read(path));
    EXPECT_EQ(gShownMessages,
              std::vector<std::string>{"Error in Config File: \"" + path + "\".\nThe path is longer than 255 characters."});
    EXPECT_EQ(game->includeCount, 0);
}

TEST_F(ConfigFiles, AnIncludedFileIsReadCompletelyAtItsIncludeStatement) {
    dir.write("inner.cfg", std::string(kElements) + "Set drawtype1 F\nSet speed 11\n");
    dir.write("outer.cfg", "Include " + dir.file("inner.cfg") +
                               " trailing words\nSet speed 22\nElement G H 1 1 1 1 1 1 1 0 F 0 Text H\n");
    ASSERT_TRUE(Read(dir.file("outer.cfg")));
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(FindElement(*game, "F"), 1);
    EXPECT_EQ(FindElement(*game, "H"), 2);
    EXPECT_EQ(game->drawtype1, 1);
    EXPECT_EQ(game->speed, 22);
    EXPECT_EQ(game->includeCount, 2);
    EXPECT_EQ(dir.file("outer.cfg"), game->includedFiles[0]);
    EXPECT_EQ(dir.file("inner.cfg"), game->includedFiles[1]);
}

TEST_F(ConfigFiles, RepeatedAndRecursiveIncludesDoNothing) {
    std::string inner = dir.file("inner.cfg");
    std::string outer = dir.file("outer.cfg");
    dir.write("inner.cfg", "Include " + inner + "\nInclude " + outer + "\nGroup Once 1 Text O\n");
    dir.write("outer.cfg", std::string(kElements) + "Include " + inner + "\nInclude " + inner + "\n");
    ASSERT_TRUE(Read(outer));
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(LastGroup(*game), 1);
    EXPECT_EQ(game->includeCount, 2);
}

TEST_F(ConfigFiles, AnErrorInAnIncludedFileEndsOnlyThatFile) {
    std::string inner = dir.file("inner.cfg");
    dir.write("inner.cfg", "Set drawtype1 F\nFoo\nSet speed 3\n");
    dir.write("outer.cfg", std::string(kElements) + "Include " + inner + "\nSet drawsize 4\n");
    ASSERT_TRUE(Read(dir.file("outer.cfg")));
    EXPECT_EQ(gShownMessages,
              std::vector<std::string>{"Error in Config File: \"" + inner + "\" line:\"2\".\n\"Foo\" is no function."});
    EXPECT_EQ(game->speed, 60);     // not read after the error
    EXPECT_EQ(game->drawtype1, 0);  // the failed file's end was never resolved
    EXPECT_EQ(game->drawsize, 4);   // the including file went on
}

TEST_F(ConfigFiles, AnIncludedFileResolvesItsNamesWhenItEnds) {
    std::string inner = dir.file("inner.cfg");
    dir.write("inner.cfg", "Interaction F Later F F 5\n");
    dir.write("outer.cfg",
              std::string(kElements) + "Include " + inner + "\nElement G Later 1 1 1 1 1 1 1 0 F 0 Text L\n");
    ASSERT_TRUE(Read(dir.file("outer.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"Error in Config File: \"" + inner +
                                                       "\" line:\"1\".\nElement \"Later\" doesn't exist."});
    // Nothing of the rule is stored before all its words are resolved: a
    // half-made rule (partners 0) would turn F into E next to E.
    EXPECT_EQ(game->interactionRate[1][0], 0);
}

TEST_F(ConfigFiles, AMissingDieToElementInAnIncludedFileFailsEveryRead) {
    std::string inner = dir.file("inner.cfg");
    std::string middle = dir.file("middle.cfg");
    dir.write("inner.cfg", "Element G X 1 1 1 1 1 1 1 0 Nowhere 0 Text X\n");
    dir.write("middle.cfg", "Include " + inner + "\nSet speed 9\n");
    dir.write("outer.cfg", std::string(kElements) + "Include " + middle + "\nSet drawsize 4\n");
    bool dieToMissing = false;
    EXPECT_FALSE(Read(dir.file("outer.cfg"), &dieToMissing));
    EXPECT_TRUE(dieToMissing);
    EXPECT_EQ(gShownMessages,
              std::vector<std::string>{"Error in Config File: \"" + inner + "\".\nElement \"Nowhere\" doesn't exist."});
    EXPECT_EQ(game->speed, 60);
    EXPECT_EQ(game->drawsize, 18);
}

TEST_F(ConfigFiles, NamedFilesAreFoundBesideTheirFileThenHereThenWhereTheGameStarted) {
    // After a save into another folder the working directory is there; a
    // world loaded from a third folder must still find its own files, and
    // every world the game's own "menuitems" and "settings".
    struct Case {
        const char* what;
        bool inWorld, inWorking, inStart;  // which folders hold part.cfg and img/p.bmp
        bool fromText;                     // read as a text (the clipboard): no folder of its own
        int speed;                         // set by the part.cfg found (60: none)
        int width;                         // of the picture found (0: none)
    } cases[] = {
        {"beside the file first", true, true, true, false, 1, 11},
        {"then the working directory", false, true, true, false, 2, 12},
        {"then the folder the game started in", false, false, true, false, 3, 13},
        {"nowhere", false, false, false, false, 60, 0},
        {"a text looks here first", true, true, true, true, 2, 12},
        {"a text looks where the game started last", true, false, true, true, 3, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir root;
        const char* folders[3] = {"world", "working", "start"};
        const bool holds[3] = {c.inWorld, c.inWorking, c.inStart};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(system(("mkdir -p " + root.file(folders[i]) + "/img").c_str()), 0);
            if (!holds[i]) continue;
            root.write(std::string(folders[i]) + "/part.cfg", "Set speed " + std::to_string(i + 1) + "\n");
            SDL_Surface* p = SDL_CreateRGBSurface(SDL_SWSURFACE, 11 + i, 5, 8, 0, 0, 0, 0);
            ASSERT_EQ(SDL_SaveBMP(p, (root.file(folders[i]) + "/img/p.bmp").c_str()), 0);
            SDL_FreeSurface(p);
        }
        std::string config = std::string(kElements) + "Include part.cfg\nIcon new File p.bmp\n";
        root.write("world/config.cfg", config);
        std::snprintf(game->startFolder, sizeof game->startFolder, "%s", root.file("start").c_str());
        InDirectory inside(root.file("working"));
        ResetRules(*game);
        game->speed = 60;
        if (c.fromText)
            ASSERT_TRUE(ReadConfig(*game, "Clipboard", config.c_str()));
        else
            ASSERT_TRUE(ReadConfig(*game, root.file("world/config.cfg").c_str()));
        EXPECT_EQ(game->speed, c.speed);
        int picture = game->buttonPicture[kCommandBase];
        EXPECT_EQ(picture >= 0 ? game->pictureSurface[picture]->w : 0, c.width);
    }
}

TEST_F(ConfigFiles, AnIncludeLooksBesideItsOwnFileAtEveryDepth) {
    ASSERT_EQ(system(("mkdir -p " + dir.file("a/b")).c_str()), 0);
    dir.write("a/outer.cfg", std::string(kElements) + "Include b/middle.cfg\n");
    dir.write("a/b/middle.cfg", "Include inner.cfg\n");
    dir.write("a/b/inner.cfg", "Set speed 44\n");
    dir.write("a/inner.cfg", "Set speed 33\n");
    InDirectory inside(dir.path());
    ASSERT_TRUE(Read("a/outer.cfg"));
    EXPECT_EQ(game->speed, 44);
    EXPECT_STREQ(game->includedFiles[2], "inner.cfg");  // kept as the configuration names it
}

TEST_F(ConfigFiles, StartUpEndsWithOneOrThirteen) {
    // InitGame's exit codes for a failed read and for a missing die-to
    // element; the real executable is checked by the window tests.
    InDirectory inside(dir.path());
    ASSERT_EQ(system(("cp " + TestFontPath() + " font.ttf").c_str()), 0);
    struct Case {
        const char* config;
        int code;
    } cases[] = {
        {"Foo\n", 1},
        {"", 1},
        {"Element None E 0 0 0 0 0 0 1 0 Nowhere 0 Text E\n", 13},
        {"Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        dir.write("config.cfg", c.config);
        GameState* g = NewGameState();
        EXPECT_EQ(InitGame(*g, 64, 64, "config.cfg"), c.code);
        FreeGame(g);
    }
}

TEST_F(ConfigFiles, AChainOfIncludesStopsAtTheFileLimit) {
    // Each file includes the next: 300 files deep, the 256th cannot be read
    // and the 255 before it end normally.
    for (int i = 0; i < 300; ++i)
        dir.write("c" + std::to_string(i) + ".cfg",
                  "Include " + dir.file("c" + std::to_string(i + 1) + ".cfg") + "\nSet speed " + std::to_string(i) + "\n");
    dir.write("top.cfg", std::string("Include ") + dir.file("c0.cfg") + "\nElement None E 0 0 0 0 0 0 1 0 E 0 Text E\n");
    ASSERT_TRUE(Read(dir.file("top.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"To many includes in Config"});
    EXPECT_EQ(game->includeCount, 255);
    EXPECT_EQ(game->speed, 0);  // every file went on after its Include, the outermost last
    EXPECT_EQ(LastElement(*game), 0);
}

// A configuration saved from the Element Editor includes its start-up files
// first, before any of its own groups and elements: a draw setting there
// names what the including files define later, and is resolved at their end.
TEST_F(ConfigFiles, DrawNamesAnIncludedFileCannotResolveAreResolvedByItsIncluders) {
    struct Case {
        const char* what;
        const char* inner;   // the included start-up file
        const char* before;  // the including file, before its Include
        const char* after;   // the including file, after its own elements
        int drawgroup, drawtype1, drawtype2;
    } cases[] = {
        {"defined later by the includer", "Set drawgroup G\nSet drawtype1 H\nSet drawtype2 F\n", "", "", 0, 2, 1},
        {"never defined: skipped as always", "Set drawgroup Nowhere\nSet drawtype1 Nothing\n", "", "", 1, 0, 0},
        {"the includer's own setting after the Include wins", "Set drawtype1 H\n", "", "Set drawtype1 F\n", 1, 1, 0},
        {"the includer's own setting before the Include wins", "Set drawtype1 H\n", "Set drawtype1 F\n", "", 1, 1, 0},
        {"a later file's defined name replaces a handed one", "Set drawtype1 H\n", "", "Include later.cfg\n", 1, 1, 0},
        {"None and All are no names to hand on", "Set drawgroup None\nSet drawtype1 All\n", "", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir world;
        world.write("start.cfg", c.inner);
        world.write("later.cfg", "Set drawtype1 F\n");
        world.write("config.cfg", std::string(c.before) + "Include start.cfg\n" + kElements +
                                      "Element G H 1 1 1 1 0 1 1 0 H 0 Text H\n" +
                                      c.after);
        ResetRules(*game);
        SetStartupValues(*game);
        gShownMessages.clear();
        ASSERT_TRUE(Read(world.file("config.cfg")));
        EXPECT_TRUE(gShownMessages.empty());
        EXPECT_EQ(game->drawgroup, c.drawgroup);
        EXPECT_EQ(game->drawtype1, c.drawtype1);
        EXPECT_EQ(game->drawtype2, c.drawtype2);
    }
}

TEST_F(ConfigFiles, AHandedDrawNameTravelsUpEveryInclude) {
    dir.write("inner.cfg", "Set drawtype3 H\n");
    dir.write("middle.cfg", "Include " + dir.file("inner.cfg") + "\nSet speed 9\n");
    dir.write("outer.cfg", "Include " + dir.file("middle.cfg") + "\n" + kElements +
                               "Element G H 1 1 1 1 0 1 1 0 H 0 Text H\n");
    ASSERT_TRUE(Read(dir.file("outer.cfg")));
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(game->drawtype3, 2);
}

// The start-up events of a saved configuration live in its included files,
// read before the elements they draw.
TEST_F(ConfigFiles, AnOnDrawInAnIncludedFileMayNameAnElementDefinedLater) {
    std::string inner = dir.file("start.cfg");
    dir.write("start.cfg", "On Start Draw F Line 0 1 5 1\nOn Start Draw Nowhere Line 0 2 5 2\nSet speed 7\n");
    dir.write("config.cfg", "Include " + inner + "\n" + kElements);
    ASSERT_TRUE(Read(dir.file("config.cfg")));
    // An element still undefined once everything is read gets the message it
    // always got; the rest of its file has been read.
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"Error in Config File: \"" + inner +
                                                       "\" line:\"2\".Element \"Nowhere\" doesn't exist."});
    EXPECT_EQ(game->speed, 7);
    int start = FindEvent(*game, "Start");
    ASSERT_GE(start, 0);
    std::vector<int> drawn;
    for (int t = 0; t < kTriggerSlots && game->trigger[t].triggerEvent != -1; ++t) {
        const Trigger& trigger = game->trigger[t];
        if (trigger.triggerEvent != start || trigger.triggerAction == -1) continue;
        EXPECT_EQ(trigger.triggerAction, kActionDrawLine);
        EXPECT_EQ(trigger.triggerArgs[1], 1);
        drawn.push_back(trigger.triggerValue);
    }
    EXPECT_EQ(drawn, std::vector<int>{1});  // F; the undefined one does nothing
}

TEST_F(ConfigFiles, AnOnDrawOfAnUndefinedElementStillEndsTheOutermostFile) {
    dir.write("config.cfg", std::string(kElements) + "On Start Draw Later Line 0 1 5 1\nSet speed 7\n" +
                                "Element G Later 1 1 1 1 0 1 1 0 F 0 Text L\n");
    EXPECT_FALSE(Read(dir.file("config.cfg")));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"Error in Config File: \"" + dir.file("config.cfg") +
                                                       "\" line:\"4\".Element \"Later\" doesn't exist."});
    EXPECT_EQ(game->speed, 60);
}

// Whether an Include was read already is told by the file it finds.
TEST_F(ConfigFiles, AnIncludedFileIsReadOnceHoweverItIsNamed) {
    ASSERT_EQ(system(("mkdir -p " + dir.file("parts")).c_str()), 0);
    struct Case {
        const char* what;
        const char* config;  // config.cfg, after its elements
        const char* more;    // parts/more.cfg
        int groups;          // groups in the menu afterwards
    } cases[] = {
        {"one file named two ways is read once", "Include parts/groups.cfg\nInclude parts/more.cfg\n",
         "Include groups.cfg\n", 2},
        {"and through a link to it", "Include parts/groups.cfg\nInclude parts/more.cfg\n", "Include link.cfg\n", 2},
        {"one name that finds two files reads both", "Include groups.cfg\nInclude parts/more.cfg\n",
         "Include groups.cfg\n", 3},
    };
    dir.write("groups.cfg", "Group Top 5 Text T\n");
    dir.write("parts/groups.cfg", "Group Part 6 Text P\n");
    ASSERT_EQ(symlink("groups.cfg", dir.file("parts/link.cfg").c_str()), 0);
    InDirectory inside(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("parts/more.cfg", c.more);
        dir.write("config.cfg", std::string(kElements) + c.config);
        ResetRules(*game);
        gShownMessages.clear();
        ASSERT_TRUE(Read("config.cfg"));
        EXPECT_TRUE(gShownMessages.empty());
        EXPECT_EQ(LastGroup(*game) + 1, c.groups);
    }
}
