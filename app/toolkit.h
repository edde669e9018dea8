// The wxWidgets side of the platform layer: message boxes, file dialogs,
// the Element Editor and the toolkit's message pump, installed into the
// platform hooks by the game executable.
#pragma once

// InstallToolkitHooks: route ShowMessage, file dialogs, the editor and the
// pump through wxWidgets. Needs a running wxApp.
void InstallToolkitHooks();

class wxString;

// ToolkitMessageText: the text a message box shows for the bytes `text`:
// UTF-8 as such, anything else as Latin-1 (never an empty box).
wxString ToolkitMessageText(const char* text);
