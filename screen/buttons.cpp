// The button tables: Icon keywords of the tools and sizes, and one row per
// command (see screen/buttons.h for how to add one).
#include "screen/buttons.h"

#include <algorithm>
#include <cstring>

#include "services/platform.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "sim/sim.h"

namespace {

// The tool buttons' keywords, by Tool.
const char* const kToolKeywords[kToolCount] = {"circle", "circle2", "horizontal", "vertical", "random", "text"};

// The seven size buttons' keywords, by size index (ButtonId kSizeBase + i):
// "size7" is size 0, the largest and rightmost.
const char* const kSizeKeywords[7] = {"size7", "size6", "size5", "size4", "size3", "size2", "size1"};
const char* const kSliderKeyword = "size";

// --- The commands' actions ----------------------------------------------------

void SaveChosen(GameState& g) { SaveGame(g, nullptr); }

// A picture smaller than the smallest window the menus fit in is loaded
// into the top-left corner of a playfield of that smallest size (the rest
// empty), so every button stays inside the window; saving writes that
// playfield.
void GrowToMenus(GameState& g) {
    if (!g.screen || (g.playfieldWidth >= kSmallestPlayfield && g.playfieldHeight >= kSmallestPlayfield)) return;
    SetPlayfieldSize(g, std::max(g.playfieldWidth, static_cast<int>(kSmallestPlayfield)),
                     std::max(g.playfieldHeight, static_cast<int>(kSmallestPlayfield)));
    UpdatePresence(g);
}
void LoadChosen(GameState& g) {
    RunUndoable(g, [](GameState& g) {
        if (LoadGame(g, nullptr, false) == kLoaded) GrowToMenus(g);
    });
}
// The saved game's palette may differ from the rules: map its colours.
void LoadChosenMapped(GameState& g) {
    RunUndoable(g, [](GameState& g) {
        if (LoadGame(g, nullptr, true) == kLoaded) GrowToMenus(g);
    });
}
void ClearUndoable(GameState& g) { RunUndoable(g, ClearPlayfield); }
void OpenEditorCommand(GameState& g) { gPlatform.openEditor(g); }

// The four speed buttons: steps per second for a plain and a right click.
void Pause(GameState& g) { SetSpeed(g, 0); }
void Crawl(GameState& g) { SetSpeed(g, 1); }
void Slow(GameState& g) { SetSpeed(g, 20); }
void Slower(GameState& g) { SetSpeed(g, 7); }
void Play(GameState& g) { SetSpeed(g, 60); }
void PlayFaster(GameState& g) { SetSpeed(g, 150); }
void Fast(GameState& g) { SetSpeed(g, 10000); }
void FastButSeen(GameState& g) { SetSpeed(g, 500); }

// A floor moves with gravity to the side things now fall to.
void FlipGravity(GameState& g) {
    g.gravityDirection = -g.gravityDirection;
    BuildRuleTables(g);
    if (g.guide.showStates) RedrawMenu(g);  // its outline shows the new way (and the frame)
    else if (g.tools.floor) DrawFrame(g);
}

// The menu just redrawn shows the frame's new values; the click ends here.
void ToggleBorder(GameState& g) {
    g.borderClosed = !g.borderClosed;
    RedrawMenu(g);
}

void TurnRight(GameState& g) {
    RunUndoable(g, [](GameState& g) { Rotate(g, true); });
}
void TurnLeft(GameState& g) {
    RunUndoable(g, [](GameState& g) { Rotate(g, false); });
}

// The player's tools as buttons, shown where a configuration gives them a
// picture.
void Undo(GameState& g) { UndoPlayfield(g); }
void Redo(GameState& g) { RedoPlayfield(g); }

}  // namespace

// clang-format off
const Command kCommands[] = {
    // keyword      ButtonId           left               other              right              shown           endsClick
    {"new",       kCommandBase + 0,  ClearUndoable,     ClearUndoable,     ClearUndoable,     kShownAlways,   false},
    {"save",      kCommandBase + 1,  SaveChosen,        SaveChosen,        SaveChosen,        kShownAlways,   false},
    {"load",      kCommandBase + 2,  LoadChosen,        nullptr,           LoadChosenMapped,  kShownAlways,   false},
    {"config",    kCommandBase + 3,  OpenEditorCommand, OpenEditorCommand, OpenEditorCommand, kShownAlways,   false},
    {"pause",     kCommandBase + 4,  Pause,             Pause,             Crawl,             kShownAlways,   false},
    {"slow",      kCommandBase + 5,  Slow,              Slow,              Slower,            kShownAlways,   false},
    {"play",      kCommandBase + 6,  Play,              Play,              PlayFaster,        kShownAlways,   false},
    {"fast",      kCommandBase + 7,  Fast,              Fast,              FastButSeen,       kShownAlways,   false},
    {"gravity",   kCommandBase + 8,  FlipGravity,       FlipGravity,       FlipGravity,       kShownAlways,   false},
    {"border",    kCommandBase + 9,  ToggleBorder,      ToggleBorder,      ToggleBorder,      kShownAlways,   true},
    {"turnright", kCommandBase + 10, TurnRight,         TurnRight,         TurnRight,         kShownOnSquare, false},
    {"turnleft",  kCommandBase + 11, TurnLeft,          TurnLeft,          TurnLeft,          kShownOnSquare, false},
    {"undo",      kCommandBase + 12, Undo,              Undo,              Redo,              kShownWithPicture, false},
    {"step",      kCommandBase + 13, StepOnce,          StepOnce,          StepOnce,          kShownWithPicture, false},
};
// clang-format on
const int kCommandCount = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);

static_assert(kCommandBase + sizeof kCommands / sizeof kCommands[0] <= kButtonIds,
              "every command needs a ButtonId below kButtonIds");

CommandAction CommandForMask(const Command& c, int mask) {
    if (mask == 1) return c.left;
    if (mask == 4) return c.right;
    return c.other;
}

bool CommandVisible(const GameState& g, const Command& c) {
    if ((c.shown & kShownOnSquare) && g.playfieldWidth != g.playfieldHeight) return false;
    if ((c.shown & kShownWithPicture) && !ButtonSurface(g, c.button)) return false;
    return true;
}

int IconButton(const char* keyword) {
    if (!keyword) return -1;
    for (int t = 0; t < kToolCount; ++t)
        if (std::strcmp(keyword, kToolKeywords[t]) == 0) return kToolBase + t;
    for (int s = 0; s < 7; ++s)
        if (std::strcmp(keyword, kSizeKeywords[s]) == 0) return kSizeBase + s;
    if (std::strcmp(keyword, kSliderKeyword) == 0) return kSliderButton;
    for (const Command& c : kCommands)
        if (std::strcmp(keyword, c.keyword) == 0) return c.button;
    return -1;
}
