// The working state of one configuration read and the statement handlers
// (internal to config/).
//
// Each ReadConfig call, also each nested one for an Include, has its own
// ReadState: the scanner over its text and the names that are resolved only
// once the whole file has been read (interaction partners, die-to elements,
// the draw settings), so a file may name elements it defines further down.
#pragma once

#include <string>
#include <vector>

#include "services/game.h"
#include "config/scanner.h"

enum : int {
    kMaxPendingInteractions = 10000,  // Interaction statements in one file
};

struct PendingInteraction {
    std::string text;  // what followed the keyword on its line
    int line;          // the statement's line, for messages
};

struct ReadState {
    GameState* game;
    const char* path;         // file name or text label, for messages
    std::string folder;       // folder of the file being read ("" for a text): where its names are looked for first
    ConfigScanner scanner;
    int statementLine;        // line of the statement being read
    bool* dieToMissing;       // set when a die-to name is no element (never null)
    std::vector<PendingInteraction> pendingInteractions;
    std::vector<std::string> pendingDieTo;  // 256 names, one per element id
    std::string pendingDrawGroup;
    std::string pendingDrawType[3];
};

// What a statement handler leaves to the statement loop.
enum StatementResult : int {
    kStatementDone,    // carried out, or stopped by the scanner (the loop checks its status)
    kStatementFailed,  // an error has been shown; the read ends with false
};

// ReadOneConfig: ReadConfig with the die-to flag always present; used for
// the outermost read and for every Include. An Include passes the folder of
// its file (`includer`): the file is then found with LocateConfigFile; the
// outermost file (null) is opened by its path as given.
bool ReadOneConfig(GameState& g, const char* path, const char* text, bool* dieToMissing,
                   const std::string* includer = nullptr);

// RunStatement: carries out the statement that starts with `keyword`,
// shows an unrecognised keyword as an error.
StatementResult RunStatement(ReadState& st, const std::string& keyword);

// ResolveEndOfFile: the deferred work once a file has been read to its
// end: interactions, die-to names, rule tables, draw settings, and the
// check that the outermost read defined an element.
bool ResolveEndOfFile(ReadState& st);

// ReaderMessage: ShowMessage with a printf-style text of any length.
void ReaderMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

