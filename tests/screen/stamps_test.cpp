// Stamps in the core: copying, cutting and pasting pieces, turning them,
// the clipping at the playfield's edges, saving them and the library.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "tests/screen/menu_fixture.h"

namespace {

// Snapshot of the playfield row by row: cell (x, y) sits at index y * width + x. Comparing two
// snapshots with == therefore checks every cell and its position at once.
std::vector<uint8_t> AllCells(const GameState& g) {
    std::vector<uint8_t> cells;
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x) cells.push_back(static_cast<uint8_t>(Cell(g, x, y)));
    return cells;
}

// The cells are given row by row and must number w * h; nothing here checks that they do.
DecodedGame Piece(int w, int h, std::vector<uint8_t> cells) {
    DecodedGame piece;
    piece.width = w;
    piece.height = h;
    piece.cells = std::move(cells);
    return piece;
}

// Scripted answers for gPlatform.confirm, so that the delete test can take both branches; the
// question's text is ignored.
bool Yes(const char*) { return true; }
bool No(const char*) { return false; }

// Window position of cell (x, y).
int W(int x) { return x + kFrameOffset; }

class StampsTest : public ScreenTest {
protected:
    // The start folder points into the scratch directory, which is why the tests find saved stamps
    // under dir/stamps. snprintf would cut a path longer than startFolder short.
    GameState& World() {
        GameState& g = Menu(64, 64);
        std::snprintf(g.startFolder, sizeof g.startFolder, "%s", dir.path().c_str());
        return g;
    }
    // A drag with the left button from cell a to cell b, then the release
    // as the main loop reports it.
    void Drag(int ax, int ay, int bx, int by) {
        // The mask stays down for both samples: the first is the press (true), the second the held
        // movement (false). It is cleared before StampButtonsUp, so the release is seen with no
        // button down.
        TestMouseMask() = 1;
        HandlePointer(*game, W(ax), W(ay), true);
        HandlePointer(*game, W(bx), W(by), false);
        TestMouseMask() = 0;
        StampButtonsUp(*game);
    }
    ScratchDir dir;
};

TEST_F(StampsTest, TurnsAndMirrorsMoveEveryCell) {
    // 3 x 2:  1 2 3
    //         4 5 6
    const DecodedGame piece = Piece(3, 2, {1, 2, 3, 4, 5, 6});
    // The quarter turn is clockwise: the left column read upwards (4, 1) becomes the first row,
    // and 3 x 2 becomes 2 x 3. The lambdas capture nothing, so they convert to the plain function
    // pointer.
    struct Case {
        const char* name;
        void (*change)(DecodedGame&);
        int w, h;
        std::vector<uint8_t> cells;
    } cases[] = {
        {"quarter turn", [](DecodedGame& p) { TurnStamp(p); }, 2, 3, {4, 1, 5, 2, 6, 3}},
        {"four quarter turns", [](DecodedGame& p) { for (int i = 0; i < 4; ++i) TurnStamp(p); }, 3, 2, {1, 2, 3, 4, 5, 6}},
        {"left to right", [](DecodedGame& p) { MirrorStamp(p, true); }, 3, 2, {3, 2, 1, 6, 5, 4}},
        {"top to bottom", [](DecodedGame& p) { MirrorStamp(p, false); }, 3, 2, {4, 5, 6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes work in place, so each case needs its own copy; otherwise it would start
        // from the piece the last case turned.
        DecodedGame p = piece;
        c.change(p);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.cells, c.cells);
    }
}

TEST_F(StampsTest, PlacingClipsAtEveryEdgeAndKeepsWhatEmptyCellsCover) {
    // A 3 x 3 ring of 2 around an empty middle.
    const DecodedGame ring = Piece(3, 3, {2, 2, 2, 2, 0, 2, 2, 2, 2});
    // `written` counts filled cells inside the playfield. Inside, that is 9 - 1 = 8. At left -1
    // the ring's first column is lost, leaving 2 from the middle column and 3 from the last: 5. At
    // 62 only columns 62 and 63 remain, again 3 + 2. The last case uses positions near the ends of
    // int, where the clipping must still come out at 0.
    struct Case {
        const char* name;
        int left, top;
        int written;
    } cases[] = {
        {"inside", 10, 10, 8},
        {"past the left edge", -1, 10, 5},
        {"past the top left corner", -2, -2, 1},
        {"past the right edge", 62, 10, 5},
        {"past the bottom right corner", 63, 63, 1},
        {"wholly outside", 64, 10, 0},
        {"far outside", -2000000000, 2000000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = World();
        // Refilled for each case, so the count of twos below comes from this placement alone.
        FillCells(g, 1);
        EXPECT_EQ(PlaceStamp(g, ring, c.left, c.top), c.written);
        int twos = 0;
        for (uint8_t cell : AllCells(g)) twos += cell == 2;
        EXPECT_EQ(twos, c.written);
        if (c.left == 10) {
            EXPECT_EQ(Cell(g, 11, 11), 1);  // under the empty middle
        }
        // The presence flag must be set once a cell of element 2 is written, and stay clear when
        // clipping leaves nothing.
        EXPECT_EQ(g.elementPresent[2], c.written > 0);
    }
}

TEST_F(StampsTest, PlacingIntoEmptyOnlyLeavesFilledCells) {
    GameState& g = World();
    SetCell(g, 5, 5, 3);
    g.tools.emptyOnly = true;
    // The piece covers (4, 5) and (5, 5). Only the first is empty, so the count is 1: cells that
    // are skipped are not counted.
    EXPECT_EQ(PlaceStamp(g, Piece(2, 1, {2, 2}), 4, 5), 1);
    EXPECT_EQ(Cell(g, 4, 5), 2);
    EXPECT_EQ(Cell(g, 5, 5), 3);
}

TEST_F(StampsTest, CopyThenPasteGivesTheSameCellsAndKeepsTheOriginal) {
    GameState& g = World();
    // The pattern gives values 1 to 5, so no copied cell is empty, and neighbouring cells differ,
    // so a piece pasted one cell off would be noticed.
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 8; ++x) SetCell(g, x, y, (x * 7 + y) % 5 + 1);
    const std::vector<uint8_t> before = AllCells(g);
    // The command only switches the mode on; the drag that follows does the copying, and its
    // release turns the mode off again.
    ASSERT_TRUE(RunToolCommand(g, kToolKeyCopy, 0, 0));
    Drag(7, 5, 3, 2);  // corners in either order
    EXPECT_EQ(g.stamps.mode, kStampOff);
    EXPECT_EQ(AllCells(g), before);  // copying changes nothing
    ASSERT_TRUE(RunToolCommand(g, kToolKeyPaste, 0, 0));
    ASSERT_EQ(g.stamps.mode, kStampPaste);
    // The 5 x 4 piece centred on the pointer: its top-left at (30, 40).
    const int steps = GetHistoryStats(g).undoSteps;
    TestMouseMask() = 1;
    // The top-left comes from half the piece's size: 32 - 5 / 2 = 30 and 42 - 4 / 2 = 40.
    HandlePointer(g, W(32), W(42), true);
    HandlePointer(g, W(33), W(43), false);  // held and moved: no second placement
    EXPECT_EQ(GetHistoryStats(g).undoSteps, steps + 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(Cell(g, 30 + x, 40 + y), Cell(g, 3 + x, 2 + y)) << x << "," << y;
            ASSERT_NE(Cell(g, 3 + x, 2 + y), 0);
        }
    // The piece covers columns 30 to 34, so this is the first column to its right.
    EXPECT_EQ(Cell(g, 35, 40), 0);
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(AllCells(g), before);
    EXPECT_EQ(g.stamps.mode, kStampPaste);  // placing again and again until left
}

TEST_F(StampsTest, CutEmptiesTheRectangleAsOneUndoStep) {
    GameState& g = World();
    FillCells(g, 3);
    const std::vector<uint8_t> before = AllCells(g);
    RunToolCommand(g, kToolKeyCut, 0, 0);
    // Both corners belong to the rectangle: columns 1 to 4 times rows 1 and 2 make 8 cells.
    Drag(1, 1, 4, 2);
    int empty = 0;
    for (uint8_t cell : AllCells(g)) empty += cell == 0;
    EXPECT_EQ(empty, 8);
    EXPECT_EQ(g.stamps.store->clipboard.cells, std::vector<uint8_t>(8, 3));
    // A single undo must bring back all 8 cells, so the cut may not record a step per cell or per
    // row.
    ASSERT_TRUE(UndoPlayfield(g));
    EXPECT_EQ(AllCells(g), before);
}

TEST_F(StampsTest, RightButtonOrEscapeLeavesAndTheHeldButtonPaintsNothing) {
    GameState& g = World();
    SetCell(g, 1, 1, 2);
    RunToolCommand(g, kToolKeyCopy, 0, 0);
    Drag(1, 1, 1, 1);
    // Gives the right button a visible element, so that any painting by it would show in the
    // comparison of cells.
    g.drawtype3 = 4;
    RunToolCommand(g, kToolKeyPaste, 0, 0);
    const std::vector<uint8_t> before = AllCells(g);
    TestMouseMask() = 4;
    HandlePointer(g, W(20), W(20), true);
    // The mode is already off by this sample, but the button is still down. Without a guard
    // lasting until StampButtonsUp, the rest of the press would paint like an ordinary stroke.
    HandlePointer(g, W(21), W(20), false);
    EXPECT_EQ(g.stamps.mode, kStampOff);
    EXPECT_EQ(AllCells(g), before);
    TestMouseMask() = 0;
    StampButtonsUp(g);
    RunToolCommand(g, kToolKeyPaste, 0, 0);
    EXPECT_TRUE(RunToolCommand(g, kToolKeyLeaveStamp, 0, 0));
    EXPECT_EQ(g.stamps.mode, kStampOff);
    // With no stamp mode on there is nothing to leave, and the command reports false.
    EXPECT_FALSE(RunToolCommand(g, kToolKeyLeaveStamp, 0, 0));
}

TEST_F(StampsTest, PasteWithNothingCopiedSaysSo) {
    GameState& g = World();
    // No copy or cut has filled the clipboard yet, so the command fails, the mode stays off and
    // one message is shown.
    EXPECT_FALSE(RunToolCommand(g, kToolKeyPaste, 0, 0));
    EXPECT_EQ(g.stamps.mode, kStampOff);
    ASSERT_EQ(gShownMessages.size(), 1u);
}

TEST_F(StampsTest, TheOverlayNeverChangesACell) {
    GameState& g = World();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) SetCell(g, x, y, (x + y) % 3);
    const std::vector<uint8_t> before = AllCells(g);
    RunToolCommand(g, kToolKeyCopy, 0, 0);
    // The piece is 64 x 10, and 10 x 64 after the turn below. Centred on row 0 or row 63, about
    // half of it lies outside the playfield.
    Drag(0, 0, 63, 9);
    RunToolCommand(g, kToolKeyPaste, 0, 0);
    RunToolCommand(g, kToolKeyTurnStamp, 0, 0);
    // The preview near each corner, where it reaches past the edges.
    const int points[][2] = {{W(0), W(0)}, {W(63), W(63)}, {W(32), W(32)}};
    for (auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        CoveredPixels under;
        ASSERT_TRUE(DrawStampOverlay(g, p[0], p[1], &under));
        // Makes sure the overlay really drew something; otherwise the check after restoring would
        // pass without proving anything.
        EXPECT_NE(AllCells(g), before);  // drawn into the picture
        // The preview is drawn over the cells themselves, so each draw must be followed by a
        // restore from the same CoveredPixels before the cells are used again.
        RestoreStampOverlay(g, under);
        EXPECT_EQ(AllCells(g), before);
    }
}

TEST_F(StampsTest, SavedStampsOpenInTheLibraryNewestFirstAndPaste) {
    GameState& g = World();
    SetCell(g, 2, 2, 1);
    RunToolCommand(g, kToolKeySaveStamp, 0, 0);
    Drag(2, 2, 3, 3);
    SetCell(g, 2, 2, 3);
    RunToolCommand(g, kToolKeySaveStamp, 0, 0);
    Drag(2, 2, 3, 3);
    std::vector<std::string> names = ListStamps(dir.path() + "/stamps");
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(RunToolCommand(g, kToolKeyLibrary, 0, 0));
    ASSERT_EQ(g.stamps.mode, kStampLibrary);
    EXPECT_EQ(LibraryStampAt(g, W(0), W(0)), 0);
    EXPECT_EQ(LibraryStampAt(g, W(kThumbnailTile), W(0)), -1);  // one column on 64 cells
    // The first tile is the newest stamp, the one holding 3.
    EXPECT_EQ(g.stamps.store->library[0].thumbnail.cells[0], 3);
    TestMouseMask() = 1;
    // A press on a tile loads that stamp into the clipboard and goes straight to paste mode.
    // Placing it then takes a new press, the second call with true below.
    HandlePointer(g, W(10), W(10), true);
    ASSERT_EQ(g.stamps.mode, kStampPaste);
    EXPECT_EQ(g.stamps.store->clipboard.cells, (std::vector<uint8_t>{3, 0, 0, 0}));
    HandlePointer(g, W(10), W(10), false);
    HandlePointer(g, W(40), W(40), true);
    // The 2 x 2 piece is centred on (40, 40), and 40 - 2 / 2 = 39, so its top-left cell, the 3,
    // lands here.
    EXPECT_EQ(Cell(g, 39, 39), 3);
}

TEST_F(StampsTest, DeleteRemovesTheStampUnderThePointerOnlyWhenConfirmed) {
    GameState& g = World();
    SetCell(g, 2, 2, 1);
    // Two identical stamps saved in quick succession must still become two files, or the counts
    // below fail.
    for (int i = 0; i < 2; ++i) {
        RunToolCommand(g, kToolKeySaveStamp, 0, 0);
        Drag(2, 2, 3, 3);
    }
    RunToolCommand(g, kToolKeyLibrary, 0, 0);
    gPlatform.confirm = No;
    EXPECT_FALSE(RunToolCommand(g, kToolKeyDeleteStamp, W(5), W(5)));
    EXPECT_EQ(ListStamps(dir.path() + "/stamps").size(), 2u);
    gPlatform.confirm = Yes;
    // Row 70 is below the 64 rows, so no stamp is under the pointer and nothing is deleted even
    // though the answer would be yes.
    EXPECT_FALSE(RunToolCommand(g, kToolKeyDeleteStamp, W(5), W(70)));  // off the playfield
    EXPECT_TRUE(RunToolCommand(g, kToolKeyDeleteStamp, W(5), W(5)));
    EXPECT_EQ(ListStamps(dir.path() + "/stamps").size(), 1u);
    // The open library has to drop the entry together with the file, without being opened again.
    EXPECT_EQ(g.stamps.store->library.size(), 1u);
}

TEST_F(StampsTest, TheLibraryPagesAndStopsAtItsEnds) {
    GameState& g = World();
    SetCell(g, 2, 2, 1);
    for (int i = 0; i < 3; ++i) {
        RunToolCommand(g, kToolKeySaveStamp, 0, 0);
        Drag(2, 2, 2, 2);
    }
    RunToolCommand(g, kToolKeyLibrary, 0, 0);  // one stamp a page on 64 x 64
    // Each case goes on from the one before: 0 to 1, to 2, held at 2 by the last stamp, back to 0
    // rather than -3, then 10 pages forward end at 2. Stopping at an end still returns true.
    struct Case { int pages, first; } cases[] = {{1, 1}, {1, 2}, {1, 2}, {-5, 0}, {10, 2}};
    for (const Case& c : cases) {
        EXPECT_TRUE(PageLibrary(g, c.pages));
        EXPECT_EQ(g.stamps.libraryFirst, c.first);
    }
    // libraryFirst counts from 0 and the status line from 1, so 2 is shown as 3.
    EXPECT_EQ(StampStatus(g), "  [Stamps 3-3 of 3: click pastes]");
    // The library key pressed again closes the library, after which PageLibrary refuses.
    RunToolCommand(g, kToolKeyLibrary, 0, 0);
    EXPECT_EQ(g.stamps.mode, kStampOff);
    EXPECT_FALSE(PageLibrary(g, 1));
}

TEST_F(StampsTest, TheWheelPagesTheOpenLibraryInsteadOfSizingTheBrush) {
    GameState& g = World();
    SetCell(g, 2, 2, 1);
    for (int i = 0; i < 2; ++i) {
        RunToolCommand(g, kToolKeySaveStamp, 0, 0);
        Drag(2, 2, 2, 2);
    }
    LoopState loop{};
    // SDL 1.2 reports the wheel as a mouse button press, so the events go through DispatchEvent,
    // where the choice between paging and brush size is made.
    auto wheel = [&](int button) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = static_cast<Uint8>(button);
        e.button.x = e.button.y = static_cast<Uint16>(W(10));
        DispatchEvent(g, loop, e);
    };
    const int size = g.drawsize;
    RunToolCommand(g, kToolKeyLibrary, 0, 0);
    wheel(SDL_BUTTON_WHEELDOWN);
    EXPECT_EQ(g.stamps.libraryFirst, 1);
    wheel(SDL_BUTTON_WHEELUP);
    EXPECT_EQ(g.stamps.libraryFirst, 0);
    EXPECT_EQ(g.drawsize, size);
    RunToolCommand(g, kToolKeyLeaveStamp, 0, 0);
    wheel(SDL_BUTTON_WHEELDOWN);
    // The same event changes the brush once the library is left, which shows that the equal size
    // above was not a wheel being ignored.
    EXPECT_NE(g.drawsize, size);
}

TEST_F(StampsTest, TheStatusLineSaysWhichModeIsOn) {
    GameState& g = World();
    SetCell(g, 1, 1, 2);
    struct Case {
        ToolCommand key;
        const char* shown;
    } cases[] = {
        {kToolKeyCopy, "[Copy: drag over the playfield]"},
        {kToolKeyCut, "[Cut: drag over the playfield]"},
        {kToolKeySaveStamp, "[Save stamp: drag over the playfield]"},
        {kToolKeyLibrary, "[Stamps: none saved yet]"},
    };
    const std::string plain = FormatStatusLine(g, 60, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        RunToolCommand(g, c.key, 0, 0);
        EXPECT_EQ(FormatStatusLine(g, 60, 0), plain + "  " + c.shown);
        // Leaving between cases gives each one a start with the mode off, and the line must return
        // exactly to the plain text.
        RunToolCommand(g, kToolKeyLeaveStamp, 0, 0);
        EXPECT_EQ(FormatStatusLine(g, 60, 0), plain);
    }
}

TEST_F(StampsTest, AnUnreadableStampInTheLibraryIsReportedNotPasted) {
    GameState& g = World();
    ScratchDir& d = dir;
    // Nothing has been saved in this test, so the folder has to be made before a file can be
    // written into it.
    mkdir((d.path() + "/stamps").c_str(), 0777);
    // The PNG signature is correct and only the rest is not, so the file passes for a picture by
    // name and first bytes and fails when decoded.
    d.write("stamps/broken.png", "\x89PNG\r\n\x1a\n not really");
    RunToolCommand(g, kToolKeyLibrary, 0, 0);
    ASSERT_EQ(g.stamps.store->library.size(), 1u);
    // An unreadable stamp keeps its place in the library, marked by a thumbnail of width 0.
    EXPECT_EQ(g.stamps.store->library[0].thumbnail.width, 0);
    TestMouseMask() = 1;
    HandlePointer(g, W(10), W(10), true);
    EXPECT_EQ(g.stamps.mode, kStampLibrary);
    ASSERT_EQ(gShownMessages.size(), 1u);
    EXPECT_NE(gShownMessages[0].find("Couldn't read the stamp"), std::string::npos);
}

}  // namespace

TEST_F(StampsTest, TheLibraryTakesPicturesNamedInAnyCase) {
    GameState& g = World();
    SetCell(g, 2, 2, 3);
    RunToolCommand(g, kToolKeySaveStamp, 0, 0);
    Drag(2, 2, 3, 3);
    const std::string folder = dir.path() + "/stamps";
    std::vector<std::string> saved = ListStamps(folder);
    ASSERT_EQ(saved.size(), 1u);
    // The saved stamp under names another system might give it.
    std::filesystem::rename(folder + "/" + saved[0], folder + "/FROM-A-FRIEND.PNG");
    std::filesystem::copy_file(folder + "/FROM-A-FRIEND.PNG", folder + "/Mixed.Png");
    // Each name breaks one rule: another extension, a leading dot, a picture extension that is not
    // the last one, and no dot at all.
    for (const char* other : {"notes.txt", ".hidden.PNG", "x.PNG.txt", "PNG"})
        std::ofstream(folder + "/" + other) << "not a stamp";
    // A folder is not a stamp, even when its name ends like a picture's.
    std::filesystem::create_directory(folder + "/folder.BMP");
    EXPECT_EQ(ListStamps(folder), (std::vector<std::string>{"FROM-A-FRIEND.PNG", "Mixed.Png"}));
    ASSERT_TRUE(RunToolCommand(g, kToolKeyLibrary, 0, 0));
    ASSERT_EQ(g.stamps.store->library.size(), 2u);
    // Both files hold the same piece, so this holds whichever of them comes first.
    EXPECT_EQ(g.stamps.store->library[0].thumbnail.cells[0], 3);
}
