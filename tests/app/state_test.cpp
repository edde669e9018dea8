// The game state's start-up values, ResetRules and SetPlayfieldSize.
#include <unistd.h>

#include <cstdlib>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

using StateTest = GameTest;

TEST_F(StateTest, StartupValuesWithoutSetStatements) {
    // With no configuration text given, the values checked below can't come from a Set statement,
    // only from the start-up code.
    GameState& g = Load(nullptr);
    EXPECT_EQ(g.speed, 60);
    EXPECT_EQ(g.drawsize, 18);
    EXPECT_EQ(g.drawgroup, 1);
    EXPECT_EQ(g.drawbrush, kToolCircle);
    EXPECT_EQ(g.drawtype1, 0);
    EXPECT_EQ(g.drawtype2, 0);
    EXPECT_EQ(g.drawtype3, 0);
    EXPECT_EQ(g.textElement, -1);
    EXPECT_EQ(g.gravityDirection, 1);
    // Brush sizes run from largest to smallest, so index 0 is the widest brush and index 6 the
    // 2-wide one.
    const int sizes[7] = {58, 42, 30, 18, 10, 6, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g.brushSize[i], sizes[i]) << i;
}

TEST_F(StateTest, ResetRulesClearsTheRuleSet) {
    GameState& g = Load(nullptr);
    // Dirty a few slots first, so that a reset which skips a table shows up below. Picture slots
    // 17 and 300 lie inside the 0 to 511 range that must go back to -1; kToolBase must lie outside
    // it.
    g.elementDeathRate[7] = 5;
    g.interactionRate[3][0] = 100;
    g.buttonPicture[17] = 4;
    g.buttonPicture[300] = 4;
    g.buttonPicture[kToolBase] = 9;  // tool pictures survive a reset
    ResetRules(g);
    // These return the highest index in use, so -1 means that no element or group is left.
    EXPECT_EQ(LastElement(g), -1);
    EXPECT_EQ(LastGroup(g), -1);
    EXPECT_EQ(g.randomBrush, 5);
    EXPECT_EQ(g.interactionsOn, 1);
    EXPECT_EQ(g.gravityOn, 1);
    EXPECT_EQ(g.deathOn, 1);
    for (int e = 0; e < 256; ++e) {
        // Entries 0, 254 and 255 get rate 0 and every other one 32768. Element 7, set to 5 above,
        // must therefore read 32768 again.
        int expected = (e == 0 || e == 254 || e == 255) ? 0 : 32768;
        EXPECT_EQ(g.elementDeathRate[e], expected) << e;
        EXPECT_EQ(g.interactionRate[e][0], 0) << e;
        EXPECT_EQ(g.elementViscosity[e], 1);
        EXPECT_EQ(g.elementSlide[e], 1);
    }
    for (int i = 0; i < 512; ++i) EXPECT_EQ(g.buttonPicture[i], -1) << i;
    EXPECT_EQ(g.buttonPicture[kToolBase], 9);
    EXPECT_EQ(g.trigger[0].triggerEvent, -1);
    EXPECT_EQ(g.trigger[255].triggerEvent, -1);
}

TEST_F(StateTest, ResetRulesPaletteIsBlackWithAGreyRampAndWhite) {
    GameState& g = Load(nullptr);
    ResetRules(g);
    // From 239 to 254 the grey level is (entry - 238) * 16 - 1: entry 240 gives 2 * 16 - 1 = 31
    // and entry 254 gives 255. The cases sit on both ends of the ramp, because 238 must still be
    // black and 255 stays at 255.
    struct Case { int entry; int level; } cases[] = {
        {0, 0}, {100, 0}, {238, 0}, {239, 15}, {240, 31}, {246, 127}, {253, 239}, {254, 255}, {255, 255},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(g.elementColour[c.entry].r, c.level);
        EXPECT_EQ(g.elementColour[c.entry].g, c.level);
        EXPECT_EQ(g.elementColour[c.entry].b, c.level);
    }
}

TEST_F(StateTest, SecondResetFreesNoSurfaceTwice) {
    GameState& g = Load(nullptr);
    g.pictureSurface[3] = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 8, 0, 0, 0, 0);
    ResetRules(g);
    // The slot must be nulled as well as freed: a pointer left here would be freed again by the
    // second reset.
    EXPECT_EQ(g.pictureSurface[3], nullptr);
    ResetRules(g);  // would crash or trip the sanitizer on a double free
    EXPECT_EQ(g.pictureSurface[3], nullptr);
}

TEST_F(StateTest, GrowingKeepsCellsAndEmptiesTheNewArea) {
    GameState& g = Load(nullptr, 420, 420);
    SetCell(g, 0, 0, 7);
    SetCell(g, 419, 419, 9);
    // An inner cell catches a copy that ignores the changed row width. Cell (200, 100) is number
    // 42200 in rows of 420, which in rows of 600 would be (200, 70); the corner (0, 0) would
    // survive that mistake.
    SetCell(g, 200, 100, 3);
    ASSERT_TRUE(SetPlayfieldSize(g, 600, 500));
    EXPECT_EQ(g.playfieldWidth, 600);
    EXPECT_EQ(g.playfieldHeight, 500);
    // The window is larger than the playfield by 79 across and 94 down.
    EXPECT_EQ(g.screen->w, 679);
    EXPECT_EQ(g.screen->h, 594);
    EXPECT_EQ(Cell(g, 0, 0), 7);
    EXPECT_EQ(Cell(g, 419, 419), 9);
    EXPECT_EQ(Cell(g, 200, 100), 3);
    // The first column right of the old area, then the new far corner.
    EXPECT_EQ(Cell(g, 420, 419), 0);
    EXPECT_EQ(Cell(g, 599, 499), 0);
}

TEST_F(StateTest, ShrinkingKeepsTheTopLeftPart) {
    GameState& g = Load(nullptr, 600, 600);
    SetCell(g, 10, 10, 4);
    SetCell(g, 419, 419, 5);
    SetCell(g, 500, 10, 6);
    ASSERT_TRUE(SetPlayfieldSize(g, 420, 420));
    EXPECT_EQ(Cell(g, 10, 10), 4);
    EXPECT_EQ(Cell(g, 419, 419), 5);
    // Growing again shows that the cell cut off at x = 500 is really gone and does not come back
    // from old memory.
    ASSERT_TRUE(SetPlayfieldSize(g, 600, 600));
    EXPECT_EQ(Cell(g, 500, 10), 0);
}

TEST_F(StateTest, SetPlayfieldSizePushesThePalette) {
    GameState& g = Load(nullptr);
    g.elementColour[5] = Colour{10, 20, 30, 0};
    ASSERT_TRUE(SetPlayfieldSize(g, 64, 64));
    // Read through g.screen after the call, so that the palette checked belongs to the surface now
    // in use.
    SDL_Color c = g.screen->format->palette->colors[5];
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
}

TEST_F(StateTest, StartUpFindsTheFontOnceForTheWholeRun) {
    // Saving a game moves the working directory; the text tool reopens its
    // font at every size change and must still find it.
    ScratchDir world, elsewhere;
    // Declared after the scratch folders and so destroyed before them: the working directory is
    // put back while both still exist, even when an ASSERT leaves the test early.
    struct Back {
        char folder[4096];
        Back() { EXPECT_NE(getcwd(folder, sizeof folder), nullptr); }
        ~Back() { EXPECT_EQ(chdir(folder), 0); }
    } back;
    ASSERT_EQ(system(("cp " + TestFontPath() + " " + world.file("font.ttf")).c_str()), 0);
    world.write("config.cfg", "Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n");
    ASSERT_EQ(chdir(world.path().c_str()), 0);
    GameState* g = NewGameState();
    ASSERT_EQ(InitGame(*g, 64, 64, "config.cfg"), 0);
    EXPECT_STREQ(g->startFolder, world.path().c_str());
    // This folder has no font.ttf, so a font name still relative to the working directory would
    // fail to open from here on.
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    for (int size : {20, 7, 40}) {
        SCOPED_TRACE(size);
        SetDrawSize(*g, size);
        EXPECT_NE(g->textFont, nullptr);
    }
    FreeGame(g);
}

TEST(Random, FollowsThePortableRandSequence) {
    ScriptRandom({});
    // The first values of the C standard's example generator from seed 1.
    EXPECT_EQ(NextRandom(), 16838);
    EXPECT_EQ(NextRandom(), 5758);
    EXPECT_EQ(NextRandom(), 10113);
    EXPECT_EQ(NextRandom(), 17515);
    ResetRandom();
    EXPECT_EQ(NextRandom(), 16838);
}

// The step draws several values at once by stepping the generator's state
// itself: the state it is given must be NextRandom's own, stepped by the
// published constants, and there must be none while a script draws.
TEST(Random, PlainStateIsTheGeneratorsOwn) {
    ScriptRandom({});
    // Moves the state away from its seed, so a pointer to a fresh or copied start state would not
    // match.
    for (int i = 0; i < 5; ++i) NextRandom();
    uint32_t* state = PlainRandomState();
    ASSERT_NE(state, nullptr);
    uint32_t ahead = *state;
    for (int i = 0; i < 3; ++i) {
        // The 32-bit product wraps on purpose. The state is stepped first and the value then taken
        // from bits 16 to 30, so a draw shows the new state, not the old one.
        ahead = ahead * kRandomMultiplier + kRandomIncrement;
        EXPECT_EQ(NextRandom(), static_cast<int>(ahead >> 16 & 32767)) << i;
    }
    *state = ahead * kRandomMultiplier + kRandomIncrement;  // one value skipped by hand
    // Writing through the pointer must move the real generator: the next draw is the value after
    // the skipped one.
    ahead = *state * kRandomMultiplier + kRandomIncrement;
    EXPECT_EQ(NextRandom(), static_cast<int>(ahead >> 16 & 32767));
    ScriptRandom({7});
    EXPECT_EQ(PlainRandomState(), nullptr);
    // The script is shared by the whole process, so it is emptied again for the tests that follow.
    ScriptRandom({});
}
