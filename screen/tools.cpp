// The player's tools beyond the menu and their keys (see screen/tools.h).
#include "screen/tools.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SDL.h"
#include "services/services.h"
#include "services/platform.h"
#include "screen/guide.h"
#include "screen/hints.h"
#include "services/recording.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "sim/sim.h"

namespace {

// Speed a resumed game runs at when no running speed is known (the game
// started paused): the "play" button's.
const int kPlaySpeed = 60;

// The box sits this many pixels beside the pointer, so the cells under it
// stay in view and painting still shows where it lands.
const int kMagnifierGap = 16;

}  // namespace

namespace {

// How a row's modifier keys must stand. Characters already carry Shift
// ('F' and 'f' are one key), so only Ctrl and Alt decide for them.
enum KeyMods : int {
    kKeyAnyMods,    // any modifiers: keys that type nothing
    kKeyPlain,      // neither Ctrl nor Alt
    kKeyCtrl,       // Ctrl without Alt, Shift either way
    kKeyCtrlShift,  // Ctrl and Shift without Alt
    kKeyShift,      // Shift without Ctrl or Alt (for keys told by their symbol)
};

bool PauseKey(GameState& g, int, int) { TogglePause(g); return true; }
bool StepKey(GameState& g, int, int) { StepOnce(g); return true; }
// A key with Ctrl ends the typing (it types no letter): the undo that
// follows takes the typed letters back as one step.
void EndTyping(GameState& g) {
    g.textElement = -1;
    g.tools.typingSnapshot = false;
}
bool UndoKey(GameState& g, int, int) {
    const bool typing = g.textElement != -1;
    EndTyping(g);
    return UndoPlayfield(g) || typing;
}
bool RedoKey(GameState& g, int, int) {
    const bool typing = g.textElement != -1;
    EndTyping(g);
    return RedoPlayfield(g) || typing;
}
bool MagnifierKey(GameState& g, int, int) { ToggleMagnifier(g); return true; }
bool PickKey(GameState& g, int x, int y) { return PickElement(g, x, y); }
bool EmptyOnlyKey(GameState& g, int, int) { ToggleEmptyOnly(g); return true; }
bool HelpKey(GameState& g, int, int) {
    ReleaseMouseButtons(g, true);
    ShowMessage(HelpText());
    return false;
}
bool ZoomKey(GameState& g, int, int) {
    // Only scales whose window fits the desktop are offered.
    int deskW = 0, deskH = 0;
    if (!gPlatform.desktopSize(&deskW, &deskH)) deskW = deskH = 0;
    const int scale = NextWindowScale(g, deskW, deskH);
    // Nothing larger fits: the player hears why the window stays.
    if (scale == 1 && WindowScale(g) == 1) SetNote(g, "F11: no larger zoom fits this screen");
    SetWindowScale(g, scale);
    return true;
}
// Recording and playback live above the screen: the main loop runs them
// when ToolKeyFor names them.
bool MainLoopKey(GameState&, int, int) { return false; }
bool SearchKey(GameState& g, int, int) { return OpenSearch(g); }
bool CopyKey(GameState& g, int, int) {
    EndTyping(g);
    return StartStampMode(g, kStampSelectCopy);
}
bool CutKey(GameState& g, int, int) {
    EndTyping(g);
    return StartStampMode(g, kStampSelectCut);
}
bool PasteKey(GameState& g, int, int) {
    EndTyping(g);
    return StartStampMode(g, kStampPaste);
}
bool SaveStampKey(GameState& g, int, int) { return StartStampMode(g, kStampSelectSave); }
bool TurnStampKey(GameState& g, int, int) { return TurnClipboard(g); }
bool MirrorStampKey(GameState& g, int, int) { return MirrorClipboard(g, true); }
bool FlipStampKey(GameState& g, int, int) { return MirrorClipboard(g, false); }
bool LibraryKey(GameState& g, int, int) {
    if (g.stamps.mode == kStampLibrary) {
        LeaveStampMode(g);
        return true;
    }
    return StartStampMode(g, kStampLibrary);
}
bool LeaveStampKey(GameState& g, int, int) {
    if (g.stamps.mode == kStampOff) return false;
    LeaveStampMode(g);
    return true;
}
bool DeleteStampKey(GameState& g, int x, int y) { return DeleteStampAt(g, x, y); }
bool PageUpKey(GameState& g, int, int) { return PageLibrary(g, -1); }
bool PageDownKey(GameState& g, int, int) { return PageLibrary(g, 1); }

// One row per key; the first row that matches wins, so a row with more
// modifiers comes before the same key with fewer.
struct ToolKey {
    int sym;           // SDL key symbol; 0: the row matches `character` instead
    int character;     // the character typed (Shift applied), for rows with sym 0
    KeyMods mods;      // how Ctrl, Alt and Shift must stand
    bool whileTyping;  // also acts while the text cursor exists (the key types nothing)
    ToolCommand command;
    bool (*action)(GameState& g, int x, int y);  // true: the screen should be presented
};

const ToolKey kToolKeys[] = {
    // sym          character  mods           typing  command             action
    {SDLK_F1,       0,         kKeyAnyMods,   true,   kToolKeyHelp,       HelpKey},
    {SDLK_F11,      0,         kKeyAnyMods,   true,   kToolKeyZoom,       ZoomKey},
    {SDLK_F9,       0,         kKeyAnyMods,   true,   kToolKeyRecord,     MainLoopKey},
    {SDLK_F10,      0,         kKeyAnyMods,   true,   kToolKeyPlayback,   MainLoopKey},
    {SDLK_INSERT,   0,         kKeyAnyMods,   true,   kToolKeyEmptyOnly,  EmptyOnlyKey},
    {SDLK_z,        0,         kKeyCtrlShift, false,  kToolKeyRedo,       RedoKey},
    {SDLK_z,        0,         kKeyCtrl,      false,  kToolKeyUndo,       UndoKey},
    {SDLK_y,        0,         kKeyCtrl,      false,  kToolKeyRedo,       RedoKey},
    {SDLK_c,        0,         kKeyCtrl,      false,  kToolKeyCopy,       CopyKey},
    {SDLK_x,        0,         kKeyCtrl,      false,  kToolKeyCut,        CutKey},
    {SDLK_v,        0,         kKeyCtrl,      false,  kToolKeyPaste,      PasteKey},
    {SDLK_r,        0,         kKeyCtrlShift, false,  kToolKeyFlipStamp,  FlipStampKey},
    // R: Shift mirrors; Caps Lock's 'R' without Shift still turns.
    {SDLK_r,        0,         kKeyShift,     false,  kToolKeyMirrorStamp, MirrorStampKey},
    {0,             'r',       kKeyPlain,     false,  kToolKeyTurnStamp,  TurnStampKey},
    {0,             'R',       kKeyPlain,     false,  kToolKeyTurnStamp,  TurnStampKey},
    {0,             's',       kKeyPlain,     false,  kToolKeySaveStamp,  SaveStampKey},
    {0,             'S',       kKeyPlain,     false,  kToolKeySaveStamp,  SaveStampKey},
    {0,             'k',       kKeyPlain,     false,  kToolKeyLibrary,    LibraryKey},
    {0,             'K',       kKeyPlain,     false,  kToolKeyLibrary,    LibraryKey},
    {SDLK_ESCAPE,   0,         kKeyPlain,     false,  kToolKeyLeaveStamp, LeaveStampKey},
    {SDLK_DELETE,   0,         kKeyPlain,     false,  kToolKeyDeleteStamp, DeleteStampKey},
    {SDLK_PAGEUP,   0,         kKeyPlain,     false,  kToolKeyPageUp,     PageUpKey},
    {SDLK_PAGEDOWN, 0,         kKeyPlain,     false,  kToolKeyPageDown,   PageDownKey},
    {0,             ' ',       kKeyPlain,     false,  kToolKeyPause,      PauseKey},
    {0,             'f',       kKeyPlain,     false,  kToolKeyStep,       StepKey},
    {0,             'F',       kKeyPlain,     false,  kToolKeyStep,       StepKey},
    {0,             'z',       kKeyPlain,     false,  kToolKeyMagnifier,  MagnifierKey},
    {0,             'Z',       kKeyPlain,     false,  kToolKeyMagnifier,  MagnifierKey},
    {0,             'e',       kKeyPlain,     false,  kToolKeyPick,       PickKey},
    {0,             'E',       kKeyPlain,     false,  kToolKeyPick,       PickKey},
    {0,             'i',       kKeyPlain,     false,  kToolKeyEmptyOnly,  EmptyOnlyKey},
    {0,             'I',       kKeyPlain,     false,  kToolKeyEmptyOnly,  EmptyOnlyKey},
    {0,             '?',       kKeyPlain,     false,  kToolKeyHelp,       HelpKey},
    {0,             '/',       kKeyPlain,     false,  kToolKeySearch,     SearchKey},
};

bool ModsMatch(KeyMods want, int mods) {
    const bool ctrl = mods & kModCtrl, alt = mods & kModAlt, shift = mods & kModShift;
    switch (want) {
    case kKeyAnyMods: return true;
    case kKeyPlain: return !ctrl && !alt;
    case kKeyCtrl: return ctrl && !alt;
    case kKeyCtrlShift: return ctrl && shift && !alt;
    case kKeyShift: return shift && !ctrl && !alt;
    }
    return false;
}

}  // namespace

ToolCommand ToolKeyFor(int sym, int unicode, int mods, bool textCursor) {
    for (const ToolKey& key : kToolKeys) {
        // Every plain character is the text tool's while its cursor exists;
        // keys that type nothing, and keys with Ctrl or Alt held (which
        // never type), still act.
        if (textCursor && !key.whileTyping && !(mods & (kModCtrl | kModAlt))) continue;
        if (key.sym != 0 ? key.sym != sym : key.character != unicode) continue;
        if (!ModsMatch(key.mods, mods)) continue;
        return key.command;
    }
    return kToolKeyNone;
}

bool TypesLetter(int mods) { return !(mods & (kModCtrl | kModAlt)); }

bool RunToolCommand(GameState& g, ToolCommand command, int x, int y) {
    for (const ToolKey& key : kToolKeys)
        if (key.command == command) return key.action(g, x, y);
    return false;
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
    // Short lines, few of them: the box must fit a laptop's screen (768
    // pixels high) with its OK button.
    return
           "Keys\n"
           "  Space  pause or resume     F  one step     F1, ?  this help\n"
           "  Ctrl+Z  undo a stroke, typing, new, load or turn;  Ctrl+Y  redo\n"
           "  Z  magnifier (Ctrl+wheel zooms)   E  eyedropper\n"
           "  I, Insert  paint only into empty cells, on or off\n"
           "  F11  window zoom    F9  record, or stop    F10  play it back\n"
           "  /  find an element (where the world offers it): type part of its\n"
           "     name; Return or a click picks, Page Up/Down shows more\n"
           "  Typing (text tool): Backspace takes a letter back, Esc ends;\n"
           "     keys with Ctrl or Alt never type, Ctrl+Z undoes the typing\n"
           "\n"
           "Stamps\n"
           "  Ctrl+C or Ctrl+X, then drag  copy a rectangle, or cut it out\n"
           "  Ctrl+V  paste where you click (again and again); R turns it,\n"
           "     Shift+R mirrors it, Ctrl+Shift+R flips it\n"
           "  S, then drag  save a stamp;   K  the stamp library: a click\n"
           "     pastes, the wheel or Page Up/Down pages, Delete removes\n"
           "  Esc, right button  leave copying, pasting or the library\n"
           "  (While a text cursor is placed, plain letter keys type.)\n"
           "\n"
           "Mouse\n"
           "  left, middle, right button  paint with that button's element\n"
           "  wheel  brush size;   Shift+drag  a joined line\n"
           "  Ctrl  a line back to the last point;   Alt  a rectangle;\n"
           "     Ctrl+Alt  a filled rectangle\n"
           "\n"
           "Buttons\n"
           "  left: groups;   right: elements (a left, middle or right\n"
           "     click chooses for that mouse button)\n"
           "  bottom: tools (circle, ring, lines, random, text) and brush\n"
           "     sizes (a right click swaps them for the slider)\n"
           "  top: new, save, load (right: by nearest colours), editor,\n"
           "     pause (right: 1 step/s), slow, play, fast, gravity, border,\n"
           "     turns; where pictures are given: undo (right: redo), step\n"
           "  Where the world offers it, the status line names the button\n"
           "  under the pointer, and the running speed, gravity upside down\n"
           "  and a closed border are outlined.\n";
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
    // The stamp modes draw first (the magnifier shows what they draw); both
    // are taken off again after the flip.
    CoveredPixels stampUnder;
    const bool stampShown =
        g.stamps.mode != kStampOff && (gPlatform.mouseState(&px, &py), DrawStampOverlay(g, px, py, &stampUnder));
    // The brush outline and the status line's continuation, where the world
    // shows them, go the same way.
    std::vector<CoveredCell> hintUnder;
    if (g.guide.brushOutline) {
        gPlatform.mouseState(&px, &py);
        DrawBrushOutline(g, px, py, &hintUnder);
    }
    DrawStatusMore(g, &hintUnder);
    MagnifierPlace m;
    if (g.tools.magnifierFactor <= 0 || (gPlatform.mouseState(&px, &py), !MagnifierBox(g, px, py, &m))) {
        SDL_Flip(g.screen);
        RestoreCells(g, hintUnder);
        if (stampShown) RestoreStampOverlay(g, stampUnder);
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
    RestoreCells(g, hintUnder);
    if (stampShown) RestoreStampOverlay(g, stampUnder);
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

int NextWindowScale(const GameState& g, int deskW, int deskH) {
    const int w = g.screen ? g.screen->w : g.playfieldWidth + kWindowExtraWidth;
    const int h = g.screen ? g.screen->h : g.playfieldHeight + kWindowExtraHeight;
    for (int scale = WindowScale(g) % kMaxWindowScale + 1;; scale = scale % kMaxWindowScale + 1) {
        if (scale == 1 || deskW <= 0 || deskH <= 0) return scale;
        if (static_cast<long>(w) * scale <= deskW && static_cast<long>(h) * scale <= deskH) return scale;
    }
}

void ResizePlayfield(GameState& g, int width, int height) {
    Cells c = PlayfieldCells(g);
    bool cuts = false;
    if (c.origin)
        for (int y = 0; y < c.height && !cuts; ++y) {
            const uint8_t* row = &c.at(0, y);
            // Columns beyond the new width, or whole rows below the new height.
            for (int x = y < height ? std::max(width, 0) : 0; x < c.width; ++x)
                if (row[x] != 0) {
                    cuts = true;
                    break;
                }
        }
    if (cuts) SaveSnapshot(g);
    SetPlayfieldSize(g, width, height);
}

bool ScaledResize(const GameState& g, int* w, int* h) {
    int scale = WindowScale(g);
    if (scale == 1) return true;
    *w /= scale;
    *h /= scale;
    // The zoomed window reporting its own size is no request to resize.
    return !(g.screen && *w == g.screen->w && *h == g.screen->h);
}
