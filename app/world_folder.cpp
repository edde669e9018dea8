// The installed game's per-user world: finding the shipped world, copying
// it into the user's data folder and bringing the copy up to date.
#include "app/world_folder.h"

#include <pwd.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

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

using Manifest = std::map<std::string, Fingerprint>;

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

// ShippedFiles: the regular files under `root`, relative, sorted. A name
// with a line break could not stand in the manifest and is left out.
bool ShippedFiles(const fs::path& root, std::vector<std::string>* files, std::string* error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        *error = "cannot read " + root.string() + " (" + ec.message() + ")";
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            *error = "cannot read " + root.string() + " (" + ec.message() + ")";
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
    while (std::getline(in, line)) {
        unsigned crc = 0;
        unsigned long long size = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%8x %llu %n", &crc, &size, &used) < 2 || used <= 0) continue;
        std::string path = line.substr(static_cast<size_t>(used));
        if (path.empty()) continue;
        manifest[path] = Fingerprint{crc, size};
    }
    return manifest;
}

// WriteManifest: through a temporary file renamed over the old one, so a
// failed write leaves the old manifest whole.
bool WriteManifest(const fs::path& file, const Manifest& manifest) {
    fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return false;
        for (const auto& [path, print] : manifest) {
            char head[48];
            std::snprintf(head, sizeof head, "%08" PRIx32 " %" PRIu64 " ", print.crc, print.size);
            out << head << path << '\n';
        }
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

// CopyShippedFile: copies one file, creating its folders, and leaves it
// writable by its owner (the installed world is read-only). `replace` goes
// through a temporary file, so a failed copy keeps the user's old file.
bool CopyShippedFile(const fs::path& from, const fs::path& to, bool replace) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return false;
    // A font the shipped world links to (the system's, from the package the
    // game depends on) is linked, not copied: the game only reads it, and a
    // copy would cost every player its size.
    if (!replace && from.extension() == ".ttf" && fs::is_symlink(from, ec)) {
        fs::path font = fs::canonical(from, ec);
        if (!ec) {
            fs::create_symlink(font, to, ec);
            return !ec;
        }
    }
    fs::path target = replace ? fs::path(to.string() + ".moraplex-new") : to;
    fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(target, ec);
        return false;
    }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (!replace) return true;
    fs::rename(target, to, ec);
    if (ec) {
        fs::remove(target, ec);
        return false;
    }
    return true;
}

bool CopyWholeWorld(const fs::path& shipped, const fs::path& user, std::string* error) {
    std::vector<std::string> files;
    if (!ShippedFiles(shipped, &files, error)) return false;
    std::error_code ec;
    fs::create_directories(user.parent_path(), ec);
    if (ec) {
        *error = "cannot make " + user.parent_path().string() + " (" + ec.message() + ")";
        return false;
    }
    // A staging folder left by an earlier, interrupted start is started over.
    fs::path staging = user.string() + ".partial";
    fs::remove_all(staging, ec);
    fs::create_directory(staging, ec);
    if (ec) {
        *error = "cannot make " + staging.string() + " (" + ec.message() + ")";
        return false;
    }
    Manifest manifest;
    for (const std::string& relative : files) {
        Fingerprint print;
        if (!FingerprintOf(shipped / relative, &print) ||
            !CopyShippedFile(shipped / relative, staging / relative, false)) {
            *error = "cannot copy " + (shipped / relative).string();
            fs::remove_all(staging, ec);
            return false;
        }
        manifest[relative] = print;
    }
    if (!WriteManifest(staging / kShippedManifest, manifest)) {
        *error = "cannot write " + (staging / kShippedManifest).string();
        fs::remove_all(staging, ec);
        return false;
    }
    fs::rename(staging, user, ec);
    if (ec) {
        *error = "cannot make " + user.string() + " (" + ec.message() + ")";
        fs::remove_all(staging, ec);
        return false;
    }
    return true;
}

// UpdateWorld: the rules of the header, file by file.
void UpdateWorld(const fs::path& shipped, const fs::path& user) {
    std::vector<std::string> files;
    std::string ignored;
    if (!ShippedFiles(shipped, &files, &ignored)) return;
    Manifest manifest = ReadManifest(user / kShippedManifest);
    bool changed = false;
    for (const std::string& relative : files) {
        Fingerprint now;
        if (!FingerprintOf(shipped / relative, &now)) continue;
        auto copied = manifest.find(relative);
        if (copied != manifest.end() && copied->second == now) continue;  // nothing new
        Fingerprint mine;
        std::error_code ec;
        fs::file_status status = fs::symlink_status(user / relative, ec);
        bool present = status.type() != fs::file_type::not_found;
        bool readable = present && FingerprintOf(user / relative, &mine);
        if (readable && mine == now) {  // the user already holds the new file
            manifest[relative] = now;
            changed = true;
        } else if (copied != manifest.end()) {
            // Replaced only while the user's file still holds what was copied.
            if (readable && mine == copied->second &&
                fs::is_regular_file(status) &&
                CopyShippedFile(shipped / relative, user / relative, true)) {
                copied->second = now;
                changed = true;
            }
        } else if (!present && CopyShippedFile(shipped / relative, user / relative, false)) {
            manifest[relative] = now;  // new in the shipped world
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

bool PrepareUserWorld(const std::string& shipped, const std::string& user, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::error_code ec;
    fs::file_status status = fs::status(user, ec);
    if (status.type() == fs::file_type::not_found) return CopyWholeWorld(shipped, user, error);
    if (!fs::is_directory(status)) {
        *error = user + " is not a folder";
        return false;
    }
    UpdateWorld(shipped, user);
    return true;
}

bool EnterWorldFolder(const char* worldFromBin) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !worldFromBin) return true;  // where it runs from is unknown: as from the source tree
    std::string shipped = FindShippedWorld(exe.string(), worldFromBin);
    if (shipped.empty()) return true;

    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    std::string user = UserWorldFolder(std::getenv("XDG_DATA_HOME"), home);
    if (user.empty()) {
        ShowMessage("Couldn't find a home folder for your world.");
        return false;
    }
    std::string error;
    if (!PrepareUserWorld(shipped, user, &error)) {
        ShowMessage(("Couldn't make your world in " + user + ": " + error + ".").c_str());
        return false;
    }
    if (chdir(user.c_str()) != 0) {
        ShowMessage(("Couldn't open your world in " + user + ".").c_str());
        return false;
    }
    return true;
}
