// Removing a group: later groups move down one index with their elements.
#include "tests/editor/support/editor_fixture.h"

namespace {

// Checks that removing a group closes the gap: later groups move down one index together with
// name, menu order and picture, and the elements follow by having their group numbers changed. One
// route goes through the editor's button, which removes the group of the shown element, and one
// calls DeleteGroup directly for the limits. Fresh() has to come before any group or element is
// made, since the tests count on indices from 0.
class GroupsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Fresh();
    }
};

}  // namespace

TEST_F(GroupsTest, RemovingTheMiddleOfThreeRenumbersTheLast) {
    Group("A", 5);
    // Both pictures are noted before the removal, which changes the slots they are read from.
    int bPicture = game->buttonPicture[Group("B", 6)];
    int cPicture = game->buttonPicture[Group("C", 7)];
    Element("Empty");
    int a = Element("InA", 0);
    int b = Element("InB", 1);
    int c = Element("InC", 2);
    int none = Element("Loose");
    Open();
    ShowElement(b);
    // The list begins with "[NONE]", so group 1 is entry 2.
    ASSERT_EQ(ed().groupChoice->GetSelection(), 2);
    Click(ed().removeGroupButton);

    EXPECT_EQ(LastGroup(*game), 1);
    EXPECT_STREQ(game->groupName[0], "A");
    EXPECT_STREQ(game->groupName[1], "C");
    EXPECT_EQ(game->groupName[2][0], 0);
    EXPECT_EQ(game->groupMenuOrder[1], 7);
    EXPECT_EQ(game->buttonPicture[1], cPicture);
    EXPECT_EQ(game->buttonPicture[2], -1);
    // If B and C shared a picture, the check on slot 1 could not tell whose it holds.
    EXPECT_NE(bPicture, cPicture);
    EXPECT_EQ(game->elementGroup[a], 0);
    EXPECT_EQ(game->elementGroup[b], kNoGroup);
    EXPECT_EQ(game->elementGroup[c], 1);
    // An element without a group keeps kNoGroup; it must not be counted down like a later index.
    EXPECT_EQ(game->elementGroup[none], kNoGroup);
    // The editor is refilled: element 0 and the shorter group list.
    EXPECT_EQ(ed().elementChoice->GetSelection(), 0);
    ASSERT_EQ(ed().groupChoice->GetCount(), 3u);
    EXPECT_EQ(Entry(ed().groupChoice, 2), "C");
}

TEST_F(GroupsTest, DeleteGroupCases) {
    struct Case {
        const char* what;
        int groups;        // groups 0..groups-1, element i + 1 in group i
        int removed;
        int lastGroupAfter;
    } cases[] = {
        {"last group", 3, 2, 1},
        {"first group", 3, 0, 1},
        {"group 150 of 200", 200, 150, 198},
        {"only group", 1, 0, -1},
        {"index beyond the last group", 3, 3, 2},
        {"negative index", 3, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // Group i is named "G" plus i, so the name still tells where it came from after it moves.
        // In the case of 200 groups, G199 ends at index 198.
        for (int i = 0; i < c.groups; ++i) Group(("G" + std::to_string(i)).c_str(), i);
        Element("Empty");
        for (int i = 0; i < c.groups; ++i) Element(("E" + std::to_string(i)).c_str(), i);
        DeleteGroup(*game, c.removed);
        EXPECT_EQ(LastGroup(*game), c.lastGroupAfter);
        // An index outside the existing groups must change nothing, so every element then keeps
        // its group.
        bool removed = c.removed >= 0 && c.removed < c.groups;
        for (int i = 0; i < c.groups; ++i) {
            int expected = i;
            if (removed && i == c.removed) expected = kNoGroup;
            if (removed && i > c.removed) expected = i - 1;
            ASSERT_EQ(game->elementGroup[i + 1], expected) << "element of group " << i;
            if (expected != kNoGroup) {
                ASSERT_EQ(std::string(game->groupName[expected]), "G" + std::to_string(i));
            }
        }
        int count = 0;
        while (count < 256 && game->groupName[count][0]) ++count;
        // Walks the names up to the first empty one: a gap left in the middle would end the count
        // early.
        EXPECT_EQ(count, c.lastGroupAfter + 1);
    }
}

TEST_F(GroupsTest, NoneSelectedRemovesNothing) {
    Group("A");
    Element("Empty");
    Open();
    ShowElement(0);
    ASSERT_EQ(ed().groupChoice->GetSelection(), 0);  // "[NONE]"
    Click(ed().removeGroupButton);
    EXPECT_EQ(LastGroup(*game), 0);
    EXPECT_STREQ(game->groupName[0], "A");
}
