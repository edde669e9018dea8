// Replacing a file: protected files, folders that allow no new file, full
// disks. Permission cases run as the user nobody, since root passes every
// permission check.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/files.h"
#include "tests/support/test_support.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The outcome of one ReplaceFile as text, so a child process can report it.
std::string Outcome(const std::string& path, const std::string& data) {
    FileFailure failure{kFileWrite, 0};
    if (ReplaceFile(path.c_str(), data.data(), data.size(), &failure)) return "ok";
    return "step " + std::to_string(failure.step) + " errno " + std::to_string(failure.error);
}

std::string FailedAt(FileStep step, int error) {
    return "step " + std::to_string(step) + " errno " + std::to_string(error);
}

}  // namespace

TEST(Files, PermissionsOfTheUserDecide) {
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    struct Case {
        const char* what;
        mode_t folderMode;  // the folder holding the target, owned by root
        bool exists;
        mode_t fileMode;    // the target, owned by the user
        std::string outcome;
        const char* after;  // what the target holds afterwards (null: missing)
    } cases[] = {
        {"a file its owner made read-only", 0777, true, 0444, FailedAt(kFileProtected, EACCES), "old"},
        {"read-only, in a folder that allows no new file", 0755, true, 0444, FailedAt(kFileProtected, EACCES),
         "old"},
        {"a writable file in a folder that allows no new file", 0755, true, 0644, "ok", "new contents"},
        {"a writable file in an open folder", 0777, true, 0600, "ok", "new contents"},
        {"a new file in a folder that allows none", 0755, false, 0, FailedAt(kFileCreate, EACCES), nullptr},
        {"a new file in an open folder", 0777, false, 0, "ok", "new contents"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = dir.file("f" + std::to_string(n++));
        std::filesystem::create_directory(folder);
        std::string target = folder + "/world.cfg";
        if (c.exists) {
            std::ofstream(target) << "old";
            GiveToNobody(target, c.fileMode);
        }
        chmod(folder.c_str(), c.folderMode);
        EXPECT_EQ(RunAsNobody([&] { return Outcome(target, "new contents"); }), c.outcome);
        if (c.after) {
            EXPECT_EQ(Contents(target), c.after);
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            if (c.exists) {
                EXPECT_EQ(st.st_mode & 0777, c.fileMode);
            }
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
        EXPECT_EQ(FolderEntries(folder), c.after ? 1 : 0) << "a temporary file was left behind";
    }
}

TEST(Files, WritingInPlaceShortensALongerFile) {
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    std::string target = dir.file("world.cfg");
    std::ofstream(target) << std::string(5000, 'x');
    ASSERT_EQ(chown(target.c_str(), kNobodyId, kNobodyId), 0);
    EXPECT_EQ(RunAsNobody([&] { return Outcome(target, "short"); }), "ok");
    EXPECT_EQ(Contents(target), "short");
}

TEST(Files, AFullDiskKeepsThePreviousFileWhole) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    std::string big(200 * 1024, 'n');
    struct Case {
        const char* what;
        mode_t folderMode;  // 0755: nobody may not make a temporary file, so the file is written in place
    } cases[] = {
        {"through a temporary file", 0777},
        {"in place", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chmod(disk.path().c_str(), c.folderMode);
        std::string target = disk.file("world.cfg");
        std::ofstream(target) << "old contents";
        ASSERT_EQ(chown(target.c_str(), kNobodyId, kNobodyId), 0);
        EXPECT_EQ(RunAsNobody([&] { return Outcome(target, big); }), FailedAt(kFileWrite, ENOSPC));
        EXPECT_EQ(Contents(target), "old contents");
        EXPECT_EQ(FolderEntries(disk.path()), 1) << "a temporary file was left behind";
        std::filesystem::remove(target);
    }
}

TEST(Files, NoNameAndFoldersAreRefused) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("taken"));
    EXPECT_EQ(Outcome("", "x"), FailedAt(kFileCreate, ENOENT));
    EXPECT_EQ(Outcome(dir.file("taken"), "x"), FailedAt(kFileProtected, EISDIR));
    EXPECT_EQ(Outcome(dir.file("no/such/folder"), "x"), FailedAt(kFileCreate, ENOENT));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
}

TEST(Files, ALinkStaysALinkEvenWhenItsFileIsMissing) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("real"));
    struct Case {
        const char* what;
        std::string link;     // what the link at dir/link<N>.cfg holds; "" itself
        std::string outcome;
        const char* written;  // where the data lands, relative to dir (null: nowhere)
    } cases[] = {
        {"to an existing file", "real/a.cfg", "ok", "real/a.cfg"},
        {"dangling, relative", "real/b.cfg", "ok", "real/b.cfg"},
        {"dangling, absolute", dir.file("real/c.cfg"), "ok", "real/c.cfg"},
        {"dangling, through a second link", "d2.cfg", "ok", "real/d.cfg"},
        {"into a folder that does not exist", "nowhere/e.cfg", FailedAt(kFileCreate, ENOENT), nullptr},
        {"in a loop", "", FailedAt(kFileCreate, ELOOP), nullptr},
    };
    std::ofstream(dir.file("real/a.cfg")) << "old";
    std::filesystem::create_symlink("real/d.cfg", dir.file("d2.cfg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.file("link" + std::to_string(&c - cases) + ".cfg");
        std::filesystem::create_symlink(c.link.empty() ? name : c.link, name);
        EXPECT_EQ(Outcome(name, "saved"), c.outcome);
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(name, ec))) << "the link was replaced";
        if (c.written) {
            EXPECT_EQ(Contents(dir.file(c.written)), "saved");
            EXPECT_EQ(Contents(name), "saved");
        }
    }
    EXPECT_EQ(FolderEntries(dir.file("real")), 4) << "a temporary file was left behind";
}

TEST(Files, SomeoneElsesWritableFileInAStickyFolderIsWrittenInPlace) {
    // A shared folder such as /tmp: anyone may make files, but only a
    // file's owner may replace it. The file is root's, writable by all.
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    std::string folder = dir.file("shared");
    std::filesystem::create_directory(folder);
    chmod(folder.c_str(), 01777);
    std::string target = folder + "/world.cfg";
    std::ofstream(target) << std::string(100, 'o');
    chmod(target.c_str(), 0666);
    EXPECT_EQ(RunAsNobody([&] { return Outcome(target, "new contents"); }), "ok");
    EXPECT_EQ(Contents(target), "new contents");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the file changed hands";
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderEntries(folder), 1) << "a temporary file was left behind";
}

TEST(Files, InPlaceWritesWorkWhereTheFileSystemCannotReserveRoom) {
    // ext2 has no fallocate: the room is reserved by writing it, on a file
    // opened write-only; a full disk still leaves the old file whole.
    Ext2Disk disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no ext2 file system can be mounted here";
    chmod(disk.path().c_str(), 0755);  // nobody makes no temporary file: in place
    std::string target = disk.file("world.cfg");
    struct Case {
        const char* what;
        std::string data;
        std::string outcome;
    } cases[] = {
        {"growing", std::string(20000, 'g'), "ok"},
        {"shrinking", "short", "ok"},
        {"larger than the disk", std::string(4 << 20, 'n'), FailedAt(kFileWrite, ENOSPC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "old contents";
        GiveToNobody(target, 0644);
        EXPECT_EQ(RunAsNobody([&] { return Outcome(target, c.data); }), c.outcome);
        EXPECT_TRUE(Contents(target) == (c.outcome == "ok" ? c.data : "old contents"));
    }
}

TEST(Files, HardLinksKeepSharingTheFile) {
    // Every name of a file with several links sees the new bytes, and the
    // file stays one file; a failed write leaves all of them as they were.
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string old;
        std::string data;
    } cases[] = {
        {"growing", "old", std::string(5000, 'g')},
        {"shrinking", std::string(5000, 'o'), "short"},
        {"emptied", "old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.file(std::string("game-") + std::to_string(&c - cases) + ".cfg");
        std::string other = name + ".also";
        std::ofstream(name) << c.old;
        ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
        struct stat before, after;
        ASSERT_EQ(stat(name.c_str(), &before), 0);
        EXPECT_EQ(Outcome(name, c.data), "ok");
        EXPECT_EQ(Contents(name), c.data);
        EXPECT_EQ(Contents(other), c.data) << "the other name kept the old bytes";
        ASSERT_EQ(stat(other.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
    }
    EXPECT_EQ(FolderEntries(dir.path()), 6) << "a temporary file was left behind";
}

TEST(Files, AHardLinkedFileOnAFullDiskStaysWhole) {
    SmallDisk disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    std::string name = disk.file("world.cfg"), other = disk.file("copy.cfg");
    std::ofstream(name) << "old contents";
    ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
    EXPECT_EQ(Outcome(name, std::string(4 << 20, 'n')), FailedAt(kFileWrite, ENOSPC));
    EXPECT_EQ(Contents(name), "old contents");
    EXPECT_EQ(Contents(other), "old contents");
    EXPECT_EQ(FolderEntries(disk.path()), 2);
}

TEST(Files, InAStickySharedFolderALinkIsFollowedOnlyWhereTheKernelWould) {
    // /tmp and its kind: a link there is followed only when its owner is
    // the folder's owner or the user writing, so another user's link
    // cannot make us write a file of their choosing.
    if (geteuid() != 0) GTEST_SKIP() << "links of other users can only be made as root";
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    std::string files = dir.file("files");
    std::filesystem::create_directory(files);
    chmod(files.c_str(), 0777);
    const unsigned kStranger = 4242;
    struct Case {
        const char* what;
        mode_t folderMode;  // of the folder holding the link, owned by root
        unsigned linkOwner;
        bool asNobody;      // who writes: nobody, or root
        bool followed;
    } cases[] = {
        {"the folder owner's link", 01777, 0, true, true},
        {"the user's own link", 01777, kNobodyId, true, true},
        {"a stranger's link", 01777, kStranger, true, false},
        {"the user's link, written by root", 01777, kNobodyId, false, false},
        {"a stranger's link in a folder that is not sticky", 0777, kStranger, true, true},
        {"a stranger's link in a sticky folder not everyone may write", 01775, kStranger, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string n = std::to_string(&c - cases);
        std::string folder = dir.file("shared" + n), target = files + "/target" + n;
        std::filesystem::create_directory(folder);
        chmod(folder.c_str(), c.folderMode);
        std::ofstream(target) << "theirs";
        chmod(target.c_str(), 0666);
        std::string link = folder + "/world.png";
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        auto write = [&] { return Outcome(link, "saved"); };
        std::string outcome = c.asNobody ? RunAsNobody(write) : write();
        EXPECT_EQ(outcome, c.followed ? "ok" : FailedAt(kFileProtected, EACCES));
        EXPECT_EQ(Contents(target), c.followed ? "saved" : "theirs");
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)));
    }
}
