// The shipped world's gunpowder blast, seen from the side: a charge lit at
// one edge must throw burning and solid debris sideways as well as up, so
// that a player sees a blast rather than a rising column of fire, and
// charges set near each other chain.

#include "tests/world/world_support.h"

namespace {

// The scene: a 20 x 10 charge standing on a bed of sand, lit by a flame two
// cells beside its lower left corner.
const int kWidth = 200, kHeight = 120;
const int kGround = 100;                 // the top row of the sand
const int kLeft = 90, kRight = 109;      // the charge's columns
const int kTop = kGround - 10;           // the charge's top row
const int kFar = 20;                     // "far": this many cells beyond the charge
const int kRaised = 5;                   // "in the air": this many rows above the ground

struct Throw {
    int left = 0, right = 0, up = 0;  // cells of anything far out that way
};

}  // namespace

class Blast : public World {
protected:
    void Charge(const char* explosive) {
        LoadWorld(kWidth, kHeight);
        ClearScene(false, true);
        Fill(0, kGround, kWidth, kHeight - kGround, "Sand");
        Fill(kLeft, kTop, kRight - kLeft + 1, kGround - kTop, explosive);
        Fill(kLeft - 5, kGround - 3, 3, 3, "Fire");
        StartScene();
    }
    // What stands far from the charge: beside it (more than kFar columns
    // out, at least kRaised rows above the ground, so sand heaped at its
    // foot does not count) and above it (more than kFar rows over its top).
    Throw Thrown() const {
        Throw t;
        for (int y = 0; y < kGround; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (Cell(*game, x, y) == 0) continue;
                const bool raised = y <= kGround - kRaised;
                if (raised && x < kLeft - kFar) ++t.left;
                if (raised && x > kRight + kFar) ++t.right;
                if (y < kTop - kFar) ++t.up;
            }
        return t;
    }
};

// After a second (60 steps) each side holds at least ten cells and at
// least a fifth as much as the column above. A blast that burns up as a
// rising column (sparks that flare up within a few cells) fails on both
// sides: 2 and 2 cells beside it against 83 above. A blast that throws to
// both sides passes with room to spare (18 and 25 against 74). A fifth, not
// a half, because a blast still rises: its flames and smoke go up. Ten
// cells, so that a stray spark or two does not count as a throw.
TEST_F(Blast, GunpowderThrowsToBothSidesAsWellAsUp) {
    Charge("Gunpowder");
    Steps(60);
    const Throw t = Thrown();
    SCOPED_TRACE(testing::Message() << "left " << t.left << ", right " << t.right << ", up " << t.up);
    EXPECT_GE(t.left, 10);
    EXPECT_GE(t.right, 10);
    EXPECT_GE(t.left * 5, t.up);
    EXPECT_GE(t.right * 5, t.up);
}
