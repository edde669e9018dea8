// Removing a group: its elements lose their group, and every later group
// moves down one index, taking its elements along, so group indices stay
// contiguous from 0 to lastGroup.
#include <wx/choice.h>

#include <cstring>

#include "editor/editor.h"
#include "screen/screen.h"

void DeleteGroup(GameState& g, int group) {
    if (group < 0 || group > LastGroup(g) || group >= kNoGroup) return;
    for (int i = 0; i < kVoid; ++i) {
        if (g.elementGroup[i] == group) g.elementGroup[i] = kNoGroup;
    }
    // Index a receives what a + 1 held. The elements are renumbered once
    // per moved group, in increasing a, so an element that has just moved
    // from a + 1 to a is not moved again: the next pass looks for a + 2.
    for (int a = group; a <= 252; ++a) {
        for (int i = 0; i < kVoid; ++i) {
            if (g.elementGroup[i] == a + 1) g.elementGroup[i] = static_cast<uint8_t>(a);
        }
        std::memcpy(g.groupName[a], g.groupName[a + 1], kNameSize);
        g.groupMenuOrder[a] = g.groupMenuOrder[a + 1];
        g.buttonPicture[a] = g.buttonPicture[a + 1];
        std::memcpy(g.guide.groupInfo[a], g.guide.groupInfo[a + 1], kInfoSize);  // its description goes along
    }
    LastGroup(g) -= 1;
    RedrawMenu(g);
}

void ConfigEditor::RemoveGroup() {
    int position = groupChoice->GetSelection();
    if (position == wxNOT_FOUND || position < 1) return;  // "[NONE]" or nothing chosen
    DeleteGroup(game, position - 1);
    FillControls();
}
