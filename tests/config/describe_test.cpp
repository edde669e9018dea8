// Descriptions: a statement that lacks its words, UTF-8 and Latin-1 text
// cut to the field, and the writer giving back exactly what was read.
#include <string>

#include "config/config.h"
#include "services/text.h"
#include "tests/support/test_support.h"

namespace {

const std::string kRules =
    "Group Powders 1 Text Powders\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Sand 238 214 175 30 0 1 1 0 Sand 10 Text Sand\n"
    "Element Powders Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n";

class DescribeTest : public GameTest {
protected:
    // Returns a copy of the stored text, which stays valid when a later call loads another game.
    // An empty argument still leaves the name Sand on the line, followed by a blank.
    std::string SandInfo(const std::string& describe) {
        GameState& g = Load((kRules + "Describe Element Sand " + describe + "\n").c_str());
        return g.guide.elementInfo[FindElement(g, "Sand")];
    }
};

// One byte short of the longest text the field stores, 159 bytes, so what a case appends decides
// what happens at the cut.
const std::string kA158(158, 'a');

}  // namespace

TEST_F(DescribeTest, AStatementWithoutItsNameIsAnErrorOnItsLine) {
    // Most cases put a valid statement on the next line: a reader that looks for the missing word
    // across the line break would swallow it as the name. The last case ends without any line
    // break.
    struct Case {
        const char* text;   // after the rules (4 lines)
        const char* shown;  // the message's second line
    } cases[] = {
        {"Describe Element\nInteraction Sand Water Water Water 100\n", "Describe needs a name."},
        {"Describe Element   \t\nDescribe Element Water wet\n", "Describe needs a name."},
        {"Describe Group\n", "Describe needs a name."},
        {"Describe\nElement Powders Mud 1 2 3 0 0 0 1 0 Mud 0 Text Mud\n", "Describe needs Element or Group."},
        {"Describe Element", "Describe needs a name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Messages pile up across cases; clearing them makes back() belong to this one.
        gShownMessages.clear();
        GameState* g = MakeGame((kRules + c.text).c_str());
        EXPECT_EQ(g, nullptr) << "the statement after it was taken as its name";
        if (g) FreeGame(g);
        ASSERT_FALSE(gShownMessages.empty());
        EXPECT_NE(gShownMessages.back().find("line:\"5\""), std::string::npos) << gShownMessages.back();
        EXPECT_NE(gShownMessages.back().find(c.shown), std::string::npos) << gShownMessages.back();
    }
    // A name without text is a description of nothing, not an error.
    EXPECT_EQ(SandInfo(""), "");
}

TEST_F(DescribeTest, TheCutFallsBetweenCharacters) {
    // The cut comes after 159 bytes. Behind 158 letters only half of a two-byte character fits, so
    // it is dropped whole; behind 157 it fits exactly. Text that isn't valid UTF-8 is cut by
    // bytes, so there the 159th byte stays. Blanks left at the end by the cut go too: 155 letters
    // and four blanks store 155.
    struct Case {
        const char* what;
        std::string written;
        std::string stored;
    } cases[] = {
        {"UTF-8 whole", "caf\xC3\xA9 cr\xC3\xA8me", "caf\xC3\xA9 cr\xC3\xA8me"},
        {"a two-byte character across the cut", kA158 + "\xC3\xA9" + "zz", kA158},
        {"a two-byte character just inside", kA158.substr(1) + "\xC3\xA9" + "zz", kA158.substr(1) + "\xC3\xA9"},
        {"a three-byte character across the cut", kA158.substr(1) + "\xE2\x82\xAC" + "z", kA158.substr(1)},
        {"a four-byte character across the cut", kA158.substr(2) + "\xF0\x9F\x98\x80", kA158.substr(2)},
        {"Latin-1: every byte a character", kA158 + "\xE9\xE8z", kA158 + "\xE9"},
        {"Latin-1 continuation-like bytes kept", kA158 + "\xA9\xB0z", kA158 + "\xA9"},
        {"a blank at the cut", kA158 + " word", kA158},
        {"blanks before the cut", kA158.substr(3) + "    word", kA158.substr(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stored = SandInfo(c.written);
        EXPECT_EQ(stored, c.stored);
        EXPECT_LE(stored.size(), size_t(kInfoSize - 1));
    }
}

TEST_F(DescribeTest, WrittenAndReadAgainGivesTheSameBytes) {
    // Short texts in both encodings, and texts over the limit, whose stored form is already cut
    // when it is written.
    const std::string texts[] = {
        "flows down",
        "caf\xC3\xA9 cr\xC3\xA8me \xE2\x86\x92 steam",
        "Latin-1 caf\xE9",
        kA158 + "\xC3\xA9",
        kA158 + " word",
        std::string(300, 'x'),
        kA158.substr(1) + "\xE2\x82\xAC" + "tail",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        GameState& g = Load((kRules + "Describe Element Sand " + text + "\n").c_str());
        // Copied before the second Load below; g isn't used after that.
        std::string first = g.guide.elementInfo[FindElement(g, "Sand")];
        std::string written;
        ASSERT_TRUE(WriteConfig(g, nullptr, &written, nullptr));
        // Whatever the writer puts before the first group is dropped, so only the rules and
        // descriptions are read back.
        GameState& again = Load(written.substr(written.find("Group ")).c_str());
        EXPECT_EQ(std::string(again.guide.elementInfo[FindElement(again, "Sand")]), first);
        // Cleaning a stored text must change nothing, or each save and load could shorten it
        // further.
        EXPECT_EQ(CleanDescription(first), first);
    }
}
