// Simulation: the rule tables derived from the element properties, the
// per-step particle update with its interactions, and scripted events.
#pragma once

#include "services/game.h"

// BuildRuleTables: derives moveWeight, moveChance, deathChance,
// sprayDivisor, flowDivisor, gravityWeight and displaceChance from the
// properties and switches, reserves the frame ids 254 and 255, and pushes
// elementColour to the screen palette. Called after every change of rules.
void BuildRuleTables(GameState& g);

// SimulationStep: advances the playfield by one tick, in place: per-step
// tables, then every row against gravity, one NextRandom per row (plus one
// per interaction try). Needs up-to-date rule tables; writes the cells,
// elementPresent, elementInert, downStep and toggles scanFromRight. Never
// writes a frame cell that holds its frame value (a frame cell holding
// anything else is put back first). Does nothing without a screen.
void SimulationStep(GameState& g);

// RunEvent: runs every trigger of event index `event`, in table order, up to
// the first free trigger slot. Called at start-up for "Start", by the editor
// and by TickTimers.
void RunEvent(GameState& g, int event);
// TickTimers: counts the running timers down by one step and fires those
// that reach 0; does nothing while any keyboard modifier is active.
void TickTimers(GameState& g);
// DrawLineAction: the Draw Line action: n = |end - start| points from
// (x1, y1) toward (x2, y2), stopping short of the end; points outside the
// playfield are skipped (at no cost, however far away). Marks the element
// present; an element outside 0..255 draws nothing.
void DrawLineAction(GameState& g, int element, int x1, int y1, int x2, int y2);
// MoveBlock: copies the w x h cells at (x, y) to (destX, destY); with
// clearSource the source, but its first row and column, is emptied first.
// Both rectangles are cut alike at all four playfield edges: a cell is
// copied (and cleared) only if it and its destination are on the playfield.
// Overlaps move correctly; elementPresent is not changed.
void MoveBlock(GameState& g, int x, int y, int w, int h, int destX, int destY, bool clearSource);
// UpdatePresence: recomputes elementPresent from the cells.
void UpdatePresence(GameState& g);
