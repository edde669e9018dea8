// What the menu shows follows the editor at once.
#include "screen/screen.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

// Elements and groups are numbered from 0 in the order listed, and the tests use those numbers:
// Empty is element 0, Sand 1, Salt 2 and Water 3, while Powders is group 0, Liquids 1 and Gases 2.
// Sand's menu order of 10 puts it before Salt's 20.
const char* const kWorld =
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Group Gases 3 Text Gases\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Sand 200 180 100 30 0 1 1 0 Sand 10 Text Sand\n"
    "Element Powders Salt 250 250 250 30 0 1 1 0 Salt 20 Text Salt\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Set drawgroup Powders\n";

class MenuTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Load(kWorld, 420, 420);
        RedrawMenu(*game);
    }
    // Kind and index must match in the same slot, since a group and an element can have the same
    // number. Slots from buttonCount on are not looked at.
    bool InMenu(int kind, int index) {
        for (int i = 0; i < game->buttonCount; ++i)
            if (game->buttonKind[i] == kind && game->buttonIndex[i] == index) return true;
        return false;
    }
};

}  // namespace

TEST_F(MenuTest, NoneTakesTheElementOutOfItsColumnAtOnce) {
    Open();
    ASSERT_TRUE(InMenu(kButtonElement, 1));
    ASSERT_TRUE(InMenu(kButtonElement, 2));
    ShowElement(1);
    // Positions in groupChoice are one above the group number because 0 is the none entry, so
    // position 1 below is group 0.
    Choose(ed().groupChoice, 0);  // "[NONE]"
    EXPECT_EQ(game->elementGroup[1], kNoGroup);
    EXPECT_FALSE(InMenu(kButtonElement, 1));
    EXPECT_TRUE(InMenu(kButtonElement, 2));
    Choose(ed().groupChoice, 1);  // and back into Powders
    EXPECT_TRUE(InMenu(kButtonElement, 1));
}

TEST_F(MenuTest, MenuOrderMovesTheButtonAtOnce) {
    Open();
    ShowElement(1);
    auto y = [&](int e) {
        for (int i = 0; i < game->buttonCount; ++i)
            if (game->buttonKind[i] == kButtonElement && game->buttonIndex[i] == e) return int(game->buttonRect[i].y);
        return -1;
    };
    ASSERT_LT(y(1), y(2));
    Slide(ed().menuOrderSlider, 30);  // Sand now comes after Salt
    EXPECT_GT(y(1), y(2));
}

TEST_F(MenuTest, ARemovedGroupLeavesTheMenu) {
    Open();
    ASSERT_TRUE(InMenu(kButtonGroup, 2));
    ShowElement(3);  // Water, in Liquids (group 1)
    // The button removes the group of the shown element; group 2 then takes number 1, so no button
    // may still carry index 2.
    Click(ed().removeGroupButton);
    EXPECT_TRUE(InMenu(kButtonGroup, 0));
    EXPECT_TRUE(InMenu(kButtonGroup, 1));  // Gases, moved down
    EXPECT_FALSE(InMenu(kButtonGroup, 2));
    EXPECT_STREQ(game->groupName[1], "Gases");
    EXPECT_EQ(game->elementGroup[3], kNoGroup);
}

TEST_F(MenuTest, ANewElementHasAButtonAtOnce) {
    game->elementGroup[4] = 0;  // the slot's group, kept for the new element
    Open();
    // The answer is queued first because the prompt is asked while Click runs.
    Answer("Grit");
    Click(ButtonById(kIdNewElement));
    EXPECT_TRUE(InMenu(kButtonElement, 4));
}
