// Recordings: the file, starting and stopping, and playing back
// (app/replay.h).
#include "app/replay.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SDL.h"
#include "services/files.h"
#include "services/platform.h"
#include "config/config.h"
#include "formats/savegame.h"
#include "screen/buttons.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "sim/sim.h"

const char* const kRecordingExtension = ".mprec";

namespace {

const char kMagic[8] = {'M', 'P', 'X', 'R', 'E', 'C', '1', '\n'};
const size_t kHeaderSize = 16;
// Deflate never packs more than 1032 bytes into one; a header claiming
// more is damaged, and no allocation follows it.
const uint64_t kMostInflation = 1032;
const uint32_t kLargestBody = 1u << 30;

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

void NoMessage(const char*) {}
void NoEditor(GameState&) {}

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
    }
    ~ApplyingRecord() {
        gPlatform = saved_;
        gApplying = nullptr;
    }

private:
    PlatformHooks saved_;
};

void PutSection(std::vector<uint8_t>& out, const void* data, size_t size) {
    PutU32(out, static_cast<uint32_t>(size));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Reading with bounds: every read checks the room left first.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool U32(uint32_t* v) {
        if (left < 4) return false;
        *v = GetU32(p);
        p += 4;
        left -= 4;
        return true;
    }
    bool Section(std::vector<uint8_t>* out) {
        uint32_t n;
        if (!U32(&n) || n > left) return false;
        out->assign(p, p + n);
        p += n;
        left -= n;
        return true;
    }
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

std::vector<uint8_t> StartPayload(GameState& g) {
    std::vector<uint8_t> out;
    std::string config;
    WriteConfig(g, nullptr, &config);
    std::vector<uint8_t> rules = CaptureRules(g), settings = CaptureSettings(g);
    std::vector<uint8_t> png;
    std::string reason;
    EncodePng(g, &png, &reason);
    PutU32(out, static_cast<uint32_t>(rules.size()));
    PutU32(out, static_cast<uint32_t>(settings.size()));
    PutSection(out, config.data(), config.size());
    PutSection(out, rules.data(), rules.size());
    PutSection(out, settings.data(), settings.size());
    PutSection(out, png.data(), png.size());
    uint32_t fontCrc, fontSize;
    FontFingerprint(g, &fontCrc, &fontSize);
    const uint32_t* random = PlainRandomState();
    uint32_t numbers[9] = {static_cast<uint32_t>(g.playfieldWidth), static_cast<uint32_t>(g.playfieldHeight),
                           random ? *random : 0, fontCrc, fontSize, MenuChecksum(g),
                           kChecksumInterval, CellsChecksum(g), 0};
    for (uint32_t n : numbers) PutU32(out, n);
    return out;
}

bool ParseStart(const uint8_t* p, size_t size, ReplayStart* s) {
    Reader in{p, size};
    uint32_t rulesSize, settingsSize;
    std::vector<uint8_t> config;
    if (!in.U32(&rulesSize) || !in.U32(&settingsSize) || !in.Section(&config) || !in.Section(&s->rules) ||
        !in.Section(&s->settings) || !in.Section(&s->playfieldPng))
        return false;
    s->configText.assign(config.begin(), config.end());
    uint32_t zero;
    return in.U32(&s->width) && in.U32(&s->height) && in.U32(&s->randomState) && in.U32(&s->fontCrc) &&
           in.U32(&s->fontSize) && in.U32(&s->menuCrc) && in.U32(&s->interval) && in.U32(&s->cellsCrc) &&
           in.U32(&zero) && rulesSize == s->rules.size() && settingsSize == s->settings.size();
}

// The fixed payload size of a kind; SIZE_MAX: any size.
size_t PayloadSize(RecordKind kind) {
    switch (kind) {
    case kRecordSteps:
    case kRecordSpeed:
    case kRecordChecksum:
    case kRecordEnd: return 4;
    case kRecordKey:
    case kRecordButton: return 12 + sizeof(PointerSample);
    case kRecordResize: return 8;
    case kRecordPassEnd: return sizeof(PointerSample);
    case kRecordPresence: return 0;
    default: return SIZE_MAX;
    }
}

int32_t I32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

PointerSample SampleAt(const uint8_t* p) {
    PointerSample s;
    s.x = I32(p);
    s.y = I32(p + 4);
    s.buttons = I32(p + 8);
    s.mods = I32(p + 12);
    return s;
}

std::string TickText(uint32_t tick) { return "tick " + std::to_string(tick); }

bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out, size_t expected) {
    if (expected > size * kMostInflation + 64) return false;
    out->resize(expected);
    uLongf length = expected;
    if (uncompress(out->data(), &length, data, size) != Z_OK || length != expected) return false;
    return true;
}

// The main loop's held-button reading at the end of a pass, as the loop
// does it (app/mainloop.cpp).
void PassEnd(GameState& g) {
    int x = 0, y = 0;
    if (MouseButtons(g, &x, &y) != 0)
        HandlePointer(g, x, y, false);
    else
        g.tools.strokeSnapshot = false;
}

// Applies one record (not kRecordSteps, whose ticks the caller runs).
ReplayStatus ApplyRecord(GameState& g, Replay& r, const ReplayRecord& rec, std::string* message) {
    const uint8_t* p = r.body.data() + rec.offset;
    ApplyingRecord hooks(r);
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    switch (rec.kind) {
    case kRecordKey: {
        int sym = I32(p), unicode = I32(p + 4), mods = I32(p + 8);
        r.pointer = SampleAt(p + 12);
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
        r.pointer = SampleAt(p + 12);
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = static_cast<Uint8>(I32(p));
        event.button.x = static_cast<Uint16>(I32(p + 4));
        event.button.y = static_cast<Uint16>(I32(p + 8));
        DispatchEvent(g, r.loop, event);
        break;
    case kRecordResize:
        event.type = SDL_VIDEORESIZE;
        event.resize.w = I32(p);
        event.resize.h = I32(p + 4);
        DispatchEvent(g, r.loop, event);
        break;
    case kRecordPassEnd:
        r.pointer = SampleAt(p);
        PassEnd(g);
        break;
    case kRecordRules: {
        std::vector<uint8_t> rules, before = CaptureRules(g);
        if (!Inflate(p, rec.size, &rules, r.start.rules.size()) || !RestoreRules(g, rules) || !RulesAreSound(g)) {
            RestoreRules(g, before);
            *message = "the rules recorded at " + TickText(rec.tick) + " are damaged";
            return kReplayDiverged;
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
    case kRecordSpeed: g.speed = I32(p); break;
    case kRecordPresence: UpdatePresence(g); break;
    case kRecordChecksum:
    case kRecordEnd:
        if (CellsChecksum(g) != GetU32(p)) {
            *message = "the cells differ from the recording's at " + TickText(rec.tick);
            return kReplayDiverged;
        }
        if (rec.kind == kRecordEnd) return kReplayEnded;
        break;
    default: break;  // a file the load dialog did not ask for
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

std::vector<uint8_t> EncodeReplayFile(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file(kMagic, kMagic + sizeof kMagic);
    PutU32(file, static_cast<uint32_t>(body.size()));
    PutU32(file, static_cast<uint32_t>(crc32(0L, body.data(), static_cast<uInt>(body.size()))));
    uLongf packedSize = compressBound(body.size());
    size_t at = file.size();
    file.resize(at + packedSize);
    if (compress2(file.data() + at, &packedSize, body.data(), body.size(), 6) != Z_OK) return {};
    file.resize(at + packedSize);
    return file;
}

bool ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error) {
    Replay& r = *replay;
    r = Replay{};
    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        *error = "it is no Moraplex recording (its first bytes are not a recording's)";
        return false;
    }
    uint32_t length = GetU32(data + 8), crc = GetU32(data + 12);
    if (length > kLargestBody || !Inflate(data + kHeaderSize, size - kHeaderSize, &r.body, length) ||
        static_cast<uint32_t>(crc32(0L, r.body.data(), static_cast<uInt>(r.body.size()))) != crc) {
        *error = "the recording is damaged or cut short";
        r.body.clear();
        return false;
    }
    size_t at = 0;
    uint32_t lastTick = 0;
    while (at < r.body.size()) {
        if (r.body.size() - at < 9) {
            *error = "the recording is damaged: a record is cut short";
            return false;
        }
        ReplayRecord rec;
        uint8_t kind = r.body[at];
        rec.tick = GetU32(&r.body[at + 1]);
        rec.size = GetU32(&r.body[at + 5]);
        rec.offset = at + 9;
        if (rec.size > r.body.size() - rec.offset) {
            *error = "the recording is damaged: a record runs past its end";
            return false;
        }
        if (kind < kRecordStart || kind >= kRecordKindCount) {
            *error = "the recording is damaged: a record of unknown kind " + std::to_string(kind);
            return false;
        }
        rec.kind = static_cast<RecordKind>(kind);
        size_t fixed = PayloadSize(rec.kind);
        if ((fixed != SIZE_MAX && rec.size != fixed) || rec.tick < lastTick ||
            ((rec.kind == kRecordStart) != r.records.empty()) ||
            (!r.records.empty() && r.records.back().kind == kRecordEnd)) {
            *error = "the recording is damaged at " + TickText(rec.tick);
            return false;
        }
        lastTick = rec.tick;
        r.records.push_back(rec);
        at = rec.offset + rec.size;
    }
    if (r.records.empty() || !ParseStart(r.body.data() + r.records[0].offset, r.records[0].size, &r.start)) {
        *error = "the recording is damaged: its start is missing or incomplete";
        return false;
    }
    if (r.records.back().kind != kRecordEnd) {
        *error = "the recording is cut short: it has no end";
        return false;
    }
    r.endTick = r.records.back().tick;
    return true;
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
    const size_t ext = std::strlen(kRecordingExtension);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() <= ext || name.compare(name.size() - ext, ext, kRecordingExtension) != 0) continue;
        // Names carry their start time, so the greatest is the newest.
        if (name > newest) newest = name;
    }
    closedir(dir);
    return newest.empty() ? "" : folder + "/" + newest;
}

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
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "Couldn't make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::string path = folder + "/" + TimeName() + kRecordingExtension;
    for (int i = 2; access(path.c_str(), F_OK) == 0 && i < 100; ++i)
        path = folder + "/" + TimeName() + "-" + std::to_string(i) + kRecordingExtension;
    // The recording holds no earlier undo steps, so it starts without them.
    FreeHistory(g);
    Recorder* r = new Recorder();
    r->mode = kRecorderRecording;
    r->path = path;
    r->startedMs = gPlatform.tick();
    r->lastSpeed = g.speed;
    r->lastRules = CaptureRules(g);
    r->body.reserve(1 << 20);
    std::vector<uint8_t> start = StartPayload(g);
    g.recorder = r;
    RecordInput(g, kRecordStart, start.data(), start.size());
    return true;
}

bool StopRecording(GameState& g, std::string* path, std::string* error) {
    if (!Recording(g)) {
        *error = "No recording is running.";
        return false;
    }
    Recorder* r = g.recorder;
    uint32_t sum = CellsChecksum(g);
    uint8_t crc[4];
    for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(sum >> (8 * i));
    RecordInput(g, kRecordEnd, crc, sizeof crc);
    g.recorder = nullptr;
    std::vector<uint8_t> file = EncodeReplayFile(r->body);
    *path = r->path;
    delete r;
    FileFailure failure{};
    if (file.empty() || !ReplaceFile(path->c_str(), file.data(), file.size(), &failure)) {
        *error = "Couldn't write the recording " + *path + ": " +
                 (file.empty() ? std::string("not enough memory") : std::strerror(failure.error));
        return false;
    }
    return true;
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
    // that the game keeps its speed.
    std::string sim = SimulatorPath();
    if (sim.empty()) return;
    std::string gif = path.substr(0, path.size() - std::strlen(kRecordingExtension)) + ".gif";
    std::string world = g.startFolder[0] ? g.startFolder : ".";
    SpawnDetached({sim, "--quiet", "--world", world, "--replay", path, "--gif", gif, "--every", "2"});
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
    bool cellsOk = false;
    {
        char pattern[] = "/tmp/moraplex-replay-XXXXXX";
        if (mkdtemp(pattern)) r.tempFolder = pattern;
        std::string png = r.tempFolder + "/start.png";
        FILE* f = r.tempFolder.empty() ? nullptr : std::fopen(png.c_str(), "wb");
        if (f) {
            bool written = std::fwrite(s.playfieldPng.data(), 1, s.playfieldPng.size(), f) == s.playfieldPng.size();
            written = std::fclose(f) == 0 && written;
            cellsOk = written && DecodePng(g, png.c_str(), false, &image, &reason) == kLoaded &&
                      image.width == static_cast<int>(s.width) && image.height == static_cast<int>(s.height);
            unlink(png.c_str());
        }
    }
    if (!cellsOk) {
        *error = "This recording's playfield could not be read back.";
        RemoveTempFolder(r);
        return false;
    }
    // The playfield as it was stays reachable by undo after the playback.
    SaveSnapshot(g);
    // The world's own pictures and menu stay; the rules become the
    // recording's (also what the Element Editor had changed).
    RestoreRules(g, s.rules);
    RestoreSettings(g, s.settings);
    const bool sound = RulesAreSound(g);
    if (!sound) {
        RestoreRules(g, oldRules);
        RestoreSettings(g, oldSettings);
        *error = "This recording is damaged: its rules point outside their tables.";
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
    else if (CellsChecksum(g) != s.cellsCrc) refused = "This recording's playfield could not be read back.";
    else if (MenuChecksum(g) != s.menuCrc)
        refused = "This recording was made in another world: its menu buttons lay elsewhere (other pictures or "
                  "menu items than this world's).";
    if (!refused.empty()) {
        *error = refused;
        RemoveTempFolder(r);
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
    Recorder* rec = new Recorder();
    rec->mode = kRecorderPlaying;
    rec->path = path ? path : "";
    rec->startedMs = gPlatform.tick();
    rec->replay = replay;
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
        if (r.next >= r.records.size()) return kReplayEnded;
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
        if (status != kReplayRunning) {
            r.next = r.records.size();
            return status;
        }
    }
    return kReplayRunning;
}

void DiscardRecorder(GameState& g) {
    if (Playing(g)) {
        StopPlayback(g);
        return;
    }
    delete g.recorder;
    g.recorder = nullptr;
}

void StopPlayback(GameState& g) {
    if (!Playing(g)) return;
    Recorder* rec = g.recorder;
    g.recorder = nullptr;
    RemoveTempFolder(*rec->replay);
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
