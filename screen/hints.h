// What a world may show a player beyond the plain menu and status line:
// the brush's outline under the pointer and the text caret, the state and
// description of the cell under the pointer, short notes after keys that
// change nothing visible, and a status line too wide for the window
// continued over the playfield's top edge. Each is off until the world
// turns it on ("Set brushoutline 1", "Set cellinfo 1", "Set notes 1",
// "Set statuswrap 1"); off, the picture and the status line are the plain
// ones.
//
// Everything drawn here goes onto the presented picture only: the cells
// under it are kept and put back after the flip, so no cell, no saved game
// and no stamp ever holds an outline or a hint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/game.h"

// --- Drawing over the cells, and taking it back ---------------------------------

// One cell drawn over: its place in the cells (y * width + x) and the value
// it held.
struct CoveredCell {
    int64_t at;
    uint8_t value;
};
// RestoreCells: puts the covered cells back, newest first, so a cell drawn
// over twice gets its first value. Entries outside the cells (the
// playfield resized meanwhile) are dropped.
void RestoreCells(GameState& g, const std::vector<CoveredCell>& under);

// --- The brush outline and the caret ---------------------------------------------

// DrawBrushOutline: the outline of what a click at (px, py) (window
// coordinates) would paint with the current tool and size: the disc's or
// the ring's circle, a box around either line, the sprinkle's square, or
// for the text tool a caret where the letter would stand. With a text
// cursor placed, also the caret where the next letter goes. Draws only
// where the world asks for it, no stamp mode is on, and (px, py) lies on
// the cells; the cells it covers go into *under. True when it drew.
bool DrawBrushOutline(GameState& g, int px, int py, std::vector<CoveredCell>* under);
// TypingStatus: the status line's words while the text cursor is placed
// in a world with outlines ("" otherwise).
std::string TypingStatus(const GameState& g);

// --- The cell under the pointer -----------------------------------------------------

// ElementState: "solid", "powder", "liquid", "gas", "fire" or "life" for
// element e, from its rules: fire burns out and sets what it touches
// burning; life does not fall and grows into what it touches; the rest by
// weight (rising: gas; staying: solid) and slide (a powder's grains slide
// at most one cell, a liquid's further). "" for Empty (id 0) and ids outside the table.
const char* ElementState(const GameState& g, int e);
// CellInfo: what the status line adds after the name of the cell under the
// pointer: " (state): description", or "" where the world does not ask
// for it or the cell is Empty.
std::string CellInfo(const GameState& g, int cell);

// --- Notes ----------------------------------------------------------------------------

enum : unsigned { kNoteMs = 4000 };  // how long a note stays on the status line
// SetNote: the status line says `text` for a few seconds (only where the
// world asks for notes).
void SetNote(GameState& g, const std::string& text);
// NoteStatus: "  [note]" while a note is shown, "" otherwise.
std::string NoteStatus(const GameState& g);

// --- A status line too wide for the window -------------------------------------------

// SplitStatusLine: the part of `line` that fits `width` pixels when drawn
// with `measure` (the status line) and the rest (""), broken at the widest
// double space, else a single space, else a character that fits. Without
// a measure everything fits.
struct StatusParts {
    std::string first, rest;
};
StatusParts SplitStatusLine(const std::string& line, int width, int (*measure)(const GameState&, const std::string&),
                            const GameState& g);
// StatusTextWidth: the status line font's width of text, 0 without a font.
int StatusTextWidth(const GameState& g, const std::string& text);
// DrawStatusMore: draws what the status line could not hold (g.guide.statusMore)
// in lines over the playfield's top edge, keeping the cells it covers.
bool DrawStatusMore(GameState& g, std::vector<CoveredCell>* under);
