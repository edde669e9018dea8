// The main loop: pacing the simulation at `speed` steps per second, the
// status line, and dispatching input events.
//
// Pacing in brief: every pass adds elapsed ms x speed / 1000 to the step
// accumulator and runs at most one step while it is positive. The loop only
// sleeps (1 ms) when it is ahead and the speed is below one step per tick of
// the clock; faster speeds spin. Paused (speed 0), every pass sleeps 5 ms.
// The accumulator is capped at one tick's worth of steps, so a stall is
// never made up.
//
// Presenting: the status line is redrawn into the screen after a step at
// most once per tick of the clock, and the screen is presented with it once
// a display refresh has passed since the last presentation and eight times
// what that one cost (but at least once a second). With a display adapter
// a presentation costs a millisecond or two and the window is shown at
// display rate. Where every presentation converts, copies and draws all
// pixels of the window in software (a 1999 x 1999 window under a software
// renderer: some 50 ms, five steps of a dense full-size field, even for a
// few changed rows), it then takes at most a ninth of the time, and the
// player still sees the world and the status line move several times a
// second.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "screen/guide.h"
#include "services/recording.h"
#include "app/replay.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "sim/sim.h"

int WheelDownSize(int drawsize) { return static_cast<int>(drawsize * 0.95); }

int WheelUpSize(int drawsize) {
    // Computed in floating point: a configuration may set any drawsize, and
    // the cap must apply before the value is turned back into an int.
    double grown = drawsize / 0.95;
    if (grown >= 1000) return 1000;
    if (grown <= INT_MIN) return INT_MIN + 1;  // far below 0 it must still fit an int
    return static_cast<int>(grown) + 1;
}

static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

namespace {

// A paused pass sleeps this long: some 200 passes a second still answer the
// mouse and keys at once, at a small share of a core.
const unsigned kPausedSleepMs = 5;

// Paused, the status line is redrawn when the pointer moves and at least
// this often, so it names the cell under a still pointer as it changes (a
// tap making its element, an editor change).
const unsigned kIdleLineMs = 1000;

// A display shows no more than this many frames per second.
const unsigned kRefreshMs = 1000 / 60;
// A presentation waits for this many times the last one's cost,
const unsigned kPresentShare = 8;
// but never longer than this: one slow presentation (the machine was
// busy, the process stopped) must not hide the world for long.
const unsigned kLongestWaitMs = 1000;

// Presents the screen after a status-line redraw when that is due (see
// Presenting above). The screen is unlocked.
void PresentRedraw(GameState& g, LoopState& loop, unsigned tick) {
    if (!g.screen) return;
    const unsigned cost = loop.presentCost;
    const unsigned wait = cost >= kLongestWaitMs / kPresentShare ? kLongestWaitMs
                                                                 : std::max(kRefreshMs, kPresentShare * cost);
    if (tick - loop.presentTick < wait) return;
    PresentScreen(g);
    loop.presentTick = tick;
    loop.presentCost = gPlatform.tick() - tick;
}

}  // namespace

void PlayfieldSizeForWindow(int w, int h, int* width, int* height) {
    *width = Clamp(w + 1, 500, 2000) - 80;
    *height = Clamp(h + 1, 515, 2000) - 95;
}

void StartMainLoop(LoopState& loop) {
    loop = LoopState{};
    loop.lastSecond = gPlatform.wallSecond();
    unsigned t0 = gPlatform.tick();
    unsigned t = t0;
    while (t == t0) t = gPlatform.tick();
    loop.tickGranularity = static_cast<int>(gPlatform.tick() - t0);
    if (loop.tickGranularity < 1) loop.tickGranularity = 1;
    loop.previousTick = t0;
}

void DispatchEvent(GameState& g, LoopState& loop, const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        int code = event.key.keysym.unicode;
        if (g.guide.searching) {
            // Every key belongs to the open search; the line shows it at once.
            SearchKey(g, event.key.keysym.sym, code);
            UnlockScreen(g);
            DrawStatusLine(g, g.speed == 0 ? 0 : loop.stepsPerSecond, loop.pointerX, loop.pointerY);
            LockScreen(g);
            FlipScreen(g);
            break;
        }
        ToolCommand tool = ToolKeyFor(event.key.keysym.sym, code, event.key.keysym.mod, g.textElement != -1);
        if (Recording(g)) {
            int32_t key[3 + 4] = {static_cast<int32_t>(event.key.keysym.sym), code,
                                  static_cast<int32_t>(event.key.keysym.mod)};
            PointerSample sample = ReadPointerSample();
            std::memcpy(&key[3], &sample, sizeof sample);
            RecordInput(g, kRecordKey, key, sizeof key);
        }
        if (tool == kToolKeyRecord || tool == kToolKeyPlayback) {
            if (tool == kToolKeyRecord)
                ToggleRecording(g);
            else
                TogglePlayback(g);
            UnlockScreen(g);
            DrawStatusLine(g, loop.stepsPerSecond, loop.pointerX, loop.pointerY);
            LockScreen(g);
            FlipScreen(g);
            break;
        }
        if (tool != kToolKeyNone) {
            int x = 0, y = 0;
            gPlatform.mouseState(&x, &y);
            if (RunToolCommand(g, tool, x, y)) {
                // Shown at once, with the status line: a paused game
                // presents nothing by itself.
                UnlockScreen(g);
                DrawStatusLine(g, g.speed == 0 ? 0 : loop.stepsPerSecond, x, y);
                LockScreen(g);
                FlipScreen(g);
            }
            break;
        }
        if (code >= 1 && code <= 127 && TypesLetter(event.key.keysym.mod)) HandleKey(g, code);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (Recording(g)) {
            int32_t press[3 + 4] = {event.button.button, event.button.x, event.button.y};
            PointerSample sample = ReadPointerSample();
            std::memcpy(&press[3], &sample, sizeof sample);
            RecordInput(g, kRecordButton, press, sizeof press);
        }
        NoteButtonPressed(g, event.button.button);
        if ((event.button.button == SDL_BUTTON_WHEELDOWN || event.button.button == SDL_BUTTON_WHEELUP) &&
            g.tools.magnifierFactor > 0 && (gPlatform.modState() & kModCtrl)) {
            // With the magnifier open, Ctrl+wheel zooms it instead.
            ChangeMagnifier(g, event.button.button == SDL_BUTTON_WHEELUP ? 1 : -1);
            FlipScreen(g);
        } else if ((event.button.button == SDL_BUTTON_WHEELDOWN || event.button.button == SDL_BUTTON_WHEELUP) &&
                   (PageLibrary(g, event.button.button == SDL_BUTTON_WHEELUP ? -1 : 1) ||
                    PageSearch(g, event.button.button == SDL_BUTTON_WHEELUP ? -1 : 1))) {
            // The open stamp library pages instead of sizing the brush.
            UnlockScreen(g);
            DrawStatusLine(g, loop.stepsPerSecond, event.button.x, event.button.y);
            LockScreen(g);
            FlipScreen(g);
        } else if (event.button.button == SDL_BUTTON_WHEELDOWN) {
            SetDrawSize(g, WheelDownSize(g.drawsize));
            RedrawMenu(g);
            FlipScreen(g);
        } else if (event.button.button == SDL_BUTTON_WHEELUP) {
            SetDrawSize(g, WheelUpSize(g.drawsize));
            RedrawMenu(g);
            FlipScreen(g);
        } else {
            HandlePointer(g, event.button.x, event.button.y, true);
            FlipScreen(g);
        }
        break;
    case SDL_QUIT:
        loop.quit = true;
        break;
    case SDL_VIDEORESIZE: {
        int width, height, w = event.resize.w, h = event.resize.h;
        const int32_t size[2] = {w, h};
        RecordInput(g, kRecordResize, size, sizeof size);
        if (!ScaledResize(g, &w, &h)) break;
        PlayfieldSizeForWindow(w, h, &width, &height);
        ResizePlayfield(g, width, height);
        RedrawMenu(g);
        break;
    }
    default:
        break;
    }
}

// The status line after a step, at most once per tick of the clock, and
// the presentation when due (see Presenting above).
static void RedrawAfterStep(GameState& g, LoopState& loop) {
    unsigned tick = gPlatform.tick();
    if (loop.lastRedrawTick >= tick) return;
    loop.redrawCounter += 1;
    if (loop.redrawCounter > 1000) {
        loop.redrawCounter = 0;
        UpdatePresence(g);
        RecordInput(g, kRecordPresence, nullptr, 0);
    }
    loop.lastRedrawTick = tick;
    UnlockScreen(g);
    DrawStatusLine(g, loop.stepsPerSecond, loop.pointerX, loop.pointerY);
    PresentRedraw(g, loop, tick);
    LockScreen(g);
}

// EndOfPassCount: no more steps owed than one tick of the clock holds at
// `speed` (a stalled pass does not make the game race afterwards), and the
// steps of the last whole wall-clock second as the status line's FPS.
static void EndOfPassCount(LoopState& loop, int speed) {
    float cap = static_cast<float>(loop.tickGranularity) * speed / 1000.0f;
    if (loop.stepAccumulator > cap) loop.stepAccumulator = cap;
    long second = gPlatform.wallSecond();
    if (second != loop.lastSecond) {
        loop.stepsPerSecond = loop.stepsThisSecond;
        loop.stepsThisSecond = 0;
        loop.lastSecond = second;
    }
}

// A pass while a recording plays back: the recording's ticks at the
// playback's own pace, set by its speed buttons.
static void RunPlaybackPass(GameState& g, LoopState& loop) {
    const int speed = g.recorder->playSpeed;
    unsigned now = gPlatform.tick();
    unsigned elapsed = now - loop.previousTick;
    loop.previousTick = gPlatform.tick();
    if (elapsed != 0) loop.stepAccumulator += static_cast<float>(elapsed) * speed / 1000.0f;
    if (speed == 0)
        gPlatform.delay(kPausedSleepMs);
    else if (loop.stepAccumulator < 0 && speed < 1000 / loop.tickGranularity)
        gPlatform.delay(1);
    if (loop.stepAccumulator > 0 && speed != 0) {
        loop.stepAccumulator -= 1;
        std::string message;
        ReplayStatus status = ReplayUntil(g, ReplayTick(g) + 1, &message);
        loop.stepsThisSecond += 1;
        if (status != kReplayRunning) {
            StopPlayback(g);
            if (status == kReplayDiverged) ShowMessage(("The playback went its own way: " + message + ".").c_str());
            if (status == kReplayDamaged) ShowMessage(("The recording is damaged: " + message + ".").c_str());
            // A recording whose game ended before F9 stopped it ends where its
            // last whole part does.
            if (status == kReplayCutShort) NoteRecording(g, "Played to where the recording was cut short");
        }
        loop.lastRedrawTick = 0;  // the end shows at once
        RedrawAfterStep(g, loop);
    }
    EndOfPassCount(loop, speed);
    gPlatform.pumpToolkit();
    SDL_Event event;
    bool shown = false;
    // Only what steers the playback reacts: the speed buttons, Space, and
    // F10 or Escape to stop it; the playfield is the recording's.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            loop.quit = true;
        } else if (event.type == SDL_KEYDOWN && g.recorder) {
            const SDL_keysym& key = event.key.keysym;
            ToolCommand tool = ToolKeyFor(key.sym, key.unicode, key.mod, false);
            if (tool == kToolKeyPlayback || key.sym == SDLK_ESCAPE) {
                StopPlayback(g);
                shown = true;
            } else if (tool == kToolKeyPause) {
                Recorder& r = *g.recorder;
                if (r.playSpeed != 0) {
                    r.resumePlaySpeed = r.playSpeed;
                    r.playSpeed = 0;
                } else {
                    r.playSpeed = r.resumePlaySpeed > 0 ? r.resumePlaySpeed : 60;
                }
                shown = true;
            }
        } else if (event.type == SDL_MOUSEBUTTONDOWN && g.recorder) {
            const int b = event.button.button;
            const int mask = b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : b == SDL_BUTTON_RIGHT ? 4 : 0;
            shown = PlaybackClick(g, event.button.x, event.button.y, mask) || shown;
        }
    }
    if (shown) {
        UnlockScreen(g);
        DrawStatusLine(g, loop.stepsPerSecond, loop.pointerX, loop.pointerY);
        LockScreen(g);
        FlipScreen(g);
    }
    gPlatform.pumpToolkit();
    gPlatform.mouseState(&loop.pointerX, &loop.pointerY);
}

// The end of every pass, live and played back, so that the two cannot
// drift apart: a recording replays exactly only if playback does here what
// the live loop did.
PassEnding FinishPass(GameState& g, bool events, int* x, int* y) {
    RecordSpeed(g);
    PointerSample sample{};
    if (Recording(g)) sample = ReadPointerSample();
    PassEnding ending{};
    ending.held = MouseButtons(g, x, y);
    RecordPassEnd(g, sample, ending.held, events);
    if (ending.held != 0) {
        HandlePointer(g, *x, *y, false);
    } else {
        g.tools.strokeSnapshot = false;  // the stroke ended: the next one gets its own undo step
        // A selection's drag ends with its button: copied, cut or saved.
        ending.stampChanged = StampButtonsUp(g);
    }
    return ending;
}

void RunLoopPass(GameState& g, LoopState& loop) {
    CheckRecordingNews(g);
    if (Playing(g)) {
        RunPlaybackPass(g, loop);
        return;
    }
    unsigned now = gPlatform.tick();
    unsigned elapsed = now - loop.previousTick;
    loop.previousTick = gPlatform.tick();
    if (elapsed != 0) loop.stepAccumulator += static_cast<float>(elapsed) * g.speed / 1000.0f;
    // Paused, the accumulator stays where the last speed left it (0 after a
    // fast one), so the loop sleeps on its own account, long enough for a
    // paused game to idle and short enough that the player feels no delay.
    if (g.speed == 0)
        gPlatform.delay(kPausedSleepMs);
    else if (loop.stepAccumulator < 0 && g.speed < 1000 / loop.tickGranularity)
        gPlatform.delay(1);
    if (loop.stepAccumulator > 0 && g.speed != 0) {
        loop.stepAccumulator -= 1;
        TickTimers(g);
        SimulationStep(g);
        RecordTick(g, true);
        loop.stepsThisSecond += 1;
        RedrawAfterStep(g, loop);
    }
    EndOfPassCount(loop, g.speed);
    gPlatform.pumpToolkit();
    SDL_Event event;
    bool dispatched = false;
    while (SDL_PollEvent(&event)) {
        DispatchEvent(g, loop, event);
        dispatched = true;
    }
    // Running, the next step presents what the events changed (a stamped
    // key, a loaded game's redrawn menu); paused, no step comes.
    if (dispatched && g.speed == 0) FlipScreen(g);
    gPlatform.pumpToolkit();
    // A playback begun by a key takes over from the next pass.
    if (Playing(g)) return;
    const int lastX = loop.pointerX, lastY = loop.pointerY;
    const PassEnding ending = FinishPass(g, dispatched, &loop.pointerX, &loop.pointerY);
    // A recording whose file stopped taking writes ends here, with a message.
    if (RecordingWriteFailed(g)) ToggleRecording(g);
    if (ending.held != 0) {
        FlipScreen(g);
    } else {
        const bool stampChanged = ending.stampChanged;
        const bool moved = loop.pointerX != lastX || loop.pointerY != lastY;
        const unsigned tick = gPlatform.tick();
        if (stampChanged || (g.speed == 0 && (moved || tick - loop.idleLineTick >= kIdleLineMs))) {
            // No step redraws the status line of a paused game: it follows
            // the pointer here, and counts no steps.
            loop.idleLineTick = tick;
            UnlockScreen(g);
            DrawStatusLine(g, g.speed == 0 ? 0 : loop.stepsPerSecond, loop.pointerX, loop.pointerY);
            LockScreen(g);
            FlipScreen(g);
        } else if ((g.tools.magnifierFactor > 0 || g.stamps.mode != kStampOff) && moved) {
            // The magnifier and the paste preview follow the pointer even
            // while nothing else moves.
            FlipScreen(g);
        }
    }
}

void RunMainLoop(GameState& g, LoopState& loop) {
    while (!loop.quit) RunLoopPass(g, loop);
    // Closing the window ends a recording as F9 would: nothing recorded is lost.
    if (Recording(g)) ToggleRecording(g);
}
