// The menu's fixed buttons as tables: the Icon keyword of every tool, size
// and command button, and what each command does. The configuration reader
// looks keywords up here, the menu draws the command row from the table and
// the pointer runs its actions, so a command is one row of kCommands.
//
// Adding a command:
//   1. Take the next free ButtonId (kCommandBase + the row's index; the
//      ids up to kButtonIds - 1 are free) and append a row to kCommands in
//      screen/buttons.cpp: its Icon keyword, that ButtonId, the action for
//      each mouse button (null: nothing), when it is shown, and whether the
//      click ends with it.
//   2. A new command that an older configuration knows nothing of should
//      be kShownWithPicture, so that the menu stays as it was until a
//      configuration gives it a picture with "Icon <keyword> ...".
//   3. Rows are drawn in table order and the hit list names a command by
//      its row index, so append; never reorder.
#pragma once

#include "services/game.h"

// What a command does for one kind of click.
typedef void (*CommandAction)(GameState& g);

// When a command button is shown (flags, combined with |).
enum CommandShown : int {
    kShownAlways = 0,       // whenever the menu can draw it
    kShownOnSquare = 1,     // only on a square playfield (the turns)
    kShownWithPicture = 2,  // only when a configuration gave it a picture
};

struct Command {
    const char* keyword;  // its Icon keyword
    int button;           // its ButtonId, kCommandBase + its row index
    CommandAction left;   // the left button alone; null: nothing
    CommandAction other;  // the middle button, any chord, or no button held
    CommandAction right;  // the right button alone
    int shown;            // CommandShown flags
    bool endsClick;       // no later button under the pointer reacts, and
                          // the stroke anchor stays where it was
};

// The command row, in drawing order.
extern const Command kCommands[];
extern const int kCommandCount;

// CommandForMask: the action of a click with the mouse-button mask (1 left,
// 2 middle, 4 right, sums for chords); null when that click does nothing.
CommandAction CommandForMask(const Command& c, int mask);

// CommandVisible: whether the menu shows the command now, by its `shown`
// flags (the playfield's shape, its picture).
bool CommandVisible(const GameState& g, const Command& c);

// IconButton: the ButtonId an Icon keyword names ("circle", "size7",
// "new", ...), -1 for a word that is none.
int IconButton(const char* keyword);
