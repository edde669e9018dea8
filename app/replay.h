// Recordings: starting and stopping one, its file, and playing it back (in
// the game, or headless in moraplex-sim). The hooks that feed a running
// recording are in services/recording.h.
//
// The file ("*.mprec" in the world's recordings/ folder) is written block
// by block as the recording runs; its format is formats/recording_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "services/recording.h"
#include "formats/recording_file.h"

// A recording's file name ends so.
extern const char* const kRecordingExtension;  // ".mprec"

// A recording read from its file, and how far a playback has come.
struct Replay : RecordingData {
    size_t next = 1;                    // next record to apply
    uint32_t pendingSteps = 0;          // loop ticks left of the record being applied
    PointerSample pointer{};            // what mouse and keys say while a record is applied
    std::string tempFolder;             // where a loaded file is put back for the load dialog, while it loads
    std::string fontPath;               // the text font's path when the playback began, back at its end
    LoopState loop{};                   // the loop state events are dispatched with
};

// ParseReplay: ParseRecording (formats/recording_file.h) into a replay.
bool ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error);
// ReadReplayFile: ParseReplay of the file at `path`.
bool ReadReplayFile(const char* path, Replay* replay, std::string* error);
// EncodeReplayFile: the file for a body of records, in one block.
std::vector<uint8_t> EncodeReplayFile(const std::vector<uint8_t>& body);

// RecordingStartPayload: the start record of a recording begun now.
std::vector<uint8_t> RecordingStartPayload(GameState& g);

// RecordingsFolder: the world's recordings/ folder (beside config.cfg of
// the world the game started in).
std::string RecordingsFolder(const GameState& g);
// NewestRecording: the newest recording file in `folder`, "" when none.
std::string NewestRecording(const std::string& folder);

// StartRecording: begins recording into a new file of RecordingsFolder:
// the start record now, then every input. The undo history starts anew
// (a recording holds no earlier steps). False with a message in *error.
bool StartRecording(GameState& g, std::string* error);
// StopRecording: ends the recording and writes its file; *path names it.
// False with a message in *error when it could not be written.
bool StopRecording(GameState& g, std::string* path, std::string* error);
// RecordingWriteFailed: a write to the running recording's file failed;
// the recording must stop (what was written stays).
bool RecordingWriteFailed(const GameState& g);
// ToggleRecording: the key's action: starts, or stops and writes the file
// and has moraplex-sim make its GIF beside it in the background. Failures
// are shown as messages.
void ToggleRecording(GameState& g);
// The GIF made when a recording stops: a frame every this many ticks.
enum : int { kStopGifEvery = 4 };
// NoteRecording: a note about recordings on the status line for some
// seconds (where one went, how a playback ended).
void NoteRecording(GameState& g, const std::string& text);
// CheckRecordingNews: looks, now and then, whether the GIF of the last
// recording is made; tells the player when it is ready (a status note) or
// when it ended early or failed (a message). The main loop calls it every
// pass.
void CheckRecordingNews(GameState& g);
// RecordingSeconds: seconds since the recording or playback began.
unsigned RecordingSeconds(const GameState& g);

enum ReplayStatus : int {
    kReplayRunning = 0,   // more records follow
    kReplayEnded = 1,     // every record applied; the end checksum matched
    kReplayDiverged = 2,  // the cells differ from the recording's (message says at which tick)
    kReplayDamaged = 3,   // a record cannot be applied (damaged rules, cells of no element)
    kReplayCutShort = 4,  // every record applied, but the recording has no end (its game ended uncleanly)
};

// StartPlayback: makes the game the recording's start: its rules,
// settings, playfield and random state (the player's undo history is held
// aside until StopPlayback). Refuses, changing nothing, a recording whose
// font or menu (the world's pictures and items) differs from this game's,
// or that this build cannot read; *error says what differs. Takes the
// replay.
bool StartPlayback(GameState& g, Replay* replay, const char* path, std::string* error);
// ReplayUntil: applies records until `tick` ticks have run (the tick's
// step is the last thing done) or the recording ends. On kReplayDiverged
// *message says at which tick.
ReplayStatus ReplayUntil(GameState& g, uint32_t tick, std::string* message);
// ReplayTick: the current tick of a playback or recording (0 without).
uint32_t ReplayTick(const GameState& g);
// StopPlayback: ends a playback; the game goes on from where it stands,
// paused, with the player's undo history back.
void StopPlayback(GameState& g);
// DiscardRecorder: ends a recording without writing it, or a playback.
void DiscardRecorder(GameState& g);
// RemoveTempFolder: removes the files a playback put back for the load
// dialog.
void RemoveTempFolder(Replay& replay);
// TogglePlayback: the key's action: plays the newest recording of the
// world back, or stops the playback. Failures are shown as messages.
void TogglePlayback(GameState& g);
// PlaybackClick: a press during a playback: only the four speed buttons
// react (they set the playback's speed). True when one did.
bool PlaybackClick(GameState& g, int x, int y, int mask);
