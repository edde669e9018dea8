// The button tables: Icon keywords name one ButtonId each, command rows
// own distinct ids in row order, and a row can be shown only once a
// configuration gives it a picture.
#include <set>

#include "screen/buttons.h"
#include "tests/screen/menu_fixture.h"

TEST(ButtonTable, IconKeywordsNameTheirButtons) {
    struct Case { const char* keyword; int button; } cases[] = {
        {"circle", kToolBase + kToolCircle}, {"text", kToolBase + kToolText},
        {"size7", kSizeBase + 0},            {"size1", kSizeBase + 6},
        {"size", kSliderButton},             {"new", kCommandBase + 0},
        {"border", kCommandBase + 9},        {"turnleft", kCommandBase + 11},
        // Exact and case-sensitive; nothing else is a keyword.
        {"Circle", -1}, {"size8", -1}, {"turn", -1}, {"", -1}, {nullptr, -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.keyword ? c.keyword : "(null)");
        EXPECT_EQ(IconButton(c.keyword), c.button);
    }
}

TEST(ButtonTable, EveryCommandRowOwnsTheNextButtonId) {
    // The hit list names a command by its row, the configuration by its
    // ButtonId: the two must agree, and no keyword may shadow another.
    std::set<std::string> keywords;
    for (int k = 0; k < kCommandCount; ++k) {
        const Command& c = kCommands[k];
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(c.button, kCommandBase + k);
        EXPECT_LT(c.button, kButtonIds);
        EXPECT_TRUE(keywords.insert(c.keyword).second);
        EXPECT_EQ(IconButton(c.keyword), c.button);
    }
}

using CommandRowTest = ScreenTest;

TEST_F(CommandRowTest, VisibilityFollowsShapeAndPicture) {
    // Rows as a new command would have them, on the first free ButtonId.
    const int id = kCommandBase + kCommandCount;
    struct Case { int shown; int w, h; bool picture; bool visible; } cases[] = {
        {kShownAlways, 200, 220, false, true},
        {kShownOnSquare, 200, 200, false, true},
        {kShownOnSquare, 200, 220, true, false},
        {kShownWithPicture, 200, 220, false, false},
        {kShownWithPicture, 200, 220, true, true},
        {kShownWithPicture | kShownOnSquare, 200, 220, true, false},
        {kShownWithPicture | kShownOnSquare, 200, 200, true, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << " " << c.w << "x" << c.h
                                        << (c.picture ? " with picture" : ""));
        GameState& g = Menu(c.w, c.h);
        g.buttonPicture[id] = -1;
        if (c.picture) {
            MakePicture(g, 400, 12, 30);
            g.buttonPicture[id] = 400;
        }
        Command row = {"newcommand", id, ClearPlayfield, ClearPlayfield, ClearPlayfield, c.shown, false};
        EXPECT_EQ(CommandVisible(g, row), c.visible);
    }
}
