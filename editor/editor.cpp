// The Element Editor (not written yet).
#include "editor/editor.h"

void OpenEditor(GameState&) {}
void EditorSpeedChanged(GameState&) {}
