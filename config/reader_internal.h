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

// An On Draw statement of an included file whose element was not defined
// yet: the files that include it may define it further down.
struct PendingDraw {
    int trigger;       // the Trigger record, inert until the element is found
    std::string element;
    std::string path;  // the statement's file and line, for the message
    int line;
};

struct ReadState {
    GameState* game;
    ReadState* includer;      // the read of the file that includes this one; null for the outermost
    int tableIndex;           // this file's entry in includedFiles
    const char* path;         // file name or text label, for messages
    std::string folder;       // folder of the file being read ("" for a text): where its names are looked for first
    ConfigScanner scanner;
    int statementLine;        // line of the statement being read
    bool* dieToMissing;       // set when a die-to name is no element (never null)
    std::vector<PendingInteraction> pendingInteractions;
    std::vector<std::string> pendingDieTo;  // 256 names, one per element id
    // The draw settings, resolved at the file's end. A name an included file
    // leaves unresolved is handed here and tried again at this file's end;
    // a name this file sets itself (own) is not replaced by a handed one.
    std::string pendingDrawName[4];  // drawgroup, drawtype1, drawtype2, drawtype3
    bool ownDrawName[4] = {false, false, false, false};
    std::vector<PendingDraw> pendingDraws;  // kept by the outermost read, resolved at its end
};

// What a statement handler leaves to the statement loop.
enum StatementResult : int {
    kStatementDone,    // carried out, or stopped by the scanner (the loop checks its status)
    kStatementFailed,  // an error has been shown; the read ends with false
};

// ReadOneConfig: ReadConfig with the die-to flag always present; used for
// the outermost read and for every Include. An Include passes the read of
// its file (`includer`): the file is then found with LocateConfigFile from
// that file's folder; the outermost file (null) is opened by its path as
// given. A file already read since the reset (the same file, however named)
// is skipped.
bool ReadOneConfig(GameState& g, const char* path, const char* text, bool* dieToMissing,
                   ReadState* includer = nullptr);

// OutermostRead: the read at the top of the chain of includes.
ReadState& OutermostRead(ReadState& st);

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

