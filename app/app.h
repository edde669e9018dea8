// Start-up and the main loop: creating and resetting the game state,
// reading the first configuration, and the paced loop that runs the game.
// This is the top of the core; the services every layer below may use
// (the cells, the screen's lock and palette) are in services/services.h.
#pragma once

#include "services/game.h"
#include "services/services.h"
#include "config/config.h"  // ResetRules, for the callers that start a game

union SDL_Event;

// NewGameState: the one GameState, allocated on the heap and zero-filled.
// Lives until the process ends.
GameState* NewGameState();

// InitGame: opens the fonts, sets the start-up values, resets the rules,
// reads the configuration, opens the window with a width x height playfield
// and runs the event "Start". Returns 0 on success, otherwise the exit code
// the process must end with (1, or 13 for a die-to element that does not
// exist) after the message has been shown.
int InitGame(GameState& g, int width, int height, const char* configFile);

// SetStartupValues: the drawing settings and switches a new game starts
// with (speed 60, draw size 18, the seven brush sizes, no text cursor ...).
void SetStartupValues(GameState& g);

// The main loop's own state, next to the GameState; all 0 or false at first.
struct LoopState {
    float stepAccumulator;    // simulation steps owed
    int tickGranularity;      // ms, step of the tick counter, measured once
    unsigned previousTick;    // tick at the end of the previous pass
    unsigned lastRedrawTick;  // tick at the last status-line redraw
    int redrawCounter;        // redraws since the last UpdatePresence
    int stepsThisSecond;      // steps since the wall-clock second changed
    int stepsPerSecond;       // steps in the last whole second ("FPS")
    long lastSecond;          // wall-clock second of the last count
    int pointerX, pointerY;   // pointer in window coordinates, read every pass
    unsigned presentTick;     // tick at which the last presentation after a step began
    unsigned presentCost;     // ms that presentation took
    unsigned idleLineTick;    // tick at the last status-line redraw of a paused game
    bool quit;                // set by the window's close request
};

// StartMainLoop: counters to 0, the current second, and the tick
// granularity measured from the tick counter.
void StartMainLoop(LoopState& loop);

// RunLoopPass: one pass of the main loop: pacing, at most one tick (timers
// then a step), the status line, pending events, the held-button paint.
void RunLoopPass(GameState& g, LoopState& loop);

// What the end of a pass did.
struct PassEnding {
    int held;           // mask of the buttons held (MouseButtons)
    bool stampChanged;  // a selection's drag ended: copied, cut or saved
};

// FinishPass: the end of a pass, the same for the live loop and for a
// playback: the speed and the held-button reading are recorded (events:
// the pass dispatched some), a held button paints or drags at the pointer,
// none held ends the stroke and finishes a selection's drag. The pointer's
// place goes to *x, *y.
PassEnding FinishPass(GameState& g, bool events, int* x, int* y);

// DispatchEvent: hands one SDL event to the input handling.
void DispatchEvent(GameState& g, LoopState& loop, const SDL_Event& event);

// RunMainLoop: passes until the window is closed.
void RunMainLoop(GameState& g, LoopState& loop);

// The wheel rules: the size after one notch down or up.
int WheelDownSize(int drawsize);
int WheelUpSize(int drawsize);

// The resize rule: the playfield size for a window resized to w x h.
void PlayfieldSizeForWindow(int w, int h, int* width, int* height);

// The window caption.
extern const char* const kCaption;
// The version of the program, as the package and the man pages give it
// ("0.99~beta7"); printed by --version.
extern const char* const kVersion;
