// The Element Editor: a non-modal window that edits the rules of the
// running game.
#pragma once

#include "app/game.h"

// OpenEditor: the "config" command: creates the editor once, refills every
// control from the game state and shows it.
void OpenEditor(GameState& g);
// EditorSpeedChanged: the speed changed through the menu; moves the
// editor's speed slider if the editor exists.
void EditorSpeedChanged(GameState& g);
