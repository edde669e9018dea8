// The real clipboard: the rules the editor puts there are text that other
// programs read, and text other programs put there reaches the editor.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/config.h"
#include "tests/editor/support/editor_fixture.h"

extern char** environ;

namespace {

// Runs xclip with `args` on the clipboard selection, feeding it `input`
// (if any) and returning what it printed, while this process keeps
// pumping its window messages: the clipboard's owner must answer.
std::string RunXclip(std::vector<std::string> args, const std::string* input = nullptr) {
    ScratchDir dir;
    std::string out = dir.file("out"), in = dir.file("in");
    if (input) dir.write("in", *input);
    args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xclip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "xclip could not be started";
        return "";
    }
    int status = 0;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        PumpFor(10);
    }
    std::ifstream file(out, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

class ClipboardTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        gEditorDialogs.readClipboard = RestoredDefaults().readClipboard;
        gEditorDialogs.writeClipboard = RestoredDefaults().writeClipboard;
        Fresh();
        Group("Powders");
        Element("Empty");
        Element("Sand", 0);
    }
    static EditorDialogs RestoredDefaults() {
        EditorDialogs scripted = gEditorDialogs;
        RestoreEditorDialogs();
        EditorDialogs defaults = gEditorDialogs;
        gEditorDialogs = scripted;
        return defaults;
    }
};

}  // namespace

TEST_F(ClipboardTest, SavedRulesAreTextForOtherPrograms) {
    Open();
    Click(ed().saveClipboardButton);
    std::string expected;
    WriteConfig(*game, nullptr, &expected);
    EXPECT_EQ(RunXclip({"-o"}), expected);
    EXPECT_EQ(RunXclip({"-o", "-t", "UTF8_STRING"}), expected);
}

TEST_F(ClipboardTest, TextFromAnotherProgramReachesTheEditor) {
    std::string text = "Include menuitems\nElement None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n";
    RunXclip({"-i"}, &text);  // xclip stays behind to serve it
    // Until xclip holds the selection and this process has heard that it
    // no longer owns it.
    for (int tries = 0; tries < 40 && RunXclip({"-o"}) != text; ++tries) PumpFor(50);
    PumpFor(50);
    std::string read;
    ASSERT_TRUE(gEditorDialogs.readClipboard(&read));
    EXPECT_EQ(read, text);
}

TEST_F(ClipboardTest, SaveThenLoadThroughTheRealClipboardGivesTheSameRules) {
    Interaction(1, -1, 1, -1, 77, 0);
    Open();
    std::string before;
    WriteConfig(*game, nullptr, &before);
    Click(ed().saveClipboardButton);
    PumpWindows();
    ShowElement(1);
    Slide(ed().weightSlider, 500);
    Click(ed().loadClipboardButton);
    EXPECT_TRUE(gShownMessages.empty()) << gShownMessages[0];
    std::string after;
    WriteConfig(*game, nullptr, &after);
    EXPECT_EQ(after, before);
}
