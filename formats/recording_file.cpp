// The recording file (formats/recording_file.h): blocks with their own
// checks, and every record's values held to their ranges.
#include "formats/recording_file.h"

#include <zlib.h>

#include <cstring>

namespace {

// Two layouts are read and one is written. After this signature come blocks, each with its own
// lengths and check, so a file can lose its tail and still be read. After the first-format
// signature come one u32 length, one u32 CRC and a single deflated body from byte 16.
const char kMagic[8] = {'M', 'P', 'X', 'R', 'E', 'C', '2', '\n'};
const char kFirstMagic[8] = {'M', 'P', 'X', 'R', 'E', 'C', '1', '\n'};
const size_t kMagicSize = 8;
// Packed size, unpacked size and check, each a little-endian u32.
const size_t kBlockHeader = 12;
// Deflate never packs more than 1032 bytes into one; a length claiming more
// is damaged, and no allocation follows it.
const uint64_t kMostInflation = 1032;
// Bounds the unpacked bytes of the whole file, summed over its blocks; the next limit bounds the
// unpacked bytes of one block.
const uint64_t kLargestBody = 1u << 30;
const uint32_t kLargestBlock = 1u << 26;
// One byte of kind, a u32 tick and a u32 payload size, read at offsets 0, 1 and 5 of a record.
const size_t kRecordHeader = 9;

// A u32 length, then the bytes: the form Reader::Section takes apart.
void PutSection(std::vector<uint8_t>& out, const void* data, size_t size) {
    PutU32(out, static_cast<uint32_t>(size));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Reading with bounds: every read checks the room left first.
struct Reader {
    const uint8_t* p;
    size_t left;
    // Leaves the value and the position alone when fewer than 4 bytes remain, so calls can be
    // chained with && and stop at the first failure.
    bool U32(uint32_t* v) {
        if (left < 4) return false;
        *v = GetU32(p);
        p += 4;
        left -= 4;
        return true;
    }
    bool I32(int32_t* v) {
        uint32_t u;
        if (!U32(&u)) return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    // The length is compared with the bytes left before anything is copied, so a false length
    // cannot cause a large allocation. By then the length itself is consumed, so after a failure
    // the caller has to give up rather than read on.
    bool Section(std::vector<uint8_t>* out) {
        uint32_t n;
        if (!U32(&n) || n > left) return false;
        out->assign(p, p + n);
        p += n;
        left -= n;
        return true;
    }
};

// CRC-32 over both lengths, then over the unpacked records, so a changed length in the header
// fails the check just as changed records do. The lengths are laid out byte by byte, lowest first,
// to give the same result on any machine: 0x0102 becomes 02 01 00 00.
uint32_t BlockCheck(uint32_t packed, uint32_t raw, const uint8_t* records, size_t size) {
    uint8_t lengths[8];
    for (int i = 0; i < 4; ++i) {
        lengths[i] = static_cast<uint8_t>(packed >> (8 * i));
        lengths[4 + i] = static_cast<uint8_t>(raw >> (8 * i));
    }
    uLong crc = crc32(0L, lengths, sizeof lengths);
    return static_cast<uint32_t>(crc32(crc, records, static_cast<uInt>(size)));
}

// The fixed payload size of a kind; SIZE_MAX: any size.
size_t PayloadSize(RecordKind kind) {
    // SoundValues reads these kinds at fixed offsets without looking at the size, so it relies on
    // this table. RecordSample reads 16 bytes, and PointerSample has to stay that size in memory
    // for sizeof to match the file.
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
    case kRecordAnswer: return 1;
    default: return SIZE_MAX;
    }
}

bool SoundMods(int32_t mods) { return (mods & ~kRecordModMask) == 0; }

// Both pointer limits are exclusive, and a bit outside either mask fails the sample.
bool SoundSample(const PointerSample& s) {
    return s.x > -kRecordPointerLimit && s.x < kRecordPointerLimit && s.y > -kRecordPointerLimit &&
           s.y < kRecordPointerLimit && (s.buttons & ~kRecordHeldMask) == 0 && SoundMods(s.mods);
}

// The names of a library listing, each ending in \0: none empty, none
// climbing out of the stamps folder.
bool ParseNames(const uint8_t* p, size_t size, std::vector<std::string>* names) {
    // Size 0 is a valid, empty list. "a\0b\0" gives names at 0 and 2 and ends at 4; without the
    // final \0 the search finds no terminator and the listing is refused. After a failure the list
    // may still hold the names before the bad one.
    names->clear();
    size_t at = 0;
    while (at < size) {
        const void* zero = std::memchr(p + at, 0, size - at);
        if (!zero) return false;
        size_t length = static_cast<const uint8_t*>(zero) - (p + at);
        std::string name(reinterpret_cast<const char*>(p + at), length);
        if (name.empty() || length > kRecordLongestName || name.find('/') != std::string::npos || name == "." ||
            name == "..")
            return false;
        names->push_back(std::move(name));
        at += length + 1;
    }
    return true;
}

// A piece of cells: u32 width, u32 height, the cells; 0 x 0 for none.
bool SoundPiece(const uint8_t* p, size_t size) {
    // The size test comes first so that size - 8 cannot wrap, and the side limits come before the
    // product. A 3 x 2 piece needs exactly 8 + 6 = 14 bytes; 0 x 5 is refused, since only both
    // sides together may be 0.
    if (size < 8) return false;
    uint32_t w = GetU32(p), h = GetU32(p + 4);
    if (w > kRecordLargestSide || h > kRecordLargestSide || (w == 0) != (h == 0)) return false;
    return size - 8 == size_t(w) * h;
}

// The values of one record, by its kind.
bool SoundValues(const ReplayRecord& rec, const uint8_t* p) {
    // Expects the size to have passed PayloadSize already; only the kinds of free size look at
    // rec.size here.
    switch (rec.kind) {
    case kRecordKey: {
        int32_t sym = RecordI32(p), unicode = RecordI32(p + 4), mods = RecordI32(p + 8);
        return sym >= 0 && sym < kRecordKeySymEnd && unicode >= 0 && unicode < kRecordUnicodeEnd && SoundMods(mods) &&
               SoundSample(RecordSample(p + 12));
    }
    case kRecordButton: {
        int32_t button = RecordI32(p), x = RecordI32(p + 4), y = RecordI32(p + 8);
        return button >= 1 && button < kRecordButtonEnd && x >= 0 && x < 0x10000 && y >= 0 && y < 0x10000 &&
               SoundSample(RecordSample(p + 12));
    }
    case kRecordResize: {
        int32_t w = RecordI32(p), h = RecordI32(p + 4);
        return w >= 1 && w < kRecordWindowSideEnd && h >= 1 && h < kRecordWindowSideEnd;
    }
    case kRecordPassEnd: return SoundSample(RecordSample(p));
    // A \0 has to lie inside the payload, so that reading the text as a C string stops before the
    // next record.
    case kRecordLoadFile: return std::memchr(p, 0, rec.size) != nullptr;
    case kRecordConfigText: return std::memchr(p, 0, rec.size) != nullptr;
    // A speed is any number: a configuration may set any (below 0 the game
    // stands still), and the game reads it only as a pace.
    case kRecordLibrary: {
        std::vector<std::string> names;
        return ParseNames(p, rec.size, &names);
    }
    case kRecordStampCells: return SoundPiece(p, rec.size);
    case kRecordAnswer: return p[0] <= 1;
    // One byte of 0 or 1, then text that may hold no \0. The size test comes first because both
    // p[0] and rec.size - 1 need at least one byte.
    case kRecordFolder: return rec.size >= 1 && p[0] <= 1 && std::memchr(p + 1, 0, rec.size - 1) == nullptr;
    default: return true;
    }
}

// Inflating a first-format body or a block.
bool Unpack(const uint8_t* data, size_t size, std::vector<uint8_t>* out, uint64_t expected) {
    // Appends to *out, and puts it back to its old size on failure. 100 packed bytes may claim at
    // most 100 * 1032 + 64 = 103264. The input must not lie inside *out, because the resize below
    // may move that memory.
    if (expected > size * kMostInflation + 64) return false;
    size_t at = out->size();
    out->resize(at + expected);
    uLongf length = static_cast<uLongf>(expected);
    // A stream that unpacks to more than expected fails in zlib for want of room; one that unpacks
    // to less succeeds there and is caught by comparing the length.
    if (uncompress(out->data() + at, &length, data, size) != Z_OK || length != expected) {
        out->resize(at);
        return false;
    }
    return true;
}

// The blocks of a file into *body. False with *error for damage; *cut: the
// last block was cut short (or damaged at the file's end).
bool ReadBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>* body, bool* cut, std::string* error) {
    // The caller has matched the signature. A file that ends right after it gives an empty body
    // and is not counted as cut.
    size_t at = kMagicSize;
    *cut = false;
    while (at < size) {
        // Too few bytes for a header is taken as an interrupted write: the blocks before it are
        // kept. The test also keeps the subtractions below from wrapping.
        if (size - at < kBlockHeader) {
            *cut = true;
            return true;
        }
        uint32_t packed = GetU32(data + at), raw = GetU32(data + at + 4), check = GetU32(data + at + 8);
        // True when the block reaches the file's end or claims to pass it. With 100 bytes left
        // there is room for 88 packed: 88 is a whole last block, 89 is cut short, and 87 is not
        // the last because a byte follows.
        const bool last = packed >= size - at - kBlockHeader;
        if (packed > size - at - kBlockHeader) {
            *cut = true;
            return true;
        }
        const size_t before = body->size();
        // The order matters: the size limits hold before Unpack allocates, and the check reads the
        // bytes Unpack has just appended at `before`.
        bool ok = raw <= kLargestBlock && body->size() + raw <= kLargestBody &&
                  Unpack(data + at + kBlockHeader, packed, body, raw) &&
                  BlockCheck(packed, raw, body->data() + before, raw) == check;
        if (!ok) {
            // Unpack undoes its own failures, but when only the check fails the unpacked bytes are
            // still in the body and must go.
            body->resize(before);
            // A power cut leaves the last block half written; damage before
            // it is damage.
            if (last) {
                *cut = true;
                return true;
            }
            *error = "the recording is damaged: a part of it fails its check";
            return false;
        }
        at += kBlockHeader + packed;
    }
    return true;
}

}  // namespace

// Takes the bits as two's complement, so FF FF FF FF is -1. There is no bounds check: the caller
// guarantees 4 bytes, and 16 for RecordSample.
int32_t RecordI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

PointerSample RecordSample(const uint8_t* p) {
    PointerSample s;
    s.x = RecordI32(p);
    s.y = RecordI32(p + 4);
    s.buttons = RecordI32(p + 8);
    s.mods = RecordI32(p + 12);
    return s;
}

std::string TickText(uint32_t tick) { return "tick " + std::to_string(tick); }

// Replaces what *out held; after a failure it is empty.
bool InflateExactly(const uint8_t* data, size_t size, std::vector<uint8_t>* out, size_t expected) {
    out->clear();
    return Unpack(data, size, out, expected);
}

// The order here is the format, and ParseStart reads it back in the same order. The sizes of rules
// and settings are written twice, first as plain numbers and then as section lengths, and
// ParseStart refuses a start where they differ.
std::vector<uint8_t> EncodeStart(const ReplayStart& s) {
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(s.rules.size()));
    PutU32(out, static_cast<uint32_t>(s.settings.size()));
    PutSection(out, s.configText.data(), s.configText.size());
    PutSection(out, s.rules.data(), s.rules.size());
    PutSection(out, s.settings.data(), s.settings.size());
    PutSection(out, s.playfieldPng.data(), s.playfieldPng.size());
    for (uint32_t n : {s.width, s.height, s.randomState, s.fontCrc, s.fontSize, s.menuCrc, s.interval, s.cellsCrc,
                       uint32_t{0}})
        PutU32(out, n);
    // Eleven values of 4 bytes, 44 in all. ParseStart tests for exactly that size and picks the
    // values by position, so adding or moving one means changing both sides.
    std::vector<uint8_t> stamps;
    for (int32_t v : {s.stampMode, int32_t{s.stampDragging}, int32_t{s.stampSwallowHeld}, s.stampAnchorX,
                      s.stampAnchorY, s.stampCornerX, s.stampCornerY, s.libraryFirst, s.magnifier, s.floor,
                      s.wholeStrokes})
        PutU32(stamps, static_cast<uint32_t>(v));
    PutSection(out, stamps.data(), stamps.size());
    std::vector<uint8_t> piece;
    PutU32(piece, s.clipboardWidth);
    PutU32(piece, s.clipboardHeight);
    piece.insert(piece.end(), s.clipboardCells.begin(), s.clipboardCells.end());
    PutSection(out, piece.data(), piece.size());
    std::vector<uint8_t> names;
    // The extra byte is the string's own \0, which ParseNames needs to find the end of each name.
    for (const std::string& name : s.library) names.insert(names.end(), name.c_str(), name.c_str() + name.size() + 1);
    PutSection(out, names.data(), names.size());
    return out;
}

// Fills *s as it goes, so after false its contents are partial and must not be used.
bool ParseStart(const uint8_t* p, size_t size, ReplayStart* s) {
    Reader in{p, size};
    uint32_t rulesSize, settingsSize;
    std::vector<uint8_t> config;
    if (!in.U32(&rulesSize) || !in.U32(&settingsSize) || !in.Section(&config) || !in.Section(&s->rules) ||
        !in.Section(&s->settings) || !in.Section(&s->playfieldPng))
        return false;
    s->configText.assign(config.begin(), config.end());
    uint32_t zero;
    if (!(in.U32(&s->width) && in.U32(&s->height) && in.U32(&s->randomState) && in.U32(&s->fontCrc) &&
          in.U32(&s->fontSize) && in.U32(&s->menuCrc) && in.U32(&s->interval) && in.U32(&s->cellsCrc) &&
          in.U32(&zero) && rulesSize == s->rules.size() && settingsSize == s->settings.size()))
        return false;
    // The tick rules in ParseRecording use the constant kChecksumInterval, so a recording made
    // with another interval could not be checked by them.
    if (s->interval != kChecksumInterval || s->width < 1 || s->height < 1 || s->width > kRecordLargestSide ||
        s->height > kRecordLargestSide)
        return false;
    if (in.left == 0) return true;  // the first format: no stamps
    std::vector<uint8_t> stamps, piece, names;
    // Nothing may follow the names: leftover bytes make the start invalid.
    if (!in.Section(&stamps) || !in.Section(&piece) || !in.Section(&names) || in.left != 0 || stamps.size() != 44)
        return false;
    int32_t v[11];
    for (int i = 0; i < 11; ++i) v[i] = RecordI32(&stamps[4 * i]);
    if (v[0] < 0 || v[0] > 5 || v[1] < 0 || v[1] > 1 || v[2] < 0 || v[2] > 1 || v[7] < 0 ||
        (v[8] != 0 && (v[8] < kRecordMagnifierMin || v[8] > kRecordMagnifierMax)))
        return false;
    s->magnifier = v[8];
    s->floor = v[9];
    s->wholeStrokes = v[10];
    // Odd positions are x and are held to the width, even ones are y and held to the height. On a
    // playfield 100 wide, v[3] may be 99 but not 100.
    for (int i = 3; i < 7; ++i)
        if (v[i] < 0 || static_cast<uint32_t>(v[i]) >= ((i & 1) ? s->width : s->height)) return false;
    s->stampMode = v[0];
    s->stampDragging = v[1] != 0;
    s->stampSwallowHeld = v[2] != 0;
    s->stampAnchorX = v[3];
    s->stampAnchorY = v[4];
    s->stampCornerX = v[5];
    s->stampCornerY = v[6];
    s->libraryFirst = v[7];
    // Also guarantees the 8 bytes of sides that the next three lines step over.
    if (!SoundPiece(piece.data(), piece.size())) return false;
    s->clipboardWidth = GetU32(piece.data());
    s->clipboardHeight = GetU32(piece.data() + 4);
    s->clipboardCells.assign(piece.begin() + 8, piece.end());
    if (s->stampMode == 4 && s->clipboardCells.empty()) return false;  // pasting nothing
    return ParseNames(names.data(), names.size(), &s->library);
}

std::vector<uint8_t> RecordingFileHeader() { return std::vector<uint8_t>(kMagic, kMagic + kMagicSize); }

// Adds one block at the end of *out, or leaves *out as it was on failure. The records must not lie
// inside *out, since the resize may move it.
bool AppendRecordingBlock(const uint8_t* records, size_t size, std::vector<uint8_t>* out) {
    uLongf packedSize = compressBound(size);
    const size_t at = out->size();
    // Room for the worst case, so that zlib can pack straight into place behind the header. The
    // header is filled in last, because the packed size is known only afterwards; the second
    // resize drops the unused room.
    out->resize(at + kBlockHeader + packedSize);
    if (compress2(out->data() + at + kBlockHeader, &packedSize, records, size, 6) != Z_OK) {
        out->resize(at);
        return false;
    }
    out->resize(at + kBlockHeader + packedSize);
    const uint32_t packed = static_cast<uint32_t>(packedSize), raw = static_cast<uint32_t>(size);
    const uint32_t fields[3] = {packed, raw, BlockCheck(packed, raw, records, size)};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) (*out)[at + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
    return true;
}

// The whole body becomes a single block; an empty result means packing failed.
std::vector<uint8_t> EncodeRecordingFile(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file = RecordingFileHeader();
    if (!AppendRecordingBlock(body.data(), body.size(), &file)) return {};
    return file;
}

bool ParseRecording(const uint8_t* data, size_t size, RecordingData* recording, std::string* error) {
    // Records keep offsets into r.body, not copies, so the two belong together and the body must
    // not change afterwards. After false the recording may be partly filled.
    RecordingData& r = *recording;
    r = RecordingData{};
    bool cut = false;
    if (size >= kMagicSize && std::memcmp(data, kMagic, kMagicSize) == 0) {
        if (!ReadBlocks(data, size, &r.body, &cut, error)) return false;
    } else if (size >= 16 && std::memcmp(data, kFirstMagic, kMagicSize) == 0) {
        // The length and CRC describe the unpacked body. With one check for everything, no part of
        // a damaged first-format file can be kept.
        uint32_t length = GetU32(data + 8), crc = GetU32(data + 12);
        if (length > kLargestBody || !Unpack(data + 16, size - 16, &r.body, length) ||
            static_cast<uint32_t>(crc32(0L, r.body.data(), static_cast<uInt>(r.body.size()))) != crc) {
            *error = "the recording is damaged or cut short";
            r.body.clear();
            return false;
        }
    } else {
        *error = "it is no Moraplex recording (its first bytes are not a recording's)";
        return false;
    }
    // Ticks advance only by a run of loop steps, or by one step an input
    // ran (F, the step button); every kChecksumInterval-th tick is followed
    // at once by the cells' checksum. So no record can claim more ticks than
    // the records around it allow, and a playback's work is bounded by the
    // file's checksums, each of which it compares.
    size_t at = 0;
    uint64_t reached = 0;        // the tick after the records so far
    uint64_t mayStep = 0;        // ticks the next record may lie beyond `reached`
    bool checksumDue = false;    // the next record must be the checksum of tick `reached`
    while (at < r.body.size()) {
        // Also applies when the last block was dropped: what remains has to end on a record
        // boundary, so a record must not be split across blocks if a cut file is to stay readable.
        if (r.body.size() - at < kRecordHeader) {
            *error = "the recording is damaged: a record is cut short";
            return false;
        }
        ReplayRecord rec;
        uint8_t kind = r.body[at];
        rec.tick = GetU32(&r.body[at + 1]);
        rec.size = GetU32(&r.body[at + 5]);
        rec.offset = at + kRecordHeader;
        // Compared with the room left instead of adding offset and size, so a huge size cannot
        // wrap around.
        if (rec.size > r.body.size() - rec.offset) {
            *error = "the recording is damaged: a record runs past its end";
            return false;
        }
        if (kind < kRecordStart || kind >= kRecordKindCount) {
            *error = "the recording is damaged: a record of unknown kind " + std::to_string(kind);
            return false;
        }
        rec.kind = static_cast<RecordKind>(kind);
        const uint8_t* p = r.body.data() + rec.offset;
        const size_t fixed = PayloadSize(rec.kind);
        // The start record comes first and only there, nothing follows the end record, and ticks
        // never go back or jump further than the previous record allowed.
        bool sound = (fixed == SIZE_MAX || rec.size == fixed) && (rec.kind == kRecordStart) == r.records.empty() &&
                     (r.records.empty() || r.records.back().kind != kRecordEnd) && rec.tick >= reached &&
                     rec.tick <= reached + mayStep;
        // Covers a single step run by an input. If a key at the tick before a multiple of the
        // interval ran one, this record already carries the multiple and must itself be the
        // checksum.
        if (sound && rec.tick > reached && rec.tick % kChecksumInterval == 0) checksumDue = true;
        reached = sound ? rec.tick : reached;
        if (sound && checksumDue) {
            sound = rec.kind == kRecordChecksum && rec.tick % kChecksumInterval == 0;
            checksumDue = false;
        }
        if (sound && rec.kind == kRecordStart) sound = rec.tick == 0;
        if (sound && rec.kind == kRecordSteps) {
            const uint32_t n = GetU32(p);
            // A run may end on the next multiple but not cross it, or a checksum would be skipped.
            // If the interval were 100, a run from tick 250 could have at most 50 steps, and one
            // from 300 at most 100.
            const uint64_t nextCheck = (reached / kChecksumInterval + 1) * kChecksumInterval;
            sound = n >= 1 && reached + n <= nextCheck;
            if (sound) {
                reached += n;
                checksumDue = reached % kChecksumInterval == 0;
            }
            mayStep = 0;
        } else {
            // An input may have run one step (F, the step button).
            mayStep = rec.kind == kRecordKey || rec.kind == kRecordButton || rec.kind == kRecordPassEnd ? 1 : 0;
        }
        // `sound` is tested first because SoundValues may only read a payload whose size was
        // accepted.
        if (!sound || !SoundValues(rec, p)) {
            *error = "the recording is damaged at " + TickText(rec.tick);
            return false;
        }
        r.records.push_back(rec);
        at = rec.offset + rec.size;
    }
    if (r.records.empty() && cut) {
        *error = "the recording is cut short before its start";
        return false;
    }
    // The loop accepted the first record only as a start record, so records[0] can be parsed as
    // one.
    if (r.records.empty() || !ParseStart(r.body.data() + r.records[0].offset, r.records[0].size, &r.start)) {
        *error = "the recording is damaged: its start is missing or incomplete";
        return false;
    }
    r.complete = r.records.back().kind == kRecordEnd;
    // Only the first format must have an end record. A block recording without one is still
    // accepted, with `complete` left false.
    if (!r.complete && !cut && size >= kMagicSize && std::memcmp(data, kFirstMagic, kMagicSize) == 0) {
        *error = "the recording is cut short: it has no end";
        return false;
    }
    // A run of steps carries the tick it starts from, so its length is added: a last record at
    // tick 120 with 30 steps ends at 150.
    r.endTick = r.records.back().tick;
    if (!r.complete && r.records.back().kind == kRecordSteps)
        r.endTick += GetU32(r.body.data() + r.records.back().offset);
    return true;
}
