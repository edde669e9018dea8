// Pointer, keyboard and commands: what a press or a held button does where
// the pointer is (paint, place the text cursor, or run the buttons under
// it), the text tool's typing, and the commands' common helpers (what
// each command does is its row in screen/buttons.cpp).
//
// HandlePointer is called twice for a press: once for the press event
// (pressed) and once by the main loop because the button is still held.
// Selections and commands therefore react only to the pressed call, while
// painting and the size buttons react to every call, so a drag keeps
// painting or keeps changing the size.
#include <cstdint>
#include <cstring>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "services/platform.h"
#include "services/services.h"
#include "screen/buttons.h"
#include "screen/guide.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"

namespace {

// Mouse-button masks as MouseButtons reports them.
enum : int { kLeft = 1, kMiddle = 2, kRight = 4 };

// Above this the text tool has no font: no glyph that large fits any window
// and the font library would render huge bitmaps for nothing.
const int kMaxTextFontSize = 2000;

// The control characters the text tool reacts to.
enum : int { kBackspace = 8, kEscape = 27, kDelete = 127 };

int ClampToInt16(int v) { return v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v); }

bool HitsButton(const ButtonRect& r, int x, int y) {
    // Both edges count: a rectangle answers one pixel beyond its right and
    // bottom edge, so touching buttons share a column.
    return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

// SelectByMask: an element button pressed with `mask`.
void SelectByMask(GameState& g, int element, int mask) {
    if (mask == kLeft) SelectElement(g, element, 1);
    else if (mask == kMiddle) SelectElement(g, element, 2);
    else if (mask == (kLeft | kMiddle) || mask == kRight) SelectElement(g, element, 3);
}

// WalkButtons: every button of the hit list under (x, y) reacts in list
// order. Returns false when a reaction ends the walk early.
bool WalkButtons(GameState& g, int x, int y, int mask, bool pressed) {
    // The count is read anew for every entry: an action may redraw the menu
    // and rebuild the list under our feet.
    for (int i = 0; i < g.buttonCount && i < kMaxButtons; ++i) {
        if (!HitsButton(g.buttonRect[i], x, y)) continue;
        int kind = g.buttonKind[i], index = g.buttonIndex[i];
        if (pressed && kind == kButtonElement && g.guide.searching) {
            // A match clicked ends the search; the column changes back under
            // the pointer, so the click ends here too.
            SelectByMask(g, index, mask);
            CloseSearch(g);
            return false;
        }
        if (pressed) {
            if (kind == kButtonElement) SelectByMask(g, index, mask);
            if (kind == kButtonGroup) SelectGroup(g, index);
            if (kind == kButtonTool) SelectTool(g, index);
        }
        if (kind == kButtonSize) {
            if (mask == kRight && pressed) {
                g.sizeSlider = !g.sizeSlider;
                RedrawMenu(g);
                return false;
            }
            if (index >= 0 && index <= 6) {
                SetDrawSize(g, g.brushSize[index]);
            } else if (index == 7) {
                SetDrawSize(g, SliderSize(x - g.buttonRect[i].x, g.buttonRect[i].w));
            }
        }
        if (pressed && kind == kButtonCommand && index >= 0 && index < kCommandCount) {
            const Command& command = kCommands[index];
            if (CommandAction action = CommandForMask(command, mask)) action(g);
            if (command.endsClick) return false;
        }
    }
    return true;
}

}  // namespace

bool InsidePlayfield(const GameState& g, int x, int y) {
    // Row 40 (the top row of cells) counts as outside and the bottom frame
    // row as inside; the brush clips to the cells either way.
    return x >= 40 && x < g.playfieldWidth + 40 && y > 40 && y <= g.playfieldHeight + 40;
}

int PaintElementForMask(const GameState& g, int mask) {
    if (mask == kMiddle) return g.drawtype2;
    if (mask == kRight) return g.drawtype3;
    return g.drawtype1;
}

void HandlePointer(GameState& g, int x, int y, bool pressed) {
    // The window system reports 16-bit positions; anything beyond is no
    // real pointer and would only make stroke lines needlessly long.
    x = ClampToInt16(x);
    y = ClampToInt16(y);
    StartStroke(g, x, y);
    int px, py;
    int mask = MouseButtons(g, &px, &py);
    // Copying, pasting and the stamp library take the pointer over the
    // playfield while they last.
    if ((g.stamps.mode != kStampOff || g.stamps.swallowHeld) && StampPointer(g, x, y, mask, pressed)) return;
    if (InsidePlayfield(g, x, y)) {
        int element = PaintElementForMask(g, mask);
        g.textElement = -1;
        if (g.drawbrush == kToolText) {
            g.textX = x;
            g.textY = y;
            g.textElement = element;
            g.tools.typingSnapshot = false;  // the typing that follows is a new undo step
            SetStrokePoints(g, x, y);
            return;
        }
        // A stroke, press to release, is one undo step, kept only once the
        // stroke has changed a cell.
        if (pressed || !g.tools.strokeSnapshot) {
            HoldSnapshot(g);
            g.tools.strokeSnapshot = true;
        }
        if (PaintStroke(g, x, y, element, pressed)) KeepHeldSnapshot(g);
        return;
    }
    if (!WalkButtons(g, x, y, mask, pressed)) return;
    SetStrokeAnchor(g, x, y);
}

void HandleKey(GameState& g, int code) {
    if (g.textElement == -1 || code < 1 || code > 127) return;
    // Control keys edit the typing; no font has a glyph for them.
    if (code == kEscape) {
        g.textElement = -1;
        g.tools.typingSnapshot = false;
        return;
    }
    if (code == kBackspace) {
        TakeBackLetter(g);
        return;
    }
    if (code < ' ' || code == kDelete) return;
    // A run of typing at one cursor is one undo step.
    if (!g.tools.typingSnapshot) {
        SaveSnapshot(g);
        g.tools.typingSnapshot = true;
    }
    char text[2] = {static_cast<char>(code), 0};
    int boxW = 0, boxH = 0;
    if (g.textFont && TTF_SizeText(g.textFont, text, &boxW, &boxH) == 0)
        KeepLetterBox(g, g.textX, g.textY - boxH - TTF_FontDescent(g.textFont), boxW, boxH);
    int w = DrawText(g, g.textFont, text, g.textX, g.textY, g.textElement, true);
    // Typing on and on moves the cursor off the playfield, never past int.
    if (g.textX <= INT16_MAX) g.textX += w;
}

bool SetTextFontPath(GameState& g, const char* path) {
    if (!path) path = "";
    if (std::strlen(path) >= sizeof g.input.textFontPath) return false;
    std::strcpy(g.input.textFontPath, path);
    return true;
}

void SetDrawSize(GameState& g, int size) {
    g.drawsize = size;
    RedrawMenu(g);
    if (g.textFont) TTF_CloseFont(g.textFont);
    g.textFont = nullptr;
    // The font library accepts sizes below 1 but renders nothing sensible
    // with them: the text tool simply has no font there.
    const char* path = g.input.textFontPath[0] ? g.input.textFontPath : "font.ttf";
    if (size >= 1 && size <= kMaxTextFontSize) g.textFont = TTF_OpenFont(path, size);
}

int SliderSize(int d, int w) {
    if (w <= 0 || d <= 0) return 0;
    // The size grows with the cube of the distance from the left edge, from
    // 0 there to about 499 at the right edge.
    int64_t cube = static_cast<int64_t>(d) * d * d;
    int64_t divisor = static_cast<int64_t>(w) * w * w / 499;
    if (divisor == 0) {
        // Slider narrower than 8 pixels: the same curve without the early
        // truncation that made the divisor vanish.
        return static_cast<int>(cube * 499 / (static_cast<int64_t>(w) * w * w));
    }
    int64_t size = cube / divisor;
    return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

void SetSpeed(GameState& g, int speed) {
    if (speed == 0 && g.speed != 0) g.tools.resumeSpeed = g.speed;  // Space resumes at it
    const bool outlineMoves = g.guide.showStates && SpeedCommand(speed) != SpeedCommand(g.speed);
    g.speed = speed;
    gPlatform.speedChanged(g);
    if (outlineMoves) RedrawMenu(g);
}

void SelectElement(GameState& g, int element, int button) {
    if (element < 0 || element >= kElementCount) return;
    if (button == 1) {
        g.drawtype1 = element;
        g.drawgroup = g.elementGroup[element];
    } else if (button == 2) {
        g.drawtype2 = element;
    } else if (button == 3) {
        g.drawtype3 = element;
    } else {
        return;
    }
    RedrawMenu(g);
}

void SelectGroup(GameState& g, int group) {
    g.drawtype1 = 100;
    for (int e = 0; e <= 100; ++e) {
        if (g.elementGroup[e] == group) {
            g.drawtype1 = e;
            break;
        }
    }
    g.drawgroup = group;
    RedrawMenu(g);
}

void SelectTool(GameState& g, int tool) {
    g.drawbrush = tool;
    RedrawMenu(g);
}

void ClearPlayfield(GameState& g) {
    Cells c = PlayfieldCells(g);
    if (!c.origin) return;
    for (int y = 0; y < c.height; ++y) std::memset(&c.at(0, y), 0, static_cast<size_t>(c.width));
    g.elementPresent[0] = 1;
}

void Rotate(GameState& g, bool clockwise) {
    Cells c = PlayfieldCells(g);
    if (!c.origin || c.width != c.height) return;
    int W = c.width, H = c.height;
    SDL_Surface* turned = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 8, 0, 0, 0, 0);
    if (!turned) return;  // no memory: the playfield stays as it was
    SDL_SetColors(turned, reinterpret_cast<SDL_Color*>(g.elementColour), 0, 256);
    uint8_t* to = static_cast<uint8_t*>(turned->pixels);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            int tx = clockwise ? H - 1 - y : y;
            int ty = clockwise ? x : W - 1 - x;
            to[ty * turned->pitch + tx] = c.at(x, y);
        }
    }
    UnlockScreen(g);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) c.at(x, y) = to[y * turned->pitch + x];
    LockScreen(g);
    SDL_FreeSurface(turned);
}
