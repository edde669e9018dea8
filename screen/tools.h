// The player's tools beyond the menu: undo and redo of the playfield, pause
// and single step, the eyedropper, painting only into empty cells, the
// magnifier, the help message and the window zoom, and the keys that reach
// them.
//
// Every tool keeps its state in GameState::tools and is off until used: a
// player who never touches them sees the plain game. The keys are only
// keys the game leaves unused: keys that type no character (F1, F11,
// Insert), and character keys while no text cursor exists (while one
// exists every character is stamped by the text tool).
#pragma once

#include <cstddef>

#include "services/game.h"

// --- Undo history (screen/undo.cpp) ---------------------------------------------
//
// A snapshot is the whole playfield (its size and cells), compressed with
// zlib. One is kept before each player action that rewrites cells (a
// stroke, a run of typing, "new", "load", a turn). The history keeps the
// newest snapshots within kHistoryBudget bytes and kHistorySteps entries.

enum : int { kHistorySteps = 100 };
const size_t kHistoryBudget = 64u << 20;  // bytes for all snapshots together

// SaveSnapshot: the playfield as it is now becomes the newest undo step, and
// the redo steps are dropped (a new action starts a new branch). A
// playfield equal to the newest step is not kept twice. False when there is
// no playfield or no memory for it.
bool SaveSnapshot(GameState& g);
// HoldSnapshot / KeepHeldSnapshot: a stroke's undo step. HoldSnapshot takes
// the playfield as it is now aside (replacing one held before);
// KeepHeldSnapshot makes the held one the newest undo step, as SaveSnapshot
// would, once the stroke has changed a cell. A stroke that changes nothing
// so adds no step and keeps the redo steps. Undo and redo drop a held one.
bool HoldSnapshot(GameState& g);
void KeepHeldSnapshot(GameState& g);
// RunUndoable: runs a command that may rewrite the playfield ("new",
// "load", a turn); the playfield before it becomes an undo step only if the
// command changed it (a cancelled load adds none).
void RunUndoable(GameState& g, void (*command)(GameState& g));
// UndoPlayfield / RedoPlayfield: the playfield as it was before the last
// action (or after the last undone one), size and cells; the other way is
// kept so it can be gone back. Rules, speed and selections stay. False
// (nothing changed) when there is no step that way.
bool UndoPlayfield(GameState& g);
bool RedoPlayfield(GameState& g);

// KeepLetterBox: before a letter is typed, the cells of its box (window
// coordinates, clipped to the playfield) and the text cursor are kept for
// TakeBackLetter. TakeBackLetter: the newest letter of the typing run
// undone: its box's cells and the cursor as they were (Backspace). False
// when no letter of the run is left; a new undo step, an undo or a redo
// ends the run.
bool KeepLetterBox(GameState& g, int x, int y, int w, int h);
bool TakeBackLetter(GameState& g);

struct HistoryStats {
    int undoSteps;
    int redoSteps;
    size_t bytes;  // compressed snapshots together
};
HistoryStats GetHistoryStats(const GameState& g);
// FreeHistory: releases every snapshot.
void FreeHistory(GameState& g);

// --- Keys and tools (screen/tools.cpp) -------------------------------------------

enum ToolCommand : int {
    kToolKeyNone = 0,
    kToolKeyPause,      // Space: pause, or resume at the speed that ran before
    kToolKeyStep,       // F: pause if running, then exactly one tick
    kToolKeyUndo,       // Ctrl+Z
    kToolKeyRedo,       // Ctrl+Y, Ctrl+Shift+Z
    kToolKeyMagnifier,  // Z: open or close the magnifier
    kToolKeyPick,       // E: the element under the pointer on the left button
    kToolKeyEmptyOnly,  // Insert, I: paint only into empty cells, on or off
    kToolKeyHelp,       // F1, ?: the keys and buttons
    kToolKeyZoom,       // F11: window drawn 1, 2 or 3 times
    kToolKeySearch,     // /: the element search, where the world offers it
    kToolKeyCopy,         // Ctrl+C: drag a rectangle to copy
    kToolKeyCut,          // Ctrl+X: drag a rectangle to copy and empty
    kToolKeyPaste,        // Ctrl+V: paste mode
    kToolKeyTurnStamp,    // R: the paste a quarter turn clockwise
    kToolKeyMirrorStamp,  // Shift+R: the paste mirrored left to right
    kToolKeyFlipStamp,    // Ctrl+Shift+R: the paste mirrored top to bottom
    kToolKeySaveStamp,    // S: drag a rectangle to save as a stamp
    kToolKeyLibrary,      // K: the stamp library, open or closed
    kToolKeyLeaveStamp,   // Escape: leave the stamp mode
    kToolKeyDeleteStamp,  // Delete: remove the library's stamp under the pointer
    kToolKeyPageUp,       // Page Up: the library's previous page
    kToolKeyPageDown,     // Page Down: the library's next page
    kToolKeyRecord,     // F9: start or stop recording (app/replay.h)
    kToolKeyPlayback,   // F10: play the newest recording back, or stop
};

// ToolKeyFor: the tool a key press asks for, from the table of keys in
// screen/tools.cpp (one row per key). `sym` is the SDL 1.2 key
// symbol, `unicode` the character it types (0 none), `mods` the modifier
// bits (kModShift, kModCtrl, kModAlt); with a text cursor only keys that
// type no character count, and keys with Ctrl or Alt held (Ctrl+Z there
// ends the typing and undoes it).
ToolCommand ToolKeyFor(int sym, int unicode, int mods, bool textCursor);
// TypesLetter: whether a key press with these modifier bits may stamp its
// character with the text tool: not with Ctrl or Alt held.
bool TypesLetter(int mods);

// RunToolCommand: does what the tool asks, with the pointer at (x, y) in
// window coordinates. True when the playfield or the menu changed and the
// screen should be presented.
bool RunToolCommand(GameState& g, ToolCommand command, int x, int y);

// TogglePause: speed 0, or back to the speed the last pause came from (60
// when none is known).
void TogglePause(GameState& g);
// StepOnce: pauses a running game, then one tick: timers, then one step.
void StepOnce(GameState& g);
// PickElement: the element in the cell under (x, y) becomes the left
// button's element and its group is shown, as a click on its button does.
// False (nothing changes) outside the cells.
bool PickElement(GameState& g, int x, int y);
// ToggleEmptyOnly: brushes and text write only into cells holding 0, or
// everywhere again.
void ToggleEmptyOnly(GameState& g);
// HelpText: the keys and buttons, new and old.
const char* HelpText();

// Magnifier: the factor a wheel notch (up +1, down -1) gives, and whether
// it is open.
enum : int { kMagnifierDefault = 4, kMagnifierMin = 4, kMagnifierMax = 16, kMagnifierSize = 128 };
void ToggleMagnifier(GameState& g);
void ChangeMagnifier(GameState& g, int notches);

// MagnifierBox: where the box goes for the pointer at (px, py): the box
// (bx, by, side side in window pixels) inside the playfield beside the
// pointer, and the first cell (sx, sy, window coordinates) of the square of
// side / factor cells it shows. False when the box is closed or the
// playfield is too small for it.
struct MagnifierPlace {
    int bx, by, side;  // the box on the screen
    int sx, sy, cells; // the cells it shows, cells x cells from (sx, sy)
};
bool MagnifierBox(const GameState& g, int px, int py, MagnifierPlace* place);

// PresentScreen: shows the screen (the screen unlocked), with the magnifier
// drawn onto the presented picture only: the pixels under the box are put
// back before it returns, so no cell ever changes.
void PresentScreen(GameState& g);

// Window zoom.
enum : int { kMaxWindowScale = 3 };
// WindowScale: the zoom in force, 1..3 (a configuration's value clamped).
int WindowScale(const GameState& g);
// SetWindowScale: the window drawn `scale` times (clamped to 1..3); the
// playfield keeps its size and cells.
void SetWindowScale(GameState& g, int scale);
// NextWindowScale: the scale F11 goes to from the one in force: the next
// of 2, 3, 1 whose window fits a desktop of deskW x deskH pixels (scale 1
// always counts as fitting; a size of 0 or less means unknown: every scale
// fits).
int NextWindowScale(const GameState& g, int deskW, int deskH);
// ResizePlayfield: the player resized the window to a width x height
// playfield. A resize that cuts off cells holding anything is an undo step
// first, so Ctrl+Z brings back the size and the cells.
void ResizePlayfield(GameState& g, int width, int height);
// ScaledResize: the window size a resize event of w x h (real pixels)
// stands for; false when the event only reports the zoomed window itself.
bool ScaledResize(const GameState& g, int* w, int* h);
