// Simulation: the rule tables derived from the element properties, the
// per-step particle update with its interactions, and scripted events.
#pragma once

#include "app/game.h"

// BuildRuleTables: derives moveWeight, moveChance, deathChance,
// sprayDivisor, flowDivisor, gravityWeight and displaceChance from the
// properties and switches, reserves the frame ids 254 and 255, and pushes
// elementColour to the screen palette. Called after every change of rules.
void BuildRuleTables(GameState& g);

// SimulationStep: advances the playfield by one tick, in place.
// Needs a screen with its frame drawn and up-to-date rule tables.
void SimulationStep(GameState& g);

// RunEvent: runs every trigger of event index `event`, in table order.
void RunEvent(GameState& g, int event);
// TickTimers: counts the running timers down by one step and fires those
// that reach 0; does nothing while any keyboard modifier is active.
void TickTimers(GameState& g);
// DrawLineAction: the Draw Line action: n points from (x1, y1) toward
// (x2, y2), stopping short of the end, clipped to the playfield.
void DrawLineAction(GameState& g, int element, int x1, int y1, int x2, int y2);
// MoveBlock: copies the w x h cells at (x, y) to (destX, destY), clipped to
// the playfield; with clearSource the source (but its first row and column)
// is emptied first.
void MoveBlock(GameState& g, int x, int y, int w, int h, int destX, int destY, bool clearSource);
// UpdatePresence: recomputes elementPresent from the cells.
void UpdatePresence(GameState& g);
