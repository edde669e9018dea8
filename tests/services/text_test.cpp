// UTF-8 or Latin-1: how a description's bytes are taken and shown.
#include <gtest/gtest.h>

#include <string>

#include "services/text.h"

// One malformed sequence makes the whole text Latin-1: in the last row even the valid pair
// \xC3\xA9 stays two bytes because a lone \xE9 follows.
TEST(Text, UTF8IsTakenOnlyWhenWellFormed) {
    struct Case {
        const char* what;
        std::string text;
        // False for plain ASCII as well, so true also means that at least one multi-byte character
        // is present.
        bool utf8;
        // A character beyond Latin-1 becomes one ? however many bytes it had.
        std::string shown;  // in Latin-1
    } cases[] = {
        {"accents", "caf\xC3\xA9 cr\xC3\xA8me", true, "caf\xE9 cr\xE8me"},
        {"beyond Latin-1", "a \xE2\x86\x92 b \xF0\x9F\x98\x80", true, "a ? b ?"},
        {"plain ASCII", "plain", false, "plain"},
        {"Latin-1", "caf\xE9", false, "caf\xE9"},
        {"an overlong slash", "a\xC0\xAF", false, "a\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80", false, "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, "\xF4\x90\x80\x80"},
        {"cut short", "caf\xC3", false, "caf\xC3"},
        {"UTF-8 then a Latin-1 byte", "\xC3\xA9\xE9", false, "\xC3\xA9\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsUtf8Text(c.text), c.utf8);
        EXPECT_EQ(Latin1Text(c.text), c.shown);
    }
}

TEST(Text, CutsNeverSplitACharacter) {
    struct Case {
        std::string text;
        size_t limit;
        // Bytes kept, never above the limit or the text's length. For "a\xE2\x82\xAC" at 3 it is
        // 1, as the second character ends only at byte 4; a first character wider than the limit
        // leaves 0.
        size_t cut;
    } cases[] = {
        {"abc", 5, 3},
        {"abcdef", 4, 4},
        {"ab\xC3\xA9", 3, 2},
        {"ab\xC3\xA9", 4, 4},
        {"a\xE2\x82\xAC", 2, 1},
        {"a\xE2\x82\xAC", 3, 1},
        {"\xF0\x9F\x98\x80x", 3, 0},
        {"ab\xE9\xE8", 3, 3},   // Latin-1
        {"ab\xC3\x41", 3, 3},   // a lead byte without its continuation is Latin-1
        {"\xA9\xA9\xA9\xA9", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.limit));
        EXPECT_EQ(CharacterCut(c.text, c.limit), c.cut);
    }
}
