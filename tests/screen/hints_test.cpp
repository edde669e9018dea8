// What a world may show beyond the plain picture and status line: the brush
// outline and the caret (drawn over the cells, then taken back), typing
// with Ctrl and Alt held, notes, the cell's state, the search's ranking
// and pages, and a status line too wide for its window.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SDL.h"
#include "config/config.h"
#include "screen/buttons.h"
#include "screen/guide.h"
#include "screen/hints.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "services/recording.h"
#include "tests/screen/menu_fixture.h"

namespace {

// Every cell something other than the outline's white.
void Pattern(GameState& g) {
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x) SetCell(g, x, y, (x * 7 + y * 3) % 50);
}

struct Point {
    int x, y;  // cell coordinates
};

class HintsTest : public ScreenTest {
protected:
    GameState& Outlined() {
        GameState& g = Menu();
        g.guide.brushOutline = 1;
        Pattern(g);
        return g;
    }
};

}  // namespace

// The pointer at cell (100, 100): each tool's outline passes through the
// cells named, just outside what the tool paints, and leaves the ones
// inside alone; the cells come back exactly.
TEST_F(HintsTest, BrushOutlineFollowsEachToolsShapeAndIsTakenBack) {
    struct Case {
        const char* name;
        int tool, size;
        std::vector<Point> outlined, untouched;
    } cases[] = {
        {"disc", kToolCircle, 10, {{111, 100}, {89, 100}, {100, 89}, {100, 111}}, {{100, 100}, {110, 100}, {100, 90}}},
        {"ring", kToolRing, 10, {{111, 100}, {100, 111}}, {{100, 100}, {110, 100}}},
        {"small disc", kToolCircle, 1, {{98, 98}, {102, 102}}, {{100, 100}}},
        {"horizontal line", kToolHorizontal, 10, {{88, 98}, {112, 100}, {100, 98}}, {{100, 99}}},
        {"vertical line", kToolVertical, 10, {{99, 88}, {101, 112}, {99, 100}}, {{100, 100}}},
        {"sprinkle", kToolRandom, 10, {{89, 89}, {111, 111}, {89, 100}}, {{100, 100}, {110, 110}}},
        {"text", kToolText, 18, {{100, 95}}, {{101, 95}}},
    };
    GameState& g = Outlined();
    const std::vector<uint8_t> before = CellsSnapshot(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.drawbrush = c.tool;
        g.drawsize = c.size;
        std::vector<CoveredCell> under;
        ASSERT_TRUE(DrawBrushOutline(g, 140, 140, &under));
        for (Point p : c.outlined) EXPECT_EQ(Cell(g, p.x, p.y), 255) << p.x << "," << p.y;
        for (Point p : c.untouched) EXPECT_NE(Cell(g, p.x, p.y), 255) << p.x << "," << p.y;
        RestoreCells(g, under);
        EXPECT_EQ(CellsSnapshot(g), before);
    }
}

TEST_F(HintsTest, NoOutlineWhereTheWorldOrTheModeDoesNotWantOne) {
    GameState& g = Outlined();
    g.drawbrush = kToolCircle;
    g.drawsize = 10;
    std::vector<CoveredCell> under;
    EXPECT_FALSE(DrawBrushOutline(g, 20, 100, &under)) << "pointer on the menu";
    EXPECT_FALSE(DrawBrushOutline(g, 100, g.playfieldHeight + 60, &under)) << "pointer below the cells";
    g.stamps.mode = kStampPaste;
    EXPECT_FALSE(DrawBrushOutline(g, 140, 140, &under)) << "the paste preview shows instead";
    g.stamps.mode = kStampOff;
    g.guide.brushOutline = 0;
    EXPECT_FALSE(DrawBrushOutline(g, 140, 140, &under)) << "a world without the key";
    EXPECT_TRUE(under.empty());
}

// Sizes no playfield holds, negative sizes and a pointer at the very edge
// outline what lies on the cells and nothing else.
TEST_F(HintsTest, OutlineOfAnySizeStaysOnTheCells) {
    GameState& g = Outlined();
    const std::vector<uint8_t> before = CellsSnapshot(g);
    for (int tool : {kToolCircle, kToolRing, kToolHorizontal, kToolVertical, kToolRandom, kToolText})
        for (int size : {INT_MIN, -3, 0, 150, 100000, INT_MAX})
            for (Point at : {Point{40, 40}, Point{239, 239}, Point{140, 41}}) {
                SCOPED_TRACE(testing::Message() << "tool " << tool << " size " << size << " at " << at.x << "," << at.y);
                g.drawbrush = tool;
                g.drawsize = size;
                std::vector<CoveredCell> under;
                DrawBrushOutline(g, at.x, at.y, &under);
                for (const CoveredCell& c : under) ASSERT_LT(c.at, int64_t(g.playfieldWidth) * g.playfieldHeight);
                RestoreCells(g, under);
                ASSERT_EQ(CellsSnapshot(g), before);
            }
}

// Presenting the screen with the outline on draws it and takes it back:
// the cells (what SAVE writes) never hold it.
TEST_F(HintsTest, PresentingNeverLeavesTheOutlineInTheCells) {
    GameState& g = Outlined();
    g.drawbrush = kToolCircle;
    g.drawsize = 30;
    gPlatform.mouseState = ScriptedPointerAt;
    ScriptedPointerX() = 140;
    ScriptedPointerY() = 140;
    const std::vector<uint8_t> before = CellsSnapshot(g);
    FlipScreen(g);
    EXPECT_EQ(CellsSnapshot(g), before);
    g.tools.magnifierFactor = kMagnifierDefault;  // both overlays at once
    FlipScreen(g);
    EXPECT_EQ(CellsSnapshot(g), before);
}

// With the text cursor placed the caret stands where the next letter goes,
// wherever the pointer is, and moves on with each letter.
TEST_F(HintsTest, CaretStandsWhereTheNextLetterGoes) {
    GameState& g = Outlined();
    ASSERT_TRUE(SetTextFontPath(g, TestFontPath().c_str()));
    SetDrawSize(g, 18);
    g.drawtype1 = 1;
    SelectTool(g, kToolText);
    Click(100, 120, 1);
    ASSERT_NE(g.textElement, -1);
    std::vector<CoveredCell> under;
    ASSERT_TRUE(DrawBrushOutline(g, 20, 20, &under));  // pointer off the cells
    EXPECT_EQ(Cell(g, 60, 75), 255);                   // the caret's column, above the baseline
    RestoreCells(g, under);
    HandleKey(g, 'W');
    ASSERT_GT(g.textX, 100);
    under.clear();
    ASSERT_TRUE(DrawBrushOutline(g, 20, 20, &under));
    EXPECT_EQ(Cell(g, g.textX - 40, 75), 255);
    RestoreCells(g, under);
    EXPECT_NE(TypingStatus(g).find("Typing"), std::string::npos);
    g.guide.brushOutline = 0;
    EXPECT_EQ(TypingStatus(g), "");
}

// Ctrl or Alt held never stamps a letter; Ctrl+Z while typing ends the
// typing and undoes it, as one step.
TEST_F(HintsTest, CtrlAndAltKeysNeverTypeAndCtrlZUndoesTheTyping) {
    GameState& g = Menu();
    ASSERT_TRUE(SetTextFontPath(g, TestFontPath().c_str()));
    SetDrawSize(g, 18);
    LoopState loop{};
    auto press = [&](int sym, int unicode, int mods) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDLKey>(sym);
        e.key.keysym.unicode = static_cast<Uint16>(unicode);
        e.key.keysym.mod = static_cast<SDLMod>(mods);
        DispatchEvent(g, loop, e);
    };
    const int ctrl = 0x0040, alt = 0x0100;
    g.drawtype1 = 1;
    SelectTool(g, kToolText);
    Click(60, 120, 1);
    const std::vector<uint8_t> empty = CellsSnapshot(g);
    press(SDLK_q, 'Q', 0x0001);
    const std::vector<uint8_t> typedQ = CellsSnapshot(g);
    ASSERT_NE(typedQ, empty);
    // Some keyboard layers report the letter itself with Ctrl or Alt held.
    struct Case { int sym, unicode, mods; } cases[] = {
        {SDLK_y, 'y', ctrl}, {SDLK_c, 'c', ctrl}, {SDLK_s, 's', ctrl}, {SDLK_q, 'q', alt}, {SDLK_a, 'a', ctrl | alt},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.unicode);
        press(c.sym, c.unicode, c.mods);
        EXPECT_EQ(CellsSnapshot(g), typedQ);
        LeaveStampMode(g);
        if (g.textElement == -1) Click(60 + 20, 120, 1);  // Ctrl+C ended the typing: place it again
    }
    press(SDLK_z, 'z', ctrl);
    EXPECT_EQ(g.textElement, -1) << "the typing ended";
    EXPECT_EQ(CellsSnapshot(g), empty) << "and was undone";
    EXPECT_FALSE(TypesLetter(ctrl));
    EXPECT_FALSE(TypesLetter(alt));
    EXPECT_TRUE(TypesLetter(0x0001));
}

// Each key that changes nothing on screen says so for a few seconds, in a
// world that asks for notes.
TEST_F(HintsTest, NotesForTheQuietKeys) {
    GameState& g = Menu();
    const std::string plain = FormatStatusLine(g, 60, 0);
    SetNote(g, "F11: no larger zoom fits this screen");
    EXPECT_EQ(FormatStatusLine(g, 60, 0), plain) << "a world without notes";
    g.guide.notes = 1;
    // F11 on a screen with room for nothing larger.
    gPlatform.desktopSize = [](int* w, int* h) {
        *w = 300;
        *h = 300;
        return true;
    };
    RunToolCommand(g, kToolKeyZoom, 0, 0);
    EXPECT_EQ(WindowScale(g), 1);
    EXPECT_NE(FormatStatusLine(g, 60, 0).find("[F11: no larger zoom fits this screen]"), std::string::npos);
    // A copy says how much it took.
    ASSERT_TRUE(StartStampMode(g, kStampSelectCopy));
    TestMouseMask() = 1;
    HandlePointer(g, 50, 50, true);
    HandlePointer(g, 59, 54, false);
    ASSERT_TRUE(StampButtonsUp(g));
    EXPECT_NE(FormatStatusLine(g, 60, 0).find("[Copied 10 x 5 cells: Ctrl+V pastes]"), std::string::npos);
    // The note goes after its time.
    g.guide.noteUntil = gPlatform.tick() - 1;
    EXPECT_EQ(FormatStatusLine(g, 60, 0), plain);
}

TEST_F(HintsTest, StampsAreNamedByWhenTheyWereMade) {
    struct Case { std::string file, title; } cases[] = {
        {"8202598934930-20261216-060425.png", "made 16 Dec 2026 at 06:04:25"},
        {"8202598934930-20260101-235959.png", "made 1 Jan 2026 at 23:59:59"},
        {"castle.png", "castle.png"},
        {"8202598934930-20261316-060425.png", "8202598934930-20261316-060425.png"},  // no 13th month
        {"82025989349x0-20261216-060425.png", "82025989349x0-20261216-060425.png"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StampTitle(c.file), c.title) << c.file;
    // The names the game gives read back as the time they were given.
    const std::string made = StampTitle(StampFileName(200LL * 86400 * 1000));  // mid-July 1970
    EXPECT_EQ(made.rfind("made ", 0), 0u) << made;
    EXPECT_NE(made.find("Jul 1970 at "), std::string::npos) << made;
}

// Hovering a cell names its state and description in a world that asks.
TEST_F(HintsTest, CellInfoNamesStateAndDescription) {
    GameState& g = Menu();
    std::snprintf(g.guide.elementInfo[2], kInfoSize, "flows");
    SetCell(g, 10, 10, 2);
    const std::string plain = FormatStatusLine(g, 60, 2);
    EXPECT_EQ(CellInfo(g, 2), "");
    g.guide.cellInfo = 1;
    g.elementWeight[2] = 20;
    g.elementSlide[2] = 10;
    EXPECT_EQ(FormatStatusLine(g, 60, 2), plain + " (liquid): flows");
    EXPECT_EQ(CellInfo(g, 0), "") << "Empty says nothing";
}

// A search ranks the name typed first, then the names starting with it,
// then the rest; the column pages through every match and the count is
// the number of matches.
TEST_F(HintsTest, SearchRanksExactThenPrefixAndPagesThroughEveryMatch) {
    GameState& g = Menu(200, 100);
    g.guide.searchKey = 1;
    // Eight more elements in group 2, all holding "oil", listed before Oil.
    const char* names[] = {"Soil", "Boil", "Oilcloth", "Toil", "Spoil", "Oily", "Coil", "Foil"};
    for (int i = 0; i < 8; ++i) {
        const int e = 20 + i;
        std::snprintf(g.elementName[e], kNameSize, "%s", names[i]);
        g.elementGroup[e] = 2;
        g.elementMenuOrder[e] = i < 3 ? 0 : 5;  // Soil, Boil, Oilcloth tie with Oil
        MakePicture(g, kElementPictures + e, 30, 20);
        g.buttonPicture[256 + e] = kElementPictures + e;
    }
    g.elementMenuOrder[7] = 1;  // Oil after the first three
    OpenSearch(g);
    for (char c : std::string("OIL")) SearchKey(g, 0, c);
    int ids[255];
    const int n = SearchMatchList(g, ids);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(ids[0], 7) << "Oil itself";
    EXPECT_EQ(ids[1], 22) << "Oilcloth starts with it";
    EXPECT_EQ(ids[2], 25) << "then Oily";
    EXPECT_EQ(FirstMatch(g), 7);
    // The column (40..180 on a playfield 100 high) holds six at a time;
    // paging reaches every match once.
    std::vector<int> seen;
    for (int page = 0; page < 4; ++page) {
        for (int i = 0; i < g.buttonCount; ++i)
            if (g.buttonKind[i] == kButtonElement) seen.push_back(g.buttonIndex[i]);
        PageSearch(g, 1);
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), 9u);
    const std::string line = SearchLine(g);
    EXPECT_NE(line.find("9 found"), std::string::npos) << line;
    EXPECT_NE(line.find("Page Up/Down"), std::string::npos) << line;
    PageSearch(g, -1);
    PageSearch(g, -1);
    EXPECT_EQ(g.guide.searchFirst, 0);
    SearchKey(g, SDLK_RETURN, 13);
    EXPECT_EQ(g.drawtype1, 7) << "Return picks Oil, not Soil";
}

// A status line wider than its room breaks at a gap between its parts, and
// the rest is drawn over the playfield's top edge and taken back.
TEST_F(HintsTest, StatusLineTooWideGoesOnOverThePlayfield) {
    auto width = [](const GameState&, const std::string& s) { return static_cast<int>(s.size()) * 6; };
    struct Case { std::string line; int room; std::string first, rest; } cases[] = {
        {"short", 100, "short", ""},
        {"Draw: Sand  [Save stamp: drag over]", 120, "Draw: Sand", "[Save stamp: drag over]"},
        {"one two three four", 60, "one two", "three four"},
        {"REC 0:02  one two three four five", 120, "REC 0:02  one two", "three four five"},
        {"abcdefghij", 30, "abcde", "fghij"},
    };
    GameState& g = Menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StatusParts parts = SplitStatusLine(c.line, c.room, width, g);
        EXPECT_EQ(parts.first, c.first);
        EXPECT_EQ(parts.rest, c.rest);
    }
    g.guide.statusWrap = 1;
    Pattern(g);
    const std::vector<uint8_t> before = CellsSnapshot(g);
    std::snprintf(g.guide.statusMore, sizeof g.guide.statusMore, "%s", "REC 0:12  [Paste: click places, R turns]");
    std::vector<CoveredCell> under;
    if (g.smallFont) {
        ASSERT_TRUE(DrawStatusMore(g, &under));
        EXPECT_NE(CellsSnapshot(g), before);
    }
    RestoreCells(g, under);
    EXPECT_EQ(CellsSnapshot(g), before);
    FlipScreen(g);
    EXPECT_EQ(CellsSnapshot(g), before);
}

// The recording's clock leads the status line, so no narrow window cuts
// it off, and a button's words never take its place.
TEST_F(HintsTest, RecordingClockLeadsTheStatusLine) {
    GameState& g = Menu();
    EXPECT_EQ(RecorderClock(g), "");
    Recorder recorder{};
    recorder.mode = kRecorderRecording;
    recorder.startedMs = gPlatform.tick();
    g.recorder = &recorder;
    const std::string line = FormatStatusLine(g, 60, 0);
    EXPECT_EQ(line.rfind("REC 0:00  Resolution: 200 x 200", 0), 0u) << line;
    // A button's words under the pointer keep the clock in front of them.
    g.guide.hoverNames = 1;
    const ButtonRect* pause = FindEntry(g, kButtonCommand, 4);
    ASSERT_NE(pause, nullptr);
    const std::string hover = StatusLineText(g, 60, pause->x + 2, pause->y + 2);
    EXPECT_EQ(hover.rfind("REC 0:00  PAUSE: ", 0), 0u) << hover;
    recorder.mode = kRecorderPlaying;
    EXPECT_EQ(StatusLineText(g, 60, pause->x + 2, pause->y + 2).rfind("PLAY 0:00  PAUSE: ", 0), 0u);
    g.recorder = nullptr;
    EXPECT_EQ(StatusLineText(g, 60, pause->x + 2, pause->y + 2).rfind("PAUSE: ", 0), 0u);
}
