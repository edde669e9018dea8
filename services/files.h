// Replacing a file the player or modder asked to write (a saved game, a
// configuration), shared by formats/ and config/ so both follow one rule
// for links, protected files, folders that refuse new files and full disks.
// Free of SDL: only POSIX file calls.
#pragma once

#include <cstddef>

// The step at which a replacement failed; callers word their own messages.
enum FileStep : int {
    kFileProtected,  // the target exists and the user may not write it (or it is no file)
    kFileCreate,     // no file could be made beside the target, nor could it be written in place
    kFileWrite,      // writing the data failed (a full disk, a size limit)
    kFileReplace,    // the finished file could not take the target's place
};

struct FileFailure {
    FileStep step;  // where it failed
    int error;      // errno at that point (never 0)
};

// ReplaceFile: writes `size` bytes at `data` to `path`. A link is followed:
// the file it points to is replaced (made, when the link dangles) and the
// link stays; in a world-writable sticky folder only a link the kernel
// would follow (owned by the folder's owner or the user), any other is
// refused (kFileProtected, EACCES). A file with several hard links is
// written in place, so that every name keeps it. An existing target the user may not write is refused
// untouched. Otherwise the data goes to a temporary file beside the target,
// which then takes its place, synced first; where the folder allows no new
// file or refuses the replacing rename (a sticky folder, someone else's
// file), an existing target is written in place, with its room reserved
// first. Either way a failure leaves the previous file
// whole and no temporary file behind. Returns true on success; on failure
// fills `failure` (may be null).
bool ReplaceFile(const char* path, const void* data, size_t size, FileFailure* failure);
