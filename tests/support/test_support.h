// Shared test fixtures: a GameState built from a short inline configuration
// under SDL's dummy video driver, a recorder for ShowMessage, a scripted
// random sequence, and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/game.h"

// The language's worked example: two groups, six elements, one Interaction,
// an Icon, Set and On statements and a Message.
extern const char* const kExampleConfig;
// The least configuration that reads: one element, "Empty".
extern const char* const kOneElementConfig;

// The font the tests render with (the shipped world's font.ttf).
std::string TestFontPath();
// A path inside the source tree.
std::string SourcePath(const std::string& relative);

// Messages shown through ShowMessage since the fixture started.
extern std::vector<std::string> gShownMessages;

// ScriptRandom: NextRandom returns these values in order, then repeats the
// last one. An empty script restores the real generator (restarted).
void ScriptRandom(const std::vector<int>& values);
// Number of NextRandom calls made since the last ScriptRandom or reset.
int RandomCallsSinceScript();

// Initialises SDL (dummy video) once per process.
void EnsureSdl();

// MakeGame: a fresh GameState with fonts, start-up values, the rules read
// from `config` (label "test.cfg"; nullptr reads nothing) and a playfield of
// width x height. Returns null after a failed read (see gShownMessages).
GameState* MakeGame(const char* config, int width = 64, int height = 64);
// FreeGame: releases what MakeGame made.
void FreeGame(GameState* g);
// ReadInChild: for EXPECT_EXIT. Reads `config` (label "main.cfg") into a
// fresh game in the child process, which an alarm kills after 10 seconds,
// so a read that never ends fails the test instead of hanging it. Exits
// with 0 when the read succeeded and the configuration's closing
// "Set speed 7" ran, otherwise 1.
[[noreturn]] void ReadInChild(const std::string& config);

// Cell access in playfield coordinates.
int Cell(const GameState& g, int x, int y);
void SetCell(GameState& g, int x, int y, int element);
// Fills the whole playfield with one element.
void FillCells(GameState& g, int element);

// GameTest: fixture owning one game; records messages and restores the
// platform hooks and the random generator around each test.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the game by one made from `config`.
    GameState& Load(const char* config, int width = 64, int height = 64);
    GameState* game = nullptr;
};

// ScratchDir: a new empty folder under /tmp, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

// RunAsNobody: runs `body` as the unprivileged user nobody, where root would
// pass every permission check: in a child process when the tests run as
// root, else right here (the tests already lack root's rights). Returns the
// text `body` returned; "" if the child could not run it.
std::string RunAsNobody(const std::function<std::string()>& body);
// The user and group id RunAsNobody runs as (to give it files and folders).
const unsigned kNobodyId = 65534;
// GiveToNobody: makes the file at `path` nobody's, with permissions `mode`.
void GiveToNobody(const std::string& path, unsigned mode);
// FolderEntries: how many files and folders `folder` holds (-1 if it can't
// be read), to tell that nothing was left behind.
int FolderEntries(const std::string& folder);

// SmallDisk: a tmpfs of `bytes` mounted on a new folder, unmounted and
// removed at the end; mounted() is false where the tests may not mount.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return folder_.file(name); }
    const std::string& path() const { return folder_.path(); }

private:
    ScratchDir folder_;
    bool mounted_ = false;
};

// Ext2Disk: an ext2 file system of `bytes` on a loop device, mounted on a
// new folder (mode 0777) and unmounted on destruction: a file system that
// cannot reserve room (no fallocate). mounted() is false where loop
// devices or mkfs.ext2 are not available.
class Ext2Disk {
public:
    explicit Ext2Disk(size_t bytes);
    ~Ext2Disk();
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return folder_.file("disk/" + name); }
    std::string path() const { return folder_.file("disk"); }

private:
    ScratchDir folder_;
    bool mounted_ = false;
};
