// Shared set-up of the fuzz targets: SDL under its dummy video driver, the
// fonts, a recording message hook, one reusable GameState, and a scratch
// folder that every file the game opens for reading must stay inside.
//
// Each target calls FuzzInit from LLVMFuzzerInitialize and brackets every
// input with EnterScratch / LeaveScratch: the game looks up relative paths
// ("config.cfg", "img/...", included files) from the working directory,
// while libFuzzer's own corpus paths are relative to the folder it was
// started in.
#pragma once

#include <string>
#include <vector>

#include "services/game.h"

// FuzzInit: starts SDL (dummy video) and SDL_ttf, opens the fonts, installs
// the message recorder and makes the scratch folder with its img/ pictures.
// Exits the process if any of that fails.
void FuzzInit();

// FreshGame: the one GameState, emptied to what a new game holds before it
// reads a configuration: zero-filled, start-up values, rules reset. Fonts
// are kept; there is no screen until SetPlayfieldSize.
GameState& FreshGame();

// Messages shown since the last FreshGame.
extern std::vector<std::string> gFuzzMessages;

// EnterScratch / LeaveScratch: the working directory becomes the scratch
// folder, and back. While inside, opening for reading any path that is
// absolute or climbs out with ".." fails as if the file were missing.
void EnterScratch();
void LeaveScratch();
// The scratch folder (absolute).
const std::string& ScratchPath();

// WriteScratchFile: a file of the scratch folder with this content; the
// name must be plain (SafeFileName). RemoveScratchFiles deletes every file
// written so since the last call.
void WriteScratchFile(const std::string& name, const std::string& content);
void RemoveScratchFiles();
// SafeFileName: the bytes of `raw` usable as a plain file name (letters,
// digits, '.', '_', '-'; at most 40), or "" when nothing usable is left.
std::string SafeFileName(const std::string& raw);

// FuzzCheck: a broken invariant found by a target: prints it and aborts, so
// libFuzzer keeps the input as a crash.
#define FuzzCheck(condition, ...)                                     \
    do {                                                              \
        if (!(condition)) FuzzFail(__FILE__, __LINE__, #condition, __VA_ARGS__); \
    } while (0)
[[noreturn]] void FuzzFail(const char* file, int line, const char* condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// CheckRuleInvariants: every table index the rest of the game takes from
// the rules is inside its table (what a configuration may leave behind).
void CheckRuleInvariants(const GameState& g);
// CheckDerivedTables: after BuildRuleTables, no divisor is 0 and nothing
// mobile can pass a Wall.
void CheckDerivedTables(const GameState& g);
