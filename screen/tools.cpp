// The player's tools beyond the menu and their keys (see screen/tools.h).
#include "screen/tools.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SDL.h"
#include "app/services.h"
#include "app/platform.h"
#include "app/recording.h"
#include "screen/screen.h"
#include "sim/sim.h"

namespace {

// Speed a resumed game runs at when no running speed is known (the game
// started paused): the "play" button's.
const int kPlaySpeed = 60;

// The box sits this many pixels beside the pointer, so the cells under it
// stay in view and painting still shows where it lands.
const int kMagnifierGap = 16;

}  // namespace

ToolCommand ToolKeyFor(int sym, int unicode, int mods, bool textCursor) {
    // Keys that type nothing are free at any time.
    if (sym == SDLK_F1) return kToolKeyHelp;
    if (sym == SDLK_F11) return kToolKeyZoom;
    if (sym == SDLK_F9) return kToolKeyRecord;
    if (sym == SDLK_F10) return kToolKeyPlayback;
    if (sym == SDLK_INSERT) return kToolKeyEmptyOnly;
    // Every character is the text tool's while its cursor exists (Ctrl+Z
    // types character 26 there).
    if (textCursor) return kToolKeyNone;
    if (mods & kModCtrl) {
        if (mods & kModAlt) return kToolKeyNone;
        if (sym == SDLK_z) return (mods & kModShift) ? kToolKeyRedo : kToolKeyUndo;
        if (sym == SDLK_y) return kToolKeyRedo;
        return kToolKeyNone;
    }
    if (mods & kModAlt) return kToolKeyNone;
    switch (unicode) {
    case ' ': return kToolKeyPause;
    case 'f': case 'F': return kToolKeyStep;
    case 'z': case 'Z': return kToolKeyMagnifier;
    case 'e': case 'E': return kToolKeyPick;
    case 'i': case 'I': return kToolKeyEmptyOnly;
    case '?': return kToolKeyHelp;
    default: return kToolKeyNone;
    }
}

bool RunToolCommand(GameState& g, ToolCommand command, int x, int y) {
    switch (command) {
    case kToolKeyPause: TogglePause(g); return true;
    case kToolKeyStep: StepOnce(g); return true;
    case kToolKeyUndo: return UndoPlayfield(g);
    case kToolKeyRedo: return RedoPlayfield(g);
    case kToolKeyMagnifier: ToggleMagnifier(g); return true;
    case kToolKeyPick: return PickElement(g, x, y);
    case kToolKeyEmptyOnly: ToggleEmptyOnly(g); return true;
    case kToolKeyHelp:
        ReleaseMouseButtons(g, true);
        ShowMessage(HelpText());
        return false;
    case kToolKeyZoom: SetWindowScale(g, WindowScale(g) % kMaxWindowScale + 1); return true;
    default: return false;
    }
}

void TogglePause(GameState& g) {
    if (g.speed != 0) {
        SetSpeed(g, 0);  // SetSpeed keeps the speed it came from
        return;
    }
    SetSpeed(g, g.tools.resumeSpeed != 0 ? g.tools.resumeSpeed : kPlaySpeed);
}

void StepOnce(GameState& g) {
    if (g.speed != 0) SetSpeed(g, 0);
    TickTimers(g);
    SimulationStep(g);
    RecordTick(g, false);
}

bool PickElement(GameState& g, int x, int y) {
    if (x < kFrameOffset || y < kFrameOffset || x >= g.playfieldWidth + kFrameOffset ||
        y >= g.playfieldHeight + kFrameOffset || !g.screen)
        return false;
    SelectElement(g, PlayfieldPixel(g, x, y), 1);
    return true;
}

void ToggleEmptyOnly(GameState& g) { g.tools.emptyOnly = !g.tools.emptyOnly; }

const char* HelpText() {
    return "Keys\n"
           "  Space\tpause, or resume at the speed that ran before\n"
           "  F\tone step (pauses a running game first)\n"
           "  Ctrl+Z\tundo: the playfield before the last stroke, typing, new, load or turn\n"
           "  Ctrl+Y, Ctrl+Shift+Z\tredo\n"
           "  Z\tmagnifier beside the pointer; Ctrl+wheel changes its zoom\n"
           "  E\teyedropper: the element under the pointer on the left button\n"
           "  I, Insert\tpaint only into empty cells, on or off\n"
           "  F1, ?\tthis help\n"
           "  F11\twindow zoom 1x, 2x, 3x\n"
           "  F9\trecord the session into the world's recordings/ folder, or stop\n"
           "  F10\tplay the newest recording back, or stop the playback\n"
           "  (Space, F, Z, E, I, ? and Ctrl+Z, Ctrl+Y only while no text cursor is\n"
           "  placed: with one, every key types.)\n"
           "\n"
           "Mouse\n"
           "  left, middle, right button\tpaint with the element chosen for it\n"
           "  Shift+drag\ta joined line;  Ctrl\ta line back to the last point\n"
           "  Alt\ta rectangle;  Ctrl+Alt\ta filled rectangle\n"
           "  wheel\tbrush size\n"
           "\n"
           "Buttons\n"
           "  left strip: groups;  right strip: elements (left, middle, right click\n"
           "  choose for that button)\n"
           "  bottom: tools (circle, ring, horizontal, vertical, random, text) and\n"
           "  brush sizes (a right click swaps them for the slider)\n"
           "  top: new, save, load (right: nearest colours), editor, pause (right:\n"
           "  1 step/s), slow, play, fast, gravity, border, turn right, turn left;\n"
           "  where pictures are given: undo (right: redo), step\n";
}

void ToggleMagnifier(GameState& g) {
    g.tools.magnifierFactor = g.tools.magnifierFactor > 0 ? 0 : kMagnifierDefault;
}

void ChangeMagnifier(GameState& g, int notches) {
    if (g.tools.magnifierFactor <= 0) return;
    g.tools.magnifierFactor = std::clamp(g.tools.magnifierFactor + notches, static_cast<int>(kMagnifierMin),
                                         static_cast<int>(kMagnifierMax));
}

bool MagnifierBox(const GameState& g, int px, int py, MagnifierPlace* place) {
    int factor = g.tools.magnifierFactor;
    if (factor <= 0) return false;
    factor = std::clamp(factor, static_cast<int>(kMagnifierMin), static_cast<int>(kMagnifierMax));
    const int W = g.playfieldWidth, H = g.playfieldHeight;
    const int left = kFrameOffset, top = kFrameOffset, right = W + kFrameOffset, bottom = H + kFrameOffset;
    // Shown only while the pointer is over the cells it magnifies.
    if (px < left || py < top || px >= right || py >= bottom) return false;
    // The box and the cells it shows both stay inside the playfield, off
    // the menu, with room left for the pointer beside it.
    int side = std::min({static_cast<int>(kMagnifierSize), W / 2, H / 2});
    int cells = side / factor;
    if (cells < 1) return false;
    side = cells * factor;
    place->side = side;
    place->cells = cells;
    place->sx = std::clamp(px - cells / 2, left, right - cells);
    place->sy = std::clamp(py - cells / 2, top, bottom - cells);
    int bx = px + kMagnifierGap;
    if (bx + side > right) bx = px - kMagnifierGap - side;
    int by = py + kMagnifierGap;
    if (by + side > bottom) by = py - kMagnifierGap - side;
    place->bx = std::clamp(bx, left, right - side);
    place->by = std::clamp(by, top, bottom - side);
    return true;
}

void PresentScreen(GameState& g) {
    if (!g.screen) return;
    int px = 0, py = 0;
    MagnifierPlace m;
    if (g.tools.magnifierFactor <= 0 || (gPlatform.mouseState(&px, &py), !MagnifierBox(g, px, py, &m))) {
        SDL_Flip(g.screen);
        return;
    }
    uint8_t* pixels = static_cast<uint8_t*>(g.screen->pixels);
    const int pitch = g.screen->pitch;
    // The cells shown and the pixels under the box, before the box is drawn.
    std::vector<uint8_t> shown(static_cast<size_t>(m.cells) * m.cells);
    for (int j = 0; j < m.cells; ++j)
        std::memcpy(&shown[static_cast<size_t>(j) * m.cells], pixels + (m.sy + j) * pitch + m.sx, m.cells);
    std::vector<uint8_t> under(static_cast<size_t>(m.side) * m.side);
    for (int j = 0; j < m.side; ++j)
        std::memcpy(&under[static_cast<size_t>(j) * m.side], pixels + (m.by + j) * pitch + m.bx, m.side);
    const int factor = m.side / m.cells;
    for (int j = 0; j < m.side; ++j) {
        uint8_t* row = pixels + (m.by + j) * pitch + m.bx;
        const uint8_t* from = &shown[static_cast<size_t>(j / factor) * m.cells];
        for (int i = 0; i < m.side; ++i) row[i] = from[i / factor];
        // A white edge sets the box apart from the cells around it.
        if (j == 0 || j == m.side - 1) std::memset(row, 255, m.side);
        row[0] = row[m.side - 1] = 255;
    }
    SDL_Flip(g.screen);
    for (int j = 0; j < m.side; ++j)
        std::memcpy(pixels + (m.by + j) * pitch + m.bx, &under[static_cast<size_t>(j) * m.side], m.side);
}

int WindowScale(const GameState& g) { return std::clamp(g.tools.windowScale, 1, static_cast<int>(kMaxWindowScale)); }

void SetWindowScale(GameState& g, int scale) {
    g.tools.windowScale = std::clamp(scale, 1, static_cast<int>(kMaxWindowScale));
    if (!g.screen) return;
    // Setting the video mode again gives the window its new size (the
    // playfield keeps its cells); back at 1 the window shrinks to the screen.
    SetPlayfieldSize(g, g.playfieldWidth, g.playfieldHeight);
    if (g.screen && WindowScale(g) == 1) gPlatform.scaleWindow(g.screen->w, g.screen->h);
}

bool ScaledResize(const GameState& g, int* w, int* h) {
    int scale = WindowScale(g);
    if (scale == 1) return true;
    *w /= scale;
    *h /= scale;
    // The zoomed window reporting its own size is no request to resize.
    return !(g.screen && *w == g.screen->w && *h == g.screen->h);
}
