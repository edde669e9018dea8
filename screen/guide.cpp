// States shown on the menu, names on hover and the element search (see
// screen/guide.h).
#include "screen/guide.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "SDL.h"
#include "services/text.h"
#include "screen/buttons.h"
#include "screen/screen.h"

namespace {

// The speeds each speed button sets, plain click and right click, by
// command keyword.
struct SpeedButton {
    const char* keyword;
    // The speeds are those the buttons' actions pass to SetSpeed in screen/buttons.cpp. Change
    // both together, or the lit button and the speed drift apart.
    int plain, right;
};
// No speed appears twice, so at most one button can claim the current speed.
const SpeedButton kSpeedButtons[] = {
    {"pause", 0, 1}, {"slow", 20, 7}, {"play", 60, 150}, {"fast", 10000, 500},
};

// What each command does, in the player's words, with its key where it has
// one. Commands missing here are named by their keyword.
struct CommandWords {
    // Compared by text with the keywords in kCommands, so a renamed command has to be renamed here
    // too.
    const char* keyword;
    const char* words;
};
const CommandWords kCommandWords[] = {
    {"new", "NEW: empty the playfield (Ctrl+Z brings it back)"},
    {"save", "SAVE: write the playfield to a PNG or BMP picture"},
    {"load", "LOAD: open a saved game; right click: any picture, by its colours"},
#ifdef __EMSCRIPTEN__
    // The browser's game has no Element Editor: the button only says so.
    {"config", "EDITOR: the desktop game's only; here the elements stay as they are"},
#else
    {"config", "EDITOR: change the elements, groups and reactions"},
#endif
    {"pause", "PAUSE: stop time (Space); right click: one step a second"},
    {"slow", "SLOW: 20 steps a second; right click: 7"},
    {"play", "PLAY: 60 steps a second (Space resumes); right click: 150"},
    {"fast", "FAST: as many steps as the machine runs; right click: 500"},
    {"gravity", "GRAVITY: turn gravity upside down"},
    {"border", "BORDER: close the top and bottom edges, or open them"},
    {"turnright", "TURN RIGHT: turn the playfield a quarter clockwise"},
    {"turnleft", "TURN LEFT: turn the playfield a quarter counter-clockwise"},
    {"undo", "UNDO: take back the last stroke (Ctrl+Z); right click: redo (Ctrl+Y)"},
    {"step", "STEP: one step of time, paused (F)"},
};

// Rows are indexed directly by the Tool value, so their order has to follow that enumeration, as
// kToolKeywords does.
struct ToolWords {
    const char* name;
    const char* shape;
};
const ToolWords kToolWords[kToolCount] = {
    {"CIRCLE", "a filled disc"},      {"RING", "a one-cell ring"},
    {"HORIZONTAL", "a line across"},  {"VERTICAL", "a line down"},
    {"RANDOM", "scattered cells"},    {"TEXT", "click, then type letters of the element"},
};

// Both far edges count: a button at x 10 with width 20 takes 10 to 30, which is 21 positions.
// Neighbours that touch therefore share a line of pixels, and HoverText has to choose between
// them.
bool HitsButton(const ButtonRect& r, int x, int y) {
    // The edges as the pointer's clicks count them.
    return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

// Menu orders outside 0..10000 keep a button off the menu.
bool OnMenu(int order) { return order >= 0 && order <= 10000; }

// Both lengths are bounded by the array sizes, so a text that fills its array without a closing
// zero is still read only to its end. Without a description the name stands alone, with no colon.
std::string Named(const char* name, const char* info) {
    std::string text(name, strnlen(name, kNameSize));
    size_t length = strnlen(info, kInfoSize);
    if (length) text += ": " + Latin1Text(std::string(info, length));  // a UTF-8 description shown in Latin-1
    return text;
}

}  // namespace

// Gives the row in kCommands, not the ButtonId, of the button that sets this speed by either
// click: 150 finds the row of "play", while 30 finds nothing and gives -1.
int SpeedCommand(int speed) {
    for (const SpeedButton& b : kSpeedButtons) {
        if (b.plain != speed && b.right != speed) continue;
        for (int k = 0; k < kCommandCount; ++k)
            if (std::strcmp(kCommands[k].keyword, b.keyword) == 0) return k;
    }
    return -1;
}

// Gravity and border light up from their own flags. The other commands light up only if they are
// the row SpeedCommand finds; at a speed no button sets that is -1, which no valid row equals, so
// no speed button is lit.
bool CommandShowsState(const GameState& g, int command) {
    if (!g.guide.showStates || command < 0 || command >= kCommandCount) return false;
    const char* keyword = kCommands[command].keyword;
    if (std::strcmp(keyword, "gravity") == 0) return g.gravityDirection < 0;
    if (std::strcmp(keyword, "border") == 0) return g.borderClosed != 0;
    return command == SpeedCommand(g.speed);
}

// Starts from the fixed words and appends the current state for the two toggles, so the text has
// to be built anew after each change.
std::string CommandHint(const GameState& g, int command) {
    if (command < 0 || command >= kCommandCount) return "";
    const char* keyword = kCommands[command].keyword;
    std::string text;
    for (const CommandWords& c : kCommandWords)
        if (std::strcmp(c.keyword, keyword) == 0) text = c.words;
    // A command without a row in kCommandWords still gets a name: "step" would become "STEP".
    if (text.empty())
        for (const char* c = keyword; *c; ++c) text += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (std::strcmp(keyword, "gravity") == 0) text += g.gravityDirection < 0 ? " (now upside down)" : " (now down)";
    if (std::strcmp(keyword, "border") == 0) text += g.borderClosed ? " (now closed)" : " (now open)";
    return text;
}

// An empty result means there is nothing to name: hints are off, the pointer is over the
// playfield, no button is hit, or the button's index is out of range.
std::string HoverText(const GameState& g, int x, int y) {
    if (!g.guide.hoverNames || InsidePlayfield(g, x, y)) return "";
    // Where two buttons touch, the one drawn later answers a click: name it.
    int hit = -1;
    // No break on a hit, so the last one in the list wins.
    for (int i = 0; i < g.buttonCount && i < kMaxButtons; ++i)
        if (HitsButton(g.buttonRect[i], x, y)) hit = i;
    if (hit < 0) return "";
    const int index = g.buttonIndex[hit];
    char text[128];
    switch (g.buttonKind[hit]) {
    case kButtonElement:
        if (index < 0 || index >= kElementCount) return "";
        return Named(g.elementName[index], g.guide.elementInfo[index]);
    case kButtonGroup:
        if (index < 0 || index >= 256) return "";
        return Named(g.groupName[index], g.guide.groupInfo[index]) + "  (group)";
    case kButtonTool:
        if (index < 0 || index >= kToolCount) return "";
        std::snprintf(text, sizeof text, "%s tool: %s, size %d", kToolWords[index].name, kToolWords[index].shape,
                      g.drawsize);
        return text;
    case kButtonSize:
        // Index 7 is the slider and shows the size in use; 0 to 6 are the fixed buttons and show
        // the size each would set. The label counts the other way, as the keywords do: index 0 is
        // "SIZE 7".
        if (index == 7) {
            std::snprintf(text, sizeof text, "SIZE SLIDER: brush size %d (right click: the size buttons)", g.drawsize);
        } else if (index >= 0 && index < 7) {
            std::snprintf(text, sizeof text, "SIZE %d: brush size %d (wheel: finer; right click: a slider)", 7 - index,
                          g.brushSize[index]);
        } else {
            return "";
        }
        return text;
    case kButtonCommand:
        return CommandHint(g, index);
    default:
        return "";
    }
}

// Returns false and changes nothing when the search is switched off in the guide settings.
// Otherwise each search starts with an empty query on the first page.
bool OpenSearch(GameState& g) {
    if (!g.guide.searchKey) return false;
    g.guide.searching = true;
    g.guide.query[0] = 0;
    g.guide.searchFirst = 0;
    RedrawMenu(g);
    return true;
}

void CloseSearch(GameState& g) {
    g.guide.searching = false;
    g.guide.query[0] = 0;
    g.guide.searchFirst = 0;
    RedrawMenu(g);
}

// Finds the query anywhere in the name, ignoring case. An empty query matches nothing, and
// elements in no group are left out. A query longer than the name never enters the loop, because
// the test adds to start instead of subtracting unsigned lengths.
bool SearchMatches(const GameState& g, int e) {
    if (!g.guide.searching || e < 0 || e >= kElementCount || g.elementGroup[e] == kNoGroup) return false;
    size_t letters = strnlen(g.guide.query, kQuerySize);
    if (letters == 0) return false;
    const char* name = g.elementName[e];
    size_t length = strnlen(name, kNameSize);
    for (size_t start = 0; start + letters <= length; ++start) {
        size_t i = 0;
        while (i < letters && std::tolower(static_cast<unsigned char>(name[start + i])) ==
                                  std::tolower(static_cast<unsigned char>(g.guide.query[i])))
            ++i;
        if (i == letters) return true;
    }
    return false;
}

// Lower is better: for "sand", the name "Sand" ranks 0, "Sandstone" 1 and "Quicksand" 2; -1 is no
// match.
int SearchRank(const GameState& g, int e) {
    if (!SearchMatches(g, e)) return -1;
    const size_t letters = strnlen(g.guide.query, kQuerySize);
    const size_t length = strnlen(g.elementName[e], kNameSize);
    size_t same = 0;
    while (same < letters && same < length &&
           std::tolower(static_cast<unsigned char>(g.elementName[e][same])) ==
               std::tolower(static_cast<unsigned char>(g.guide.query[same])))
        ++same;
    if (same == letters) return length == letters ? 0 : 1;
    return 2;
}

// The caller's array needs room for 255 ids. Only elements with a usable menu order and a picture
// are listed, since the others could not be drawn. Equal rank and order leave the lower id first,
// as the sort is stable.
int SearchMatchList(const GameState& g, int* out) {
    int n = 0;
    for (int e = 0; e < 255; ++e)
        if (SearchMatches(g, e) && OnMenu(g.elementMenuOrder[e]) && ButtonSurface(g, 256 + e)) out[n++] = e;
    std::stable_sort(out, out + n, [&g](int a, int b) {
        const int ra = SearchRank(g, a), rb = SearchRank(g, b);
        if (ra != rb) return ra < rb;
        return g.elementMenuOrder[a] < g.elementMenuOrder[b];
    });
    return n;
}

// Pictures may differ in height, so a page has no fixed length and is measured from its first
// entry. With a playfield 400 high and pictures 20 high, the limit is 480 and each entry takes 22
// from 40 on, so 20 fit.
int SearchPageSize(const GameState& g, const int* ids, int n, int first) {
    // The column runs from the top strip to the status line.
    const long room = static_cast<long>(g.playfieldHeight) + 80;
    long cursor = 40;
    int shown = 0;
    for (int k = std::max(first, 0); k < n; ++k) {
        SDL_Surface* picture = ButtonSurface(g, 256 + ids[k]);
        if (!picture) continue;
        // The first picture is counted even if it is too tall, so a page with any picture is never
        // empty.
        if (shown > 0 && cursor + picture->h > room) break;
        cursor += picture->h + 2;
        ++shown;
    }
    return shown;
}

// True means the key was used, even if the list was already at its end and did not move.
bool PageSearch(GameState& g, int pages) {
    if (!g.guide.searching || !g.guide.query[0]) return false;
    int ids[255];
    const int n = SearchMatchList(g, ids);
    // The list may be shorter than when the position was stored; an empty list gives 0.
    int first = std::clamp(g.guide.searchFirst, 0, std::max(n - 1, 0));
    if (pages > 0) {
        const int shown = SearchPageSize(g, ids, n, first);
        if (first + shown < n) first += shown;
    } else if (pages < 0) {
        // Back to the page that ends just before the one shown.
        int start = 0;
        // Pages are measured forward from the top, as their lengths vary. With pages of 20 and
        // first at 40, the walk goes from 0 to 20 and stops there, since 20 + 20 reaches 40. The
        // minimum of 1 keeps the loop moving when nothing can be shown.
        while (start < first) {
            const int shown = std::max(SearchPageSize(g, ids, n, start), 1);
            if (start + shown >= first) break;
            start += shown;
        }
        first = start;
    }
    g.guide.searchFirst = first;
    RedrawMenu(g);
    return true;
}

int FirstMatch(const GameState& g) {
    int ids[255];
    return SearchMatchList(g, ids) > 0 ? ids[0] : -1;
}

// Control keys are tested before the character, so they never end up in the query. Any edit
// returns to the first page, because the old position belonged to another list.
void SearchKey(GameState& g, int sym, int unicode) {
    size_t letters = strnlen(g.guide.query, kQuerySize);
    if (sym == SDLK_ESCAPE) {
        CloseSearch(g);
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        // The match has to be looked up before the search is closed: SearchMatches accepts nothing
        // once searching is false or the query is empty.
        int e = FirstMatch(g);
        g.guide.searching = false;
        g.guide.query[0] = 0;
        if (e >= 0) SelectElement(g, e, 1);  // shows its group too
        RedrawMenu(g);
    } else if (sym == SDLK_PAGEDOWN || sym == SDLK_DOWN) {
        PageSearch(g, 1);
    } else if (sym == SDLK_PAGEUP || sym == SDLK_UP) {
        PageSearch(g, -1);
    } else if (sym == SDLK_BACKSPACE) {
        if (letters > 0) g.guide.query[letters - 1] = 0;
        g.guide.searchFirst = 0;
        RedrawMenu(g);
    } else if (unicode >= 32 && unicode < 127 && letters + 1 < static_cast<size_t>(kQuerySize)) {
        // The length test above leaves one place for the closing zero, so a full query ignores
        // further letters.
        g.guide.query[letters] = static_cast<char>(unicode);
        g.guide.query[letters + 1] = 0;
        g.guide.searchFirst = 0;
        RedrawMenu(g);
    }
}

std::string SearchLine(const GameState& g) {
    std::string query(g.guide.query, strnlen(g.guide.query, kQuerySize));
    std::string line = "Find element: " + query + "_";
    if (query.empty()) return line + "   (type part of a name; Esc leaves)";
    int first = FirstMatch(g);
    if (first < 0) return line + "   nothing matches (Backspace, Esc)";
    int ids[255];
    const int count = SearchMatchList(g, ids);
    std::string found = std::to_string(count) + " found";
    // At least one match exists here, so count - 1 is not negative.
    const int from = std::clamp(g.guide.searchFirst, 0, count - 1);
    const int shown = SearchPageSize(g, ids, count, from);
    if (shown < count) {
        // Not all fit the column: say which are shown and how to reach the rest.
        found += " (" + std::to_string(from + 1) + "-" + std::to_string(from + shown) + ", Page Up/Down)";
    }
    // Return takes the best match of the whole list, even when a later page is on screen.
    return line + "   " + found + "; Return picks " +
           std::string(g.elementName[first], strnlen(g.elementName[first], kNameSize)) + ", or click one";
}
