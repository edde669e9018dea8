// Faults found by fuzzing the configuration reader, kept as tests.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "config/config.h"
#include "tests/support/test_support.h"

namespace {

const char* const kOneElement = "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n";

// Reads `config` in a child process that is killed after a few seconds, so a
// read that never ends fails the test instead of hanging it. The child ends
// with 0 when the read succeeded and the statement after the Include ran.
void ReadInChild(const std::string& config) {
    alarm(10);
    GameState* g = MakeGame(nullptr);
    bool ok = ReadConfig(*g, "main.cfg", config.c_str());
    std::_Exit(ok && g->speed == 7 ? 0 : 1);
}

}  // namespace

using ConfigRegression = GameTest;

// "Include" of something that is no regular file: a device that never ends
// (the read grew without bound until memory ran out), a named pipe nobody
// writes (opening it waited forever), a folder. Each reads as a missing
// file, and the including file goes on.
TEST_F(ConfigRegression, IncludeOfAnythingButAFileReadsAsMissing) {
    ScratchDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string targets[] = {"/dev/zero", "/dev/urandom", fifo, dir.path()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::string config = std::string(kOneElement) + "Include " + target + "\nSet speed 7\n";
        EXPECT_EXIT(ReadInChild(config), ::testing::ExitedWithCode(0), "");
    }
}

// A File picture that names a named pipe waited forever for a writer, with
// the game's window not yet open; now it makes no picture, like a missing
// file.
TEST_F(ConfigRegression, FilePictureOfAPipeMakesNoPicture) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("img").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("img/pipe.bmp").c_str(), 0600), 0);
    std::string config = std::string(kOneElement) + "Icon new File pipe.bmp\nSet speed 7\n";
    EXPECT_EXIT(
        {
            if (chdir(dir.path().c_str()) != 0) std::_Exit(2);
            ReadInChild(config);
        },
        ::testing::ExitedWithCode(0), "");
}

// A NUL byte inside a name read from a file: the name fields are C strings,
// so an event called "\0Rain" was stored as an empty name. The empty name
// ended the event list, the next new event took its place, and the
// actions of the first ran for the second (a line drawn at "Start"). A
// word with a NUL byte is now an unreadable operand, named by its line.
TEST_F(ConfigRegression, NulByteInANameIsAnUnreadableOperand) {
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string statement;
    } cases[] = {
        {"event", "On " + nul + "Rain Draw Empty Line 1 1 5 5"},
        {"element", "Element None " + nul + "Sand 1 1 1 1 0 1 1 0 Empty 1 Text S"},
        {"group", "Group " + nul + "G 1 Text G"},
        {"interaction partner", "Interaction Sand Empty" + nul + "x Sand Empty 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("nul.cfg", std::string(kOneElement) +
                                 "Element None Sand 1 1 1 1 0 1 1 0 Empty 1 Text S\n" + c.statement +
                                 "\nOn Start Timer Start 5\n");
        GameState& g = Load(nullptr);
        gShownMessages.clear();
        EXPECT_FALSE(ReadConfig(g, dir.file("nul.cfg").c_str()));
        ASSERT_EQ(gShownMessages.size(), 1u);
        EXPECT_EQ(gShownMessages[0], "Error in Config File: \"" + dir.file("nul.cfg") + "\" line:\"3\".\n");
        for (int t = 0; t < kTriggerSlots && g.trigger[t].triggerEvent != -1; ++t)
            EXPECT_NE(g.eventName[g.trigger[t].triggerEvent][0], 0) << "trigger " << t << " has an empty event";
    }
}

namespace {

// Writes the rules, reads the text back after a reset, and writes again:
// the second text must read without a message and equal the first.
void ExpectRoundTrip(GameState& g) {
    std::string written, rewritten;
    ASSERT_TRUE(WriteConfig(g, nullptr, &written));
    ResetRules(g);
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
TEST_F(ConfigRegression, WrittenRulesReadBackWhenAnElementIsCalledAll) {
    GameState& g = Load(
        "Element None All 0 0 0 0 0 0 1 0 Other 0 Text A\n"
        "Element None Other 9 9 9 10 0 1 1 0 Other 1 Text O\n"
        "Element None Cut 1 2 3");  // cut off before its die-to: it dies to element 0
    ASSERT_EQ(LastElement(g), 2);
    ExpectRoundTrip(g);
    EXPECT_EQ(g.elementDieTo[1], 1);

    // What the editor can add: an interaction of the element called "All".
    GameState& h = Load(
        "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text E\n"
        "Element None All 9 9 9 10 0 1 1 0 Empty 1 Text A\n"
        "Element None Sand 9 9 9 10 0 1 1 0 Empty 1 Text S\n"
        "Interaction Sand Empty Sand Sand 7\n");
    h.interactionRate[1][0] = 5;
    h.interactionWith[1][0] = 2;
    h.interactionInto[1][0] = 1;
    h.interactionAnd[1][0] = 2;
    ExpectRoundTrip(h);
    EXPECT_EQ(h.interactionRate[2][0], 7);  // the others are kept
}
