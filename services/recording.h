// Recording a session: the one place every input path hands what it took
// to, while a recording runs. Everything that changes the game is appended
// to the recording as a record stamped with the tick (steps run since the
// recording began) at which the game took it. The file format, starting and
// stopping, and playing a recording back are in app/replay.h.
//
// Each hook costs one test of g.recorder when nothing is recorded. While a
// playback runs (the recorder's mode is kPlaying) the hooks record nothing
// but still count ticks, so both sides stamp the same ticks.
//
// Adding an input: one RecordKind (append, never renumber), one call of
// RecordInput where the game takes the input, one case in ApplyRecord
// (app/replay.cpp) that gives the game the same input again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/game.h"

// What one record holds. Numbers are written to files: append only.
enum RecordKind : uint8_t {
    kRecordStart = 1,       // the start: rules, settings, playfield, random state (app/replay.cpp)
    kRecordSteps = 2,       // u32 n: the main loop ran n ticks (timers then a step), one per pass
    kRecordKey = 3,         // i32 sym, unicode, mods, then a PointerSample: a key press
    kRecordButton = 4,      // i32 button, x, y, then a PointerSample: a mouse button press (or wheel)
    kRecordResize = 5,      // i32 w, h: the window was resized to w x h
    kRecordPassEnd = 6,     // PointerSample: the held-button reading at the end of a pass
    kRecordLoadFile = 7,    // name \0 bytes: the file the "Load Game" dialog chose
    kRecordRules = 8,       // zlib-compressed rules block (RulesBlock) after a change of the rules
    kRecordConfigText = 9,  // label \0 text: the rules were replaced by this configuration
    kRecordSpeed = 10,      // i32 steps per second
    kRecordChecksum = 11,   // u32 CellsChecksum after the tick
    kRecordPresence = 12,   // the loop recomputed elementPresent
    kRecordEnd = 13,        // u32 CellsChecksum when the recording stopped
    kRecordLibrary = 14,    // names, each ending in \0: the stamp library's files as it opened
    kRecordStampCells = 15, // u32 width, u32 height, cells: a library stamp the game read
    kRecordAnswer = 16,     // u8 0/1: the player's answer to a question (delete a stamp?)
    kRecordFolder = 17,     // u8 the text font opens there (0/1), then the folder: the save dialog moved the working folder
    kRecordKindCount
};

// What the mouse and keyboard said when the game read them.
struct PointerSample {
    int32_t x, y;     // pointer, window coordinates
    int32_t buttons;  // raw held mask (1 left, 2 middle, 4 right) as the platform reported it
    int32_t mods;     // keyboard modifier bits (kModShift ...)
};

enum RecorderMode : int { kRecorderRecording = 1, kRecorderPlaying = 2 };

// Every so many ticks a recording holds a checksum of the cells.
enum : int { kChecksumInterval = 60 };

struct Replay;
struct Recorder;

// How a recording's records reach its file (app/replay.cpp): called with
// the records not yet written, it writes them as one block and returns 0,
// or the errno of a failed write.
using RecordWriter = int (*)(Recorder& r);
// How a playback answers PlayedInput (app/replay.cpp).
using RecordSource = bool (*)(Recorder& r, RecordKind kind, std::vector<uint8_t>* payload);

// A recording's records go to its file at least this often (platform ms)
// and whenever this many bytes wait, so an unclean end loses only the last
// moments.
enum : unsigned { kRecordWriteMs = 2000, kRecordWriteBytes = 1u << 18 };

// The recording or playback in progress (GameState::recorder).
struct Recorder {
    RecorderMode mode;
    uint32_t tick = 0;                 // ticks run since the start
    std::vector<uint8_t> body;         // records not yet written to the file (recording)
    RecordWriter writer = nullptr;     // writes `body` as a block (recording)
    RecordSource source = nullptr;     // the recorded outside inputs (playback)
    unsigned writtenMs = 0;            // platform tick of the last write
    int writeError = 0;                // errno of a failed write: the recording must stop
    void* file = nullptr;              // the open file (app/replay.cpp's)
    uint32_t fontCrc = 0, fontSize = 0;  // the text font the recording began with
    size_t lastStepsAt = SIZE_MAX;     // offset of the last record when it is kRecordSteps
    int lastMask = 0;                  // held-button mask of the last recorded pass end
    int lastSpeed = 0;                 // speed last recorded
    int quiet = 0;                     // >0: rules changes are not recorded (a configuration is being read)
    std::vector<uint8_t> lastRules;    // the rules block recorded last
    unsigned startedMs = 0;            // platform tick when it began (status line)
    std::string path;                  // file it goes to (recording) or came from (playback)
    Replay* replay = nullptr;          // what is played back (playback)
    UndoHistory* savedHistory = nullptr;  // the player's undo history, back after a playback
    bool ownHistory = false;           // savedHistory is held aside
    int playSpeed = 60;                // steps per second a playback runs at (its speed buttons)
    int resumePlaySpeed = 0;           // playSpeed a paused playback resumes at
};

// What the player is told after a recording stopped: where it went, and
// how the GIF made beside it came out (GameState::recordingNews, made on
// first use, freed by DiscardRecorder).
struct RecordingNews {
    std::string note;            // the status line's note, "" none
    unsigned noteUntilMs = 0;    // platform tick until which it shows
    int gifMaker = 0;            // process making the GIF, 0 none
    int gifErrors = -1;          // the read end of its error output
    std::string gifPath;         // the GIF it makes
    std::string gifSaid;         // its error output so far
    unsigned checkedMs = 0;      // platform tick the process was last looked at
};

// Recording(g) / Playing(g): whether a recording or a playback runs.
inline bool Recording(const GameState& g) { return g.recorder && g.recorder->mode == kRecorderRecording; }
inline bool Playing(const GameState& g) { return g.recorder && g.recorder->mode == kRecorderPlaying; }

// RecordInput: the one hook point: appends a record of `kind` with `size`
// bytes of payload at the current tick. Nothing without a recording.
void RecordInput(GameState& g, RecordKind kind, const void* payload, size_t size);
// RecordOutside: while recording, what the game took from outside the
// playfield (a file's cells, a folder's listing, the player's answer to a
// question) as a record of `kind`. PlayedInput: while a playback runs, the
// recorded one instead (the caller must not ask the outside): true with
// *payload when the recording holds it next, false when it holds none (the
// caller takes it as a failure or a "no").
void RecordOutside(GameState& g, RecordKind kind, const std::vector<uint8_t>& payload);
bool PlayedInput(GameState& g, RecordKind kind, std::vector<uint8_t>* payload);
// WriteRecordingNow: writes the records waiting to the file (a failure is
// kept in writeError). WriteRecordingWhenDue does so when kRecordWriteMs
// passed since the last write or kRecordWriteBytes wait.
void WriteRecordingNow(GameState& g);
void WriteRecordingWhenDue(GameState& g);

// RecordTick: a tick ran (timers and a step); fromLoop: the main loop's own
// pacing ran it (recorded as kRecordSteps), otherwise an input did (a key)
// and replaying that input runs it again. Adds a checksum every
// kChecksumInterval ticks. Counts ticks in playback too.
void RecordTick(GameState& g, bool fromLoop);
// RecordPointer: an event's or a pass's reading of the mouse and keys.
PointerSample ReadPointerSample();
// RecordPassEnd: the end of a main loop pass whose held-button reading gave
// `mask`; recorded when it or the one before held a button, or events came.
void RecordPassEnd(GameState& g, const PointerSample& sample, int mask, bool events);
// RecordLoadedFile: the load dialog chose `path`: its name and bytes.
void RecordLoadedFile(GameState& g, const char* path);
// RecordRules: the rules may have changed (BuildRuleTables ran): records
// the rules block when it differs from the one recorded last.
void RecordRules(GameState& g);
// RecordConfigBegin / RecordConfigEnd: around replacing the rules with a
// configuration text (the Element Editor); only the outcome is recorded.
void RecordConfigBegin(GameState& g, const char* label, const char* text);
void RecordConfigEnd(GameState& g);
// RecordFolderChange: the save dialog moved the working folder; recorded
// with whether the text tool's font is the recording's font there.
void RecordFolderChange(GameState& g);
// RecordSpeed: the speed now in force, when it changed since last recorded.
void RecordSpeed(GameState& g);

// CellsChecksum: CRC-32 of the playfield's size and cells (0 without one).
uint32_t CellsChecksum(const GameState& g);

// The rules block: the rule tables and event state a recording restores
// (element and group tables, interactions, events, triggers, timers,
// presence, scan direction), as raw bytes of this build's GameState.
std::vector<uint8_t> CaptureRules(const GameState& g);
bool RestoreRules(GameState& g, const std::vector<uint8_t>& block);  // false: wrong size
// The settings block: the drawing settings, text cursor, stroke points and
// tool switches at the start of a recording.
std::vector<uint8_t> CaptureSettings(const GameState& g);
bool RestoreSettings(GameState& g, const std::vector<uint8_t>& block);

// Little-endian helpers shared by the writer and the reader.
void PutU32(std::vector<uint8_t>& out, uint32_t v);
uint32_t GetU32(const uint8_t* p);
