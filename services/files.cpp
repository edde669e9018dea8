// Replacing a file so that a failure never costs the previous one.
//
//   target            folder allows a new file     folder refuses one
//   missing           temporary file, renamed      refused (kFileCreate)
//   writable file     temporary file, renamed      written in place, room reserved first
//   read-only file    refused (kFileProtected)     refused (kFileProtected)
//
// A writable file whose rename the folder refuses (sticky, someone else's
// file) is written in place too, and so is a file with several hard links,
// which must all keep seeing it. A link to a missing file makes that file;
// in a world-writable sticky folder a link is followed only where the
// kernel would follow it.
//
// A rename would replace even a file its owner made read-only, so that is
// checked first: the player's protection must hold.
#include "services/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(FileFailure* failure, FileStep step, int error) {
    if (failure) *failure = FileFailure{step, error ? error : EIO};
    return false;
}

// The folder that holds `path`: the temporary file must be on the same file
// system for the rename to replace the target in one go.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions of the file being replaced, or those a new file gets.
mode_t ModeFor(const struct stat* old) {
    if (old) return old->st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes all of `data` at `offset`; false with errno set (ENOSPC when the
// file system takes no more bytes without saying why).
bool WriteAll(int fd, const char* data, size_t size) {
    off_t offset = 0;
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reserve: makes room for `size` bytes in the open file, which holds `old`
// bytes, before a byte of it changes. Where the file system cannot reserve
// (fallocate unsupported), the growth is written as zeros past the end and
// cut off again if the disk fills: the file opened write-only cannot take
// posix_fallocate's own fallback, which reads the file. False with errno.
bool Reserve(int fd, off_t old, off_t size) {
    if (size <= old) return true;  // the old file's blocks hold the new bytes
#ifdef __EMSCRIPTEN__
    errno = EOPNOTSUPP;  // the browser's file systems have no fallocate
#else
    if (fallocate(fd, 0, old, size - old) == 0) return true;
#endif
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    static const char kZeros[4096] = {};
    for (off_t at = old; at < size;) {
        size_t piece = static_cast<size_t>(std::min<off_t>(size - at, sizeof kZeros));
        ssize_t n = pwrite(fd, kZeros, piece, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n == 0 ? ENOSPC : errno;
            if (ftruncate(fd, old) != 0) {
                // The old bytes are whole either way; only zeros trail them.
            }
            errno = error;
            return false;
        }
        at += n;
    }
    return true;
}

// The whole contents of the open file, read from its start; false when it
// cannot be read (a file the user may write but not read).
bool ReadWhole(int fd, off_t size, std::string* bytes) {
    bytes->assign(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = pread(fd, &(*bytes)[done], bytes->size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes over an existing file where it cannot be replaced: no temporary
// file can be made beside it, the folder refuses the rename (a shared
// sticky folder holding someone else's writable file), or other names
// share the file (hard links), which a rename would part from it. The room
// is reserved before a byte changes, so a full disk fails while the old
// contents are still whole; a write that fails after that puts the old
// bytes back, so only a crash of the machine in the middle of the write
// can leave a mixture.
bool WriteInPlace(const std::string& target, const char* data, size_t size, FileFailure* failure) {
    int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(failure, kFileCreate, errno);
    struct stat now;
    if (fstat(fd, &now) != 0 || !Reserve(fd, now.st_size, static_cast<off_t>(size))) {
        int error = errno;
        close(fd);
        return Fail(failure, kFileWrite, error);
    }
    std::string before;
    bool canRestore = ReadWhole(fd, now.st_size, &before);
    bool ok = WriteAll(fd, data, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
    int error = errno;
    if (!ok && canRestore && WriteAll(fd, before.data(), before.size()) &&
        ftruncate(fd, now.st_size) == 0) {
        fsync(fd);
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || Fail(failure, kFileWrite, error);
}

// Whether the kernel would follow the link `link` (its lstat) in `folder`:
// in a world-writable sticky folder (/tmp) only a link owned by the folder's
// owner or by the user, so that another user's link planted there cannot
// make us write their chosen file.
bool MayFollow(const std::string& folder, const struct stat& link) {
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0) return true;  // then the write itself fails
    bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == dir.st_uid || link.st_uid == geteuid();
}

// LinkTarget: the file a chain of links at `path` ends in, whether or not
// it exists; false with errno for a loop, a link that cannot be read or
// one the kernel would not follow (EACCES).
bool LinkTarget(const std::string& path, std::string* target) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        if (!MayFollow(FolderOf(at), st)) {
            errno = EACCES;
            return false;
        }
        std::string link(PATH_MAX + 1, '\0');
        ssize_t n = readlink(at.c_str(), &link[0], link.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        at = link[0] == '/' ? link : FolderOf(at) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool ReplaceFile(const char* path, const void* data, size_t size, FileFailure* failure) {
    if (!path || !path[0]) return Fail(failure, kFileCreate, ENOENT);
    // A link stays a link: the file it points to is the one replaced, or
    // made when it does not exist yet.
    std::string target;
    if (!LinkTarget(path, &target)) return Fail(failure, errno == EACCES ? kFileProtected : kFileCreate, errno);
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return Fail(failure, kFileProtected, EISDIR);
        if (!S_ISREG(old.st_mode)) return Fail(failure, kFileProtected, EINVAL);
        if (access(target.c_str(), W_OK) != 0) return Fail(failure, kFileProtected, errno);
    }
    const char* bytes = static_cast<const char*>(data);
    // Other names for the same file (hard links) must see the new bytes
    // too: a rename would leave them holding the old file.
    if (exists && old.st_nlink > 1) return WriteInPlace(target, bytes, size, failure);

    std::string temp = FolderOf(target) + "/.moraplex-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        int error = errno;
        if (exists) return WriteInPlace(target, bytes, size, failure);
        return Fail(failure, kFileCreate, error);
    }
    fchmod(fd, ModeFor(exists ? &old : nullptr));
    bool ok = WriteAll(fd, bytes, size) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    FileStep step = kFileWrite;
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
        step = kFileReplace;
    }
    if (ok) return true;
    unlink(temp.c_str());
    // A folder that lets us make files but not replace this one (sticky,
    // the file someone else's): the file is writable, so write it in place.
    if (step == kFileReplace && exists && (error == EPERM || error == EACCES))
        return WriteInPlace(target, bytes, size, failure);
    return Fail(failure, step, error);
}
