// Faults found by fuzzing the main loop's input handling, kept as tests.
#include <climits>

#include "app/app.h"
#include "tests/support/test_support.h"

// A configuration may set any drawsize. Wheel up from a huge one wrapped
// through the int range to a large negative size (undefined behaviour on
// the way); from a huge negative one the quotient did not fit an int.
TEST(WheelRegression, WheelUpFromAnyConfiguredSizeStaysInRange) {
    struct Case {
        int drawsize;
        int expected;
    } cases[] = {
        {INT_MAX, 1000},
        {2100000000, 1000},
        {1000, 1000},
        {18, 19},
        {0, 1},
        {-5, -4},
        {-2100000000, INT_MIN + 1},
        {INT_MIN, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawsize);
        EXPECT_EQ(WheelUpSize(c.drawsize), c.expected);
    }
    EXPECT_EQ(WheelDownSize(INT_MIN), static_cast<int>(INT_MIN * 0.95));
    EXPECT_EQ(WheelDownSize(INT_MAX), static_cast<int>(INT_MAX * 0.95));
}
