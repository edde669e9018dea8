// What a world may offer a player finding their way: the states outlined on
// the menu, names on hover, the element search, and the descriptions behind
// them. Each is off for a world that does not ask for it.
#include <cstdio>
#include <string>
#include <vector>

#include "SDL.h"
#include "config/config.h"
#include "screen/buttons.h"
#include "screen/guide.h"
#include "screen/tools.h"
#include "tests/screen/menu_fixture.h"

namespace {

// Samples the top-left corner pixel of the button's rectangle, which lies on its outline. Gives -1
// when the hit list has no such button.
int OutlineAt(const GameState& g, int kind, int index) {
    const ButtonRect* r = FindEntry(g, kind, index);
    return r ? ScreenPixel(g, r->x, r->y) : -1;
}

// Both colours are mapped through the screen's own pixel format, so they can be compared with what
// OutlineAt reads without assuming a pixel layout.
int White(const GameState& g) { return static_cast<int>(SDL_MapRGB(g.screen->format, 255, 255, 255)); }
int Black(const GameState& g) { return static_cast<int>(SDL_MapRGB(g.screen->format, 0, 0, 0)); }

// Keeps hit list order, so a comparison checks the order of the column as well as which elements
// are in it.
std::vector<int> ElementColumn(const GameState& g) {
    std::vector<int> ids;
    for (const Entry& e : HitList(g))
        if (e.kind == kButtonElement) ids.push_back(e.index);
    return ids;
}

class GuideTest : public ScreenTest {
protected:
    // The switches are set straight on a menu that is already set up, so it has to be redrawn
    // before a test reads pixels or the hit list.
    GameState& Guided() {
        GameState& g = Menu();
        g.guide.showStates = g.guide.hoverNames = g.guide.searchKey = 1;
        RedrawMenu(g);
        return g;
    }
    // The middle of a listed button.
    std::pair<int, int> Middle(int kind, int index) {
        // Looks the button up in the current hit list, so call it after anything that rearranges
        // the menu. A missing button fails the test but still returns a point, which avoids a null
        // dereference.
        const ButtonRect* r = FindEntry(*game, kind, index);
        EXPECT_NE(r, nullptr) << "kind " << kind << " index " << index;
        if (!r) return {0, 0};
        return {r->x + r->w / 2, r->y + r->h / 2};
    }
};

TEST_F(GuideTest, StatesAreOutlinedOnlyWhereTheWorldShowsThem) {
    GameState& g = Menu();
    // Row numbers in the command table. The loop below runs from pause to fast, so it relies on
    // those four being consecutive.
    const int pause = 4, slow = 5, play = 6, fast = 7, gravity = 8, border = 9;
    // Plain: every command black whatever runs.
    SetSpeed(g, 0);
    // A closed border and upward gravity are states that get outlined once showStates is on.
    // Setting them first shows that the switch alone keeps the buttons black.
    g.borderClosed = 1;
    g.gravityDirection = -1;
    RedrawMenu(g);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(OutlineAt(g, kButtonCommand, k), Black(g)) << k;

    g.guide.showStates = 1;
    RedrawMenu(g);
    // Speeds need not be a button's exact value: 7 and 20 both count as slow, 60 and 150 as play.
    // 33 falls between slow and play, so its -1 matches no row and all four buttons must be black.
    struct Case { int speed; int outlined; } cases[] = {
        {0, pause}, {1, pause}, {20, slow}, {7, slow}, {60, play}, {150, play}, {10000, fast}, {500, fast}, {33, -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.speed);
        SetSpeed(g, c.speed);  // moves the outline by itself
        for (int k = pause; k <= fast; ++k)
            EXPECT_EQ(OutlineAt(g, kButtonCommand, k), k == c.outlined ? White(g) : Black(g)) << k;
    }
    EXPECT_EQ(OutlineAt(g, kButtonCommand, gravity), White(g));
    EXPECT_EQ(OutlineAt(g, kButtonCommand, border), White(g));
    auto [gx, gy] = Middle(kButtonCommand, gravity);
    // The click turns -1 into 1, and the outline must follow without the test calling RedrawMenu.
    Click(gx, gy, 1);
    EXPECT_EQ(g.gravityDirection, 1);
    EXPECT_EQ(OutlineAt(g, kButtonCommand, gravity), Black(g));
    auto [bx, by] = Middle(kButtonCommand, border);
    Click(bx, by, 1);
    EXPECT_EQ(OutlineAt(g, kButtonCommand, border), Black(g));
}

TEST_F(GuideTest, HoverNamesEveryKindOfButton) {
    GameState& g = Guided();
    // Only element 2 and group 1 get a description. Element 1 and group 2 stay without one, to
    // cover the form that shows the bare name with no colon.
    std::snprintf(g.guide.elementInfo[2], kInfoSize, "flows and puts out fire");
    std::snprintf(g.guide.groupInfo[1], kInfoSize, "loose stuff");
    // The tool's text reports this current size, while the size button's text reports the size it
    // would set, 2 for index 6.
    g.drawsize = 18;
    SetSpeed(g, 60);
    struct Case { int kind, index; const char* text; } cases[] = {
        {kButtonElement, 2, "Water: flows and puts out fire"},
        {kButtonElement, 1, "Sand"},
        {kButtonGroup, 1, "Group1: loose stuff  (group)"},
        {kButtonGroup, 2, "Group2  (group)"},
        {kButtonCommand, 4, "PAUSE: stop time (Space); right click: one step a second"},
        {kButtonCommand, 8, "GRAVITY: turn gravity upside down (now down)"},
        {kButtonTool, 0, "CIRCLE tool: a filled disc, size 18"},
        {kButtonSize, 6, "SIZE 1: brush size 2 (wheel: finer; right click: a slider)"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        auto [x, y] = Middle(c.kind, c.index);
        EXPECT_EQ(HoverText(g, x, y), c.text);
    }
    // Nothing under the pointer, the cells, or a world that names nothing.
    EXPECT_EQ(HoverText(g, 20, g.playfieldHeight + 20), "");
    EXPECT_EQ(HoverText(g, 100, 100), "");
    // No redraw follows: HoverText has to go by the switch at the moment it is called.
    g.guide.hoverNames = 0;
    auto [x, y] = Middle(kButtonElement, 2);
    EXPECT_EQ(HoverText(g, x, y), "");
}

TEST_F(GuideTest, EveryCommandIsNamedByWhatItDoes) {
    GameState& g = Guided();
    for (int k = 0; k < kCommandCount; ++k) {
        std::string hint = CommandHint(g, k);
        SCOPED_TRACE(kCommands[k].keyword);
        ASSERT_FALSE(hint.empty());
        // The colon separates a command's name from what it does, so a hint that is only a name
        // fails here.
        EXPECT_NE(hint.find(':'), std::string::npos) << hint;
    }
    EXPECT_NE(CommandHint(g, 12).find("(Ctrl+Z)"), std::string::npos);
    // One past the last row must give an empty text, not a read beyond the table.
    EXPECT_EQ(CommandHint(g, kCommandCount), "");
}

TEST_F(GuideTest, SearchFiltersTheColumnAcrossGroupsAndPicks) {
    GameState& g = Guided();
    ASSERT_EQ(ElementColumn(g), (std::vector<int>{2, 1, 3}));  // group 1
    // Goes the way a key press does: the slash is first mapped to a tool command, then run. True
    // means the command was taken.
    ASSERT_TRUE(RunToolCommand(g, ToolKeyFor(SDLK_SLASH, '/', 0, false), 0, 0));
    EXPECT_TRUE(g.guide.searching);
    EXPECT_EQ(ElementColumn(g), (std::vector<int>{2, 1, 3}));  // nothing typed yet
    struct Case { const char* letters; std::vector<int> column; int first; } cases[] = {
        {"i", {7, 3}, 7},   // Oil of group 2 and Fire: every group, column order
        {"IL", {7}, 7},     // any case
        {"a", {2, 1}, 2},
        {"xyz", {}, -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.letters);
        // Empties the query while the search stays open, so each case starts fresh. The letters go
        // in as characters, with key symbol 0.
        g.guide.query[0] = 0;
        for (const char* l = c.letters; *l; ++l) SearchKey(g, 0, *l);
        EXPECT_EQ(ElementColumn(g), c.column);
        EXPECT_EQ(FirstMatch(g), c.first);
        EXPECT_NE(SearchLine(g).find(c.letters), std::string::npos);
    }
    // Backspace takes a letter back; Return picks the first match for the
    // left button and shows its group; the search is closed.
    g.guide.query[0] = 0;
    // "oix" matches nothing. Taking back the x leaves "oi", which finds Oil, element 7, so Return
    // has a match to pick.
    for (char l : std::string("oix")) SearchKey(g, 0, l);
    SearchKey(g, SDLK_BACKSPACE, 8);
    EXPECT_STREQ(g.guide.query, "oi");
    SearchKey(g, SDLK_RETURN, 13);
    EXPECT_FALSE(g.guide.searching);
    EXPECT_EQ(g.drawtype1, 7);
    EXPECT_EQ(g.drawgroup, 2);
    EXPECT_EQ(ElementColumn(g), (std::vector<int>{7}));

    // A click on a match picks it; Escape leaves with nothing picked.
    OpenSearch(g);
    // The r keeps Fire, element 3, in the column. Middle is called after the letter because
    // filtering can move the buttons.
    SearchKey(g, 0, 'r');
    auto [x, y] = Middle(kButtonElement, 3);
    Click(x, y, 1);
    EXPECT_FALSE(g.guide.searching);
    EXPECT_EQ(g.drawtype1, 3);
    // Picking Fire also switches the shown group from 2 back to 1.
    EXPECT_EQ(ElementColumn(g), (std::vector<int>{2, 1, 3}));
    OpenSearch(g);
    // Oil matches this letter, so Escape is tested with something there to pick, and the earlier
    // choice of 3 must survive.
    SearchKey(g, 0, 'o');
    SearchKey(g, SDLK_ESCAPE, 27);
    EXPECT_FALSE(g.guide.searching);
    EXPECT_EQ(g.drawtype1, 3);
    EXPECT_EQ(ElementColumn(g), (std::vector<int>{2, 1, 3}));
}

TEST_F(GuideTest, SearchKeyDoesNothingInAWorldWithoutIt) {
    GameState& g = Menu();
    std::vector<Entry> before = HitList(g);
    // The command is run directly, past the key mapping, so the refusal has to come from
    // RunToolCommand itself.
    EXPECT_FALSE(RunToolCommand(g, kToolKeySearch, 0, 0));
    EXPECT_FALSE(g.guide.searching);
    EXPECT_EQ(HitList(g), before);
    EXPECT_EQ(ToolKeyFor(SDLK_SLASH, '/', 0, true), kToolKeyNone);  // typed by the text tool
}

TEST_F(GuideTest, KeysGoToTheOpenSearchThroughTheDispatch) {
    GameState& g = Guided();
    LoopState loop{};
    // Fills in both the key symbol and the character, since Escape is known by its symbol and the
    // search letters by their character.
    auto press = [&](int sym, int unicode) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDLKey>(sym);
        e.key.keysym.unicode = static_cast<Uint16>(unicode);
        DispatchEvent(g, loop, e);
    };
    // A known running speed: if the space still paused or the f still stepped, the check for 60
    // below would fail.
    SetSpeed(g, 60);
    press(SDLK_SLASH, '/');
    ASSERT_TRUE(g.guide.searching);
    press(SDLK_SPACE, ' ');  // a letter of the search, not pause
    press(SDLK_f, 'f');      // not a step
    EXPECT_EQ(g.speed, 60);
    EXPECT_STREQ(g.guide.query, " f");
    press(SDLK_ESCAPE, 27);
    EXPECT_FALSE(g.guide.searching);
}

TEST_F(GuideTest, DescribeStatementsAndTheirErrors) {
    // The statements are appended to a complete menu configuration, because the names they
    // describe must already be defined. In the cases, runs of blanks and tabs become one space and
    // trailing ones are dropped. An unknown name is ignored, but an unknown kind such as Thing
    // makes the whole load fail.
    const std::string base = ConfiguredMenu();
    struct Case { const char* text; bool ok; const char* water; const char* powders; } cases[] = {
        {"Describe Element Water  flows\tdown  \n", true, "flows down", ""},
        {"Describe Group Powders grains\n", true, "", "grains"},
        {"Describe Element Nothing at all\nDescribe Group None x\n", true, "", ""},
        {"Describe Thing Water x\n", false, "", ""},
        {"", true, "", ""},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.ok) {
            // Null is the expected result here, so the game is made directly and freed only if it
            // loads after all.
            GameState* bad = MakeGame((base + c.text).c_str(), 200, 200);
            EXPECT_EQ(bad, nullptr);
            if (bad) FreeGame(bad);
            continue;
        }
        GameState& g = Load((base + c.text).c_str(), 200, 200);
        EXPECT_STREQ(g.guide.elementInfo[FindElement(g, "Water")], c.water);
        EXPECT_STREQ(g.guide.groupInfo[FindGroup(g, "Powders")], c.powders);
    }
    // A long description is cut to its field.
    GameState& g = Load((base + "Describe Element Sand " + std::string(400, 'x') + "\n").c_str(), 200, 200);
    // One byte of the field is kept for the terminator, so 400 letters are cut to kInfoSize - 1.
    EXPECT_EQ(std::string(g.guide.elementInfo[FindElement(g, "Sand")]), std::string(kInfoSize - 1, 'x'));
}

TEST_F(GuideTest, TheWriterKeepsDescriptionsAndAddsNoneWhereThereWereNone) {
    const std::string base = ConfiguredMenu();
    GameState& plain = Load(base.c_str(), 200, 200);
    std::string text;
    ASSERT_TRUE(WriteConfig(plain, nullptr, &text, nullptr));
    EXPECT_EQ(text.find("Describe"), std::string::npos);

    GameState& g = Load((base + "Describe Element Water flows down\nDescribe Group Liquids wet things\n").c_str(), 200, 200);
    ASSERT_TRUE(WriteConfig(g, nullptr, &text, nullptr));
    EXPECT_NE(text.find("Describe Element Water flows down\n"), std::string::npos);
    // Written back, read again: the same descriptions.
    GameState& again = Load(text.substr(text.find("Group ")).c_str(), 200, 200);
    // Indexes are looked up again by name in the reread world, not carried over from the first
    // one.
    EXPECT_STREQ(again.guide.elementInfo[FindElement(again, "Water")], "flows down");
    EXPECT_STREQ(again.guide.groupInfo[FindGroup(again, "Liquids")], "wet things");
}

TEST_F(GuideTest, SetKeysTurnTheGuideOnAndAResetTurnsItOff) {
    GameState& g = Load((ConfiguredMenu() + "Set showstates 1\nSet hovernames 1\nSet search 1\n").c_str(), 200, 200);
    // Checked as on first, so that the zeros after ResetRules prove a change.
    EXPECT_EQ(g.guide.showStates, 1);
    EXPECT_EQ(g.guide.hoverNames, 1);
    EXPECT_EQ(g.guide.searchKey, 1);
    ResetRules(g);
    EXPECT_EQ(g.guide.showStates, 0);
    EXPECT_EQ(g.guide.hoverNames, 0);
    EXPECT_EQ(g.guide.searchKey, 0);
}

}  // namespace
