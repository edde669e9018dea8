// The recording hooks (services/recording.h): appending records while a
// recording runs, the checksum of the cells, and the rules and settings
// blocks.
#include "services/recording.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <unistd.h>

#include "services/platform.h"
#include "services/services.h"

namespace {

// Describes one member of GameState as a byte range, so a table of these can copy members in and
// out without naming them. The bytes are copied raw, so a member listed in a table has to be plain
// data with no pointer to memory it owns.
struct Field {
    size_t offset;
    size_t size;
    bool truth;  // true/false values: a block may hold only 0 and 1 there
};

// Array extents are stripped before the comparison with bool, so a whole array of bools is flagged
// too, and sizeof covers every element. A nested name such as input.releasedMask works because
// offsetof accepts a member path.
#define GAME_FIELD(name)                                         \
    Field {                                                      \
        offsetof(GameState, name), sizeof(GameState::name),      \
            std::is_same<std::remove_all_extents<decltype(GameState::name)>::type, bool>::value \
    }

// What a recording restores of the rules: everything BuildRuleTables reads
// and everything a step, a timer or an event changes besides the cells.
const Field kRuleFields[] = {
    GAME_FIELD(interactionsOn),   GAME_FIELD(gravityOn),        GAME_FIELD(deathOn),
    GAME_FIELD(randomBrush),      GAME_FIELD(elementColour),    GAME_FIELD(scanFromRight),
    GAME_FIELD(borderClosed),     GAME_FIELD(gravityDirection), GAME_FIELD(buttonPicture),
    GAME_FIELD(elementGroup),     GAME_FIELD(elementDieTo),     GAME_FIELD(interactionWith),
    GAME_FIELD(interactionNot),   GAME_FIELD(interactionInto),  GAME_FIELD(interactionAnd),
    GAME_FIELD(interactionRate),  GAME_FIELD(elementWeight),    GAME_FIELD(elementDeathRate),
    GAME_FIELD(elementSpray),     GAME_FIELD(elementPresent),   GAME_FIELD(eventName),
    GAME_FIELD(trigger),          GAME_FIELD(timer),            GAME_FIELD(elementViscosity),
    GAME_FIELD(elementSlide),     GAME_FIELD(groupMenuOrder),   GAME_FIELD(elementMenuOrder),
    GAME_FIELD(brushSize),        GAME_FIELD(elementName),      GAME_FIELD(groupName),
};

// The player's settings at the start (the font path stays the replaying
// side's own: the font itself is compared instead).
const Field kSettingFields[] = {
    GAME_FIELD(sizeSlider),
    GAME_FIELD(drawtype1),
    GAME_FIELD(drawtype2),
    GAME_FIELD(drawtype3),
    GAME_FIELD(drawgroup),
    GAME_FIELD(drawbrush),
    GAME_FIELD(drawsize),
    GAME_FIELD(speed),
    GAME_FIELD(textX),
    GAME_FIELD(textY),
    GAME_FIELD(textElement),
    GAME_FIELD(input.releasedMask),
    GAME_FIELD(input.pressingMask),
    GAME_FIELD(input.strokeStarted),
    GAME_FIELD(input.strokeLastX),
    GAME_FIELD(input.strokeLastY),
    GAME_FIELD(input.strokeAnchorX),
    GAME_FIELD(input.strokeAnchorY),
    GAME_FIELD(tools.resumeSpeed),
    GAME_FIELD(tools.windowScale),
    GAME_FIELD(tools.emptyOnly),
    GAME_FIELD(tools.strokeSnapshot),
    GAME_FIELD(tools.typingSnapshot),
};

#undef GAME_FIELD

// Concatenates the members in table order with no names, sizes or padding between them: members of
// 4, 1 and 2 bytes give a 7-byte block with starts at 0, 4 and 5. The table is thus the block's
// only layout description, and reordering, adding or removing an entry changes what an existing
// block means.
template <size_t N>
std::vector<uint8_t> Capture(const GameState& g, const Field (&fields)[N]) {
    std::vector<uint8_t> out;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&g);
    for (const Field& f : fields) out.insert(out.end(), base + f.offset, base + f.offset + f.size);
    return out;
}

// Works in two passes over the same table: the first only checks the block, the second copies. A
// block that is refused therefore leaves g exactly as it was, never half restored.
template <size_t N>
bool Restore(GameState& g, const Field (&fields)[N], const std::vector<uint8_t>& block) {
    size_t total = 0;
    for (const Field& f : fields) total += f.size;
    if (block.size() != total) return false;
    // Any other byte in a bool is no value the game can hold.
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.truth)
            for (size_t i = 0; i < f.size; ++i)
                if (block[at + i] > 1) return false;
        at += f.size;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(&g);
    at = 0;
    for (const Field& f : fields) {
        std::memcpy(base + f.offset, block.data() + at, f.size);
        at += f.size;
    }
    return true;
}

// Lays a record out as kind (1 byte), tick (4), payload size (4), then the payload, so the payload
// starts 9 bytes in. The payload must not point into r.body, whose storage may move as it grows.
void Append(Recorder& r, RecordKind kind, const void* payload, size_t size) {
    r.body.push_back(kind);
    PutU32(r.body, r.tick);
    PutU32(r.body, static_cast<uint32_t>(size));
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (size) r.body.insert(r.body.end(), p, p + size);
    // Whatever was appended ends the current run of steps. RecordTick sets the offset again after
    // appending a steps record of its own.
    r.lastStepsAt = SIZE_MAX;
}

}  // namespace

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 128 or more
// would not fit after moving up 24 bits.
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<uint8_t> CaptureRules(const GameState& g) { return Capture(g, kRuleFields); }
bool RestoreRules(GameState& g, const std::vector<uint8_t>& block) { return Restore(g, kRuleFields, block); }
std::vector<uint8_t> CaptureSettings(const GameState& g) { return Capture(g, kSettingFields); }
bool RestoreSettings(GameState& g, const std::vector<uint8_t>& block) { return Restore(g, kSettingFields, block); }

// The size goes into the CRC ahead of the cells, so a 4 x 2 and a 2 x 4 field holding the same
// eight bytes are told apart. Cells are fed one row at a time, which needs only the cells within a
// row to be adjacent, at one byte each.
uint32_t CellsChecksum(const GameState& g) {
    Cells cells = PlayfieldCells(g);
    if (!cells.origin) return 0;
    uint8_t size[8];
    for (int i = 0; i < 4; ++i) {
        size[i] = static_cast<uint8_t>(cells.width >> (8 * i));
        size[4 + i] = static_cast<uint8_t>(cells.height >> (8 * i));
    }
    uLong crc = crc32(0L, size, sizeof size);
    for (int y = 0; y < cells.height; ++y) crc = crc32(crc, &cells.at(0, y), static_cast<uInt>(cells.width));
    return static_cast<uint32_t>(crc);
}

// Only queues the record in memory. The file is reached later, when RecordTick or RecordPassEnd
// asks whether a write is due.
void RecordInput(GameState& g, RecordKind kind, const void* payload, size_t size) {
    if (!Recording(g)) return;
    Append(*g.recorder, kind, payload, size);
}

void RecordOutside(GameState& g, RecordKind kind, const std::vector<uint8_t>& payload) {
    if (!Recording(g)) return;
    Append(*g.recorder, kind, payload.data(), payload.size());
}

bool PlayedInput(GameState& g, RecordKind kind, std::vector<uint8_t>* payload) {
    if (!Playing(g) || !g.recorder->source) return false;
    return g.recorder->source(*g.recorder, kind, payload);
}

void WriteRecordingNow(GameState& g) {
    if (!Recording(g)) return;
    Recorder& r = *g.recorder;
    // Set before the early return, so the interval restarts even when nothing was waiting. After a
    // failed write the error stays set and the writer is not called again.
    r.writtenMs = gPlatform.tick();
    if (r.body.empty() || !r.writer || r.writeError != 0) return;
    r.writeError = r.writer(r);
    r.body.clear();
    // A run of steps written already is closed: the next tick starts a new one.
    r.lastStepsAt = SIZE_MAX;
}

void WriteRecordingWhenDue(GameState& g) {
    if (!Recording(g)) return;
    Recorder& r = *g.recorder;
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    if (gPlatform.tick() - r.writtenMs >= kRecordWriteMs || r.body.size() >= kRecordWriteBytes) WriteRecordingNow(g);
}

void RecordTick(GameState& g, bool fromLoop) {
    Recorder* r = g.recorder;
    if (!r) return;
    r->tick += 1;
    if (r->mode != kRecorderRecording) return;
    if (fromLoop) {
        // Runs of loop ticks with nothing between them share one record.
        if (r->lastStepsAt != SIZE_MAX) {
            // The count sits right behind the 9-byte record header and is raised in place. The
            // pointer is good only because body does not grow in this branch.
            uint8_t* count = &r->body[r->lastStepsAt + 9];
            uint32_t n = GetU32(count) + 1;
            for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(n >> (8 * i));
        } else {
            // Stamped with the tick before its first step.
            r->tick -= 1;
            // For the step that takes tick from 5 to 6, the record is stamped 5 with a count of 1;
            // two more loop ticks raise the count to 3, covering ticks 6 to 8.
            uint8_t one[4] = {1, 0, 0, 0};
            Append(*r, kRecordSteps, one, sizeof one);
            r->tick += 1;
            // Steps back over the 13 bytes just added (9 of header, 4 of count). It has to follow
            // Append, which clears the offset.
            r->lastStepsAt = r->body.size() - 13;
        }
    }
    // Stamped with the tick already counted, so it describes the cells after that step. Being a
    // record of its own it also ends the run: after tick 60 the next loop tick opens a new steps
    // record stamped 60.
    if (r->tick % kChecksumInterval == 0) {
        uint8_t crc[4];
        uint32_t sum = CellsChecksum(g);
        for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(sum >> (8 * i));
        Append(*r, kRecordChecksum, crc, sizeof crc);
    }
    WriteRecordingWhenDue(g);
}

// Asks the platform hooks directly instead of MouseButtons, so releasedMask is not applied and
// pressingMask is not used up by the reading.
PointerSample ReadPointerSample() {
    PointerSample s{};
    int x = 0, y = 0;
    s.buttons = gPlatform.mouseState(&x, &y);
    s.x = x;
    s.y = y;
    s.mods = gPlatform.modState();
    return s;
}

void RecordPassEnd(GameState& g, const PointerSample& sample, int mask, bool events) {
    if (!Recording(g)) return;
    Recorder& r = *g.recorder;
    // The test of lastMask lets the release through: masks 1, 1, 0, 0 without events give three
    // records, the third showing the button up. When the branch is skipped both masks are 0, so
    // lastMask needs no update.
    if (mask != 0 || r.lastMask != 0 || events) {
        r.lastMask = mask;
        Append(r, kRecordPassEnd, &sample, sizeof sample);
    }
    // Also a paused game's strokes reach the file within seconds.
    WriteRecordingWhenDue(g);
}

// The folder part is dropped and the name keeps its terminating zero, which separates it from the
// contents. A file that cannot be opened still gives a record, holding the name alone.
void RecordLoadedFile(GameState& g, const char* path) {
    if (!Recording(g) || !path) return;
    std::vector<uint8_t> payload;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    payload.insert(payload.end(), name, name + std::strlen(name) + 1);
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) payload.insert(payload.end(), buffer, buffer + n);
        std::fclose(f);
    }
    Append(*g.recorder, kRecordLoadFile, payload.data(), payload.size());
}

void RecordRules(GameState& g) {
    // While quiet is above zero a configuration is being read, and the half-changed tables in
    // between are not recorded.
    if (!Recording(g) || g.recorder->quiet > 0) return;
    Recorder& r = *g.recorder;
    std::vector<uint8_t> rules = CaptureRules(g);
    if (rules == r.lastRules) return;
    uLongf packedSize = compressBound(rules.size());
    std::vector<uint8_t> packed(packedSize);
    // lastRules is replaced only after the record is appended, so if compression fails the next
    // call still sees a difference and tries again.
    if (compress2(packed.data(), &packedSize, rules.data(), rules.size(), 1) != Z_OK) return;
    packed.resize(packedSize);
    Append(r, kRecordRules, packed.data(), packed.size());
    r.lastRules.swap(rules);
}

void RecordConfigBegin(GameState& g, const char* label, const char* text) {
    if (!Recording(g)) return;
    std::vector<uint8_t> payload;
    const char* l = label ? label : "";
    payload.insert(payload.end(), l, l + std::strlen(l) + 1);
    if (text) payload.insert(payload.end(), text, text + std::strlen(text));
    Append(*g.recorder, kRecordConfigText, payload.data(), payload.size());
    // A counter rather than a flag, so nested Begin and End pairs stay silent until the outermost
    // one ends.
    g.recorder->quiet += 1;
}

void RecordConfigEnd(GameState& g) {
    if (!Recording(g)) return;
    // The test keeps the counter from going negative when recording began after the matching
    // Begin. RecordRules then compares the finished tables with the last block and records them if
    // they differ.
    if (g.recorder->quiet > 0) g.recorder->quiet -= 1;
    RecordRules(g);
}

void RecordFolderChange(GameState& g) {
    if (!Recording(g)) return;
    Recorder& r = *g.recorder;
    // The font the text tool opens next is "font.ttf" of the new folder
    // (unless a font of its own was named).
    std::vector<uint8_t> font;
    const char* path = g.input.textFontPath[0] ? g.input.textFontPath : "font.ttf";
    bool opens = false;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) font.insert(font.end(), buffer, buffer + n);
        // Opening can succeed where reading fails, as with a directory, so a read error also
        // counts as not opening.
        opens = !std::ferror(f);
        std::fclose(f);
    }
    // Without the test of opens, a missing font, with size 0 and CRC 0, would match a recorder
    // whose fontSize and fontCrc are still 0.
    const bool same = opens && font.size() == r.fontSize &&
                      static_cast<uint32_t>(crc32(0L, font.data(), static_cast<uInt>(font.size()))) == r.fontCrc;
    std::vector<uint8_t> payload(1, same ? 1 : 0);
    char folder[4096];
    // The folder is stored without a terminator, its length following from the record's size. If
    // getcwd fails the payload is the font byte alone.
    if (getcwd(folder, sizeof folder)) payload.insert(payload.end(), folder, folder + std::strlen(folder));
    Append(r, kRecordFolder, payload.data(), payload.size());
}

void RecordSpeed(GameState& g) {
    if (!Recording(g) || g.recorder->lastSpeed == g.speed) return;
    g.recorder->lastSpeed = g.speed;
    uint8_t v[4];
    // Converted to unsigned before shifting, so a negative speed keeps its bit pattern: -1 is
    // stored as four FF bytes.
    for (int i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(static_cast<uint32_t>(g.speed) >> (8 * i));
    Append(*g.recorder, kRecordSpeed, v, sizeof v);
}
