// Interactions inside the step: which entries are active, which neighbours
// qualify and in what order, what a firing writes.
//
// Most scenes are 3 x 3 with the reacting particle `a` in the middle; rows
// draw bottom first, so the script is: row 2, row 1 (the middle row's
// orientation), the interaction tries of `a`, then row 0.
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

using Rows = std::vector<std::string>;

enum : int { kA = 1, kB, kC, kM, kN, kX, kY, kK };

class InteractionTest : public SimTest {
protected:
    // A field whose elements neither move nor die; only interactions act.
    void Still(int width, int height) {
        Field(width, height);
        const char symbols[] = "abcmnxyk";
        for (int e = kA; e <= kK; ++e) Define(e, symbols[e - kA], ElementProps{0});
    }
};

}  // namespace

// Named partner: left, right, below, above for an odd row draw; right,
// left, above, below for an even one. All: right, left, below, above (odd);
// left, right, above, below (even).
TEST_F(InteractionTest, FiresOnTheFirstNeighbourInOrder) {
    struct Case { const char* name; bool all; int draw; Rows before; Rows after; } cases[] = {
        {"named, odd", false, 1, {".b.", "bab", ".b."}, {".b.", "cab", ".b."}},
        {"named, even", false, 2, {".b.", "bab", ".b."}, {".b.", "bac", ".b."}},
        {"All, odd", true, 1, {".b.", "bab", ".b."}, {".b.", "bac", ".b."}},
        {"All, even", true, 2, {".b.", "bab", ".b."}, {".b.", "cab", ".b."}},
        {"named, odd, vertical", false, 1, {".b.", ".a.", ".b."}, {".b.", ".a.", ".c."}},
        {"named, even, vertical", false, 2, {".b.", ".a.", ".b."}, {".c.", ".a.", ".b."}},
        {"All, odd, vertical", true, 1, {".b.", ".a.", ".b."}, {".b.", ".a.", ".c."}},
        {"All, even, vertical", true, 2, {".b.", ".a.", ".b."}, {".c.", ".a.", ".b."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Still(3, 3);
        // Rate 32768 fires at the first try; All leaves empty cells alone.
        Interact(kA, c.all ? -1 : kB, kA, kC, 32768, 0);
        Paint(c.before);
        ScriptRandom({0, c.draw, 0});
        Step(false);
        EXPECT_EQ(Picture(), c.after);
    }
}

// Every neighbour holding the partner draws its own value.
TEST_F(InteractionTest, EachNeighbourTriedDrawsItsOwnValue) {
    Still(3, 3);
    Interact(kA, kB, kA, kC, 10);
    Paint({".b.", "bab", ".b."});
    ScriptRandom({0, 1, 50, 50, 5, 0});  // left and right miss, below hits
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".b.", "bab", ".c."}));
    EXPECT_EQ(RandomCallsSinceScript(), 3 + 3);
}

TEST_F(InteractionTest, EntriesAreTriedInListOrder) {
    Still(2, 1);
    Interact(kA, kB, kC, kB, 1);      // misses with a draw of 5
    Interact(kA, kB, kM, kB, 32768);  // then this one fires
    Paint({"ab"});
    ScriptRandom({0, 5, 5});
    Step(false);
    EXPECT_EQ(Picture(), Rows{"mb"});
    EXPECT_EQ(RandomCallsSinceScript(), 3);
}

TEST_F(InteractionTest, ElementMayReactWithItself) {
    Still(2, 1);
    Interact(kA, kA, kC, kC, 32768);
    Paint({"aa"});
    Step(false);
    EXPECT_EQ(Picture(), Rows{"cc"});
}

// A partner absent when the step starts keeps the entry out for the whole
// step, even when a reaction lower down creates (and marks) it meanwhile.
TEST_F(InteractionTest, AbsentPartnerStaysInactiveForTheWholeStep) {
    Still(3, 2);
    Interact(kX, kY, kB, kY, 32768);
    Interact(kA, kB, kC, kB, 32768);
    Paint({".a.", ".xy"});
    ASSERT_EQ(game->elementPresent[kB], 0);
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".a.", ".by"}));
    EXPECT_EQ(game->elementPresent[kB], 1);
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".c.", ".by"}));
}

// A death does not mark what it writes: the partner it creates stays
// unseen until presence is recomputed.
TEST_F(InteractionTest, PartnerBornOfADeathWaitsForPresence) {
    Still(3, 2);
    Define(kX, 'x', {0, 0, 0, 1, 32768, kB});
    Interact(kA, kB, kC, kB, 32768);
    Paint({".a.", ".x."});
    Step(false);
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".a.", ".b."}));
    UpdatePresence(*game);
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".c.", ".b."}));
}

// All never takes the particle's own element, the frame ids or its not
// element as partner.
TEST_F(InteractionTest, AllChoosesItsPartners) {
    struct Case { const char* name; Rows before; char middle; } cases[] = {
        {"own element", {"aaa", "aaa", "aaa"}, 'a'},
        {"Wall cells", {"nWn", "WaW", "nWn"}, 'a'},
        {"Void cells", {"nnn", "VaV", "nnn"}, 'a'},  // Void over Void would sink away
        {"the not element", {"nnn", "nan", "nnn"}, 'a'},
        {"one other element among them", {"nnn", "nam", "nnn"}, 'c'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Still(3, 3);
        Interact(kA, -1, kC, -1, 32768, kN);
        Paint(c.before);
        ScriptRandom({5});
        Step(false);
        EXPECT_EQ(Picture()[1][1], c.middle);
    }
}

TEST_F(InteractionTest, AllTakesEmptyCellsUnlessTheyAreItsNotElement) {
    for (int notElement : {0, -1}) {
        SCOPED_TRACE(notElement);
        Still(3, 3);
        Interact(kA, -1, kC, -1, 32768, notElement);
        Paint({"...", ".a.", "..."});
        Step(false);
        EXPECT_EQ(Picture()[1][1], notElement == 0 ? 'a' : 'c');
    }
}

// into -1 copies the partner as it is after its own change.
TEST_F(InteractionTest, AllWithoutIntoCopiesThePartner) {
    struct Case { int into, andElement; const char* after; } cases[] = {
        {-1, -1, "mm"}, {-1, kK, "kk"}, {kC, -1, "cm"}, {kC, kK, "ck"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.after);
        Still(2, 1);
        Interact(kA, -1, c.into, c.andElement, 32768);
        Paint({"am"});
        Step(false);
        EXPECT_EQ(Picture(), Rows{c.after});
        EXPECT_EQ(game->elementPresent[Cell(*game, 0, 0)], 1);
    }
}

TEST_F(InteractionTest, NamedPartnerWritesMinusOneAsVoid) {
    Still(2, 1);
    Interact(kA, kB, -1, -1, 32768);
    Paint({"ab"});
    game->elementPresent[kVoid] = 0;
    Step(false);
    EXPECT_EQ(Picture(), Rows{"VV"});
    EXPECT_EQ(game->elementPresent[kVoid], 1);
}

// Only bad input can put such ids in the tables; they must never be written
// (or index a table): the entry is left out.
TEST_F(InteractionTest, EntriesWithIdsOutOfRangeNeverFire) {
    struct Case { int with, into, andElement; Rows scene; } cases[] = {
        {999, kC, kC, {"ab"}}, {-5, kC, kC, {"ab"}}, {kWall, kC, kC, {"aW"}}, {kVoid, kC, kC, {"aV"}},
        {kB, 300, kC, {"ab"}}, {kB, -2, kC, {"ab"}}, {kB, kC, 256, {"ab"}}, {kB, kC, -9, {"ab"}},
        {-1, 1000, -1, {"ab"}}, {-1, -1, 70000, {"ab"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.with << " " << c.into << " " << c.andElement);
        Still(2, 1);
        Interact(kA, c.with, c.into, c.andElement, 32768);
        Paint(c.scene);
        ScriptRandom({0});
        Step(false);
        EXPECT_EQ(Picture(), c.scene);
        EXPECT_EQ(RandomCallsSinceScript(), 1);
    }
}

// With interactions switched off an element that neither moves nor dies is
// inert: not even visited.
TEST_F(InteractionTest, SwitchedOffNothingFires) {
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        Still(3, 3);
        game->interactionsOn = static_cast<uint8_t>(on);
        Interact(kA, kB, kC, kB, 32768);
        Paint({".b.", "bab", ".b."});
        ScriptRandom({0});
        Step(false);
        EXPECT_EQ(Picture()[1][1], on ? 'c' : 'a');
        EXPECT_EQ(RandomCallsSinceScript(), on ? 4 : 3);
    }
}

// A negative rate never fires, yet the entry is active: the particle is
// visited and every partner neighbour draws.
TEST_F(InteractionTest, NegativeRateIsActiveButNeverFires) {
    Still(3, 3);
    Interact(kA, kB, kC, kB, -5);
    Paint({".b.", "bab", ".b."});
    ScriptRandom({0});
    Step(false);
    EXPECT_EQ(Picture(), (Rows{".b.", "bab", ".b."}));
    EXPECT_EQ(RandomCallsSinceScript(), 3 + 4);
}

// No partner among the four neighbours: no draw at all.
TEST_F(InteractionTest, NoPartnerAroundDrawsNothing) {
    Still(3, 3);
    Interact(kA, kB, kC, kB, 32768);
    Paint({"b.b", ".a.", "b.b"});
    ScriptRandom({0});
    Step(false);
    EXPECT_EQ(Picture()[1][1], 'a');
    EXPECT_EQ(RandomCallsSinceScript(), 3);
}
