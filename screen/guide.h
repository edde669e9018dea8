// What a world may offer a player finding their way around the menu: the
// states of the speed, gravity and border buttons shown by an outline,
// the name (and description) of the button under the pointer in the status
// line, and an element search typed into the status line. Each is off
// until the world turns it on ("Set showstates 1", "Set hovernames 1",
// "Set search 1"); off, the menu and status line are the plain ones.
#pragma once

#include <string>

#include "services/game.h"

// --- States shown (screen/guide.cpp) ---------------------------------------------

// CommandShowsState: whether command row k is drawn as "on": the speed
// button whose plain or right-click speed is running, "gravity" while
// upside down, "border" while closed. Always false unless the world shows
// states.
bool CommandShowsState(const GameState& g, int command);
// SpeedCommand: the command row whose button sets `speed` (either click),
// -1 for a speed no button sets.
int SpeedCommand(int speed);

// --- Names on hover -------------------------------------------------------------

// HoverText: what the status line says for the button under (x, y) in
// window coordinates: an element or group by its name and description, a
// command by what it does and its key, a tool or size by name and size.
// Empty when the world does not name buttons or no button is there.
std::string HoverText(const GameState& g, int x, int y);
// CommandHint: the words for command row k ("UNDO: take back ..."); a
// command without words of its own is named by its keyword in capitals.
std::string CommandHint(const GameState& g, int command);

// --- Element search ---------------------------------------------------------------

// OpenSearch: opens the search with no letters (only where the world offers
// it; false otherwise). CloseSearch: closes it and shows the current group
// again. Both redraw the menu.
bool OpenSearch(GameState& g);
void CloseSearch(GameState& g);
// SearchMatches: whether element e is one the open search shows: it has a
// group and its name holds the letters typed, in any case. With no letters
// typed nothing matches and the column shows the current group.
bool SearchMatches(const GameState& g, int e);
// SearchRank: how well element e matches the open search: 0 its name is
// the letters typed (in any case), 1 it starts with them, 2 it holds them
// elsewhere; -1 no match.
int SearchRank(const GameState& g, int e);
// SearchMatchList: the matches the column offers, best rank first, each
// rank in menu order; returns how many (out has room for 255).
int SearchMatchList(const GameState& g, int* out);
// SearchPageSize: how many of the n matches in ids, from index first on,
// the element column shows above the status line (at least one).
int SearchPageSize(const GameState& g, const int* ids, int n, int first);
// PageSearch: the column shows the next (pages > 0) or previous page of
// matches; false while no search with letters is open.
bool PageSearch(GameState& g, int pages);
// FirstMatch: the match the search's Return picks (the first in the
// column's order), -1 when there is none.
int FirstMatch(const GameState& g);
// SearchKey: a key pressed while the search is open (SDL 1.2 symbol and
// the character it types): letters narrow it, Backspace takes the last one
// back, Return puts the first match on the left button and closes it,
// Page Down/Up (and the arrows) show the next or previous matches, Escape
// closes it. Every key goes to the open search.
void SearchKey(GameState& g, int sym, int unicode);
// SearchLine: the status line while the search is open.
std::string SearchLine(const GameState& g);
