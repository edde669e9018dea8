// The installed game's world folder: where the shipped world and the
// user's copy are, the first copy, and how a newer shipped world reaches a
// copy without touching what the user changed.
#include "app/world_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// An installation in a scratch folder: prefix/bin/moraplex beside
// prefix/share/moraplex/world (read-only, as root's files are to a player),
// and a home with an empty data folder.
class WorldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        shipped = dir.file("prefix/share/moraplex/world");
        user = dir.file("home/.local/share/moraplex/world");
        Ship("config.cfg", "Include settings\n");
        Ship("settings", "Set speed 60\n");
        Ship("img/sand.bmp", std::string("BM\0\1\2", 5));
        Put(dir.file("prefix/bin/moraplex"), "");
    }

    void Ship(const std::string& name, const std::string& content) {
        std::string path = shipped + "/" + name;
        if (Exists(path)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        Put(path, content);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    std::string Mine(const std::string& name) const { return user + "/" + name; }

    void Prepare() {
        std::string error;
        ASSERT_TRUE(PrepareUserWorld(shipped, user, version, &error)) << error;
    }

    ScratchDir dir;
    std::string shipped;
    std::string user;
    std::string version = "1.2";  // the game's version that prepares the world
};

TEST_F(WorldFolderTest, ShippedWorldIsFoundBesideTheExecutableOnly) {
    EXPECT_EQ(FindShippedWorld(dir.file("prefix/bin/moraplex"), "../share/moraplex/world"), shipped);
    // Relocated as a whole (DESTDIR, another prefix) it is still found.
    fs::rename(dir.file("prefix"), dir.file("moved"));
    EXPECT_EQ(FindShippedWorld(dir.file("moved/bin/moraplex"), "../share/moraplex/world"),
              dir.file("moved/share/moraplex/world"));
    // A game in its build folder has no world beside it, nor a folder
    // without config.cfg.
    EXPECT_EQ(FindShippedWorld(dir.file("build/moraplex"), "../share/moraplex/world"), "");
    fs::remove(dir.file("moved/share/moraplex/world/config.cfg"));
    EXPECT_EQ(FindShippedWorld(dir.file("moved/bin/moraplex"), "../share/moraplex/world"), "");
    EXPECT_EQ(FindShippedWorld("", "../share/moraplex/world"), "");
}

TEST(WorldFolder, UserWorldFollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/ann", "/data/moraplex/world"},
        {"/data/", "/home/ann", "/data/moraplex/world"},
        {nullptr, "/home/ann", "/home/ann/.local/share/moraplex/world"},
        {"", "/home/ann", "/home/ann/.local/share/moraplex/world"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/moraplex/world"},
        {"/data", nullptr, "/data/moraplex/world"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "home/ann", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME ") + (c.xdg ? c.xdg : "(unset)") + ", HOME " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(UserWorldFolder(c.xdg, c.home), c.expected);
    }
}

TEST_F(WorldFolderTest, FirstStartCopiesTheWholeWorldWritable) {
    Prepare();
    EXPECT_EQ(Slurp(Mine("config.cfg")), "Include settings\n");
    EXPECT_EQ(Slurp(Mine("settings")), "Set speed 60\n");
    EXPECT_EQ(Slurp(Mine("img/sand.bmp")), std::string("BM\0\1\2", 5));
    // The copy is the user's to change (the Element Editor writes config.cfg).
    EXPECT_EQ(access(Mine("config.cfg").c_str(), W_OK), 0);
    EXPECT_TRUE(Exists(Mine(kShippedManifest)));
    EXPECT_FALSE(Exists(user + ".partial"));
}

// The shipped world's font is the system's, linked from the package the
// game depends on (relative, as a package links): each player's world links
// to the same file instead of holding a copy of it. Other links are copied.
TEST_F(WorldFolderTest, ALinkedFontIsLinkedNotCopied) {
    Put(dir.file("prefix/share/fonts/sans.ttf"), "the system's font");
    Put(dir.file("prefix/share/notes.txt"), "linked notes");
    fs::create_symlink("../../fonts/sans.ttf", shipped + "/font.ttf");
    fs::create_symlink("../../notes.txt", shipped + "/notes.txt");
    Prepare();
    ASSERT_TRUE(fs::is_symlink(Mine("font.ttf")));
    EXPECT_EQ(fs::read_symlink(Mine("font.ttf")), fs::canonical(dir.file("prefix/share/fonts/sans.ttf")));
    EXPECT_EQ(Slurp(Mine("font.ttf")), "the system's font");
    EXPECT_FALSE(fs::is_symlink(Mine("notes.txt")));
    EXPECT_EQ(Slurp(Mine("notes.txt")), "linked notes");
    // A later start finds nothing to do.
    Prepare();
    EXPECT_TRUE(fs::is_symlink(Mine("font.ttf")));
}

TEST_F(WorldFolderTest, InterruptedCopyIsStartedOverAndLaterStartsKeepEverything) {
    // What an earlier start left half done is not taken for a world.
    Put(user + ".partial/config.cfg", "half");
    Prepare();
    EXPECT_FALSE(Exists(user + ".partial"));
    EXPECT_EQ(Slurp(Mine("config.cfg")), "Include settings\n");

    Put(Mine("config.cfg"), "edited by the Element Editor\n");
    Put(Mine("saved.png"), "a saved game");
    Prepare();
    EXPECT_EQ(Slurp(Mine("config.cfg")), "edited by the Element Editor\n");
    EXPECT_EQ(Slurp(Mine("saved.png")), "a saved game");
    EXPECT_EQ(Slurp(Mine("settings")), "Set speed 60\n");
}

TEST_F(WorldFolderTest, NewerShippedWorldUpdatesOnlyWhatTheUserLeftAlone) {
    Ship("menuitems", "old menu\n");
    Ship("gone", "no longer shipped\n");
    Prepare();
    Put(Mine("config.cfg"), "mine\n");           // changed by the user
    fs::remove(Mine("menuitems"));               // deleted by the user
    Put(Mine("img/water.bmp"), "my own water");  // a name the next release ships too

    // The upgrade.
    Ship("settings", "Set speed 90\n");
    Ship("config.cfg", "Include settings\nInclude menuitems\n");
    Ship("menuitems", "new menu\n");
    Ship("img/fire.bmp", "fire");
    Ship("img/water.bmp", "shipped water");
    fs::permissions(shipped + "/gone", fs::perms::owner_all);
    fs::remove(shipped + "/gone");
    Prepare();

    struct Case {
        const char* file;
        std::optional<std::string> expected;  // nullopt: absent
    } cases[] = {
        {"settings", "Set speed 90\n"},            // untouched: updated
        {"config.cfg", "mine\n"},                  // changed: kept
        {"menuitems", std::nullopt},               // deleted: stays deleted
        {"img/fire.bmp", "fire"},                  // new: added
        {"img/water.bmp", "my own water"},         // the user's own file of that name: kept
        {"img/sand.bmp", std::string("BM\0\1\2", 5)},
        {"gone", "no longer shipped\n"},           // no longer shipped: left alone
    };
    // Twice: a second start after the upgrade changes nothing more.
    for (int start = 0; start < 2; start++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (start ? " (second start)" : ""));
            if (!c.expected) {
                EXPECT_FALSE(Exists(Mine(c.file)));
            } else {
                EXPECT_EQ(Slurp(Mine(c.file)), *c.expected);
            }
        }
        Prepare();
    }

    // The updated file counts as left alone for the next upgrade too; the
    // changed one still counts as changed.
    Ship("settings", "Set speed 120\n");
    Ship("config.cfg", "third\n");
    Prepare();
    EXPECT_EQ(Slurp(Mine("settings")), "Set speed 120\n");
    EXPECT_EQ(Slurp(Mine("config.cfg")), "mine\n");
}

TEST_F(WorldFolderTest, LostManifestNeverCostsTheUserAFile) {
    Prepare();
    Put(Mine("settings"), "mine\n");
    fs::remove(Mine(kShippedManifest));
    fs::remove(Mine("img/sand.bmp"));
    Ship("settings", "Set speed 90\n");
    Prepare();
    EXPECT_EQ(Slurp(Mine("settings")), "mine\n");
    EXPECT_EQ(Slurp(Mine("img/sand.bmp")), std::string("BM\0\1\2", 5));
}

TEST_F(WorldFolderTest, UnusableWorldPlacesAreReported) {
    std::string error;
    Put(user, "a file where the world should be");
    EXPECT_FALSE(PrepareUserWorld(shipped, user, version, &error));
    EXPECT_NE(error.find(user), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(PrepareUserWorld(dir.file("no-such-world"), dir.file("other/world"), version, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Exists(dir.file("other/world")));

    // A data folder the user cannot write to (root is never refused).
    if (geteuid() != 0) {
        fs::create_directories(dir.file("locked"));
        fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        error.clear();
        EXPECT_FALSE(PrepareUserWorld(shipped, dir.file("locked/moraplex/world"), version, &error));
        EXPECT_FALSE(error.empty());
        fs::permissions(dir.file("locked"), fs::perms::owner_all);
    }
}

TEST_F(WorldFolderTest, ADanglingLinkAsTheWorldNamesTheResetAndTheResetMends) {
    fs::create_directories(fs::path(user).parent_path());
    fs::create_symlink(dir.file("unmounted/world"), user);
    std::string error;
    EXPECT_FALSE(PrepareUserWorld(shipped, user, version, &error));
    EXPECT_NE(error.find(dir.file("unmounted/world")), std::string::npos) << error;
    EXPECT_NE(error.find("--reset-world"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(user)) << "the player's link was replaced";
    EXPECT_FALSE(Exists(dir.file("unmounted"))) << "a world was made where the link points";

    std::string aside;
    ASSERT_TRUE(ResetUserWorld(shipped, user, version, &aside, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(aside)) << "the link was not put aside";
    EXPECT_TRUE(fs::is_directory(user) && !fs::is_symlink(user));
    EXPECT_TRUE(Exists(Mine("config.cfg")));
}

TEST_F(WorldFolderTest, FirstStartsAtOnceLeaveOneWholeWorld) {
    // Enough files that a copy takes a while, so the starts overlap.
    for (int i = 0; i < 40; ++i) Ship("img/p" + std::to_string(i) + ".bmp", std::string(2000 + i, 'a' + i % 26));
    struct Case {
        const char* what;
        bool lockUsable;  // false: a folder stands where the lock file goes
    } cases[] = {{"taking turns by the lock", true}, {"with no lock to be had", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(round);
            std::string world = dir.file("race" + std::to_string(round) + (c.lockUsable ? "a" : "b") + "/world");
            fs::create_directories(fs::path(world).parent_path());
            if (!c.lockUsable) fs::create_directories(world + ".lock");
            std::string errors[3];
            bool ok[3] = {};
            std::vector<std::thread> starts;
            for (int t = 0; t < 3; ++t)
                starts.emplace_back([&, t] { ok[t] = PrepareUserWorld(shipped, world, version, &errors[t]); });
            for (auto& t : starts) t.join();
            for (int t = 0; t < 3; ++t) EXPECT_TRUE(ok[t]) << errors[t];
            // Every shipped file is there, whole, and a later start finds
            // nothing missing.
            for (auto& entry : fs::recursive_directory_iterator(shipped)) {
                if (!entry.is_regular_file()) continue;
                std::string relative = fs::relative(entry.path(), shipped).string();
                ASSERT_EQ(Slurp(world + "/" + relative), Slurp(entry.path().string())) << relative;
            }
            // No staging folder is left behind.
            for (auto& entry : fs::directory_iterator(fs::path(world).parent_path()))
                EXPECT_EQ(entry.path().filename().string().find("world.partial"), std::string::npos)
                    << entry.path();
        }
    }
}

TEST_F(WorldFolderTest, ShippedFoldersThatAreLinksAreCopied) {
    // A distribution may ship a folder of the world as a link to elsewhere.
    Put(dir.file("elsewhere/img/fire.bmp"), "fire");
    fs::permissions(shipped, fs::perms::owner_all, fs::perm_options::add);
    fs::create_directory_symlink(dir.file("elsewhere/img"), shipped + "/pictures");
    Prepare();
    EXPECT_EQ(Slurp(Mine("pictures/fire.bmp")), "fire");
    EXPECT_FALSE(fs::is_symlink(Mine("pictures")));

    // A link that leads back up never ends: refused with a message, no world.
    fs::create_directory_symlink(shipped, shipped + "/loop");
    std::string error;
    EXPECT_FALSE(PrepareUserWorld(shipped, dir.file("other/world"), version, &error));
    EXPECT_NE(error.find("loop"), std::string::npos) << error;
    EXPECT_FALSE(Exists(dir.file("other/world")));
}

TEST_F(WorldFolderTest, FilesAnOldManifestListsButThatNeverArrivedAreRestored) {
    // A world a half copy published: the manifest (of a game that recorded
    // no version) lists files that were never there. Once the world records
    // a version, a missing file is one the user deleted.
    Ship("font.ttf", "a font");
    Prepare();
    std::string manifest = Slurp(Mine(kShippedManifest));
    ASSERT_EQ(manifest.rfind("# copied by moraplex 1.2\n", 0), 0u) << manifest;
    Put(Mine(kShippedManifest), manifest.substr(manifest.find('\n') + 1));  // as an older game wrote it
    fs::remove(Mine("font.ttf"));
    fs::remove(Mine("config.cfg"));
    Put(Mine("settings"), "mine\n");
    Prepare();
    EXPECT_EQ(Slurp(Mine("font.ttf")), "a font");
    EXPECT_EQ(Slurp(Mine("config.cfg")), "Include settings\n");
    EXPECT_EQ(Slurp(Mine("settings")), "mine\n");  // changed by the user: kept

    fs::remove(Mine("font.ttf"));  // now the user's own deletion
    Prepare();
    EXPECT_FALSE(Exists(Mine("font.ttf")));
}

TEST_F(WorldFolderTest, AnOlderVersionLeavesANewerVersionsWorldAlone) {
    // Two installations on one machine: each start of the older one would
    // otherwise put its own files back over the newer ones.
    struct Case {
        const char* older;
        const char* newer;
    } cases[] = {{"1.2", "1.10"}, {"0.99~beta7", "0.99"}, {"0.99~beta7", "0.99~beta8"}, {"1.2", "1.2.1"},
                 {"", "0.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " < " + c.newer);
        fs::remove_all(user);
        Ship("settings", "old settings\n");
        version = c.older;
        Prepare();
        Ship("settings", "new settings\n");
        version = c.newer;
        Prepare();
        EXPECT_EQ(Slurp(Mine("settings")), "new settings\n");
        Ship("settings", "old settings\n");
        version = c.older;
        Prepare();
        EXPECT_EQ(Slurp(Mine("settings")), "new settings\n") << "the older version put its file back";
        Ship("settings", "newest settings\n");
        version = c.newer;
        Prepare();  // the newer one still updates what the user left alone
        EXPECT_EQ(Slurp(Mine("settings")), "newest settings\n");
    }
}

TEST_F(WorldFolderTest, ResetPutsTheWorldAsideAndCopiesItAnew) {
    Prepare();
    Put(Mine("config.cfg"), "broken");
    Put(Mine("saved.png"), "a saved game");
    std::string aside, error;
    ASSERT_TRUE(ResetUserWorld(shipped, user, version, &aside, &error)) << error;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.rfind(user + ".before-reset-", 0), 0u) << aside;
    EXPECT_EQ(Slurp(aside + "/config.cfg"), "broken");
    EXPECT_EQ(Slurp(aside + "/saved.png"), "a saved game");
    EXPECT_EQ(Slurp(Mine("config.cfg")), "Include settings\n");
    EXPECT_FALSE(Exists(Mine("saved.png")));
    // A second reset in the same second keeps the first one's files too.
    std::string second;
    ASSERT_TRUE(ResetUserWorld(shipped, user, version, &second, &error)) << error;
    EXPECT_NE(second, aside);
    EXPECT_EQ(Slurp(aside + "/saved.png"), "a saved game");
    // With no world yet, a reset just makes one.
    ASSERT_TRUE(ResetUserWorld(shipped, dir.file("fresh/world"), version, &aside, &error)) << error;
    EXPECT_TRUE(aside.empty());
    EXPECT_EQ(Slurp(dir.file("fresh/world/config.cfg")), "Include settings\n");
}

// The start-up path as a whole: an installed game's working directory
// becomes the user's world; environment and working directory are put back.
class EnterWorldFolderTest : public WorldFolderTest {
protected:
    void SetUp() override {
        WorldFolderTest::SetUp();
        char* cwd = getcwd(nullptr, 0);
        oldCwd = cwd ? cwd : "/";
        std::free(cwd);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        hadXdg = xdg != nullptr;
        if (xdg) oldXdg = xdg;
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        if (hadXdg) {
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    std::string oldCwd, oldXdg;
    bool hadXdg = false;
};

TEST_F(EnterWorldFolderTest, InstalledGameRunsInTheUsersCopy) {
    ASSERT_TRUE(EnterWorldFolder(shipped.c_str(), version, nullptr));
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("data/moraplex/world")));
    EXPECT_EQ(Slurp("config.cfg"), "Include settings\n");
}

TEST_F(EnterWorldFolderTest, GameWithoutShippedWorldStaysWhereItStarted) {
    ASSERT_TRUE(EnterWorldFolder(dir.file("nothing/here").c_str(), version, nullptr));
    EXPECT_EQ(fs::current_path(), fs::path(oldCwd));
    EXPECT_FALSE(Exists(dir.file("data")));
}

}  // namespace
