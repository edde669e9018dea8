// The world folder the game runs in.
//
// From the source tree (and the build folder) the game runs in the folder
// it was started in: ./run starts it in world/. An installed game finds the
// world shipped beside it (bin/../share/moraplex/world), which belongs to
// root and is read-only, so every user gets a copy of it in their own data
// folder and the game runs there: SAVE's default folder, the Element
// Editor's writes and config.cfg are then the user's own.
//
// A newer shipped world (after an upgrade) reaches a user's copy file by
// file, without touching anything the user made: the copy keeps a manifest
// (kShippedManifest) of what each file held when it came from the shipped
// world, and on every start
//   - a file the user never changed (it still holds what was copied) is
//     replaced by the newer shipped file;
//   - a file the user changed or deleted stays as the user left it;
//   - a file new in the shipped world is added unless the user already has a
//     file of that name;
//   - files the user made (saved games, written configurations) and files
//     no longer shipped are never touched;
//   - a world that a newer version of the game copied or updated is left
//     as it is, so two installed versions do not take turns replacing the
//     user's unchanged files with their own.
#pragma once

#include <string>

// The manifest inside a user's world: a first line "# copied by moraplex
// VERSION" naming the game that copied the files, then one line per file
// copied from the shipped world, "CRC32 SIZE PATH" (CRC in hex, PATH
// relative to the world).
extern const char* const kShippedManifest;

// FindShippedWorld: the shipped world of an executable at exePath: the
// executable's folder joined with fromBin (the path from the installation's
// bin folder to its world, fixed at build time; an absolute one is taken as
// it is), provided it holds a config.cfg. "" when there is none, which is the
// case for a game run from its build folder.
std::string FindShippedWorld(const std::string& exePath, const std::string& fromBin);

// UserWorldFolder: $XDG_DATA_HOME/moraplex/world; with XDG_DATA_HOME unset,
// empty or relative (the XDG rules ignore a relative one)
// $HOME/.local/share/moraplex/world. "" when neither gives an absolute path.
std::string UserWorldFolder(const char* xdgDataHome, const char* home);

// PrepareUserWorld: makes `user` the user's copy of `shipped` for the game
// of `version`. When `user` does not exist, copies the whole shipped world
// there (through a staging folder of its own beside it, every file synced
// before the manifest lists it, so an interrupted copy never looks
// finished) with its manifest; otherwise brings it up to date by the rules
// above, unless a newer version copied it. Starts at once take turns (a
// lock file <user>.lock); a start that finds the world another completed
// takes it. Returns false with a reason in *error when the copy cannot be
// made or `user` is not a folder; a single file that cannot be updated is
// left as it is.
bool PrepareUserWorld(const std::string& shipped, const std::string& user, const std::string& version,
                      std::string* error);

// ResetUserWorld: puts the user's world aside (renamed to
// <user>.before-reset-<date and time>, nothing deleted; *aside names it, ""
// when there was none) and copies the shipped world anew. False with a
// reason in *error.
bool ResetUserWorld(const std::string& shipped, const std::string& user, const std::string& version,
                    std::string* aside, std::string* error);

// FindWorlds: for an installed game (FindShippedWorld of the running
// executable), the shipped world and the user's world folder (UserWorldFolder
// of the environment, or of the password entry's home; "" when none).
// False for a game that runs from its source tree or build folder.
bool FindWorlds(const char* worldFromBin, std::string* shipped, std::string* user);

// EnterWorldFolder: called once at start-up, before config.cfg is read. For
// an installed game, prepares the user's world and makes it the working
// directory, and names it in *userWorld (may be null; "" for a game that
// runs where it was started); otherwise changes nothing. Returns false
// after a message when the installed game has no world it can run in; the
// process then ends with exit code 1.
bool EnterWorldFolder(const char* worldFromBin, const std::string& version, std::string* userWorld);
