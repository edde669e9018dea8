/*
 * Builds and frees the games tests run on, and replaces the message hook and the random source
 * with versions a test can inspect or dictate. GameTest::SetUp installs them, Load builds its game
 * through MakeGame, and TearDown frees the game and puts the hooks back. The script, its position,
 * its call count and the recorded messages are shared by the whole process, so SetUp resets them
 * for each test. The rest prepares surroundings for file tests: scratch folders, small mounted
 * file systems and a child process without root's rights.
 */
#include "tests/support/test_support.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/replay.h"
#include "app/app.h"
#include "services/platform.h"
#include "config/config.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"

std::vector<std::string> gShownMessages;

const char* const kOneElementConfig = "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n";

// The Interaction line names Lava before the line that defines it, so reading this text also takes
// in a forward reference.
const char* const kExampleConfig =
    "// two groups, six elements\n"
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Grit 238 214 175 30 0 1 1 0 Grit 10 Text Grit\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 File stone.bmp\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Element Liquids Steam 200 200 220 -10 0 5 1 300 Water 20 Text Steam\n"
    "Interaction Water Lava Steam Stone 3000\n"
    "Element Liquids Lava 255 80 0 10 0 2 4 0 Lava 30 Text Lava\n"
    "Icon pause Text Pause\n"
    "Set speed 60\n"
    "Set drawgroup Powders\n"
    "Set drawtype1 Grit\n"
    "On Rain Draw Water Line 10 0 400 0\n"
    "On Start Timer Rain 25\n"
    "On Rain Timer Rain 25\n"
    "Message Welcome to the lab\n";

namespace {

std::vector<int> gScript;
size_t gScriptPos = 0;
int gRandomCalls = 0;

// Counts first, so calls past the end of the script count too. With the script {3, 8}, successive
// calls return 3, 8, 8, 8: the position stops at 2 and the last value repeats.
int ScriptedRandom() {
    ++gRandomCalls;
    if (gScript.empty()) return 0;
    if (gScriptPos < gScript.size()) return gScript[gScriptPos++];
    return gScript.back();
}

// A null text is recorded as "", since a std::string can't be built from a null pointer.
void RecordMessage(const char* text) { gShownMessages.push_back(text ? text : ""); }

}  // namespace

std::string SourcePath(const std::string& relative) {
    return std::string(MORAPLEX_SOURCE_DIR) + "/" + relative;
}

std::string TestFontPath() { return SourcePath("world/font.ttf"); }

void ScriptRandom(const std::vector<int>& values) {
    gScript = values;
    gScriptPos = 0;
    gRandomCalls = 0;
    if (values.empty()) {
        SetRandomSource(nullptr);
        ResetRandom();
    } else {
        SetRandomSource(ScriptedRandom);
    }
}

int RandomCallsSinceScript() { return gRandomCalls; }

void EnsureSdl() {
    static bool started = false;
    if (started) return;
    // The final 0 keeps a driver already set in the environment. SDL_Init reads the variable, so
    // it must be set before that call.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        std::abort();
    }
    if (!TTF_WasInit()) TTF_Init();
    started = true;
}

GameState* MakeGame(const char* config, int width, int height) {
    EnsureSdl();
    GameState* g = NewGameState();
    g->smallFont = TTF_OpenFont(TestFontPath().c_str(), 12);
    SetStartupValues(*g);
    g->textFont = TTF_OpenFont(TestFontPath().c_str(), 18);
    SetTextFontPath(*g, TestFontPath().c_str());  // the text tool's later sizes too
    ResetRules(*g);
    // FreeGame takes the half-built game here: both fonts are already open and part of the rules
    // may have been read.
    if (config && !ReadConfig(*g, "test.cfg", config)) {
        FreeGame(g);
        return nullptr;
    }
    SetPlayfieldSize(*g, width, height);
    return g;
}

// The state is released with std::free, which runs no destructors, so whatever it owns has to be
// let go before that last line. Null is accepted, which lets Load and TearDown call this when no
// game exists.
void FreeGame(GameState* g) {
    if (!g) return;
    DiscardRecorder(*g);
    ResetRules(*g);  // frees the pictures
    if (g->smallFont) TTF_CloseFont(g->smallFont);
    if (g->textFont) TTF_CloseFont(g->textFont);
    FreeHistory(*g);
    FreeStamps(*g);
    std::free(g);
}

void ReadInChild(const std::string& config) {
    alarm(10);
    // With a null configuration MakeGame skips its one failure return, so g can be used unchecked.
    // The read under test then happens here, within the alarm's time.
    GameState* g = MakeGame(nullptr);
    bool ok = ReadConfig(*g, "main.cfg", config.c_str());
    std::_Exit(ok && g->speed == 7 ? 0 : 1);
}

int Cell(const GameState& g, int x, int y) { return PlayfieldCells(g).at(x, y); }

void SetCell(GameState& g, int x, int y, int element) {
    PlayfieldCells(g).at(x, y) = static_cast<uint8_t>(element);
}

void FillCells(GameState& g, int element) {
    Cells c = PlayfieldCells(g);
    // Goes row by row because the pitch may be wider than the width; bytes between rows stay
    // untouched.
    for (int y = 0; y < c.height; ++y) std::memset(&c.at(0, y), element, c.width);
}

void GameTest::SetUp() {
    EnsureSdl();
    RestorePlatformDefaults();
    // Must follow the restore above, which would otherwise take the recorder out again.
    gPlatform.showMessage = RecordMessage;
    gShownMessages.clear();
    ScriptRandom({});
}

void GameTest::TearDown() {
    FreeGame(game);
    game = nullptr;
    ScriptRandom({});
    RestorePlatformDefaults();
}

// Frees the previous game, so references from an earlier Load are dead afterwards. ADD_FAILURE
// doesn't end the test, so after a failed read a game without configuration takes its place and
// the returned reference stays valid.
GameState& GameTest::Load(const char* config, int width, int height) {
    FreeGame(game);
    game = MakeGame(config, width, height);
    if (!game) {
        std::string shown;
        for (auto& m : gShownMessages) shown += m + " | ";
        ADD_FAILURE() << "configuration failed to read: " << shown;
        game = MakeGame(nullptr, width, height);
    }
    return *game;
}

ScratchDir::ScratchDir() {
    // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/moraplex-test-XXXXXX";
    char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // When mkdtemp failed, path_ is /tmp itself, which must not be emptied.
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
}

std::string RunAsNobody(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "";
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return "";
    }
    if (child == 0) {
        close(pipeFds[0]);
        std::string result;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. If a step fails the body is not run and the result stays empty.
        if (setgroups(0, nullptr) == 0 && setgid(kNobodyId) == 0 && setuid(kNobodyId) == 0) result = body();
        const char* data = result.data();
        size_t left = result.size();
        // A write to a pipe may take only part of the data, so the loop goes on from where the
        // last one stopped.
        while (left > 0) {
            ssize_t n = write(pipeFds[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);  // no destructors or exit handlers of the test process
    }
    // While the parent holds this end open, its read loop would never see the end of the data.
    close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Waits only after reading everything: a child with more text than the pipe holds blocks in
    // write until someone reads, and would never exit.
    waitpid(child, &status, 0);
    return result;
}

void GiveToNobody(const std::string& path, unsigned mode) {
    // Where the tests already run as someone else, the file stays theirs:
    // RunAsNobody then runs the body as that user.
    chown(path.c_str(), kNobodyId, kNobodyId);
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

int FolderEntries(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) return -1;
    return static_cast<int>(std::distance(begin(entries), end(entries)));
}

SmallDisk::SmallDisk(size_t bytes) {
    // The mounted root covers the private folder mkdtemp made, so its mode 0777 is what lets other
    // users write here.
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// folder_ is destroyed after this body, so the file system must be unmounted by then for the
// folder itself to be removable.
SmallDisk::~SmallDisk() {
    if (!mounted_) return;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder_.path(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    umount(folder_.path().c_str());
}

Ext2Disk::Ext2Disk(size_t bytes) {
    std::string image = folder_.file("disk.img");
    chmod(folder_.path().c_str(), 0755);  // other users reach the disk through it
    std::error_code ec;
    std::filesystem::create_directory(path(), ec);
    if (ec) return;
    {
        std::ofstream out(image, std::ios::binary);
        // Writing one byte at the last offset gives the file its full length without filling it:
        // for 1048576 bytes, the offset is 1048575. The block closes the stream so that mkfs.ext2
        // sees the finished size.
        out.seekp(static_cast<std::streamoff>(bytes) - 1);
        out.put('\0');
    }
    std::string command = "mkfs.ext2 -q -F '" + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                          path() + "' >/dev/null 2>&1";
    mounted_ = std::system(command.c_str()) == 0;
    // Done after mounting, so that it changes the root of the new file system and not the folder
    // underneath.
    if (mounted_) chmod(path().c_str(), 0777);
    // lost+found would count as an entry of the folder.
    if (mounted_) std::filesystem::remove_all(file("lost+found"), ec);
}

Ext2Disk::~Ext2Disk() {
    if (!mounted_) return;
    std::string command = "umount '" + path() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) umount(path().c_str());
}
