// The recording file: how records (services/recording.h) are kept on disk,
// and the checks every value of a read recording passes before playback
// sees it. Pure format code: no playback, no screen.
//
// The file ("*.mprec"):
//   8 bytes   "MPXREC2\n"
//   blocks, one after the other, each:
//     u32     length of its records, packed
//     u32     length of its records, unpacked
//     u32     CRC-32 of the two lengths and the unpacked records
//     ...     the records, zlib-compressed
// A block holds whole records; a recording is written block by block as it
// runs, so a game that ends uncleanly leaves every block written before.
// The records, one after the other through the blocks: u8 RecordKind, u32
// tick, u32 payload length, the payload (numbers little-endian). The first
// record is kRecordStart, the last kRecordEnd; a file whose last block is
// cut short or missing its end record still plays up to its last whole
// block. Files of the first format ("MPXREC1\n", u32 length, u32 CRC-32,
// one zlib stream of records) are read too.
//
// The start record: u32 rules block length and u32 settings block length
// (they name the game build the blocks come from), then four sections, each
// a u32 length and its bytes: the configuration text in force, the rules
// block, the settings block, the playfield as a PNG saved game; then nine
// u32: playfield width, height, the random generator's state, CRC-32 and
// length of the text tool's font file, the menu's checksum, the checksum
// interval, the cells' checksum, and 0. Then, where present (a recording of
// the first format has none), the tools: a section of eleven i32 (the
// stamp mode, dragging, swallowHeld, anchor x, y, corner x, y, library's
// first; the magnifier's zoom, floor, whole strokes), a
// section of the clipboard (u32 width, u32 height, the cells), a section of
// the library's names (each ending in \0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/recording.h"

// The limits a record's values are held to: what the toolkit can report.
enum : int32_t {
    kRecordKeySymEnd = 323,          // key codes 0 .. kRecordKeySymEnd - 1
    kRecordModMask = 0xFFC3,         // modifier bits the toolkit has
    kRecordUnicodeEnd = 0x10000,     // a key's character, 16 bits
    kRecordButtonEnd = 8,            // mouse buttons 1 .. 7 (wheel and side buttons included)
    kRecordHeldMask = 7,             // held buttons: left 1, middle 2, right 4
    kRecordPointerLimit = 1 << 16,   // a pointer lies within +-65536 of the window's corner
    kRecordWindowSideEnd = 1 << 16,  // a resized window's sides, 1 .. 65535
    kRecordLargestSide = 1920,       // the largest clipboard side
    kRecordLongestName = 255,        // a library stamp's file name
    kRecordMagnifierMin = 4,         // the magnifier's zoom when open
    kRecordMagnifierMax = 16,
};

// One record of a read recording.
struct ReplayRecord {
    RecordKind kind;
    uint32_t tick;
    size_t offset;  // of the payload inside the body
    uint32_t size;
};

// The start of a recording.
struct ReplayStart {
    std::string configText;
    std::vector<uint8_t> rules;
    std::vector<uint8_t> settings;
    std::vector<uint8_t> playfieldPng;
    uint32_t width = 0, height = 0;
    uint32_t randomState = 0;
    uint32_t fontCrc = 0, fontSize = 0;
    uint32_t menuCrc = 0;
    uint32_t interval = 0;
    uint32_t cellsCrc = 0;
    // The stamps when the recording began.
    int32_t stampMode = 0;
    bool stampDragging = false, stampSwallowHeld = false;
    int32_t stampAnchorX = 0, stampAnchorY = 0, stampCornerX = 0, stampCornerY = 0;
    int32_t libraryFirst = 0;
    int32_t magnifier = 0, floor = 0, wholeStrokes = 0;  // the player's tools
    uint32_t clipboardWidth = 0, clipboardHeight = 0;
    std::vector<uint8_t> clipboardCells;
    std::vector<std::string> library;
};

// A recording read from its file.
struct RecordingData {
    std::vector<uint8_t> body;          // the records, unpacked
    ReplayStart start;
    std::vector<ReplayRecord> records;  // [0] is the start
    uint32_t endTick = 0;               // tick of the end record, or of the last record of a cut-short file
    bool complete = false;              // the end record is there
};

// EncodeStart / ParseStart: the start record's payload. ParseStart is false
// for a payload that is cut short or holds a value outside its range.
std::vector<uint8_t> EncodeStart(const ReplayStart& start);
bool ParseStart(const uint8_t* data, size_t size, ReplayStart* start);

// RecordingFileHeader: the bytes a recording file begins with.
std::vector<uint8_t> RecordingFileHeader();
// AppendRecordingBlock: the block holding `size` bytes of whole records,
// appended to *out. False when zlib failed (no memory).
bool AppendRecordingBlock(const uint8_t* records, size_t size, std::vector<uint8_t>* out);
// EncodeRecordingFile: a whole file of one block (tests and tools).
std::vector<uint8_t> EncodeRecordingFile(const std::vector<uint8_t>& body);

// ParseRecording: reads a recording file from memory. False with a message
// in *error for anything that is no recording or is damaged: a block whose
// check fails before the last, a record that runs past its block, a kind
// this build does not know, ticks that go down or jump, a step count that
// claims more ticks than lie before the next record or skips a checksum,
// a value outside what the toolkit can report (key codes, modifiers,
// buttons, pointer places, window sides), an end tick past the last step.
// A file whose last block is cut short, or whose records stop before the end
// record, is read up to its last whole block with `complete` false.
bool ParseRecording(const uint8_t* data, size_t size, RecordingData* recording, std::string* error);

// Payload fields.
int32_t RecordI32(const uint8_t* p);
PointerSample RecordSample(const uint8_t* p);
// TickText: "tick N", as messages name a tick.
std::string TickText(uint32_t tick);
// InflateExactly: zlib data that unpacks to exactly `expected` bytes.
bool InflateExactly(const uint8_t* data, size_t size, std::vector<uint8_t>* out, size_t expected);
