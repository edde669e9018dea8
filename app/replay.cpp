// Recordings: the file, starting and stopping, and playing back
// (app/replay.h).
#include "app/replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "SDL.h"
#include "services/files.h"
#include "services/platform.h"
#include "config/config.h"
#include "formats/recording_file.h"
#include "formats/savegame.h"
#include "screen/buttons.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "sim/sim.h"

const char* const kRecordingExtension = ".mprec";

namespace {

static_assert(static_cast<int>(SDLK_LAST) == static_cast<int>(kRecordKeySymEnd), "a recording's key codes are the toolkit's");
static_assert((KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_META | KMOD_NUM | KMOD_CAPS | KMOD_MODE | KMOD_RESERVED) ==
                  kRecordModMask,
              "a recording's modifier bits are the toolkit's");
static_assert(SDL_BUTTON_X2 < kRecordButtonEnd, "a recording's buttons are the toolkit's");
static_assert(static_cast<int>(kMagnifierMin) == static_cast<int>(kRecordMagnifierMin) &&
                  static_cast<int>(kMagnifierMax) == static_cast<int>(kRecordMagnifierMax),
              "a recording's magnifier is the game's");

// While a record is applied, the platform's mouse, keys and load dialog
// answer from the replay. The hooks take no context, so the replay being
// applied is named here for the length of one record (ApplyingRecord).
Replay* gApplying = nullptr;

int ReplayMouseState(int* x, int* y) {
    *x = gApplying->pointer.x;
    *y = gApplying->pointer.y;
    return gApplying->pointer.buttons;
}

int ReplayModState() { return gApplying->pointer.mods; }

// The load dialog "chooses" the file the recording holds next, put back
// under its own name (its ending decides PNG or BMP); none: cancelled.
bool ReplayChooseFile(const char*, const char*, int style, std::string* path) {
    Replay& r = *gApplying;
    if (!(style & kFileOpen) || r.next >= r.records.size()) return false;
    const ReplayRecord& rec = r.records[r.next];
    if (rec.kind != kRecordLoadFile) return false;
    r.next += 1;
    const uint8_t* p = r.body.data() + rec.offset;
    const void* zero = std::memchr(p, 0, rec.size);
    if (!zero) return false;
    size_t nameLength = static_cast<const uint8_t*>(zero) - p;
    std::string name(reinterpret_cast<const char*>(p), nameLength);
    if (name.empty() || name.find('/') != std::string::npos) name = "loaded.png";
    if (r.tempFolder.empty()) {
        char pattern[] = "/tmp/moraplex-replay-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        r.tempFolder = pattern;
    }
    *path = r.tempFolder + "/" + name;
    FILE* f = std::fopen(path->c_str(), "wb");
    if (!f) return false;
    size_t size = rec.size - nameLength - 1;
    bool ok = std::fwrite(p + nameLength + 1, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool RulesAreSound(const GameState& g);

// CellsAreElements: every cell is empty or an element the rules define.
bool CellsAreElements(const GameState& g, const std::vector<uint8_t>& cells) {
    const int last = LastElement(g);
    for (uint8_t cell : cells)
        if (cell != 0 && cell > last) return false;
    return true;
}

void NoMessage(const char*) {}
void NoEditor(GameState&) {}
// A playback asks the player nothing: the recorded answer stands in.
bool NoConfirm(const char*) { return false; }

// The outside inputs a playback gives the game: the record of that kind
// when it is the next one (the live game recorded it right there).
bool ReplaySource(Recorder& rec, RecordKind kind, std::vector<uint8_t>* payload) {
    Replay& r = *rec.replay;
    if (r.next >= r.records.size() || r.records[r.next].kind != kind) return false;
    const ReplayRecord& record = r.records[r.next++];
    payload->assign(r.body.begin() + record.offset, r.body.begin() + record.offset + record.size);
    return true;
}

// A path no font opens from: the text tool of a playback whose recording
// lost its font (the save dialog moved the working folder away from it).
const char* const kNoFontPath = "/dev/null/font.ttf";

// Installs the replay's hooks for as long as it lives.
class ApplyingRecord {
public:
    explicit ApplyingRecord(Replay& r) : saved_(gPlatform) {
        gApplying = &r;
        gPlatform.mouseState = ReplayMouseState;
        gPlatform.modState = ReplayModState;
        gPlatform.chooseFile = ReplayChooseFile;
        gPlatform.openEditor = NoEditor;
        gPlatform.showMessage = NoMessage;
        gPlatform.confirm = NoConfirm;
    }
    ~ApplyingRecord() {
        gPlatform = saved_;
        gApplying = nullptr;
    }

private:
    PlatformHooks saved_;
};

uint32_t MenuChecksum(const GameState& g) {
    int count = g.buttonCount < 0 ? 0 : (g.buttonCount > kMaxButtons ? kMaxButtons : g.buttonCount);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(&count), sizeof count);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(g.buttonRect), sizeof(ButtonRect) * count);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(g.buttonKind), sizeof(int) * count);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(g.buttonIndex), sizeof(int) * count);
    return static_cast<uint32_t>(crc);
}

// The text tool's font file: the one SetDrawSize opens.
bool ReadFontFile(const GameState& g, std::vector<uint8_t>* bytes) {
    std::string path = g.input.textFontPath[0] ? g.input.textFontPath : "font.ttf";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f && !g.input.textFontPath[0] && g.startFolder[0]) f = std::fopen((std::string(g.startFolder) + "/font.ttf").c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

void FontFingerprint(const GameState& g, uint32_t* crc, uint32_t* size) {
    std::vector<uint8_t> font;
    ReadFontFile(g, &font);
    *crc = static_cast<uint32_t>(crc32(0L, font.data(), static_cast<uInt>(font.size())));
    *size = static_cast<uint32_t>(font.size());
}

}  // namespace

std::vector<uint8_t> RecordingStartPayload(GameState& g) {
    ReplayStart s;
    WriteConfig(g, nullptr, &s.configText);
    s.rules = CaptureRules(g);
    s.settings = CaptureSettings(g);
    std::string reason;
    EncodePng(g, &s.playfieldPng, &reason);
    FontFingerprint(g, &s.fontCrc, &s.fontSize);
    const uint32_t* random = PlainRandomState();
    s.width = static_cast<uint32_t>(g.playfieldWidth);
    s.height = static_cast<uint32_t>(g.playfieldHeight);
    s.randomState = random ? *random : 0;
    s.menuCrc = MenuChecksum(g);
    s.interval = kChecksumInterval;
    s.cellsCrc = CellsChecksum(g);
    // What a stamp key or click may use: the mode on, the clipboard, the
    // library's listing.
    const StampState& st = g.stamps;
    s.stampMode = st.mode;
    s.stampDragging = st.dragging;
    s.stampSwallowHeld = st.swallowHeld;
    s.stampAnchorX = st.anchorX;
    s.stampAnchorY = st.anchorY;
    s.stampCornerX = st.cornerX;
    s.stampCornerY = st.cornerY;
    s.libraryFirst = st.libraryFirst;
    s.magnifier = g.tools.magnifierFactor;
    s.floor = g.tools.floor;
    s.wholeStrokes = g.tools.wholeStrokes;
    if (st.store && !st.store->clipboard.cells.empty()) {
        s.clipboardWidth = static_cast<uint32_t>(st.store->clipboard.width);
        s.clipboardHeight = static_cast<uint32_t>(st.store->clipboard.height);
        s.clipboardCells = st.store->clipboard.cells;
    }
    if (st.store)
        for (const LibraryStamp& stamp : st.store->library) s.library.push_back(stamp.name);
    return EncodeStart(s);
}

namespace {

// The main loop's held-button reading at the end of a pass, as the loop
// does it (app/mainloop.cpp).
void PassEnd(GameState& g) {
    int x = 0, y = 0;
    FinishPass(g, false, &x, &y);
}

// Applies one record (not kRecordSteps, whose ticks the caller runs).
ReplayStatus ApplyRecord(GameState& g, Replay& r, const ReplayRecord& rec, std::string* message) {
    const uint8_t* p = r.body.data() + rec.offset;
    ApplyingRecord hooks(r);
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    switch (rec.kind) {
    case kRecordKey: {
        int sym = RecordI32(p), unicode = RecordI32(p + 4), mods = RecordI32(p + 8);
        r.pointer = RecordSample(p + 12);
        ToolCommand tool = ToolKeyFor(sym, unicode, mods, g.textElement != -1);
        // Recording and playing back, and the help box, change no cell.
        if (tool == kToolKeyRecord || tool == kToolKeyPlayback || tool == kToolKeyHelp) break;
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = static_cast<SDLKey>(sym);
        event.key.keysym.unicode = static_cast<Uint16>(unicode);
        event.key.keysym.mod = static_cast<SDLMod>(mods);
        DispatchEvent(g, r.loop, event);
        break;
    }
    case kRecordButton:
        r.pointer = RecordSample(p + 12);
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = static_cast<Uint8>(RecordI32(p));
        event.button.x = static_cast<Uint16>(RecordI32(p + 4));
        event.button.y = static_cast<Uint16>(RecordI32(p + 8));
        DispatchEvent(g, r.loop, event);
        break;
    case kRecordResize:
        event.type = SDL_VIDEORESIZE;
        event.resize.w = RecordI32(p);
        event.resize.h = RecordI32(p + 4);
        DispatchEvent(g, r.loop, event);
        break;
    case kRecordPassEnd:
        r.pointer = RecordSample(p);
        PassEnd(g);
        break;
    case kRecordRules: {
        std::vector<uint8_t> rules, before = CaptureRules(g);
        if (!InflateExactly(p, rec.size, &rules, r.start.rules.size()) || !RestoreRules(g, rules) || !RulesAreSound(g)) {
            RestoreRules(g, before);
            *message = "the rules recorded at " + TickText(rec.tick) + " are damaged";
            return kReplayDamaged;
        }
        BuildRuleTables(g);
        RedrawMenu(g);
        break;
    }
    case kRecordConfigText: {
        const void* zero = std::memchr(p, 0, rec.size);
        size_t labelLength = zero ? static_cast<const uint8_t*>(zero) - p : 0;
        std::string label(reinterpret_cast<const char*>(p), labelLength);
        std::string text(reinterpret_cast<const char*>(p) + labelLength + (zero ? 1 : 0),
                         rec.size - labelLength - (zero ? 1 : 0));
        ResetRules(g);
        ReadConfig(g, label.c_str(), text.c_str());
        RedrawMenu(g);
        int start = FindEvent(g, "Start");
        if (start >= 0) RunEvent(g, start);
        break;
    }
    case kRecordSpeed: g.speed = RecordI32(p); break;
    case kRecordPresence: UpdatePresence(g); break;
    case kRecordChecksum:
    case kRecordEnd:
        if (CellsChecksum(g) != GetU32(p)) {
            *message = "the cells differ from the recording's at " + TickText(rec.tick);
            return kReplayDiverged;
        }
        if (rec.kind == kRecordEnd) return kReplayEnded;
        break;
    case kRecordFolder:
        // The save dialog moved the working folder: the text tool's next
        // font is the recording's own font there, or none.
        if (p[0] == 1)
            SetTextFontPath(g, r.fontPath.c_str());
        else
            SetTextFontPath(g, kNoFontPath);
        break;
    default: break;  // an outside input nothing asked for (a load cancelled, a stamp unread)
    }
    return kReplayRunning;
}

// RulesAreSound: every index the game takes from the restored tables lies
// inside its table, as the configuration reader guarantees for what it
// reads: a damaged or made-up recording must not reach past them.
bool RulesAreSound(const GameState& g) {
    if (LastElement(g) < -1 || LastElement(g) > kMaxConfigElement || LastGroup(g) < -1 ||
        LastGroup(g) > kMaxConfigGroup)
        return false;
    for (int e = 0; e < kElementCount; ++e) {
        if (strnlen(g.elementName[e], kNameSize) >= kNameSize || strnlen(g.groupName[e], kNameSize) >= kNameSize ||
            g.interactionRate[e][kMaxInteractions] != 0)
            return false;
        for (int k = 0; k < kMaxInteractions && g.interactionRate[e][k] != 0; ++k) {
            for (int f : {g.interactionWith[e][k], g.interactionInto[e][k], g.interactionAnd[e][k],
                          g.interactionNot[e][k]})
                if (f < -1 || f >= kElementCount) return false;
        }
    }
    bool ended = false;
    for (const Trigger& t : g.trigger) {
        if (t.triggerEvent == -1) {
            ended = true;
            continue;
        }
        if (ended || t.triggerEvent < 0 || t.triggerEvent >= kEventSlots) return false;
        if (t.triggerAction == kActionDrawLine && (t.triggerValue < 0 || t.triggerValue >= kElementCount)) return false;
        if (t.triggerAction == kActionTimer && (t.triggerArgs[0] < 0 || t.triggerArgs[0] >= kEventSlots)) return false;
    }
    for (const Timer& t : g.timer)
        if (t.timerCount != 0 && (t.timerEvent < 0 || t.timerEvent >= kEventSlots)) return false;
    for (int i = 0; i < kEventSlots; ++i)
        if (strnlen(g.eventName[i], kEventNameSize) >= kEventNameSize) return false;
    for (int b = 0; b < kButtonIds; ++b) {
        if (b == kLastGroupSlot || b == kLastElementSlot) continue;
        if (g.buttonPicture[b] < -1 || g.buttonPicture[b] >= kMaxPictures) return false;
    }
    for (int d : {g.drawtype1, g.drawtype2, g.drawtype3})
        if (d < 0 || d >= kElementCount) return false;
    return g.gravityDirection == 1 || g.gravityDirection == -1;
}

}  // namespace

void RemoveTempFolder(Replay& r) {
    if (r.tempFolder.empty()) return;
    if (DIR* dir = opendir(r.tempFolder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            unlink((r.tempFolder + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(r.tempFolder.c_str());
    r.tempFolder.clear();
}

namespace {

std::string TimeName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S", &local);
    return name;
}

// The moraplex-sim beside the running game.
std::string SimulatorPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string path(self);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    path = path.substr(0, slash + 1) + "moraplex-sim";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

}  // namespace

std::vector<uint8_t> EncodeReplayFile(const std::vector<uint8_t>& body) { return EncodeRecordingFile(body); }

bool ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error) {
    *replay = Replay{};
    return ParseRecording(data, size, replay, error);
}

bool ReadReplayFile(const char* path, Replay* replay, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        *error = std::string(path) + ": it could not be read";
        return false;
    }
    if (!ParseReplay(bytes.data(), bytes.size(), replay, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}

std::string RecordingsFolder(const GameState& g) {
    return g.startFolder[0] ? std::string(g.startFolder) + "/recordings" : "recordings";
}

std::string NewestRecording(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string newest;
    struct timespec newestTime {};
    const size_t ext = std::strlen(kRecordingExtension);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() <= ext || name.compare(name.size() - ext, ext, kRecordingExtension) != 0) continue;
        // By the time it was last written: a second recording of the same
        // second is named "-2", which sorts before the first. Equal times
        // fall back to the name.
        struct stat info;
        if (stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const struct timespec t = info.st_mtim;
        const bool later = newest.empty() || t.tv_sec > newestTime.tv_sec ||
                           (t.tv_sec == newestTime.tv_sec &&
                            (t.tv_nsec > newestTime.tv_nsec || (t.tv_nsec == newestTime.tv_nsec && name > newest)));
        if (later) {
            newest = name;
            newestTime = t;
        }
    }
    closedir(dir);
    return newest.empty() ? "" : folder + "/" + newest;
}

namespace {

// The open recording file: a descriptor, kept in Recorder::file.
struct RecordingFile {
    int fd = -1;
};

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Recorder::writer: the records waiting become one block at the file's end,
// on the disk before the next: a power cut keeps every block written.
int WriteBlock(Recorder& r) {
    auto* file = static_cast<RecordingFile*>(r.file);
    if (!file || file->fd < 0) return EBADF;
    std::vector<uint8_t> block;
    if (!AppendRecordingBlock(r.body.data(), r.body.size(), &block)) return ENOMEM;
    if (!WriteAll(file->fd, block.data(), block.size())) return errno != 0 ? errno : EIO;
    if (fdatasync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

// Closes the recording's file; its errno when the close failed.
int CloseRecordingFile(Recorder& r) {
    auto* file = static_cast<RecordingFile*>(r.file);
    r.file = nullptr;
    if (!file) return 0;
    int error = 0;
    if (file->fd >= 0 && close(file->fd) != 0) error = errno;
    delete file;
    return error;
}

}  // namespace

bool StartRecording(GameState& g, std::string* error) {
    if (g.recorder) {
        *error = "A recording or playback is running already.";
        return false;
    }
    if (!g.screen || !PlainRandomState()) {
        *error = "There is no game to record.";
        return false;
    }
    std::string folder = RecordingsFolder(g);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = "Couldn't make the folder " + folder + ": " + std::strerror(errno) + ". Nothing is recorded.";
        return false;
    }
    // The file is made now, and its start written: a folder that takes no
    // file is found before the player plays, not when the recording stops.
    std::string path = folder + "/" + TimeName() + kRecordingExtension;
    int fd = -1;
    for (int i = 2; i < 100; ++i) {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
        path = folder + "/" + TimeName() + "-" + std::to_string(i) + kRecordingExtension;
    }
    if (fd < 0) {
        *error = "Couldn't make a recording in " + folder + ": " + std::strerror(errno) + ". Nothing is recorded.";
        return false;
    }
    Recorder* r = new Recorder();
    r->mode = kRecorderRecording;
    r->path = path;
    r->startedMs = gPlatform.tick();
    r->writtenMs = r->startedMs;
    r->lastSpeed = g.speed;
    r->lastRules = CaptureRules(g);
    r->file = new RecordingFile{fd};
    r->writer = WriteBlock;
    FontFingerprint(g, &r->fontCrc, &r->fontSize);
    std::vector<uint8_t> header = RecordingFileHeader();
    std::vector<uint8_t> start = RecordingStartPayload(g);
    g.recorder = r;
    RecordInput(g, kRecordStart, start.data(), start.size());
    int failed = WriteAll(fd, header.data(), header.size()) ? 0 : errno;
    if (failed == 0) {
        WriteRecordingNow(g);
        failed = r->writeError;
    }
    if (failed != 0) {
        g.recorder = nullptr;
        CloseRecordingFile(*r);
        unlink(path.c_str());
        delete r;
        *error = "Couldn't write a recording in " + folder + ": " + std::strerror(failed) + ". Nothing is recorded.";
        return false;
    }
    // The recording holds no earlier undo steps, so it starts without them.
    FreeHistory(g);
    return true;
}

bool StopRecording(GameState& g, std::string* path, std::string* error) {
    if (!Recording(g)) {
        *error = "No recording is running.";
        return false;
    }
    Recorder* r = g.recorder;
    if (r->writeError == 0) {
        uint32_t sum = CellsChecksum(g);
        uint8_t crc[4];
        for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(sum >> (8 * i));
        RecordInput(g, kRecordEnd, crc, sizeof crc);
        WriteRecordingNow(g);
    }
    g.recorder = nullptr;
    *path = r->path;
    const int broke = r->writeError;
    int closed = CloseRecordingFile(*r);
    const int failed = broke != 0 ? broke : closed;
    delete r;
    if (failed != 0) {
        *error = std::string(broke != 0 ? "The recording stopped: writing to " : "Couldn't finish the recording ") +
                 *path + " failed (" + std::strerror(failed) +
                 "). What was written before it plays back up to there.";
        return false;
    }
    return true;
}

bool RecordingWriteFailed(const GameState& g) { return Recording(g) && g.recorder->writeError != 0; }

namespace {

// How long a note about a recording stays on the status line.
const unsigned kNoteMs = 8000;
// How often the process making a GIF is looked at.
const unsigned kGifCheckMs = 500;

RecordingNews* News(GameState& g) {
    if (!g.recordingNews) g.recordingNews = new (std::nothrow) RecordingNews();
    return g.recordingNews;
}

void Note(GameState& g, const std::string& text) { NoteRecording(g, text); }

// A path as the player knows it: inside the world folder, from there.
std::string WorldPath(const GameState& g, const std::string& path) {
    const std::string world = g.startFolder[0] ? std::string(g.startFolder) + "/" : "";
    return !world.empty() && path.compare(0, world.size(), world) == 0 ? path.substr(world.size()) : path;
}

// Starts the simulator making the GIF, its error output coming back
// through a pipe; the game looks at it now and then (CheckRecordingNews).
bool StartGifMaker(RecordingNews& news, const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], 2);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    news.gifMaker = pid;
    news.gifErrors = fds[0];
    return true;
}

// The simulator's exit codes that the player hears about.
enum : int { kSimDiverged = 3 };

}  // namespace

void NoteRecording(GameState& g, const std::string& text) {
    if (!g.recordingNews) g.recordingNews = new (std::nothrow) RecordingNews();
    if (RecordingNews* news = g.recordingNews) {
        news->note = text;
        news->noteUntilMs = gPlatform.tick() + kNoteMs;
    }
}

void CheckRecordingNews(GameState& g) {
    RecordingNews* news = g.recordingNews;
    if (!news || news->gifMaker == 0) return;
    const unsigned now = gPlatform.tick();
    if (now - news->checkedMs < kGifCheckMs) return;
    news->checkedMs = now;
    char buffer[4096];
    ssize_t n;
    while ((n = read(news->gifErrors, buffer, sizeof buffer)) > 0)
        if (news->gifSaid.size() < 65536) news->gifSaid.append(buffer, static_cast<size_t>(n));
    int status = 0;
    pid_t done = waitpid(news->gifMaker, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return;
    while ((n = read(news->gifErrors, buffer, sizeof buffer)) > 0)
        if (news->gifSaid.size() < 65536) news->gifSaid.append(buffer, static_cast<size_t>(n));
    close(news->gifErrors);
    news->gifErrors = -1;
    news->gifMaker = 0;
    const int code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string said = news->gifSaid;
    news->gifSaid.clear();
    // Its first message says what went wrong.
    const size_t from = said.find("moraplex-sim: ");
    said = from == std::string::npos ? said : said.substr(from + 14);
    said = said.substr(0, said.find('\n'));
    const std::string gif = WorldPath(g, news->gifPath);
    if (code == 0) {
        Note(g, "GIF ready: " + gif);
        return;
    }
    ShowMessage((code == kSimDiverged
                     ? "The GIF " + gif + " ends early: replaying the recording went its own way (" + said +
                           "). The recording itself is kept whole."
                     : "The GIF of the recording could not be made (" +
                           (said.empty() ? std::string("moraplex-sim ended without a word") : said) + ").")
                    .c_str());
}

void ToggleRecording(GameState& g) {
    std::string error, path;
    if (Playing(g)) return;
    if (!Recording(g)) {
        if (!StartRecording(g, &error)) ShowMessage(error.c_str());
        return;
    }
    if (!StopRecording(g, &path, &error)) {
        ShowMessage(error.c_str());
        return;
    }
    // Its GIF beside it, made by the simulator in a process of its own so
    // that the game keeps its speed. A frame every fourth tick, 15 a second
    // at the usual speed, keeps a busy minute of the usual playfield a
    // file people can post (some 14 MB for the shipped reactions scene).
    const std::string shown = WorldPath(g, path);
#ifdef __EMSCRIPTEN__
    // The browser runs no second program to make a GIF; the page's list of
    // files plays the recording and downloads it. Short enough for one line.
    Note(g, "Recorded to " + shown);
    return;
#endif
    std::string sim = SimulatorPath();
    RecordingNews* news = News(g);
    if (sim.empty() || !news) {
        Note(g, "Recorded to " + shown + " (no GIF: moraplex-sim is not beside the game)");
        return;
    }
    if (news->gifMaker != 0) {
        // The GIF before goes on by itself; only the newest is watched.
        close(news->gifErrors);
        news->gifErrors = -1;
        news->gifMaker = 0;
    }
    std::string gif = path.substr(0, path.size() - std::strlen(kRecordingExtension)) + ".gif";
    std::string world = g.startFolder[0] ? g.startFolder : ".";
    news->gifPath = gif;
    news->checkedMs = gPlatform.tick();
    if (!StartGifMaker(*news, {sim, "--quiet", "--world", world, "--replay", path, "--gif", gif, "--every",
                               std::to_string(kStopGifEvery)})) {
        Note(g, "Recorded to " + shown + " (no GIF: " + std::strerror(errno) + ")");
        return;
    }
    Note(g, "Recorded to " + shown + "; making its GIF beside it");
}

unsigned RecordingSeconds(const GameState& g) {
    if (!g.recorder) return 0;
    return (gPlatform.tick() - g.recorder->startedMs) / 1000;
}

uint32_t ReplayTick(const GameState& g) { return g.recorder ? g.recorder->tick : 0; }

bool StartPlayback(GameState& g, Replay* replay, const char* path, std::string* error) {
    if (g.recorder) {
        *error = "A recording or playback is running already.";
        return false;
    }
    const ReplayStart& s = replay->start;
    if (s.rules.size() != CaptureRules(g).size() || s.settings.size() != CaptureSettings(g).size()) {
        *error = "This recording was made by another version of the game.";
        return false;
    }
    uint32_t fontCrc, fontSize;
    FontFingerprint(g, &fontCrc, &fontSize);
    if (fontCrc != s.fontCrc || fontSize != s.fontSize) {
        *error = "This recording's text font differs from this world's font.ttf (" + std::to_string(s.fontSize) +
                 " bytes, CRC " + std::to_string(s.fontCrc) + " recorded; " + std::to_string(fontSize) +
                 " bytes, CRC " + std::to_string(fontCrc) + " here).";
        return false;
    }
    if (!PlainRandomState()) {
        *error = "The random sequence is scripted.";
        return false;
    }
    // Refused, the game is given back as it was.
    const std::vector<uint8_t> oldRules = CaptureRules(g), oldSettings = CaptureSettings(g);
    const int oldWidth = g.playfieldWidth, oldHeight = g.playfieldHeight;
    std::vector<uint8_t> oldCells;
    {
        Cells cells = PlayfieldCells(g);
        for (int y = 0; cells.origin && y < cells.height; ++y)
            oldCells.insert(oldCells.end(), &cells.at(0, y), &cells.at(0, y) + cells.width);
    }
    Replay& r = *replay;
    r.next = 1;
    r.pendingSteps = 0;
    std::string reason;
    DecodedGame image;
    const bool cellsOk = DecodePngMemory(g, s.playfieldPng.data(), s.playfieldPng.size(), false, &image, &reason) ==
                             kLoaded &&
                         image.width == static_cast<int>(s.width) && image.height == static_cast<int>(s.height);
    if (!cellsOk) {
        *error = "This recording's playfield could not be read back.";
        return false;
    }
    // The playfield as it was stays reachable by undo after the playback.
    SaveSnapshot(g);
    // The world's own pictures and menu stay; the rules become the
    // recording's (also what the Element Editor had changed).
    // Each refuses a block holding a value no game can hold (a true/false
    // field of another byte) and then changes nothing.
    const bool sound = RestoreRules(g, s.rules) && RestoreSettings(g, s.settings) && RulesAreSound(g) &&
                       g.textElement >= -1 && g.textElement < kElementCount;
    if (!sound) {
        RestoreRules(g, oldRules);
        RestoreSettings(g, oldSettings);
        *error = "This recording is damaged: its rules or settings hold values outside their ranges.";
        RemoveTempFolder(r);
        return false;
    }
    BuildRuleTables(g);
    if (SetPlayfieldSize(g, image.width, image.height)) {
        Cells cells = PlayfieldCells(g);
        for (int y = 0; y < cells.height; ++y)
            std::memcpy(&cells.at(0, y), &image.cells[size_t(y) * image.width], image.width);
    }
    SetDrawSize(g, g.drawsize);
    RedrawMenu(g);
    std::string refused;
    if (!RulesAreSound(g)) refused = "This recording is damaged: its rules point outside their tables.";
    else if (!CellsAreElements(g, s.clipboardCells)) refused = "This recording is damaged: its clipboard holds cells of no element.";
    else if (CellsChecksum(g) != s.cellsCrc) refused = "This recording's playfield could not be read back.";
    else if (MenuChecksum(g) != s.menuCrc)
        refused = "This recording was made in another world: its menu buttons lay elsewhere (other pictures or "
                  "menu items than this world's).";
    if (!refused.empty()) {
        *error = refused;
        RestoreRules(g, oldRules);
        RestoreSettings(g, oldSettings);
        BuildRuleTables(g);
        if (SetPlayfieldSize(g, oldWidth, oldHeight) && oldCells.size() == size_t(oldWidth) * oldHeight) {
            Cells cells = PlayfieldCells(g);
            for (int y = 0; y < cells.height; ++y)
                std::memcpy(&cells.at(0, y), &oldCells[size_t(y) * oldWidth], oldWidth);
        }
        SetDrawSize(g, g.drawsize);
        RedrawMenu(g);
        return false;
    }
    *PlainRandomState() = s.randomState;
    // The tools as they stood: the magnifier (Ctrl+wheel zooms it, not the
    // brush), the floor and whole strokes an editor change may have set.
    g.tools.magnifierFactor = s.magnifier;
    g.tools.floor = s.floor;
    g.tools.wholeStrokes = s.wholeStrokes;
    // The stamps as they stood: the mode, the clipboard, the library's list.
    LeaveStampMode(g);
    g.stamps.swallowHeld = s.stampSwallowHeld;
    if (s.stampMode != kStampOff) {
        StampStore* store = StampStoreOf(g);
        if (store) {
            g.stamps.mode = s.stampMode;
            g.stamps.dragging = s.stampDragging;
            g.stamps.anchorX = s.stampAnchorX;
            g.stamps.anchorY = s.stampAnchorY;
            g.stamps.cornerX = s.stampCornerX;
            g.stamps.cornerY = s.stampCornerY;
            g.stamps.libraryFirst = s.libraryFirst;
            for (const std::string& name : s.library) {
                store->library.emplace_back();
                store->library.back().name = name;
            }
        }
    }
    if (StampStore* store = StampStoreOf(g)) {
        store->clipboard.width = static_cast<int>(s.clipboardWidth);
        store->clipboard.height = static_cast<int>(s.clipboardHeight);
        store->clipboard.cells = s.clipboardCells;
    }
    r.fontPath = g.input.textFontPath;
    Recorder* rec = new Recorder();
    rec->mode = kRecorderPlaying;
    rec->path = path ? path : "";
    rec->startedMs = gPlatform.tick();
    rec->replay = replay;
    rec->source = ReplaySource;
    rec->playSpeed = g.speed > 0 ? g.speed : 60;
    rec->savedHistory = g.tools.history;
    rec->ownHistory = true;
    g.tools.history = nullptr;
    g.recorder = rec;
    return true;
}

ReplayStatus ReplayUntil(GameState& g, uint32_t tick, std::string* message) {
    if (!Playing(g)) return kReplayEnded;
    Recorder& rec = *g.recorder;
    Replay& r = *rec.replay;
    while (rec.tick < tick || tick == UINT32_MAX) {
        if (r.pendingSteps > 0) {
            r.pendingSteps -= 1;
            TickTimers(g);
            SimulationStep(g);
            RecordTick(g, true);
            continue;
        }
        if (r.next >= r.records.size()) return r.complete ? kReplayEnded : kReplayCutShort;
        const ReplayRecord& record = r.records[r.next++];
        if (record.kind == kRecordSteps) {
            if (record.tick != rec.tick) {
                *message = "the recording and the game count ticks differently at " + TickText(record.tick);
                return kReplayDiverged;
            }
            r.pendingSteps = GetU32(r.body.data() + record.offset);
            continue;
        }
        ReplayStatus status = ApplyRecord(g, r, record, message);
        // A loaded file is put back only while the load reads it.
        RemoveTempFolder(r);
        if (status != kReplayRunning) {
            r.next = r.records.size();
            return status;
        }
    }
    return kReplayRunning;
}

void DiscardRecorder(GameState& g) {
    if (RecordingNews* news = g.recordingNews) {
        g.recordingNews = nullptr;
        if (news->gifErrors >= 0) close(news->gifErrors);
        delete news;  // a GIF still being made goes on by itself
    }
    if (Playing(g)) {
        StopPlayback(g);
        return;
    }
    if (Recording(g)) CloseRecordingFile(*g.recorder);  // what was written stays, cut short
    delete g.recorder;
    g.recorder = nullptr;
}

void StopPlayback(GameState& g) {
    if (!Playing(g)) return;
    Recorder* rec = g.recorder;
    g.recorder = nullptr;
    RemoveTempFolder(*rec->replay);
    // The text font the game had before (a recorded change of folder may
    // have taken it away from the playback).
    if (rec->replay->fontPath != g.input.textFontPath) {
        SetTextFontPath(g, rec->replay->fontPath.c_str());
        SetDrawSize(g, g.drawsize);
    }
    delete rec->replay;
    FreeHistory(g);
    g.tools.history = rec->savedHistory;
    delete rec;
    SetSpeed(g, 0);
    RedrawMenu(g);
}

void TogglePlayback(GameState& g) {
    if (Playing(g)) {
        StopPlayback(g);
        return;
    }
    if (Recording(g)) return;
    std::string path = NewestRecording(RecordingsFolder(g));
    if (path.empty()) {
        ShowMessage(("There is no recording in " + RecordingsFolder(g) + " to play back.").c_str());
        return;
    }
    Replay* replay = new Replay();
    std::string error;
    if (!ReadReplayFile(path.c_str(), replay, &error) || !StartPlayback(g, replay, path.c_str(), &error)) {
        delete replay;
        ShowMessage(("Couldn't play back the recording: " + error).c_str());
        return;
    }
}

bool PlaybackClick(GameState& g, int x, int y, int mask) {
    if (!Playing(g)) return false;
    for (int i = 0; i < g.buttonCount && i < kMaxButtons; ++i) {
        const ButtonRect& b = g.buttonRect[i];
        if (g.buttonKind[i] != kButtonCommand || x < b.x || x > b.x + b.w || y < b.y || y > b.y + b.h) continue;
        int index = g.buttonIndex[i];
        if (index < 4 || index > 7 || index >= kCommandCount) continue;
        CommandAction action = CommandForMask(kCommands[index], mask);
        if (!action) return false;
        // The speed buttons set the playback's pace; the game's own speed
        // stays the recording's.
        const int speed = g.speed, resume = g.tools.resumeSpeed;
        void (*speedChanged)(GameState&) = gPlatform.speedChanged;
        gPlatform.speedChanged = NoEditor;
        action(g);
        g.recorder->playSpeed = g.speed;
        g.speed = speed;
        g.tools.resumeSpeed = resume;
        gPlatform.speedChanged = speedChanged;
        return true;
    }
    return false;
}
