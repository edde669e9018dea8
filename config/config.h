// Configuration language: reading configuration text into the game state,
// button pictures, and writing the editable rules back as text.
#pragma once

#include <string>

#include "services/game.h"

// The reading position inside a configuration text (config/scanner.h).
struct ConfigScanner;

// ResetRules: empties the rule set so that a configuration can be read into
// it. Frees every picture surface. Leaves cells and drawing settings alone.
void ResetRules(GameState& g);

// ReadConfig: reads one configuration into the rules, from the file `path`
// (relative to the working directory) or, when `text` is given, from that
// text with `path` as its label. Each path is read at most once between two
// ResetRules; a repeat returns true at once. Shows every error with
// ShowMessage and returns false; what was stored before the error stays.
// A die-to name that is no element fails the whole read (also from inside
// an Include) and sets *dieToMissing when given: start-up then ends with
// exit code 13, the Element Editor restores its backup. Names, paths and
// keywords over 255 characters are reported as errors, never cut.
bool ReadConfig(GameState& g, const char* path, const char* text = nullptr,
                bool* dieToMissing = nullptr);

// FindElement: id 0..254 of the first element with this exact name; -1 for
// "All"; -2 when no element has it.
int FindElement(const GameState& g, const char* name);
// FindGroup: index 0..254 of the first group with this name; -1 for "None";
// -2 when no group has it.
int FindGroup(const GameState& g, const char* name);
// FindEvent: index of the event with this name, -1 when there is none.
int FindEvent(const GameState& g, const char* name);
// CleanDescription: a description as the status line can show it and the
// writer can write it on one line: control characters become blanks, blanks
// at either end are dropped, and it is cut to kInfoSize - 1 bytes between
// two characters (UTF-8 or Latin-1, services/text.h), its blanks at the cut
// dropped too. Cleaning a cleaned text gives it back unchanged.
std::string CleanDescription(const std::string& text);
// CopyName: a name into a fixed text field of `capacity` bytes, cut to
// fit; the rest of the field is zeroed. Used by the reader and the editor.
void CopyName(char* field, size_t capacity, const std::string& name);

// ReadPicture: makes one picture from its words (kind and source) and
// returns its number, -1 when no image could be made, or 0 (after "Too
// many pictures") when the table is full. Without `kind` the kind word is
// read from `scanner`, without `source` the source word; a HEX picture
// always reads its colour from `scanner`. The Element Editor passes kind
// and source and no scanner.
// A Text or File source over 255 characters makes no picture; a HEX source
// keeps its first 256 characters (missing digits draw nothing). A File
// picture is looked for with LocateConfigFile as "img/" and its name, from
// `folder` (the folder of the configuration that names it; null or "" for
// none, as for the editor).
int ReadPicture(GameState& g, ConfigScanner* scanner, const char* kind, const char* source,
                const char* folder = nullptr);

// FreePictures: frees every picture surface and empties its slot; called by
// ResetRules before a new rule set is read.
void FreePictures(GameState& g);

// LocateConfigFile: where a relative file named by a configuration (an
// Include, "img/" and a picture's name) is found: in `folder` (the folder of
// the file that names it; "" for a text or none), else in the working
// directory, else in the folder the game started in; the first regular file
// wins. When none is found, or the name is absolute, the name itself.
std::string LocateConfigFile(const GameState& g, const std::string& folder, const std::string& name);

// WriteConfig: writes the editable rules (groups, elements, interactions)
// as configuration text, headed by "Include menuitems" and "Include
// settings". With a path the text goes to that file through ReplaceFile
// (services/files.h: a file the user may not write is refused, a failure keeps
// the old file whole); otherwise into *text. Returns false, with the reason
// in *error when given, if the file could not be written.
bool WriteConfig(const GameState& g, const char* path, std::string* text,
                 std::string* error = nullptr);
