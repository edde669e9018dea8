// The installed game's per-user world: finding the shipped world, copying
// it into the user's data folder and bringing the copy up to date.
#include "app/world_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "services/files.h"
#include "services/platform.h"

namespace fs = std::filesystem;

const char* const kShippedManifest = ".moraplex-shipped";

namespace {

// What a file held: its CRC-32 and size. Enough to tell a file the user
// left alone from one they changed; not meant to resist tampering.
struct Fingerprint {
    uint32_t crc = 0;
    uint64_t size = 0;
    bool operator==(const Fingerprint& o) const { return crc == o.crc && size == o.size; }
    bool operator!=(const Fingerprint& o) const { return !(*this == o); }
};

// The manifest: what each copied file held, and which game copied them.
// `version` is empty for a manifest written before versions were recorded;
// such a manifest may list files a start never copied (two first starts
// at once once published a half copy under a whole manifest).
struct Manifest {
    std::map<std::string, Fingerprint> files;
    std::string version;  // the version of the game that copied them; "" unknown
};

// The manifest's first line; older games skip it as no file's line.
const char* const kManifestHeader = "# copied by moraplex ";

bool ReadWhole(const fs::path& path, std::string* content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// FingerprintOf: false when the file cannot be read (missing included).
bool FingerprintOf(const fs::path& path, Fingerprint* print) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::string content;
    if (!ReadWhole(path, &content)) return false;
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large files in pieces.
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        uInt piece = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), piece);
        p += piece;
        left -= piece;
    }
    print->crc = static_cast<uint32_t>(crc);
    print->size = content.size();
    return true;
}

// How deep the shipped world's folders may go: links are followed, and a
// link that leads back up would otherwise never end.
const int kMaxWorldDepth = 16;

// ShippedFiles: the regular files under `root`, relative, sorted; links to
// files and folders are followed, as a distribution may package a folder of
// the world as a link. A name with a line break could not stand in the
// manifest and is left out.
bool ShippedFiles(const fs::path& root, std::vector<std::string>* files, std::string* error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec), end;
    if (ec) {
        *error = "cannot read " + root.string() + " (" + ec.message() + ")";
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            *error = "cannot read " + root.string() + " (" + ec.message() + ")";
            return false;
        }
        if (it.depth() > kMaxWorldDepth) {
            *error = "cannot read " + it->path().string() + " (folders too deep: a link in a loop?)";
            return false;
        }
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        std::string relative = it->path().lexically_relative(root).generic_string();
        if (relative.empty() || relative.find('\n') != std::string::npos) continue;
        if (relative == kShippedManifest) continue;
        files->push_back(relative);
    }
    std::sort(files->begin(), files->end());
    return true;
}

Manifest ReadManifest(const fs::path& file) {
    Manifest manifest;
    std::ifstream in(file);
    std::string line;
    const size_t headerSize = std::strlen(kManifestHeader);
    while (std::getline(in, line)) {
        if (line.compare(0, headerSize, kManifestHeader) == 0) {
            manifest.version = line.substr(headerSize);
            continue;
        }
        unsigned crc = 0;
        unsigned long long size = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%8x %llu %n", &crc, &size, &used) < 2 || used <= 0) continue;
        std::string path = line.substr(static_cast<size_t>(used));
        if (path.empty()) continue;
        manifest.files[path] = Fingerprint{crc, size};
    }
    return manifest;
}

// WriteManifest: through ReplaceFile, so a failed write leaves the old
// manifest whole and a finished one is on the disk before it counts.
bool WriteManifest(const fs::path& file, const Manifest& manifest) {
    std::string text = kManifestHeader + manifest.version + "\n";
    for (const auto& [path, print] : manifest.files) {
        char head[48];
        std::snprintf(head, sizeof head, "%08" PRIx32 " %" PRIu64 " ", print.crc, print.size);
        text += head + path + "\n";
    }
    return ReplaceFile(file.c_str(), text.data(), text.size(), nullptr);
}

// LinkedFont: a font the shipped world links to (the system's, from the
// package the game depends on) is linked, not copied: the game only reads
// it, and a copy would cost every player its size. True when `from` is such
// a link; *ec then says whether the new link was made.
bool LinkedFont(const fs::path& from, const fs::path& to, std::error_code* ec) {
    if (from.extension() != ".ttf" || !fs::is_symlink(from, *ec)) return false;
    fs::path font = fs::canonical(from, *ec);
    if (*ec) return false;
    fs::remove(to, *ec);
    fs::create_symlink(font, to, *ec);
    return true;
}

// CopyShippedFile: copies one file through ReplaceFile, creating its
// folders: a failed copy keeps the user's old file, a finished one is on
// the disk. The copy is the user's own to change (the installed world is
// read-only); an update keeps the permissions of the file it replaces.
bool CopyShippedFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return false;
    if (LinkedFont(from, to, &ec)) return !ec;
    std::string content;
    if (!ReadWhole(from, &content)) return false;
    return ReplaceFile(to.c_str(), content.data(), content.size(), nullptr);
}

// CopyNewFile: a shipped file into the staging folder, which nobody else
// sees until it is whole: a plain copy, left writable by its owner (the
// installed world is read-only). SyncStaging puts it on the disk.
bool CopyNewFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return false;
    if (LinkedFont(from, to, &ec)) return !ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return true;
}

// SyncStaging: every file and name of the staging folder on the disk, in one
// call for the whole file system, so that a manifest written after it lists
// nothing a crash could lose.
bool SyncStaging(const fs::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
#ifdef __EMSCRIPTEN__
    bool ok = true;  // the page puts the browser's storage on disk as a whole
#else
    bool ok = syncfs(fd) == 0;
#endif
    close(fd);
    return ok;
}

// SyncFolder: the names in a folder on the disk (after a rename into it).
void SyncFolder(const fs::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // some file systems cannot sync a folder: nothing more to do there
    close(fd);
}

// VersionNewer: whether version a is newer than b, compared as Debian
// compares package versions: digits as numbers, other characters in turn,
// "~" before anything (so 0.99~beta7 comes before 0.99). "" is the oldest.
bool VersionNewer(const std::string& a, const std::string& b) {
    auto order = [](char c) {
        if (c == '~') return -1;
        if (std::isalpha(static_cast<unsigned char>(c))) return static_cast<int>(c);
        return static_cast<int>(static_cast<unsigned char>(c)) + 256;
    };
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // The non-digit parts, character by character; an end sorts after
        // "~" and before anything else.
        while ((i < a.size() && !std::isdigit(static_cast<unsigned char>(a[i]))) ||
               (j < b.size() && !std::isdigit(static_cast<unsigned char>(b[j])))) {
            int ca = i < a.size() && !std::isdigit(static_cast<unsigned char>(a[i])) ? order(a[i]) : 0;
            int cb = j < b.size() && !std::isdigit(static_cast<unsigned char>(b[j])) ? order(b[j]) : 0;
            if (ca != cb) return ca > cb;
            if (ca != 0) ++i;
            if (cb != 0) ++j;
        }
        // The digit parts, as numbers.
        while (i < a.size() && a[i] == '0') ++i;
        while (j < b.size() && b[j] == '0') ++j;
        size_t di = i, dj = j;
        while (di < a.size() && std::isdigit(static_cast<unsigned char>(a[di]))) ++di;
        while (dj < b.size() && std::isdigit(static_cast<unsigned char>(b[dj]))) ++dj;
        if (di - i != dj - j) return di - i > dj - j;
        int cmp = a.compare(i, di - i, b, j, dj - j);
        if (cmp != 0) return cmp > 0;
        i = di;
        j = dj;
    }
    return false;
}

// WorldLock: held while a start copies or updates a user's world, so that
// two games started at once do not work on it together; the second waits
// and then finds the world the first made. Released on destruction (and by
// the system when a process dies). Where no lock can be had, starts go on
// without one: each still stages in a folder of its own.
class WorldLock {
public:
    explicit WorldLock(const fs::path& user) {
        std::string path = user.string() + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~WorldLock() {
        if (fd_ >= 0) close(fd_);
    }
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The staging folders of first starts are named <world>.partial-XXXXXX: a
// start that died left its own, which a later start holding the lock clears.
void ClearStaleStaging(const fs::path& user) {
    std::error_code ec;
    std::string prefix = user.filename().string() + ".partial";
    for (fs::directory_iterator it(user.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

bool CopyWholeWorld(const fs::path& shipped, const fs::path& user, const std::string& version, bool locked,
                    std::string* error) {
    std::vector<std::string> files;
    if (!ShippedFiles(shipped, &files, error)) return false;
    std::error_code ec;
    if (locked) ClearStaleStaging(user);
    // A staging folder of this start's own: another start never empties it.
    std::string pattern = user.string() + ".partial-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        *error = "cannot make " + pattern + " (" + std::strerror(errno) + ")";
        return false;
    }
    fs::path staging = pattern;
    mode_t mask = umask(0);  // mkdtemp's folder is the owner's alone; a world folder follows the umask
    umask(mask);
    chmod(staging.c_str(), 0777 & ~mask);
    Manifest manifest;
    manifest.version = version;
    for (const std::string& relative : files) {
        Fingerprint print;
        if (!FingerprintOf(shipped / relative, &print) || !CopyNewFile(shipped / relative, staging / relative)) {
            *error = "cannot copy " + (shipped / relative).string();
            fs::remove_all(staging, ec);
            return false;
        }
        manifest.files[relative] = print;
    }
    // Every file and name on the disk before the manifest says so.
    if (!SyncStaging(staging) || !WriteManifest(staging / kShippedManifest, manifest)) {
        *error = "cannot write " + (staging / kShippedManifest).string();
        fs::remove_all(staging, ec);
        return false;
    }
    if (rename(staging.c_str(), user.c_str()) != 0) {
        int why = errno;
        fs::remove_all(staging, ec);
        // Another start finished first: its world is whole, so it is ours.
        if ((why == EEXIST || why == ENOTEMPTY) && fs::is_directory(user, ec)) return true;
        *error = "cannot make " + user.string() + " (" + std::strerror(why) + ")";
        return false;
    }
    SyncFolder(user.parent_path());
    return true;
}

// UpdateWorld: the rules of the header, file by file. A world a newer game
// has copied is left as it is: two installed versions do not take turns
// putting their own files in.
void UpdateWorld(const fs::path& shipped, const fs::path& user, const std::string& version) {
    Manifest manifest = ReadManifest(user / kShippedManifest);
    if (VersionNewer(manifest.version, version)) return;
    std::vector<std::string> files;
    std::string ignored;
    if (!ShippedFiles(shipped, &files, &ignored)) return;
    // A manifest with no version comes from a game that listed files before
    // they were copied: a listed file that is missing may never have been
    // there, and is restored rather than taken for one the user deleted.
    bool listedMeansCopied = !manifest.version.empty();
    bool changed = manifest.version != version;
    manifest.version = version;
    for (const std::string& relative : files) {
        Fingerprint now;
        if (!FingerprintOf(shipped / relative, &now)) continue;
        auto copied = manifest.files.find(relative);
        std::error_code ec;
        fs::file_status status = fs::symlink_status(user / relative, ec);
        bool present = status.type() != fs::file_type::not_found;
        if (copied != manifest.files.end() && !present && !listedMeansCopied) {
            if (CopyShippedFile(shipped / relative, user / relative)) {
                copied->second = now;
                changed = true;
            }
            continue;
        }
        if (copied != manifest.files.end() && copied->second == now) continue;  // nothing new
        Fingerprint mine;
        bool readable = present && FingerprintOf(user / relative, &mine);
        if (readable && mine == now) {  // the user already holds the new file
            manifest.files[relative] = now;
            changed = true;
        } else if (copied != manifest.files.end()) {
            // Replaced only while the user's file still holds what was copied.
            if (readable && mine == copied->second && fs::is_regular_file(status) &&
                CopyShippedFile(shipped / relative, user / relative)) {
                copied->second = now;
                changed = true;
            }
        } else if (!present && CopyShippedFile(shipped / relative, user / relative)) {
            manifest.files[relative] = now;  // new in the shipped world
            changed = true;
        }
    }
    // A manifest that cannot be written is caught up on a later start: files
    // already updated then hold what is shipped.
    if (changed) WriteManifest(user / kShippedManifest, manifest);
}

}  // namespace

std::string FindShippedWorld(const std::string& exePath, const std::string& fromBin) {
    if (exePath.empty() || fromBin.empty()) return "";
    fs::path world = (fs::path(exePath).parent_path() / fromBin).lexically_normal();
    std::error_code ec;
    if (!fs::is_regular_file(world / "config.cfg", ec)) return "";
    std::string text = world.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string UserWorldFolder(const char* xdgDataHome, const char* home) {
    fs::path data;
    if (xdgDataHome && xdgDataHome[0] == '/') {
        data = xdgDataHome;
    } else if (home && home[0] == '/') {
        data = fs::path(home) / ".local" / "share";
    } else {
        return "";
    }
    return (data / "moraplex" / "world").lexically_normal().string();
}

bool PrepareUserWorld(const std::string& shipped, const std::string& user, const std::string& version,
                      std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::error_code ec;
    fs::path folder = fs::path(user).parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make " + folder.string() + " (" + ec.message() + ")";
        return false;
    }
    WorldLock lock(user);
    fs::file_status status = fs::status(user, ec);
    // A link to a world that is gone (a moved or unmounted folder) is the
    // player's to mend: no copy replaces it, and the way out is named.
    if (status.type() == fs::file_type::not_found && fs::is_symlink(fs::symlink_status(user, ec))) {
        fs::path to = fs::read_symlink(user, ec);
        *error = user + " is a link to " + to.string() +
                 ", which does not exist; mend the link, or run moraplex --reset-world to put it aside and "
                 "start from the shipped world";
        return false;
    }
    if (status.type() == fs::file_type::not_found) return CopyWholeWorld(shipped, user, version, lock.held(), error);
    if (!fs::is_directory(status)) {
        *error = user + " is not a folder; move it away, or run moraplex --reset-world to put it aside and start "
                        "from the shipped world";
        return false;
    }
    UpdateWorld(shipped, user, version);
    return true;
}

bool ResetUserWorld(const std::string& shipped, const std::string& user, const std::string& version,
                    std::string* aside, std::string* error) {
    aside->clear();
    std::error_code ec;
    {
        WorldLock lock(user);
        if (fs::symlink_status(user, ec).type() != fs::file_type::not_found) {
            char stamp[32];
            std::time_t now = std::time(nullptr);
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
            std::string base = user + ".before-reset-" + stamp;
            std::string to = base;
            for (int n = 2; fs::symlink_status(to, ec).type() != fs::file_type::not_found; ++n)
                to = base + "-" + std::to_string(n);
            if (rename(user.c_str(), to.c_str()) != 0) {
                *error = "cannot move " + user + " to " + to + " (" + std::strerror(errno) + ")";
                return false;
            }
            *aside = to;
        }
    }
    return PrepareUserWorld(shipped, user, version, error);
}

bool FindWorlds(const char* worldFromBin, std::string* shipped, std::string* user) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !worldFromBin) return false;  // where it runs from is unknown: as from the source tree
    *shipped = FindShippedWorld(exe.string(), worldFromBin);
    if (shipped->empty()) return false;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    *user = UserWorldFolder(std::getenv("XDG_DATA_HOME"), home);
    return true;
}

bool EnterWorldFolder(const char* worldFromBin, const std::string& version, std::string* userWorld) {
    std::string shipped, user;
    if (userWorld) userWorld->clear();
    if (!FindWorlds(worldFromBin, &shipped, &user)) return true;
    if (user.empty()) {
        ShowMessage("Couldn't find a home folder for your world.");
        return false;
    }
    std::string error;
    if (!PrepareUserWorld(shipped, user, version, &error)) {
        ShowMessage(("Couldn't make your world in " + user + ": " + error + ".").c_str());
        return false;
    }
    if (chdir(user.c_str()) != 0) {
        ShowMessage(("Couldn't open your world in " + user + ".").c_str());
        return false;
    }
    if (userWorld) *userWorld = user;
    return true;
}
