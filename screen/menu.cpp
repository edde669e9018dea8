// Menu rendering: the black strips around the playfield, the Wall/Void
// frame, the button columns and rows with their selection outlines, the hit
// list that pointer handling tests clicks against, and the status line.
//
// Sections:
//   1. Pixels, fills and outlines
//   2. Buttons and the hit list
//   3. RedrawMenu
//   4. Text and the status line
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SDL.h"
#include "SDL_ttf.h"
#include "services/platform.h"
#include "services/recording.h"
#include "services/services.h"
#include "screen/buttons.h"
#include "screen/guide.h"
#include "screen/hints.h"
#include "screen/screen.h"
#include "screen/stamps.h"

namespace {

// Menu orders outside 0..10000 hide a button: a modder's way of keeping an
// element or group in the rules without offering it.
const int kMaxMenuOrder = 10000;

int MapColour(const GameState& g, int r, int gr, int b) {
    return static_cast<int>(SDL_MapRGB(g.screen->format, static_cast<Uint8>(r),
                                       static_cast<Uint8>(gr), static_cast<Uint8>(b)));
}

// FillClipped: fills a rectangle given in ints, clipped to the screen first
// so that SDL's 16-bit rectangle fields never wrap.
void FillClipped(GameState& g, long x, long y, long w, long h, int colour) {
    SDL_Surface* s = g.screen;
    long x0 = std::max(0L, x), y0 = std::max(0L, y);
    long x1 = std::min(static_cast<long>(s->w), x + w), y1 = std::min(static_cast<long>(s->h), y + h);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_Rect r;
    r.x = static_cast<Sint16>(x0);
    r.y = static_cast<Sint16>(y0);
    r.w = static_cast<Uint16>(x1 - x0);
    r.h = static_cast<Uint16>(y1 - y0);
    SDL_FillRect(s, &r, static_cast<Uint32>(colour));
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Pixels, fills and outlines

void PutPixel(GameState&, SDL_Surface* target, int x, int y, int value) {
    if (!target || !target->pixels) return;
    if (x < 0 || y < 0 || x >= target->w || y >= target->h) return;
    static_cast<uint8_t*>(target->pixels)[y * target->pitch + x] = static_cast<uint8_t>(value);
}

void DrawOutline(GameState& g, SDL_Surface* target, int x, int y, int w, int h, int colour) {
    if (!target || w <= 0 || h <= 0) return;
    long right = std::min(static_cast<long>(x) + w, static_cast<long>(target->w));
    long bottom = std::min(static_cast<long>(y) + h, static_cast<long>(target->h));
    if (right <= x || bottom <= y) return;
    // Only the visible part is walked; PutPixel drops the rest.
    int x1 = static_cast<int>(right) - 1, y1 = static_cast<int>(bottom) - 1;
    for (int i = std::max(x, 0); i <= x1; ++i) {
        PutPixel(g, target, i, y, colour);
        PutPixel(g, target, i, y1, colour);
    }
    for (int j = std::max(y, 0); j <= y1; ++j) {
        PutPixel(g, target, x, j, colour);
        PutPixel(g, target, x1, j, colour);
    }
}

int PlayfieldPixel(const GameState& g, int x, int y) {
    if (!g.screen) return 0;
    if (x <= 39 || y <= 39) return 0;
    if (x >= g.playfieldWidth + 40 || y >= g.playfieldHeight + 40) return 0;
    return PlayfieldCells(g).at(x - kFrameOffset, y - kFrameOffset);
}

// ---------------------------------------------------------------------------
// 2. Buttons and the hit list

SDL_Surface* ButtonSurface(const GameState& g, int buttonId) {
    if (buttonId < 0 || buttonId >= kButtonIds) return nullptr;
    if (buttonId == kLastGroupSlot || buttonId == kLastElementSlot) return nullptr;
    int picture = g.buttonPicture[buttonId];
    if (picture < 0 || picture >= kPictureSlots) return nullptr;
    return g.pictureSurface[picture];
}

void DrawButton(GameState& g, int x, int y, SDL_Surface* picture, int colour, int kind, int index) {
    if (!g.screen || !picture) return;
    int w = picture->w, h = picture->h;
    // A full list or a position beyond the 16-bit rectangle fields keeps the
    // button out of the list: a wrapped rectangle would answer clicks at the
    // wrong place. Such a button lies far off the screen in any case.
    bool fitsRect = x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX &&
                    w >= 0 && w <= UINT16_MAX && h >= 0 && h <= UINT16_MAX;
    if (g.buttonCount < 0) g.buttonCount = 0;
    if (fitsRect && g.buttonCount < kMaxButtons) {
        int n = g.buttonCount;
        g.buttonRect[n] = ButtonRect{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                     static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
        g.buttonKind[n] = kind;
        g.buttonIndex[n] = index;
        g.buttonCount = n + 1;
    }
    // A button that would reach the screen's edge is not drawn but keeps its
    // place in the list: it can still be clicked where it would have been.
    if (x > 0 && y > 0 && static_cast<long>(x) + w < g.screen->w &&
        static_cast<long>(y) + h < g.screen->h) {
        UnlockScreen(g);
        SDL_Rect at;
        at.x = static_cast<Sint16>(x);
        at.y = static_cast<Sint16>(y);
        at.w = 0;
        at.h = 0;
        SDL_BlitSurface(picture, nullptr, g.screen, &at);
        LockScreen(g);
        DrawOutline(g, g.screen, x, y, w, h, colour);
    }
}

namespace {

// MenuOrder: the ids 0..254 to show, ascending by their order value, equal
// orders by id. `shown` filters the ids that have a button at all.
template <typename Shown>
int MenuOrder(const int* order, Shown shown, int* out) {
    int n = 0;
    for (int i = 0; i < 255; ++i)
        if (order[i] >= 0 && order[i] <= kMaxMenuOrder && shown(i)) out[n++] = i;
    std::stable_sort(out, out + n, [order](int a, int b) { return order[a] < order[b]; });
    return n;
}

void DrawGroupColumn(GameState& g, int white, int black) {
    int ids[255];
    int n = MenuOrder(g.groupMenuOrder, [&g](int i) { return ButtonSurface(g, i) != nullptr; }, ids);
    long cursor = 40;
    for (int k = 0; k < n; ++k) {
        int group = ids[k];
        SDL_Surface* picture = ButtonSurface(g, group);
        int y = static_cast<int>(std::min(cursor, static_cast<long>(INT16_MAX) + 1));
        DrawButton(g, 4, y, picture, group == g.drawgroup ? white : black, kButtonGroup, group);
        cursor += picture->h + 2;
    }
}

void DrawElementColumn(GameState& g) {
    int ids[255];
    // An element search with letters typed shows its matches from every
    // group instead of the current group.
    const bool filtered = g.guide.searching && g.guide.query[0];
    auto shown = [&g, filtered](int e) {
        bool listed = filtered ? SearchMatches(g, e) : g.elementGroup[e] != kNoGroup && g.elementGroup[e] == g.drawgroup;
        return listed && ButtonSurface(g, 256 + e) != nullptr;
    };
    int n = MenuOrder(g.elementMenuOrder, shown, ids);
    int from = 0;
    if (filtered) {
        // The best matches first, a page of them at a time.
        n = SearchMatchList(g, ids);
        from = std::clamp(g.guide.searchFirst, 0, std::max(n - 1, 0));
        n = from + SearchPageSize(g, ids, n, from);
    }
    long cursor = 40;
    int x = g.playfieldWidth + 44;
    for (int k = from; k < n; ++k) {
        int e = ids[k];
        SDL_Surface* picture = ButtonSurface(g, 256 + e);
        // Left button blue, middle red, right green, mixed where one element
        // serves several buttons.
        int colour = MapColour(g, e == g.drawtype2 ? 255 : 0, e == g.drawtype3 ? 255 : 0,
                               e == g.drawtype1 ? 255 : 0);
        int y = static_cast<int>(std::min(cursor, static_cast<long>(INT16_MAX) + 1));
        DrawButton(g, x, y, picture, colour, kButtonElement, e);
        cursor += picture->h + 2;
    }
}

void DrawToolRow(GameState& g, int white, int black) {
    long cursor = 44;
    int y = g.playfieldHeight + 43;
    for (int t = 0; t < kToolCount; ++t) {
        SDL_Surface* picture = ButtonSurface(g, kToolBase + t);
        if (!picture) continue;
        DrawButton(g, static_cast<int>(cursor), y, picture, t == g.drawbrush ? white : black,
                   kButtonTool, t);
        cursor += picture->w;
    }
}

void DrawSizeButtons(GameState& g, int white, int black) {
    long right = g.playfieldWidth + 36;
    int y = g.playfieldHeight + 43;
    if (g.sizeSlider) {
        SDL_Surface* picture = ButtonSurface(g, kSliderButton);
        if (!picture) return;
        int x = static_cast<int>(right - picture->w);
        DrawButton(g, x, y, picture, black, kButtonSize, 7);
        char number[32];
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(g.drawsize) + 1);
        DrawText(g, g.smallFont, number, x, g.playfieldHeight + 30 + picture->h, 255, false);
        return;
    }
    // Size 0 ("size7", the largest) ends at the right; size 6 is leftmost.
    for (int s = 0; s < 7; ++s) {
        SDL_Surface* picture = ButtonSurface(g, kSizeBase + s);
        if (!picture) continue;
        right -= picture->w;
        DrawButton(g, static_cast<int>(right), y, picture,
                   g.brushSize[s] == g.drawsize ? white : black, kButtonSize, s);
    }
}

void DrawCommandRow(GameState& g, int white, int black) {
    long cursor = 44;
    for (int k = 0; k < kCommandCount; ++k) {
        if (!CommandVisible(g, kCommands[k])) continue;
        SDL_Surface* picture = ButtonSurface(g, kCommands[k].button);
        if (!picture) continue;
        // A world that shows states outlines the buttons that are on, as
        // the chosen tool is outlined.
        DrawButton(g, static_cast<int>(cursor), 4, picture, CommandShowsState(g, k) ? white : black, kButtonCommand, k);
        cursor += picture->w + 4;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// 3. RedrawMenu

// The frame is part of the world: the sides and corners are always Wall,
// the top and bottom lines follow the border switch. A world with a floor
// keeps the line that things fall to (the bottom, or the top while gravity
// is reversed) Wall while the border is open, so the floor spans the whole
// width at any size and no command or event can take it away.
void DrawFrame(GameState& g) {
    if (!g.screen) return;
    int w = g.playfieldWidth, h = g.playfieldHeight;
    DrawOutline(g, g.screen, 39, 39, w + 2, h + 2, g.borderClosed ? kWall : kVoid);
    if (g.tools.floor && !g.borderClosed) {
        int floorRow = g.gravityDirection < 0 ? 39 : h + 40;
        for (int i = 40; i < w + 40; ++i) PutPixel(g, g.screen, i, floorRow, kWall);
    }
    for (int j = 39; j <= h + 40; ++j) {
        PutPixel(g, g.screen, 39, j, kWall);
        PutPixel(g, g.screen, w + 40, j, kWall);
    }
}

void RedrawMenu(GameState& g) {
    if (!g.screen) return;
    long W = g.playfieldWidth, H = g.playfieldHeight;
    int black = MapColour(g, 0, 0, 0);
    int white = MapColour(g, 255, 255, 255);

    UnlockScreen(g);
    FillClipped(g, 0, 0, 40, H + 40, black);
    FillClipped(g, W + 40, 0, W + 40, H + 40, black);
    FillClipped(g, 0, H + 40, 2 * W + 40, 40, black);
    FillClipped(g, 40, 0, W, 40, black);
    LockScreen(g);

    DrawFrame(g);

    g.buttonCount = 0;
    DrawGroupColumn(g, white, black);
    DrawElementColumn(g);
    DrawToolRow(g, white, black);
    DrawSizeButtons(g, white, black);
    DrawCommandRow(g, white, black);
    FlipScreen(g);
}

// ---------------------------------------------------------------------------
// 4. Text and the status line

int DrawText(GameState& g, _TTF_Font* font, const char* text, int x, int y, int value,
             bool intoPlayfield) {
    if (!font || !text || !text[0] || !g.screen) return 0;
    SDL_Color ink = {255, 255, 255, 0};
    SDL_Surface* image = TTF_RenderText_Solid(font, text, ink);
    if (!image) return 0;
    int width = image->w;
    long top = static_cast<long>(y) - image->h - TTF_FontDescent(font);
    long W = g.playfieldWidth, H = g.playfieldHeight;
    const uint8_t* pixels = static_cast<const uint8_t*>(image->pixels);
    bool marked = false;
    for (int i = 0; i < image->w; ++i) {
        long tx = static_cast<long>(x) + i;
        for (int j = 0; j < image->h; ++j) {
            if (pixels[j * image->pitch + i] == 0) continue;
            long ty = top + j;
            if (intoPlayfield) {
                if (tx <= 39 || tx >= W + 40 || ty <= 39 || ty >= H + 40) continue;
                uint8_t& cell = PlayfieldCells(g).at(static_cast<int>(tx) - kFrameOffset,
                                                     static_cast<int>(ty) - kFrameOffset);
                if (g.tools.emptyOnly && cell != 0) continue;  // painting only into empty cells
                cell = static_cast<uint8_t>(value);
                marked = true;
            } else if (tx >= 0 && ty >= 0 && tx < g.screen->w && ty < g.screen->h) {
                // Onto the menu only: a number wider than its slider would
                // otherwise punch holes into the frame and write cells.
                if (tx >= 39 && tx <= W + 40 && ty >= 39 && ty <= H + 40) continue;
                PutPixel(g, g.screen, static_cast<int>(tx), static_cast<int>(ty), value);
            }
        }
    }
    if (marked) g.elementPresent[value & 0xFF] = 1;
    SDL_FreeSurface(image);
    return width;
}

std::string FormatStatusLine(const GameState& g, int stepsPerSecond, int cell) {
    char line[1024];
    std::snprintf(line, sizeof line, "Resolution: %ld x %ld FPS: %ld Draw: %.256s Mouse: %.256s",
                  static_cast<long>(g.playfieldWidth), static_cast<long>(g.playfieldHeight),
                  static_cast<long>(stepsPerSecond), g.elementName[g.drawtype1 & 0xFF],
                  g.elementName[cell & 0xFF]);
    // The modes show for as long as they are on; off, the line is the plain
    // one. The recording's clock leads, so no narrow window cuts it off.
    std::string text = RecorderClock(g) + line + CellInfo(g, cell);
    if (g.tools.emptyOnly) text += "  [Into empty only]";
    if (!g.recorder && g.recordingNews && !g.recordingNews->note.empty() &&
        static_cast<int>(g.recordingNews->noteUntilMs - gPlatform.tick()) > 0) {
        // Where the last recording and its GIF went, for a few seconds in
        // place of the line: after it, a small window would cut it off.
        return g.recordingNews->note;
    }
    // A stamp mode says what the pointer does while it lasts.
    return text + StampStatus(g) + TypingStatus(g) + NoteStatus(g);
}

std::string RecorderClock(const GameState& g) {
    if (!g.recorder) return "";
    unsigned seconds = (gPlatform.tick() - g.recorder->startedMs) / 1000;
    char clock[48];
    std::snprintf(clock, sizeof clock, "%s %u:%02u  ", Recording(g) ? "REC" : "PLAY", seconds / 60, seconds % 60);
    return clock;
}

std::string StatusLineText(const GameState& g, int stepsPerSecond, int pointerX, int pointerY) {
    if (g.guide.searching) return SearchLine(g);
    std::string line = HoverText(g, pointerX, pointerY);
    // A button's words do not hide a recording's clock.
    if (!line.empty()) return RecorderClock(g) + line;
    return FormatStatusLine(g, stepsPerSecond, PlayfieldPixel(g, pointerX, pointerY));
}

// KeepStatusMore: in a world that continues the status line, what does not
// fit the window goes to g.guide.statusMore, drawn over the playfield's
// top edge when the screen is presented.
static void KeepStatusMore(GameState& g, std::string* line) {
    g.guide.statusMore[0] = 0;
    if (!g.guide.statusWrap || !g.screen) return;
    StatusParts parts = SplitStatusLine(*line, g.screen->w - 6, StatusTextWidth, g);
    *line = parts.first;
    const size_t n = std::min(parts.rest.size(), sizeof g.guide.statusMore - 1);
    std::memcpy(g.guide.statusMore, parts.rest.data(), n);
    g.guide.statusMore[n] = 0;
}

void DrawStatusLine(GameState& g, int stepsPerSecond, int pointerX, int pointerY) {
    if (!g.screen) return;
    std::string line = StatusLineText(g, stepsPerSecond, pointerX, pointerY);
    KeepStatusMore(g, &line);
    SDL_Surface* text = nullptr;
    if (g.smallFont) {
        SDL_Color white = {255, 255, 255, 0};
        text = TTF_RenderText_Solid(g.smallFont, line.c_str(), white);
    }
    long top = static_cast<long>(g.playfieldHeight) + 80;
    FillClipped(g, 0, top, 5000, 15, MapColour(g, 0, 0, 0));
    FillClipped(g, 0, top, 5000, 1, 255);
    if (text) {
        if (top <= INT16_MAX) {
            SDL_Rect at;
            at.x = 3;
            at.y = static_cast<Sint16>(top);
            at.w = 0;
            at.h = 0;
            SDL_BlitSurface(text, nullptr, g.screen, &at);
        }
        SDL_FreeSurface(text);
    }
}
