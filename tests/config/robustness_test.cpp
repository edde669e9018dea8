// Configurations of any content: the reader may refuse them, but never
// leaves the tables in a state the rest of the game cannot index safely.
// (Run under the sanitizer build, this also catches any write past a table.)
#include <cstring>
#include <random>
#include <string>

#include "app/app.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

namespace {

const char* const kNames[] = {"A", "B", "C", "D", "All", "None", "G", "H"};
// Plain decimals, among them both ends of a 32-bit int and 32768, the first value too large for a
// signed 16-bit one.
const char* const kNumbers[] = {"0", "1", "-1", "30", "1000", "30488", "2147483647", "-2147483648", "-5", "20", "999",
                                "-30488", "5", "100", "32768"};
// Spellings that number parsers disagree on: too large for 32 bits, hex and octal prefixes, 08
// with a digit octal lacks, a prefix or sign without digits, an exponent.
const char* const kBadNumbers[] = {"99999999999", "0x7f", "010", "08", "0x", "+", "1e3"};
const char* const kOdd[] = {"//",   "//x", "\t",   "\r",     "\v",  "Line", "Timer", "Move", "HEX",
                            "Text", "abc", "FFFF", "no.bmp", "Set", "On",   "size",  "new",  "speed"};

// Taking the array by reference lets N come from the table itself, so a table can grow without a
// count to update.
template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&words)[N]) {
    return words[random() % N];
}

// One statement from a template whose slots are filled with plausible
// values, now and then with something else entirely.
std::string RandomStatement(std::mt19937& random) {
    static const char* const kTemplates[] = {
        "Group N # P",
        "Element N N # # # # # # # # N # P",
        "Interaction N N N N # N",
        "Interaction N N N N #",
        "Icon I P",
        "Set K #",
        "Set K N",
        "On N Draw N Line # # # #",
        "On N Timer N #",
        "On N Move # # # # # #",
        "Message hello there",
        "// a comment",
        "Include missing.cfg",
    };
    static const char* const kIcons[] = {"new", "size", "circle", "turnleft", "nothing"};
    static const char* const kKeys[] = {"speed", "drawtype1", "drawgroup", "brushsize6", "drawsize", "other"};
    static const char* const kPictures[] = {"Text X", "File no.bmp", "HEX FF0 1 2 3", "Picture x", "HEX F x 2 3"};
    std::string statement;
    for (const char* c = Pick(random, kTemplates); *c; ++c) {
        std::string slot(1, *c);
        if (*c == 'N') slot = Pick(random, kNames);
        if (*c == '#') slot = random() % 12 ? Pick(random, kNumbers) : Pick(random, kBadNumbers);
        if (*c == 'P') slot = Pick(random, kPictures);
        if (*c == 'I') slot = Pick(random, kIcons);
        if (*c == 'K') slot = Pick(random, kKeys);
        // Rolled for each character that is not a space, so letters of keywords are hit as well as
        // slots. "Message hello there" has 17 such characters, which gives about one chance in
        // four of at least one replacement.
        if (*c != ' ' && random() % 60 == 0) {
            switch (random() % 4) {
                case 0: slot = Pick(random, kOdd); break;
                // 250 to 269 letters, so the run falls on both sides of 256.
                case 1: slot = std::string(250 + random() % 20, 'W'); break;
                // The range is 1 to 255 and leaves out 0, because the text is passed on as a C
                // string and a NUL would cut off everything after it.
                case 2: slot = std::string(1, static_cast<char>(1 + random() % 255)); break;
                default: slot = "\n"; break;  // operands continued on the next line, or cut short
            }
        }
        statement += slot;
    }
    return statement;
}

std::string RandomConfig(std::mt19937& random) {
    // Three texts in four start with declared groups and elements, so that later statements can
    // refer to names that exist; the rest start empty. This text skips the slot filling, so the N
    // in its last line is literally an event name.
    std::string text = random() % 4 ? "Group G 1 Text G\nGroup H 2 Text H\nElement None A 0 0 0 0 0 0 1 0 A 0 Text A\n"
                                      "Element G B 1 1 1 10 1 1 1 0 A 0 Text B\nElement H C 1 1 1 -5 1 1 1 0 B 0 Text C\n"
                                      "Element H D 1 1 1 1 1 1 1 9 C 0 Text D\nOn N Timer N 5\n"
                                    : "";
    int statements = 1 + random() % 40;
    for (int i = 0; i < statements; ++i) text += RandomStatement(random) + (random() % 6 ? "\n" : "\n\n");
    return text;
}

}  // namespace

using ReaderInput = GameTest;

// One GameState serves all rounds, so each must begin with ResetRules. The fixed seed repeats the
// same texts on every run of a build, and a failed ASSERT ends the test with the offending text in
// the trace.
TEST_F(ReaderInput, ArbitraryConfigurationsKeepEveryTableInBounds) {
    GameState& g = Load(nullptr);
    std::mt19937 random(12345);
    int succeeded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = RandomConfig(random);
        SCOPED_TRACE(text);
        ResetRules(g);
        // The result is only counted: a refused text is fine, but the tables must pass the same
        // checks afterwards.
        succeeded += ReadConfig(g, "fuzz.cfg", text.c_str());
        BuildRuleTables(g);
        ASSERT_LE(LastElement(g), kMaxConfigElement);
        ASSERT_LE(LastGroup(g), kMaxConfigGroup);
        ASSERT_GE(LastElement(g), -1);
        ASSERT_LE(g.pictureCount, kMaxPictures);
        ASSERT_LE(g.includeCount, kMaxIncludes);
        for (int e = 0; e < kElementCount; ++e) {
            // strnlen returns kNameSize when it finds no terminator, so the strict comparison
            // proves that the name ends inside its field.
            ASSERT_LT(strnlen(g.elementName[e], kNameSize), static_cast<size_t>(kNameSize));
            // The slot after the last usable one must stay 0, so that a loop which stops at rate 0
            // also ends on a full row.
            ASSERT_EQ(g.interactionRate[e][kMaxInteractions], 0);
            if (g.moveWeight[e] != kImmobile) {
                ASSERT_LT(g.moveChance[e], kImmobile);
            }
            ASSERT_GT(g.sprayDivisor[e], 0);
            ASSERT_GT(g.flowDivisor[e], 0);
            for (int k = 0; k < kMaxInteractions && g.interactionRate[e][k]; ++k) {
                // -1 is accepted here, so code that uses this value as an index has to test for it
                // first.
                ASSERT_GE(g.interactionWith[e][k], -1);
                ASSERT_LT(g.interactionWith[e][k], kElementCount);
            }
        }
        for (int t = 0; t < kTriggerSlots && g.trigger[t].triggerEvent != -1; ++t) {
            const Trigger& trigger = g.trigger[t];
            // An event of -1 has already ended the loop, so this catches values below -1.
            ASSERT_GE(trigger.triggerEvent, 0);
            ASSERT_LT(trigger.triggerEvent, kEventSlots);
            // The action decides what the other fields mean: here triggerValue must fit the
            // element tables, while for a timer the first argument must be an event slot.
            if (trigger.triggerAction == kActionDrawLine) {
                ASSERT_GE(trigger.triggerValue, 0);
                ASSERT_LT(trigger.triggerValue, kElementCount);
            }
            if (trigger.triggerAction == kActionTimer) {
                ASSERT_GE(trigger.triggerArgs[0], 0);
                ASSERT_LT(trigger.triggerArgs[0], kEventSlots);
            }
        }
        for (int b = 0; b < kButtonIds; ++b) {
            // These two ids are exempt from the picture range, so do not rely on it for them.
            if (b == kLastGroupSlot || b == kLastElementSlot) continue;
            ASSERT_GE(g.buttonPicture[b], -1);
            ASSERT_LT(g.buttonPicture[b], kMaxPictures);
        }
    }
    EXPECT_GT(succeeded, 0);  // the mix reaches the end of some texts too
}
