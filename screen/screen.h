// Playfield screen and input: the menu frame and status line, what the
// mouse and keyboard do, and the brushes.
//
// Everything here works in window coordinates: cell (x, y) of the playfield
// is window pixel (x + 40, y + 40). The screen surface is expected to be
// "locked" (direct pixel access) on entry; operations that blit or flip
// unlock it around that and lock it again before they return.
#pragma once

#include <string>

#include "services/game.h"

struct SDL_Surface;
struct _TTF_Font;

// --- The window (screen/window.cpp) ---------------------------------------------

// SetPlayfieldSize: (re)opens the window for a width x height playfield,
// keeping the top-left cells that fit; new cells are empty. Sets the palette
// and redraws the menu. Returns false (after a message) when SDL gives no
// video surface; the old size and cells are then kept where possible.
bool SetPlayfieldSize(GameState& g, int width, int height);
// FlipScreen: unlocks the screen, shows it (with the magnifier, if open)
// and locks it again. Without a screen it does nothing.
void FlipScreen(GameState& g);

// --- Menu rendering (screen/menu.cpp) ----------------------------------------

// RedrawMenu: blanks the four strips, draws the Wall/Void frame, every
// button with its selection outline, rebuilds the hit list, and flips.
// Does nothing without a screen.
void RedrawMenu(GameState& g);
// DrawFrame: the frame around the cells (Wall sides; top and bottom Wall
// or Void by the border switch, the floor row Wall under "Set floor").
// Does nothing without a screen.
void DrawFrame(GameState& g);
// DrawStatusLine: the status line under the bottom strip; does not flip.
// Called by the main loop with the screen unlocked.
void DrawStatusLine(GameState& g, int stepsPerSecond, int pointerX, int pointerY);
// FormatStatusLine: the status text for a step count and the cell value under
// the pointer ("Resolution: ... Mouse: <name>").
std::string FormatStatusLine(const GameState& g, int stepsPerSecond, int cell);
// StatusLineText: the whole status line for the pointer at (x, y): the
// open search, or the words of the button under the pointer (after the
// recording's clock), or the plain line.
std::string StatusLineText(const GameState& g, int stepsPerSecond, int pointerX, int pointerY);
// RecorderClock: "REC m:ss  " while recording, "PLAY m:ss  " while playing
// back, "" otherwise: the status line starts with it.
std::string RecorderClock(const GameState& g);
// DrawButton: draws one button (if it fits inside the screen) and appends it
// to the hit list in any case while the list has room. A null picture draws
// and records nothing.
void DrawButton(GameState& g, int x, int y, SDL_Surface* picture, int colour, int kind, int index);
// DrawOutline: one-pixel rectangle outline on `target`, clipped to it.
void DrawOutline(GameState& g, SDL_Surface* target, int x, int y, int w, int h, int colour);
// PutPixel: writes one byte of an 8-bit surface; positions outside it are
// ignored.
void PutPixel(GameState& g, SDL_Surface* target, int x, int y, int value);
// PlayfieldPixel: the cell under a window position, 0 outside the playfield.
int PlayfieldPixel(const GameState& g, int x, int y);
// DrawText: stamps the glyph pixels of `text` as `value` with the baseline
// at y. Into the playfield it writes only cells (and marks the element
// present); onto the screen anywhere inside the surface. Returns the
// rendered width, 0 when nothing could be rendered (no font, empty text).
int DrawText(GameState& g, struct _TTF_Font* font, const char* text, int x, int y, int value,
             bool intoPlayfield);
// ButtonSurface: the picture a ButtonId names, or null when it names none
// (no picture number, or no surface behind it).
SDL_Surface* ButtonSurface(const GameState& g, int buttonId);

// --- Pointer, keyboard, commands (screen/pointer.cpp) ----------------------

// HandlePointer: a press (pressed) or a held button at a window position:
// paints, places the text cursor, or runs the buttons hit.
void HandlePointer(GameState& g, int x, int y, bool pressed);
// InsidePlayfield: the pointer's playfield test (row 40 is outside, the
// bottom frame row H + 40 inside).
bool InsidePlayfield(const GameState& g, int x, int y);
// PaintElementForMask: the element a button mask paints with.
int PaintElementForMask(const GameState& g, int mask);
// HandleKey: stamps a typed character (1..127) with the text tool.
void HandleKey(GameState& g, int code);
// SetDrawSize: drawsize = size, redraw, reopen textFont at that size (none
// for sizes the font cannot take).
void SetDrawSize(GameState& g, int size);
// SetTextFontPath: the font file SetDrawSize opens ("font.ttf" in the
// working directory when null or empty; tests point it at their font).
// False, changing nothing, for a path longer than kFontPathSize - 1.
bool SetTextFontPath(GameState& g, const char* path);
// SliderSize: the brush size a click d pixels right of the left edge of a
// slider w pixels wide selects.
int SliderSize(int d, int w);
// SetSpeed: speed = steps per second; moves the editor's speed slider.
void SetSpeed(GameState& g, int speed);
// SelectElement: button 1 left (also selects the element's group), 2
// middle, 3 right; then redraws. Ids outside 0..255 are ignored.
void SelectElement(GameState& g, int element, int button);
// SelectGroup: shows group g; drawtype1 becomes its lowest element 0..100
// (100 when it has none there); redraws.
void SelectGroup(GameState& g, int group);
// SelectTool: drawbrush = t; redraws.
void SelectTool(GameState& g, int tool);
// ClearPlayfield: every cell empty; no redraw.
void ClearPlayfield(GameState& g);
// Rotate: turns a square playfield by 90 degrees; nothing otherwise.
void Rotate(GameState& g, bool clockwise);

// --- Brushes (screen/brushes.cpp) ----------------------------------------------

// PaintStroke: paints one pointer sample by the modifier keys (rectangles,
// lines, dabs) from the stroke points in g.input, then both become (x, y).
// True when some cell now holds another element than before.
bool PaintStroke(GameState& g, int x, int y, int element, bool pressed);
// PaintBrush: stamps the current tool's shape once, centred at (x, y),
// clipped to the cells; marks the element present.
void PaintBrush(GameState& g, int x, int y, int element);
// StartStroke: the first point a game ever receives sets both stroke
// points (g.input); later calls do nothing.
void StartStroke(GameState& g, int x, int y);
// SetStrokeAnchor / SetStrokePoints: move the anchor, or both points.
void SetStrokeAnchor(GameState& g, int x, int y);
void SetStrokePoints(GameState& g, int x, int y);
