// The services the layers below start-up share: a view of the cells inside
// the screen surface, the screen's lock and palette. The simulation
// and the configuration language include this, never app/app.h, and see no
// SDL type: the surface stays an opaque pointer inside GameState.
#pragma once

#include "services/game.h"

// PlayfieldCells: a view of the cells inside the screen surface; all zero
// (null origin) without a screen.
Cells PlayfieldCells(const GameState& g);

// The screen stays locked for direct pixel access; these bracket every blit
// and flip (FlipScreen, screen/screen.h). Without a screen they do nothing.
void UnlockScreen(GameState& g);
void LockScreen(GameState& g);
// SetScreenPalette: palette entries 0..255 from elementColour (if a screen exists).
void SetScreenPalette(GameState& g);
