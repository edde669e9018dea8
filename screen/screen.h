// Playfield screen and input: the menu frame and status line, what the
// mouse and keyboard do, and the brushes.
#pragma once

#include "app/game.h"

struct SDL_Surface;

// --- Menu rendering -------------------------------------------------------

// RedrawMenu: blanks the four strips, draws the Wall/Void frame, every
// button with its selection outline, rebuilds the hit list, and flips.
void RedrawMenu(GameState& g);
// DrawStatusLine: the status line under the bottom strip; does not flip.
void DrawStatusLine(GameState& g, int stepsPerSecond, int pointerX, int pointerY);
// DrawButton: draws one button (if it fits the screen) and appends it to the
// hit list in any case.
void DrawButton(GameState& g, int x, int y, SDL_Surface* picture, int colour, int kind, int index);
// DrawOutline: one-pixel rectangle outline, clipped at the right and bottom.
void DrawOutline(GameState& g, SDL_Surface* target, int x, int y, int w, int h, int colour);
// PutPixel: writes one byte; the caller guarantees the position is inside.
void PutPixel(GameState& g, SDL_Surface* target, int x, int y, int value);
// PlayfieldPixel: the cell under a window position, 0 outside the playfield.
int PlayfieldPixel(const GameState& g, int x, int y);
// DrawText: stamps the glyph pixels of `text` as `value` with the baseline
// at y; into the playfield only onto cells. Returns the rendered width.
int DrawText(GameState& g, struct _TTF_Font* font, const char* text, int x, int y, int value,
             bool intoPlayfield);

// --- Pointer, keyboard, commands -------------------------------------------

// HandlePointer: a press (pressed) or a held button at a window position:
// paints, places the text cursor, or runs the buttons hit.
void HandlePointer(GameState& g, int x, int y, bool pressed);
// HandleKey: stamps a typed character (1..127) with the text tool.
void HandleKey(GameState& g, int code);
// SetDrawSize: drawsize = size, redraw, reopen textFont at that size.
void SetDrawSize(GameState& g, int size);
// SetSpeed: speed = steps per second; moves the editor's speed slider.
void SetSpeed(GameState& g, int speed);
// SelectElement: button 1 left, 2 middle, 3 right.
void SelectElement(GameState& g, int element, int button);
void SelectGroup(GameState& g, int group);
void SelectTool(GameState& g, int tool);
// ClearPlayfield: every cell empty; no redraw.
void ClearPlayfield(GameState& g);
// Rotate: turns a square playfield by 90 degrees; nothing otherwise.
void Rotate(GameState& g, bool clockwise);

// --- Brushes ---------------------------------------------------------------

// PaintStroke: paints one pointer sample by the modifier keys (rectangles,
// lines, dabs), then both stroke points become (x, y).
void PaintStroke(GameState& g, int x, int y, int element, bool pressed);
// PaintBrush: stamps the current tool's shape once, centred at (x, y).
void PaintBrush(GameState& g, int x, int y, int element);
// ResetStrokeState: forget the stroke points (the next point sets both).
void ResetStrokeState();
