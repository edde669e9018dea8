// Replacing a file so that a failure never costs the previous one.
//
//   target            folder allows a new file     folder refuses one
//   missing           temporary file, renamed      refused (kFileCreate)
//   writable file     temporary file, renamed      written in place, room reserved first
//   read-only file    refused (kFileProtected)     refused (kFileProtected)
//
// A rename would replace even a file its owner made read-only, so that is
// checked first: the player's protection must hold.
#include "services/files.h"

#include <cerrno>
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

// Writes over an existing file where no temporary file can be made beside
// it. The room is reserved before a byte changes, so a full disk fails
// while the old contents are still whole.
bool WriteInPlace(const std::string& target, const char* data, size_t size, FileFailure* failure) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(failure, kFileCreate, errno);
    if (size > 0) {
        int reserved = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (reserved != 0) {
            close(fd);
            return Fail(failure, kFileWrite, reserved);
        }
    }
    bool ok = WriteAll(fd, data, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || Fail(failure, kFileWrite, error);
}

}  // namespace

bool ReplaceFile(const char* path, const void* data, size_t size, FileFailure* failure) {
    if (!path || !path[0]) return Fail(failure, kFileCreate, ENOENT);
    std::string target = path;
    // A link stays a link: the file it points to is the one replaced.
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return Fail(failure, kFileProtected, EISDIR);
        if (!S_ISREG(old.st_mode)) return Fail(failure, kFileProtected, EINVAL);
        if (access(target.c_str(), W_OK) != 0) return Fail(failure, kFileProtected, errno);
    }
    const char* bytes = static_cast<const char*>(data);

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
    return Fail(failure, step, error);
}
