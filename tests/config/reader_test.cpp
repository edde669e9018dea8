// The configuration reader: statements, deferred resolution, look-ups.
#include <cstring>

#include "app/app.h"
#include "services/platform.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

using Reader = GameTest;

TEST_F(Reader, ExampleConfigurationReadsAsDescribed) {
    GameState& g = Load(kExampleConfig);
    ASSERT_EQ(gShownMessages.size(), 1u);
    // The leading blank belongs to the message: the text is everything after the keyword, not a
    // trimmed word.
    EXPECT_EQ(gShownMessages[0], " Welcome to the lab");

    const char* names[] = {"Empty", "Grit", "Stone", "Water", "Steam", "Lava"};
    // Ids are handed out in the order of definition, starting at 0, and the numeric checks below
    // rely on that.
    for (int id = 0; id < 6; ++id) EXPECT_EQ(FindElement(g, names[id]), id) << names[id];
    EXPECT_EQ(LastElement(g), 5);
    EXPECT_EQ(FindGroup(g, "Powders"), 0);
    EXPECT_EQ(FindGroup(g, "Liquids"), 1);
    EXPECT_EQ(LastGroup(g), 1);
    EXPECT_EQ(g.elementGroup[0], kNoGroup);
    EXPECT_EQ(g.elementGroup[1], 0);
    EXPECT_EQ(g.elementGroup[5], 1);
    EXPECT_EQ(g.elementDieTo[4], 3);  // Steam dies into Water
    EXPECT_EQ(g.elementDeathRate[4], 300);
    EXPECT_EQ(g.elementWeight[4], -10);
    EXPECT_EQ(g.elementViscosity[5], 4);
    EXPECT_EQ(g.elementMenuOrder[5], 30);
    EXPECT_EQ(g.elementColour[1].r, 238);
    EXPECT_EQ(g.elementColour[1].g, 214);
    EXPECT_EQ(g.elementColour[1].b, 175);

    // Water's first interaction names Lava, defined one line further down.
    EXPECT_EQ(g.interactionRate[3][0], 3000);
    // The partner is stored as an id although its name was unknown when the statement was read, so
    // interaction names must be resolved after the elements are in place.
    EXPECT_EQ(g.interactionWith[3][0], 5);
    EXPECT_EQ(g.interactionInto[3][0], 4);
    EXPECT_EQ(g.interactionAnd[3][0], 2);
    // No excluded element was given, which is stored as -1.
    EXPECT_EQ(g.interactionNot[3][0], -1);
    // A rate of 0 marks the end of an element's interaction list, so Water has exactly one.
    EXPECT_EQ(g.interactionRate[3][1], 0);

    EXPECT_EQ(FindEvent(g, "Rain"), 0);
    EXPECT_EQ(FindEvent(g, "Start"), 1);
    // An unknown event gives -1, whereas an unknown element or group gives -2, because -1 already
    // stands for All or None there.
    EXPECT_EQ(FindEvent(g, "Snow"), -1);
    const Trigger& draw = g.trigger[0];
    EXPECT_EQ(draw.triggerEvent, 0);
    EXPECT_EQ(draw.triggerAction, kActionDrawLine);
    // For a Draw action the value holds the id of the element to draw, here Water, and the four
    // arguments hold the line's end points.
    EXPECT_EQ(draw.triggerValue, 3);
    EXPECT_EQ(draw.triggerArgs[0], 10);
    EXPECT_EQ(draw.triggerArgs[1], 0);
    EXPECT_EQ(draw.triggerArgs[2], 400);
    EXPECT_EQ(draw.triggerArgs[3], 0);
    EXPECT_EQ(g.trigger[1].triggerEvent, 1);
    EXPECT_EQ(g.trigger[1].triggerAction, kActionTimer);
    // For a Timer action the value holds the count and the first argument the id of the event it
    // names, here Rain.
    EXPECT_EQ(g.trigger[1].triggerValue, 25);
    EXPECT_EQ(g.trigger[1].triggerArgs[0], 0);
    EXPECT_EQ(g.trigger[2].triggerEvent, 0);
    EXPECT_EQ(g.trigger[2].triggerArgs[0], 0);
    // An event of -1 marks the first unused trigger and so the end of the list.
    EXPECT_EQ(g.trigger[3].triggerEvent, -1);

    EXPECT_EQ(g.drawgroup, 0);
    EXPECT_EQ(g.drawtype1, 1);
    EXPECT_EQ(g.speed, 60);

    // Pictures are numbered in the order made; the missing stone.bmp uses
    // no number.
    EXPECT_EQ(g.buttonPicture[0], 0);
    // Button ids are split into ranges: groups from 0, elements from 256, commands from
    // kCommandBase. Stone's button holds -1 and Water takes number 4 right after Grit's 3, so a
    // failed picture leaves no gap.
    EXPECT_EQ(g.buttonPicture[1], 1);
    EXPECT_EQ(g.buttonPicture[256 + 0], 2);
    EXPECT_EQ(g.buttonPicture[256 + 1], 3);
    EXPECT_EQ(g.buttonPicture[256 + 2], -1);
    EXPECT_EQ(g.buttonPicture[256 + 3], 4);
    EXPECT_EQ(g.buttonPicture[kCommandBase + 4], 7);
    EXPECT_EQ(g.pictureCount, 8);
    // The configuration itself takes an entry in the include table, under the label it was read
    // with.
    EXPECT_EQ(g.includeCount, 1);
    EXPECT_STREQ(g.includedFiles[0], "test.cfg");
}

// ---------------------------------------------------------------------------
// Bad configurations: each row a small text, the exact messages and the
// result. Most rows start from kBase, which defines the groupless element E
// (id 0), the group G and its element F (id 1) on lines 1 to 3.

namespace {

const std::string kBase =
    "Group G 1 Text G\n"
    "Element None E 0 0 0 0 0 0 1 0 E 0 Text E\n"
    "Element G F 1 2 3 10 0 1 1 0 F 1 Text F\n";

// Joins copies of a line. With numbered set, each "#" becomes the copy's index: copy 7 of "On A#
// Timer A# 1" is "On A7 Timer A7 1". Limits on distinct names need this, since a repeated element
// name would only redefine the same element.
std::string Repeat(const std::string& line, int times, bool numbered = false) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        std::string l = line;
        if (numbered) {
            // The search starts again from the front after each replacement; it ends because
            // digits never bring in a new "#".
            size_t at;
            while ((at = l.find('#')) != std::string::npos) l.replace(at, 1, std::to_string(i));
        }
        text += l;
    }
    return text;
}

// `text` followed by blanks up to `length` characters.
std::string Padded(const std::string& text, size_t length) { return text + std::string(length - text.size(), ' '); }

struct ReadOutcome {
    bool ok;
    // Set apart from ok because a missing die-to element is reported through its own flag; other
    // errors make the read fail without setting it.
    bool dieToMissing;
};

class BadConfig : public GameTest {
protected:
    // A fresh rule set, then `text` read with the label "bad.cfg".
    ReadOutcome Read(const std::string& text) {
        // Replaces the whole game, so a reference taken from an earlier read must not be used
        // afterwards. A new game also has an empty include table; without that, a second read
        // under the label "bad.cfg" would be skipped as already included.
        FreeGame(game);
        game = MakeGame(nullptr);
        // Cleared after the game is made, so the list holds only what the read itself shows.
        gShownMessages.clear();
        bool missing = false;
        bool ok = ReadConfig(*game, "bad.cfg", text.c_str(), &missing);
        return ReadOutcome{ok, missing};
    }
};

// Puts each message in brackets for failure output, which makes empty messages and line breaks at
// the end visible.
std::string Quoted(const std::vector<std::string>& messages) {
    std::string all;
    for (const auto& m : messages) all += "[" + m + "] ";
    return all;
}

}  // namespace

TEST_F(BadConfig, EachShowsItsMessageAndResult) {
    // One character over the word limit; substr(1) of it gives the longest word that is accepted.
    const std::string longWord(256, 'w');
    struct Case {
        const char* what;
        // Limits come in pairs, one row at the limit and one past it. What kBase and the label use
        // up counts too: 199 groups plus G make 200, and 255 includes plus "bad.cfg" itself make
        // the 256th file. The first line of kBase is 17 characters, so substr(17) swaps in another
        // first line.
        std::string text;
        std::vector<std::string> messages;
        // Not every message means failure: too many includes is reported and the read still
        // succeeds. A statement cut off by the end of the text is no error at all.
        bool ok;
        // Set in just the two die-to rows, for an unknown name and for All, which is no real
        // element to die into.
        bool dieToMissing;
    } cases[] = {
        {"unknown keyword", kBase + "Foo bar\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n\"Foo\" is no function."}, false, false},
        {"unknown keyword after blank lines names the first blank line", "// c\n" + kBase + "\n\nFoo\n",
         {"Error in Config File: \"bad.cfg\" line:\"5\".\n\"Foo\" is no function."}, false, false},
        {"a word that merely begins with the comment marker", kBase + "//comment here\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n\"//comment\" is no function."}, false, false},
        {"comment after the last operand", "Group G 1 Text G // a comment\n" + kBase.substr(17), {}, true, false},
        {"keyword is case-sensitive", kBase + "group H 1 Text H\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n\"group\" is no function."}, false, false},
        {"letter as menu order", kBase + "Group H x Text H\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"unreadable operand on the next line names the statement's line", kBase + "\nGroup H\nx Text H\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"integer out of range", kBase + "Set speed 99999999999\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"hexadecimal is no integer", kBase + "Set speed 0x10\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"HEX colour that is no integer", kBase + "Icon new HEX " + std::string(256, 'F') + " 1 x 3\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"Interaction text over 999 characters", kBase + "Interaction" + Padded(" F F F F 10", 1000) + "\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"Interaction text of 999 characters", kBase + "Interaction" + Padded(" F F F F 10", 999) + "\n",
         {}, true, false},
        {"element names a group that is not defined", kBase + "Element Nope H 0 0 0 0 0 0 1 0 H 0 Text H\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nGroup \"Nope\" doesn't exist."}, false, false},
        {"201st group", Repeat("Group G# 1 Text G\n", 201, true),
         {"Error in Config File. Too many groups."}, false, false},
        {"200 groups", Repeat("Group G# 1 Text G\n", 199, true) + kBase, {}, true, false},
        {"247th element", Repeat("Element None E# 0 0 0 0 0 0 1 0 E0 0 Text E\n", 247, true),
         {"Error in Config File. Too many Elements."}, false, false},
        {"246 elements", Repeat("Element None E# 0 0 0 0 0 0 1 0 E0 0 Text E\n", 246, true), {}, true, false},
        {"257th On statement", kBase + Repeat("On A Timer A 1\n", 257),
         {"Error in Config File:\nToo many Actions."}, false, false},
        {"256 On statements", kBase + Repeat("On A# Timer A# 1\n", 256, true), {}, true, false},
        {"Draw names an element that is not defined", kBase + "On A Draw Nope Line 1 2 3 4\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".Element \"Nope\" doesn't exist."}, false, false},
        {"Draw names All", kBase + "On A Draw All Line 1 2 3 4\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".Element \"All\" doesn't exist."}, false, false},
        {"Draw Line with three numbers", kBase + "On A Draw F Line 1 2 3\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Draw Line numbers do not continue on the next line", kBase + "On A Draw F Line 1 2\n3 4\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Timer without its number", kBase + "On A Timer A\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Timer whose number is a word", kBase + "On A Timer A soon\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Move with five numbers", kBase + "On A Move 1 2 3 4 5\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Timer names an event not yet registered", kBase + "On A Timer B 5\nOn B Timer A 5\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"\n\"B\" is no event."}, false, false},
        {"unrecognised action", kBase + "On A Jump 1 2\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n\"Jump\" is no Action."}, false, false},
        {"Interaction element not defined", kBase + "Interaction Nope F F F 100\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nElement \"Nope\" doesn't exist."}, false, false},
        {"Interaction element All", kBase + "Interaction All F F F 100\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nElement \"All\" doesn't exist."}, false, false},
        {"Interaction element is empty space", kBase + "Interaction E F F F 100\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nElement \"E\" doesn't exist."}, false, false},
        {"Interaction partner not defined", kBase + "// x\nInteraction F F Nope F 100\n",
         {"Error in Config File: \"bad.cfg\" line:\"5\".\nElement \"Nope\" doesn't exist."}, false, false},
        {"Interaction excluded element not defined", kBase + "Interaction F All F F 100 Nope\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nElement \"Nope\" doesn't exist."}, false, false},
        {"die-to element not defined", kBase + "Element G X 0 0 0 0 0 0 1 0 Nope 0 Text X\n",
         {"Error in Config File: \"bad.cfg\".\nElement \"Nope\" doesn't exist."}, false, true},
        {"die-to All", kBase + "Element G X 0 0 0 0 0 0 1 0 All 0 Text X\n",
         {"Error in Config File: \"bad.cfg\".\nElement \"All\" doesn't exist."}, false, true},
        {"die-to element defined further down", kBase + "Element G X 0 0 0 0 0 0 1 0 Y 0 Text X\n"
                                                        "Element G Y 0 0 0 0 0 0 1 0 Y 0 Text Y\n",
         {}, true, false},
        {"only comments", "// nothing\n// here\n", {"No elements in Config File."}, false, false},
        {"empty text", "", {"No elements in Config File."}, false, false},
        {"groups but no element", "Group G 1 Text G\n", {"No elements in Config File."}, false, false},
        {"statement cut off by the end of the text", kBase + "Element G H 1 2", {}, true, false},
        {"On cut off by the end of the text", kBase + "On A", {}, true, false},
        {"unknown Icon keyword and Set key", kBase + "Icon nothing Text X\nSet colour 5\n", {}, true, false},
        {"256th file since the reset", kBase + Repeat("Include missing#.cfg\n", 255, true),
         {"To many includes in Config"}, true, false},
        {"255 files since the reset", kBase + Repeat("Include missing#.cfg\n", 254, true), {}, true, false},
        {"Include of the text being read", kBase + "Include bad.cfg\n", {}, true, false},
        // Where the language leaves bad input open:
        {"word over 255 characters", kBase + "Group " + longWord + " 1 Text G\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nA word is longer than 255 characters."}, false, false},
        {"Text picture word over 255 characters", kBase + "Icon new Text " + longWord + "\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nA word is longer than 255 characters."}, false, false},
        {"keyword over 255 characters", kBase + longWord + "\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\nA word is longer than 255 characters."}, false, false},
        {"name of 255 characters", kBase + "Group " + longWord.substr(1) + " 1 Text G\n", {}, true, false},
        {"Interaction with four operands", kBase + "Interaction F F F F\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"Interaction rate that is no number", kBase + "Interaction F F F F often\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"101st interaction of one element", kBase + Repeat("Interaction F F F F 7\n", 101),
         {"Error in Config File: \"bad.cfg\" line:\"104\".\nElement \"F\" has too many Interactions."}, false,
         false},
        {"100 interactions of one element", kBase + Repeat("Interaction F F F F 7\n", 100), {}, true, false},
        {"10001 Interaction statements", kBase + Repeat("Interaction F F F F 0\n", 10001),
         {"Error in Config File: \"bad.cfg\" line:\"10004\".\nToo many Interactions."}, false, false},
        {"Draw with another shape than Line", kBase + "On A Draw F Circle 1 2 3 4\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n\"Circle\" is no shape."}, false, false},
        {"Draw Line beyond any playfield is clipped when it runs", kBase + "On A Draw F Line 0 0 2000000 0\n",
         {}, true, false},
        {"Move beyond any playfield is clipped when it runs", kBase + "On A Move 0 0 10 10 -2147483648 0\n",
         {}, true, false},
        {"Draw Line number beyond what an int holds", kBase + "On A Draw F Line 0 0 2147483648 0\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"Timer whose rest starts with no number", kBase + "On A Timer A x10\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\"."}, false, false},
        {"rest of a line over 9999 characters", kBase + "Message " + std::string(10000, 'm') + "\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
        {"comment over 9999 characters", kBase + "//" + std::string(10000, ' ') + "x\n",
         {"Error in Config File: \"bad.cfg\" line:\"4\".\n"}, false, false},
    };
    // The row with 10001 interactions uses rate 0, which never fills a slot of F's list; otherwise
    // the limit of 100 for one element would be hit long before the limit for the whole text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a new game, so no row depends on what the one before it stored.
        ReadOutcome outcome = Read(c.text);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.dieToMissing, c.dieToMissing);
        // Comparing the whole list also catches extra messages, so a bad statement must stop the
        // read before anything further is reported.
        EXPECT_EQ(gShownMessages, c.messages) << Quoted(gShownMessages);
    }
}

TEST_F(BadConfig, LimitsAreReachedExactly) {
    // The element names the last group, which shows that the 200th can be used and is not merely
    // accepted.
    ASSERT_TRUE(Read(Repeat("Group G# 1 Text G\n", 200, true) + "Element G199 E 0 0 0 0 0 0 1 0 E 0 Text E\n").ok);
    EXPECT_EQ(LastGroup(*game), 199);
    EXPECT_EQ(FindGroup(*game, "G199"), 199);
    ASSERT_TRUE(Read(Repeat("Element None E# 0 0 0 0 0 0 1 0 E0 0 Text E\n", 246, true)).ok);
    // 246 elements have the ids 0 to 245, which stay below the frame ids 254 and 255.
    EXPECT_EQ(LastElement(*game), 245);
    EXPECT_EQ(FindElement(*game, "E245"), 245);
    ASSERT_TRUE(Read(kBase + Repeat("On A Timer A 1\n", 256)).ok);
    // All 256 statements name the same event, so the last trigger is filled while only one event
    // name is used.
    EXPECT_EQ(game->trigger[255].triggerEvent, 0);
    ASSERT_TRUE(Read(kBase + Repeat("Include missing#.cfg\n", 300, true)).ok);
    EXPECT_EQ(game->includeCount, 255);
    // The label takes one of the 255 entries, leaving 254 for includes, so 300 - 254 = 46 are
    // refused. Missing files that do fit show no message.
    EXPECT_EQ(gShownMessages.size(), 46u);  // one per file beyond the table
}

TEST_F(BadConfig, TheLastEventNameIsUsableAndOneMoreIsTooMany) {
    // On statements run out of triggers long before event names; an event
    // table filled by earlier reads shows the event limit.
    Read("");
    // Fills names 0 to 1022 directly and leaves exactly one free, the slot with index 1023.
    for (int i = 0; i < 1023; ++i) std::snprintf(game->eventName[i], kEventNameSize, "Old%d", i);
    gShownMessages.clear();
    bool missing = false;
    // "Last" takes the final slot, and the second statement must find "Old5" at index 5 instead of
    // registering it again. Each read here uses a different label, since a label already in the
    // include table would not be read.
    EXPECT_TRUE(ReadConfig(*game, "more.cfg", (kBase + "On Last Timer Last 3\nOn Old5 Timer Last 1\n").c_str(),
                           &missing));
    EXPECT_EQ(FindEvent(*game, "Last"), 1023);
    EXPECT_EQ(game->trigger[0].triggerEvent, 1023);
    EXPECT_EQ(game->trigger[1].triggerEvent, 5);
    EXPECT_EQ(game->trigger[1].triggerArgs[0], 1023);
    // With every name taken, an existing event can still be used. This text defines no element,
    // yet the read succeeds because the elements of the previous read are still there.
    EXPECT_TRUE(ReadConfig(*game, "even-more.cfg", "On Old7 Timer Last 3\n", &missing));
    // Only a name that needs a new slot fails, although plenty of triggers are free.
    EXPECT_FALSE(ReadConfig(*game, "too-many.cfg", "On New Timer Last 3\n", &missing));
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"Error in Config File:\nToo many Triggers."});
}

TEST_F(BadConfig, FailedReadKeepsWhatWasStoredBefore) {
    // The last operand given is no integer, so the error comes in the middle of the element
    // statement, after the setting has been carried out.
    ReadOutcome outcome = Read(kBase + "Set speed 7\nElement G H 1 2 x\n");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(game->speed, 7);
    // The name gets its id before the remaining operands are read, and a failure does not take it
    // back. A caller that wants a clean rule set after a failed read has to reset it.
    EXPECT_EQ(FindElement(*game, "H"), 2);
}

TEST_F(BadConfig, CutOffStatementsStoreWhatTheyReadAndDoNothingElse) {
    // The text ends before the shape and its numbers. That counts as the end of the configuration,
    // not as an unreadable operand, so the read succeeds without a message.
    ASSERT_TRUE(Read(kBase + "On A Draw F").ok);
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(FindEvent(*game, "A"), 0);
    // The claimed record is complete but has no action to run.
    EXPECT_EQ(game->trigger[0].triggerEvent, 0);
    // The trigger belongs to event A, but its action must be none of the real ones; otherwise
    // running A would act on arguments that were never read.
    EXPECT_NE(game->trigger[0].triggerAction, kActionTimer);
    EXPECT_NE(game->trigger[0].triggerAction, kActionDrawLine);
    EXPECT_NE(game->trigger[0].triggerAction, kActionMove);

    ASSERT_TRUE(Read(kBase + "Element G H 1 2").ok);
    EXPECT_EQ(FindElement(*game, "H"), 2);
    // H has its name and id, but the group it named has not been set.
    EXPECT_EQ(game->elementGroup[2], kNoGroup);
}

// ---------------------------------------------------------------------------
// Statements and their operands.

// A NUL byte inside a name read from a file: the name fields are C strings,
// so an event called "\0Rain" was stored as an empty name. The empty name
// ended the event list, the next new event took its place, and the
// actions of the first ran for the second (a line drawn at "Start"). A
// word with a NUL byte is now an unreadable operand, named by its line.
TEST_F(Reader, NulByteInANameIsAnUnreadableOperand) {
    // Built by count because a string made from the literal "\0" would be empty: the constructor
    // from a C string stops at the first NUL.
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string statement;
    } cases[] = {
        {"event", "On " + nul + "Rain Draw Empty Line 1 1 5 5"},
        {"element", "Element None " + nul + "Sand 1 1 1 1 0 1 1 0 Empty 1 Text S"},
        {"group", "Group " + nul + "G 1 Text G"},
        {"interaction partner", "Interaction Sand Empty" + nul + "x Sand Empty 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The text goes through a file because the text parameter of ReadConfig is a C string and
        // would end at the NUL byte. Writing a std::string keeps the byte.
        dir.write("nul.cfg", std::string(kOneElementConfig) +
                                 "Element None Sand 1 1 1 1 0 1 1 0 Empty 1 Text S\n" + c.statement +
                                 "\nOn Start Timer Start 5\n");
        GameState& g = Load(nullptr);
        gShownMessages.clear();
        EXPECT_FALSE(ReadConfig(g, dir.file("nul.cfg").c_str()));
        ASSERT_EQ(gShownMessages.size(), 1u);
        EXPECT_EQ(gShownMessages[0], "Error in Config File: \"" + dir.file("nul.cfg") + "\" line:\"3\".\n");
        // Walks the triggers in use, up to the first with event -1, and checks that none refers to
        // an event whose name is empty.
        for (int t = 0; t < kTriggerSlots && g.trigger[t].triggerEvent != -1; ++t)
            EXPECT_NE(g.eventName[g.trigger[t].triggerEvent][0], 0) << "trigger " << t << " has an empty event";
    }
}

TEST_F(Reader, OperandsMayContinueOnTheNextLine) {
    // The value is found across the line break, since a line end separates operands just as a
    // blank does. The numbers of an On action differ: they must stand on the statement's own line.
    GameState& g = Load((kBase + "Set speed\n30 Set drawsize 5\nSet drawsize 9\n").c_str());
    EXPECT_EQ(g.speed, 30);
    EXPECT_EQ(g.drawsize, 9);  // the rest of the line holding 30 was skipped
}

TEST_F(Reader, ActionNumbersAcceptHexadecimalAndOctal) {
    // Numbers after an action, and interaction rates, take C prefixes: 0x10 is 16, 010 is 8, -0X1f
    // is -31, 0x0A and 012 are both 10. Integer operands such as those of Set refuse 0x10.
    GameState& g = Load((kBase +
                         "On A Timer A 0x10\n"
                         "On B Timer A 010\n"
                         "On C Timer A -0X1f trailing words\n"
                         "On D Move 0x0A 012 +3 -4 0 0\n"
                         "Interaction F All E E 0x100\n")
                            .c_str());
    EXPECT_EQ(g.trigger[0].triggerValue, 16);
    EXPECT_EQ(g.trigger[1].triggerValue, 8);
    EXPECT_EQ(g.trigger[2].triggerValue, -31);
    const int move[6] = {10, 10, 3, -4, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g.trigger[3].triggerArgs[i], move[i]) << i;
    EXPECT_EQ(g.trigger[3].triggerAction, kActionMove);
    EXPECT_EQ(g.interactionRate[1][0], 256);
    // All as the partner is stored as -1, which is no element id.
    EXPECT_EQ(g.interactionWith[1][0], -1);
}

TEST_F(Reader, ATimerCountIsTheNumberItsRestStartsWith) {
    // The count is the longest number at the start of the rest, and what follows is ignored. "019"
    // gives 1 because the leading 0 makes it octal and 9 is no octal digit; "0xg" gives 0 because
    // no hexadecimal digit follows the x. A rest with no number at its start, such as "x10", is an
    // error instead.
    struct Case {
        const char* rest;
        int steps;
    } cases[] = {
        {"10abc", 10}, {"  7;", 7}, {"0x1fz", 31}, {"019", 1}, {"-3x", -3}, {"0xg", 0}, {"+12.5", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        gShownMessages.clear();
        GameState& g = Load((kBase + "On A Timer A " + c.rest + "\n").c_str());
        EXPECT_TRUE(gShownMessages.empty()) << Quoted(gShownMessages);
        EXPECT_EQ(g.trigger[0].triggerAction, kActionTimer);
        EXPECT_EQ(g.trigger[0].triggerValue, c.steps);
    }
}

TEST_F(Reader, FarActionNumbersAreKeptWhole) {
    GameState& g = Load((kBase + "On A Draw F Line -2000000 3 2000000 3\nOn A Move 0 0 5 5 2147483647 -7\n").c_str());
    const int line[4] = {-2000000, 3, 2000000, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.trigger[0].triggerArgs[i], line[i]) << i;
    // The largest int passes unchanged. The reader doesn't limit coordinates to the playfield;
    // cutting to size is left to the moment the action runs.
    EXPECT_EQ(g.trigger[1].triggerArgs[4], 2147483647);
    // Every cell starts as element 0, so a 1 found in row 3 can only come from the line.
    FillCells(g, 0);
    RunEvent(g, FindEvent(g, "A"));
    for (int x = 0; x < g.playfieldWidth; ++x) EXPECT_EQ(Cell(g, x, 3), 1) << x;  // the whole row, clipped
}

// Works because an On statement registers its own event before it looks up the one the timer
// names. Naming an event that only a later statement registers is an error.
TEST_F(Reader, ATimerMayNameItsOwnEvent) {
    GameState& g = Load((kBase + "On Tick Timer Tick 5\n").c_str());
    EXPECT_EQ(g.trigger[0].triggerEvent, 0);
    EXPECT_EQ(g.trigger[0].triggerArgs[0], 0);
    EXPECT_EQ(g.trigger[0].triggerValue, 5);
}

TEST_F(Reader, RedefiningAnElementKeepsItsIdAndReplacesEverything) {
    GameState& g = Load((kBase +
                         "Group H 2 Text H\n"
                         "Element G X 1 2 3 10 1 1 1 5 F 7 Text X\n"
                         "Element H X 256 -1 300 20 2 3 4 6 E 8 Text Y\n")
                            .c_str());
    int x = FindElement(g, "X");
    // E and F hold ids 0 and 1, so X is 2, and the second definition must find it by name instead
    // of taking id 3.
    ASSERT_EQ(x, 2);
    EXPECT_EQ(LastElement(g), 2);
    EXPECT_EQ(g.elementGroup[x], 1);
    // The colour numbers are not checked against a range. 300 likewise keeps only its low byte,
    // 300 - 256 = 44.
    EXPECT_EQ(g.elementColour[x].r, 0);    // 256 keeps its low 8 bits
    EXPECT_EQ(g.elementColour[x].g, 255);  // so does -1
    EXPECT_EQ(g.elementColour[x].b, 44);
    // The numbers after the colour are weight, spray, slide and viscosity; one operand that is not
    // checked here comes next in kBase's longer form, and death rate, die-to name and menu order
    // close the statement.
    EXPECT_EQ(g.elementWeight[x], 20);
    EXPECT_EQ(g.elementSpray[x], 2);
    EXPECT_EQ(g.elementSlide[x], 3);
    EXPECT_EQ(g.elementViscosity[x], 4);
    EXPECT_EQ(g.elementDeathRate[x], 6);
    EXPECT_EQ(g.elementMenuOrder[x], 8);
    EXPECT_EQ(g.elementDieTo[x], 0);  // the later die-to name wins
    // Element buttons start at 256. The picture is reached through the button because the test
    // makes no claim about which number the new picture got.
    EXPECT_STREQ(g.pictureSource[g.buttonPicture[256 + x]].text, "Y");
}

TEST_F(Reader, AGroupStatementAlwaysMakesANewGroup) {
    GameState& g = Load((kBase + "Group G 5 Text G2\n").c_str());
    EXPECT_EQ(LastGroup(g), 1);
    // Unlike an element, a repeated group name isn't matched with the old one. The second G gets
    // id 1, but look-ups stop at the first, so elements that name G still join group 0.
    EXPECT_EQ(FindGroup(g, "G"), 0);
    EXPECT_EQ(g.groupMenuOrder[1], 5);
}

TEST_F(Reader, DrawSettingsResolveAtTheEndAndIgnoreWhatTheyCannotFind) {
    // With the definitions added below, G, H and K are groups 0, 1 and 2, and E, F and Late are
    // elements 0, 1 and 2. The start-up values are group 1 and element 0, so the last row proves
    // that a setting of group 0 is really applied. Where a setting is repeated, the last one wins.
    struct Case {
        const char* sets;
        int drawgroup, drawtype1, drawtype2, drawtype3;
    } cases[] = {
        {"Set drawgroup K\nSet drawtype2 Late\nSet drawtype3 F\n", 2, 0, 2, 1},
        {"Set drawgroup None\nSet drawtype1 All\n", 1, 0, 0, 0},  // start-up values stay
        {"Set drawgroup Nope\nSet drawtype1 Nope\n", 1, 0, 0, 0},
        {"Set drawgroup G\nSet drawgroup K\nSet drawtype1 F\nSet drawtype1 Late\n", 2, 2, 0, 0},
        {"Set drawgroup G\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets);
        // The definitions follow the settings, so K and Late are still unknown when the Set
        // statements are read; looking the names up at once would lose them.
        std::string text = kBase + c.sets + "Group H 2 Text H\nGroup K 2 Text K\nElement K Late 1 1 1 1 1 1 1 0 Late 0 Text L\n";
        GameState& g = Load(text.c_str());
        // A name that can't be found is dropped silently, whereas an unknown name in an
        // interaction or a die-to operand fails the read.
        EXPECT_TRUE(gShownMessages.empty());
        EXPECT_EQ(g.drawgroup, c.drawgroup);
        EXPECT_EQ(g.drawtype1, c.drawtype1);
        EXPECT_EQ(g.drawtype2, c.drawtype2);
        EXPECT_EQ(g.drawtype3, c.drawtype3);
    }
}

TEST_F(Reader, IntegerSettingsApplyAtOnce) {
    GameState& g = Load((kBase + "Set speed -5\nSet drawbrush 3\nSet drawsize 40\nSet brushsize0 1\n"
                                 "Set brushsize6 +99\n")
                            .c_str());
    // Integer settings are stored as given: a negative speed is accepted and not limited here.
    EXPECT_EQ(g.speed, -5);
    EXPECT_EQ(g.drawbrush, 3);
    EXPECT_EQ(g.drawsize, 40);
    EXPECT_EQ(g.brushSize[0], 1);
    // The digit at the end of the key picks the entry of brushSize, and a plus sign is a valid
    // part of the number.
    EXPECT_EQ(g.brushSize[6], 99);
}

TEST_F(Reader, IconKeywordsGiveTheirButtonsPictures) {
    GameState& g = Load((kBase + "Icon circle Text c\nIcon text Text t\nIcon size7 Text s7\nIcon size1 Text s1\n"
                                 "Icon size Text s\nIcon new Text n\nIcon turnleft Text l\n")
                            .c_str());
    // The ids are written out as numbers, so moving a button in the id table makes this test fail.
    // The sizes run backwards: size7 is 546 and size1 is 552, followed by plain size at 553.
    struct Case {
        int button;
        const char* source;
    } cases[] = {{514, "c"}, {519, "t"}, {546, "s7"}, {552, "s1"}, {553, "s"}, {578, "n"}, {589, "l"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int picture = g.buttonPicture[c.button];
        // A button without a picture holds -1, so this must stop the test before the number is
        // used as an index.
        ASSERT_GE(picture, 0);
        EXPECT_STREQ(g.pictureSource[picture].text, c.source);
    }
}

TEST_F(Reader, InteractionsFillTheirElementsListInOrder) {
    GameState& g = Load((kBase +
                         "Interaction F All E F 0\n"  // rate 0 ends the list: the next takes its slot
                         "Interaction F E F E 100 F\n"
                         "Interaction F F E All -3\n")
                            .c_str());
    // The first statement had rate 0, which marks a free slot, so the second one overwrote it. The
    // operands are the element, partner, result, second result, rate and, optionally, the excluded
    // element.
    EXPECT_EQ(g.interactionRate[1][0], 100);
    EXPECT_EQ(g.interactionWith[1][0], 0);
    EXPECT_EQ(g.interactionInto[1][0], 1);
    EXPECT_EQ(g.interactionAnd[1][0], 0);
    EXPECT_EQ(g.interactionNot[1][0], 1);
    // Only 0 ends the list; a negative rate is kept and takes up a slot like any other.
    EXPECT_EQ(g.interactionRate[1][1], -3);
    // Here -1 stands for the word All, while in the excluded field below it means that no element
    // was named.
    EXPECT_EQ(g.interactionAnd[1][1], -1);
    EXPECT_EQ(g.interactionNot[1][1], -1);
    EXPECT_EQ(g.interactionRate[1][2], 0);
}

TEST_F(Reader, LookUpsTestTheirSpecialWordFirst) {
    GameState& g = Load((kBase + "Group None 3 Text N\nElement G All 1 1 1 1 1 1 1 0 F 0 Text A\n").c_str());
    EXPECT_EQ(LastElement(g), 2);  // defined ...
    // The special word is tested before the names, so it gives -1 even with an element called All.
    // An unknown name gives -2, and callers can tell the two apart.
    EXPECT_EQ(FindElement(g, "All"), -1);  // ... but never found
    EXPECT_EQ(LastGroup(g), 1);
    EXPECT_EQ(FindGroup(g, "None"), -1);
    EXPECT_EQ(FindElement(g, "Nope"), -2);
    EXPECT_EQ(FindElement(g, "f"), -2);  // case-sensitive
    // The empty name needs its own test: a plain comparison would match the first undefined id.
    EXPECT_EQ(FindElement(g, ""), -2);   // undefined ids have empty names
    EXPECT_EQ(FindGroup(g, ""), -2);
    EXPECT_EQ(FindGroup(g, "Nope"), -2);
    // Event names have no special word, so -1 simply means not found.
    EXPECT_EQ(FindEvent(g, ""), -1);
    // The frame ids are never found, whatever they were called.
    std::strcpy(g.elementName[254], "Wall");
    std::strcpy(g.elementName[255], "Void");
    // The search must stop before the frame ids, even when they hold a name that matches.
    EXPECT_EQ(FindElement(g, "Void"), -2);
}

TEST_F(Reader, ReadingTheSameConfigurationTwiceGivesTheSameNumbers) {
    GameState& g = Load(kExampleConfig);
    // Copies are taken because g is the same game throughout: the reset and the second read
    // overwrite its arrays, and pointers into them would compare the new values with themselves.
    std::vector<int> pictures(g.buttonPicture, g.buttonPicture + kButtonIds);
    std::vector<std::string> events;
    for (int i = 0; i < 4; ++i) events.push_back(g.eventName[i]);
    std::vector<int> triggers;
    for (int i = 0; i < 4; ++i) triggers.push_back(g.trigger[i].triggerEvent);
    int pictureCount = g.pictureCount;

    // Without the reset, "test.cfg" would still be in the include table, the second read would do
    // nothing, and the comparisons would hold without proving anything.
    ResetRules(g);
    ASSERT_TRUE(ReadConfig(g, "test.cfg", kExampleConfig));
    EXPECT_EQ(std::vector<int>(g.buttonPicture, g.buttonPicture + kButtonIds), pictures);
    EXPECT_EQ(g.pictureCount, pictureCount);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(events[i], g.eventName[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(triggers[i], g.trigger[i].triggerEvent);
    const char* names[] = {"Empty", "Grit", "Stone", "Water", "Steam", "Lava"};
    for (int id = 0; id < 6; ++id) EXPECT_EQ(FindElement(g, names[id]), id);
    EXPECT_EQ(FindGroup(g, "Liquids"), 1);
    EXPECT_EQ(g.interactionWith[3][0], 5);
    // The interaction list must not have grown. Had the reset kept the old entries, the second
    // read would have added Water's interaction again in slot 1.
    EXPECT_EQ(g.interactionRate[3][1], 0);
}

TEST_F(Reader, ASecondReadOfTheSamePathBeforeAResetReadsNothing) {
    GameState& g = Load(kBase.c_str());
    gShownMessages.clear();
    // The text would fail at its first word if it were read. Success without a message shows that
    // the label alone decides, which also keeps a file that includes itself from being read
    // forever.
    EXPECT_TRUE(ReadConfig(g, "test.cfg", "Nonsense here\n"));
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(g.includeCount, 1);
}

TEST(CopyNameTest, CutsToTheFieldAndZeroesItsRest) {
    // A field reused for a shorter name must not keep the old name's tail.
    struct Case { const char* name; const char bytes[5]; } cases[] = {
        {"", {0, 0, 0, 0, 0}}, {"ab", {'a', 'b', 0, 0, 0}}, {"abcd", {'a', 'b', 'c', 'd', 0}},
        {"abcdefgh", {'a', 'b', 'c', 'd', 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for four characters and the terminating NUL, so "abcd" just fits and "abcdefgh" is
        // cut to the same bytes.
        char field[5];
        // Filled with a visible character first, so any byte that CopyName leaves untouched shows
        // up in the comparison.
        std::memset(field, 'x', sizeof field);
        CopyName(field, sizeof field, c.name);
        // Compares all five bytes; a string comparison would stop at the first NUL and miss
        // leftovers behind it.
        EXPECT_EQ(std::memcmp(field, c.bytes, sizeof field), 0);
    }
}
