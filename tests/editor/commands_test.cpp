// The editor's buttons: new and renamed elements, new groups, icons,
// interactions, and saving the rules.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SDL.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

// Presses the editor's buttons in a small world and compares three things: the rule arrays in
// game, the lists the editor shows and the messages it gives. A test builds its rules, calls
// Open(), queues the replies to coming prompts with Answer, Cancel or ChooseFile, and then clicks;
// the reply has to be queued first because the click asks for it. Prompts and errors pile up in
// the fixture, so loops clear errors before each case while other checks count on from the last.
// Fixed ids tie it together: elements are numbered in the order they are made, and a refused
// command must leave the last id where it was.
class CommandsTest : public EditorTest {
protected:
    // The order of these calls fixes the ids: group Powders is 0, Empty is 0, Sand 1, Water 2 and
    // Steam 3. The first element added through the editor therefore lands in slot 4, which the
    // tests use as a plain number. Another element here would shift all of those.
    void SetUp() override {
        EditorTest::SetUp();
        Fresh();
        Group("Powders");
        Element("Empty");
        sand = Element("Sand", 0);
        water = Element("Water", 0);
        steam = Element("Steam", 0);
    }
    // Found by window id at each call, so it is to be used after Open() has built the editor.
    wxButton* NewElementButton() { return ButtonById(kIdNewElement); }
    wxButton* RenameButton() { return ButtonById(kIdRenameElement); }
    int sand = 0, water = 0, steam = 0;
};

// Reads in binary mode so that the bytes compare exactly with the text from WriteConfig. A file
// that cannot be opened gives an empty string, not a failure of its own.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(CommandsTest, NewElementIsWhiteNeverDiesAndIsShown) {
    // Slot 4 is filled with leftovers before the editor opens. Creating an element writes only
    // some of its fields: death rate, death chance and colour are set, while the spray of 3 has to
    // survive.
    game->elementGroup[4] = 0;  // what its slot held before
    game->elementSpray[4] = 3;
    game->elementWeight[4] = 0;
    Open();
    Answer("Lava");
    Click(NewElementButton());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Enter the name for the new Element (one word only)");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(LastElement(*game), 4);
    EXPECT_STREQ(game->elementName[4], "Lava");
    // buttonPicture is shared: groups use their own index and elements use 256 plus their id, so
    // Lava's picture is at 260.
    EXPECT_EQ(game->buttonPicture[256 + 4], 0);
    EXPECT_EQ(game->elementDeathRate[4], 0);
    EXPECT_EQ(game->deathChance[4], 0);
    EXPECT_EQ(game->elementColour[4].r, 255);
    EXPECT_EQ(game->elementColour[4].g, 255);
    EXPECT_EQ(game->elementColour[4].b, 255);
    EXPECT_EQ(game->elementSpray[4], 3);  // the rest of the slot is kept
    EXPECT_EQ(ed().elementChoice->GetSelection(), 4);
    EXPECT_EQ(Entry(ed().elementChoice, 4), "Lava");
    EXPECT_EQ(Label(ed().redValue), "255");
    // Six entries are "[ALL]" followed by the five elements 0 to 4, which shows that the partner
    // list was refilled too.
    EXPECT_EQ(ed().partnerChoice->GetCount(), 6u);
}

// Accepted names really add elements, so the cases build on one another: two_words becomes element
// 4, sand 5 and X9_ 6. The refused ones in between must not use up an id.
TEST_F(CommandsTest, NamesAreOneWordOfLettersDigitsAndUnderscores) {
    struct Case {
        const char* name;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"two words", "One Word only"},
        {"two_words", nullptr},
        {"", "You must enter a name!"},
        {" lead", "One Word only"},
        {"tab\there", "One Word only"},
        {"Wasser\xC3\xBC", "One Word only"},
        {"dash-ed", "One Word only"},
        {"Sand", "\"Sand\" is already the name of another Element: choose another name."},
        {"sand", nullptr},  // names are compared exactly
        {"X9_", nullptr},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // Read afresh for each case because every accepted name raises it by one.
        int before = LastElement(*game);
        Answer(c.name);
        Click(NewElementButton());
        if (c.refusal) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.refusal);
            EXPECT_EQ(LastElement(*game), before);
            // The next free slot must still have an empty name, since an empty name marks the end
            // of the elements. A refusal that had already copied the name would show here.
            EXPECT_EQ(game->elementName[before + 1][0], 0);
        } else {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(LastElement(*game), before + 1);
            EXPECT_STREQ(game->elementName[before + 1], c.name);
        }
    }
}

// Tests the edge from both sides: 255 characters are stored whole, 256 are refused. The length of
// 5000 checks that a name far beyond the limit is also turned away before it is copied.
TEST_F(CommandsTest, NamesLongerThanAConfigurationWordAreRefused) {
    Open();
    Answer(std::string(255, 'a'));
    Click(NewElementButton());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(std::string(game->elementName[4]), std::string(255, 'a'));

    for (size_t length : {256u, 257u, 5000u}) {
        SCOPED_TRACE(length);
        errors.clear();
        Answer(std::string(length, 'b'));
        Click(NewElementButton());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "A name can have at most 255 characters.");
        EXPECT_EQ(LastElement(*game), 4);
    }
    errors.clear();
    // Renaming takes its name through a prompt of its own, so the same limit is checked on that
    // path as well.
    Answer(std::string(300, 'c'));
    Click(RenameButton());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_STREQ(game->elementName[0], "Empty");
}

// A cancelled prompt differs from an empty answer: the empty name gives "You must enter a name!",
// cancelling gives no message at all.
TEST_F(CommandsTest, CancellingThePromptAddsNothing) {
    Open();
    Cancel();
    Click(NewElementButton());
    EXPECT_EQ(LastElement(*game), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, TheEditorAddsElementsUpToId199) {
    // Fills ids 4 to 198 directly, behind the four from SetUp, so exactly one place is left for
    // the editor. "Last" takes 199 and the next request is refused.
    for (int e = 4; e <= 198; ++e) Element(("E" + std::to_string(e)).c_str());
    Open();
    Answer("Last");
    Click(NewElementButton());
    EXPECT_EQ(LastElement(*game), 199);
    EXPECT_STREQ(game->elementName[199], "Last");
    Answer("OneMore");
    Click(NewElementButton());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Too many Elements");
    EXPECT_EQ(LastElement(*game), 199);
    // Slot 200 has to stay empty, as the end mark after the last element.
    EXPECT_EQ(game->elementName[200][0], 0);
}

// Other rules refer to an element by id, so a rename must change the name alone. The weight of 20
// and the interaction rate of 30 stand for the properties that have to survive.
TEST_F(CommandsTest, RenameKeepsIdAndPropertiesAndShowsElementZero) {
    game->elementWeight[water] = 20;
    Interaction(water, sand, water, sand, 30, -1);
    Open();
    ShowElement(water);
    Answer("Brine");
    Click(RenameButton());
    EXPECT_EQ(prompts.back(), "Enter the new name for the Element (one word only)");
    EXPECT_STREQ(game->elementName[water], "Brine");
    EXPECT_EQ(game->elementWeight[water], 20);
    EXPECT_EQ(game->interactionRate[water][0], 30);
    // Water was shown before the rename, so a selection of 0 proves that the editor was refilled
    // and went back to the first element.
    EXPECT_EQ(ed().elementChoice->GetSelection(), 0);
    EXPECT_EQ(Entry(ed().elementChoice, water), "Brine");

    for (const char* bad : {"", "salt water"}) {
        SCOPED_TRACE(bad);
        errors.clear();
        // Selects Water again each time, because the successful rename left element 0 shown and
        // Rename acts on the shown element.
        ShowElement(water);
        Answer(bad);
        Click(RenameButton());
        ASSERT_EQ(errors.size(), 1u);
        // The first character picks the message: for "" it is the terminating zero, so the missing
        // name is reported; "salt water" starts with a letter and fails on its space.
        EXPECT_EQ(errors[0], *bad ? "One Word only" : "You must enter a name!");
        EXPECT_STREQ(game->elementName[water], "Brine");
    }
}

TEST_F(CommandsTest, ANameInUseIsRefusedAndNothingChanges) {
    // Two elements of one name would be written as one: reading the file back
    // merges them and shifts every later id.
    game->elementWeight[water] = 20;
    Open();
    struct Case {
        const char* what;
        bool rename;  // of Water; else a new element
        const char* name;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"new element named as an existing one", false, "Steam",
         "\"Steam\" is already the name of another Element: choose another name."},
        {"renamed to another element's name", true, "Sand",
         "\"Sand\" is already the name of another Element: choose another name."},
        {"renamed to the first element's name", true, "Empty",
         "\"Empty\" is already the name of another Element: choose another name."},
        {"renamed to its own name", true, "Water", nullptr},
        {"named as a group: groups and elements are named apart", false, "Powders", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        int before = LastElement(*game);
        // Each case starts from Water, since an accepted rename or a new element changes which one
        // is shown. Without this a later rename would hit another element.
        ShowElement(water);
        Answer(c.name);
        Click(c.rename ? RenameButton() : NewElementButton());
        if (c.refusal) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.refusal);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        EXPECT_STREQ(game->elementName[water], "Water");
        // Only an accepted new element raises the last id. For example, "Powders" as an element
        // goes from 3 to 4, while renaming Water to "Water" is accepted and leaves the count
        // alone.
        EXPECT_EQ(LastElement(*game), before + (c.refusal || c.rename ? 0 : 1));
    }
    EXPECT_EQ(game->elementWeight[water], 20);
    EXPECT_EQ(FindElement(*game, "Steam"), steam);

    errors.clear();
    // By now an element is called Powders as well, but the message speaks of a Group: the clash is
    // with group 0. No icon name is queued, since the refusal comes before that question.
    Answer("Powders");
    Click(ed().newGroupButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "\"Powders\" is already the name of another Group: choose another name.");
    EXPECT_EQ(LastGroup(*game), 0);
}

// Covers the refusals that come from the name or the number of groups. Only one answer is queued
// per click because the icon is not asked for until the name is accepted.
TEST_F(CommandsTest, NewGroupRefusals) {
    Open();
    struct Case {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"", "You must enter a name!"},  // would end the group lists early
        {"my group", "One Word only"},
        {"Ok\xC3\xA9", "One Word only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Answer(c.name);
        Click(ed().newGroupButton);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.refusal);
        EXPECT_EQ(LastGroup(*game), 0);
    }
    errors.clear();
    Cancel();
    Click(ed().newGroupButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(prompts.back(), "Enter the name for the new Group (one word only)");

    // Adds groups 1 to 199 beside Powders, which makes 200 in all with 199 as the last index.
    // "Extra" is a good name, so the full table is the only reason left to refuse it.
    for (int i = 1; i <= 199; ++i) Group(("G" + std::to_string(i)).c_str());
    Answer("Extra");
    Click(ed().newGroupButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Too many Groups");
    EXPECT_EQ(LastGroup(*game), 199);
}

// A new group needs two answers, its name and then a picture file. Nothing may be stored until the
// picture has loaded, so a missing file and a cancelled second prompt both leave slot 1 without a
// name.
TEST_F(CommandsTest, NewGroupWithoutAPictureIsNotCreated) {
    ScratchDir dir;
    Open();
    Answer("Gases");
    Answer("no-such-file.bmp");
    Click(ed().newGroupButton);
    EXPECT_EQ(prompts.back(), "Enter the filename for the Icon (must be in /img)");
    EXPECT_EQ(LastGroup(*game), 0);
    EXPECT_EQ(game->groupName[1][0], 0);
    // Two entries are "[NONE]" and Powders, so the list on screen did not gain the group either.
    EXPECT_EQ(ed().groupChoice->GetCount(), 2u);
    EXPECT_TRUE(errors.empty());

    Answer("Gases");
    Cancel();
    Click(ed().newGroupButton);
    EXPECT_EQ(LastGroup(*game), 0);
}

// Four ways to get no new picture: a missing file, a cancelled file or text prompt, and a text
// that is too long. The picture number of Sand must be the same after each, as it may be replaced
// only once a new picture exists.
TEST_F(CommandsTest, AFailedIconKeepsTheOldPicture) {
    Open();
    ShowElement(sand);
    int before = game->buttonPicture[256 + sand];
    Answer("missing.bmp");
    Click(ed().iconFileButton);
    EXPECT_EQ(prompts.back(), "Enter the filename for the Icon (must be in /img)");
    EXPECT_EQ(game->buttonPicture[256 + sand], before);
    Cancel();
    Click(ed().iconTextButton);
    EXPECT_EQ(prompts.back(), "Enter the text for the Icon");
    EXPECT_EQ(game->buttonPicture[256 + sand], before);
    Answer(std::string(400, 'x'));
    Click(ed().iconTextButton);
    // Only the text of 400 characters reports an error; errors is not cleared earlier, so a count
    // of 1 also shows that the missing file and the cancelled prompt added none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(game->buttonPicture[256 + sand], before);
}

// In the stored rules -1 as partner means every element, and -1 for And leaves the partner
// unchanged, whatever it is. With a definite partner the same effect is had by naming it again:
// Steam is stored in both With and And.
TEST_F(CommandsTest, NewAllInteractionLeavesBothParticlesAsTheyAre) {
    Open();
    ShowElement(water);
    Choose(ed().partnerChoice, 0);  // "[ALL]"
    Click(ed().addInteractionButton);
    EXPECT_EQ(game->interactionRate[water][0], 1);
    EXPECT_EQ(game->interactionWith[water][0], -1);
    EXPECT_EQ(game->interactionInto[water][0], water);
    EXPECT_EQ(game->interactionAnd[water][0], -1);
    EXPECT_EQ(game->interactionNot[water][0], 0);
    // A rate of 0 ends an element's list, so the slot after a new interaction has to hold 0.
    EXPECT_EQ(game->interactionRate[water][1], 0);
    ASSERT_EQ(ed().interactionList->GetCount(), 1u);
    EXPECT_EQ(ed().interactionList->GetString(0), "[ALL]");
    EXPECT_EQ(ed().interactionList->GetSelection(), 0);
    EXPECT_EQ(ed().intoChoice->GetSelection(), water);
    // The And list has one entry per element and none for -1, so a partner left as it is shows as
    // no selection.
    EXPECT_EQ(ed().andChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ed().notChoice->GetSelection(), 0);
    EXPECT_TRUE(ed().notChoice->IsEnabled());

    // Moving its rate keeps the -1 of And.
    Slide(ed().rateSlider, 100);
    // The slider's position is not the rate itself: position 100 stores a rate of 50. Writing the
    // rate must not read And back from its empty selection.
    EXPECT_EQ(game->interactionRate[water][0], 50);
    EXPECT_EQ(game->interactionAnd[water][0], -1);
    EXPECT_EQ(game->interactionNot[water][0], 0);

    // Entry 0 is "[ALL]", so an element stands at its id plus one: Steam, id 3, is entry 4.
    Choose(ed().partnerChoice, 1 + steam);
    Click(ed().addInteractionButton);
    EXPECT_EQ(game->interactionWith[water][1], steam);
    EXPECT_EQ(game->interactionAnd[water][1], steam);
    EXPECT_EQ(game->interactionInto[water][1], water);
    EXPECT_EQ(ed().interactionList->GetString(1), "Steam");
    EXPECT_EQ(ed().interactionList->GetSelection(), 1);
    EXPECT_FALSE(ed().notChoice->IsEnabled());
}

// Index 99 is the last usable place, because index 100 has to keep the rate 0 that ends the list.
// The fixture fills 99 places, the first click takes the last one and the second must be refused.
TEST_F(CommandsTest, TheHundredthInteractionIsTheLast) {
    for (int k = 0; k < 99; ++k) Interaction(water, sand, water, sand, 5, -1);
    game->interactionRate[water][100] = 0;
    Open();
    ShowElement(water);
    Click(ed().addInteractionButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(InteractionCount(water), 100);
    EXPECT_EQ(game->interactionRate[water][100], 0);  // the end mark stays
    Click(ed().addInteractionButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Too many Interactions");
    EXPECT_EQ(InteractionCount(water), 100);
    EXPECT_EQ(game->interactionRate[water][100], 0);
}

TEST_F(CommandsTest, RemovingTheFirstOfThreeKeepsTheOthersWhole) {
    // The three interactions differ in nearly every field, so a field that is not moved along with
    // the others shows up as a wrong value. The arguments after the element are partner, into,
    // and, rate and not.
    Interaction(water, sand, steam, sand, 100, 7);
    Interaction(water, steam, -1, sand, 200, -1);
    Interaction(water, -1, water, -1, 300, sand);
    Open();
    ShowElement(water);
    Pick(ed().interactionList, 0);
    Click(ed().removeInteractionButton);
    EXPECT_EQ(InteractionCount(water), 2);
    struct Slot {
        // The expected slots are the former second and third interactions, each one place lower:
        // rate 200 is now at 0 and rate 300 at 1.
        int rate, with, into, with2, no;
    } expected[] = {{200, steam, -1, sand, -1}, {300, -1, water, -1, sand}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(game->interactionRate[water][k], expected[k].rate);
        EXPECT_EQ(game->interactionWith[water][k], expected[k].with);
        EXPECT_EQ(game->interactionInto[water][k], expected[k].into);
        EXPECT_EQ(game->interactionAnd[water][k], expected[k].with2);
        EXPECT_EQ(game->interactionNot[water][k], expected[k].no);
    }
    // The former third slot must now hold the end mark; otherwise the last interaction would
    // appear twice.
    EXPECT_EQ(game->interactionRate[water][2], 0);
    ASSERT_EQ(ed().interactionList->GetCount(), 2u);
    EXPECT_EQ(ed().interactionList->GetString(0), "Steam");
    EXPECT_EQ(ed().interactionList->GetSelection(), 0);

    // Removing the last one has nothing to move down, only the end mark to set, so it is checked
    // apart from removing the first.
    Pick(ed().interactionList, 1);  // the last one
    Click(ed().removeInteractionButton);
    EXPECT_EQ(InteractionCount(water), 1);
    EXPECT_EQ(game->interactionRate[water][0], 200);
}

TEST_F(CommandsTest, SaveToFileWritesTheRulesAndReportsAFileItCannotWrite) {
    ScratchDir dir;
    Open();
    ChooseFile(dir.file("saved.cfg"));
    Click(ed().saveFileButton);
    EXPECT_EQ(fileTitles.back(), "Save Configuration");
    std::string expected;
    // With no path, WriteConfig puts the text into the string, which gives the expected content
    // without writing a second file.
    WriteConfig(*game, nullptr, &expected);
    EXPECT_EQ(ReadFile(dir.file("saved.cfg")), expected);
    EXPECT_TRUE(errors.empty());

    // The parent folders do not exist, so the file cannot be created. The message has to quote the
    // full path.
    std::string bad = dir.file("missing/folder/rules.cfg");
    ChooseFile(bad);
    Click(ed().saveFileButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + bad + "\""), std::string::npos) << errors[0];

    ChooseFile("");  // cancelled
    Click(ed().saveFileButton);
    // Still the one error of the case before: an empty path from the dialog means cancelled and
    // adds no message.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CommandsTest, SaveToClipboardPutsTheWrittenRulesThere) {
    Open();
    Click(ed().saveClipboardButton);
    std::string expected;
    WriteConfig(*game, nullptr, &expected);
    EXPECT_EQ(clipboard, expected);

    // The string is set by hand first, so that any write in spite of the failure would replace it.
    clipboardWorks = false;  // a clipboard that cannot be opened: nothing happens
    clipboard = "untouched";
    Click(ed().saveClipboardButton);
    EXPECT_EQ(clipboard, "untouched");
    EXPECT_TRUE(errors.empty());
}

namespace {

// Rules in which elements refer to one another by die-to and by interaction. These are written by
// name and turned back into ids on loading, so a name with a special meaning would damage them.
class ReservedNamesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Fresh();
        powders = Group("Powders");
        Element("Empty");
        sand = Element("Sand", powders);
        water = Element("Water", powders);
        game->elementDieTo[sand] = static_cast<uint8_t>(sand);
        game->elementDieTo[water] = static_cast<uint8_t>(sand);
        Interaction(water, sand, water, sand, 100, -1);
        Interaction(sand, water, sand, water, 200, -1);
        BuildRuleTables(*game);
    }
    // Save to clipboard, then load from it: the rules must come back.
    void RoundTrip() {
        Click(ed().saveClipboardButton);
        Click(ed().loadClipboardButton);
    }
    int powders = 0, sand = 0, water = 0;
};

}  // namespace

// In a configuration "All" stands for every element and "None" for no
// group, so an element or group given such a name in the editor did not
// read back: a saved or backed-up configuration then lost die-to elements
// and interactions (the element called "All" reads as every element), or
// put the group's elements in no group. Such names are refused.
TEST_F(ReservedNamesTest, AnElementCannotBeCalledAll) {
    Open();
    ShowElement(sand);
    // Tries both ways to give a name, renaming and creating. errors is not cleared between them,
    // so the count goes from 1 to 2.
    Answer("All");
    Click(ButtonById(kIdRenameElement));
    EXPECT_EQ(errors.size(), 1u);
    Answer("All");
    Click(ButtonById(kIdNewElement));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(LastElement(*game), water);

    errors.clear();
    // After the refusals the rules still have to survive being written and read. Messages from
    // loading arrive in gShownMessages, not in errors, so both are checked.
    RoundTrip();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(gShownMessages, std::vector<std::string>{});
    EXPECT_EQ(game->elementDieTo[water], sand);
    EXPECT_EQ(game->elementDieTo[sand], sand);
    EXPECT_EQ(game->interactionWith[water][0], sand);
    EXPECT_EQ(game->interactionWith[sand][0], water);
}

TEST_F(ReservedNamesTest, AGroupCannotBeCalledNone) {
    // Makes a real picture in img/ below the working directory. Without it the group would fail
    // for want of an icon, and the test could not tell that the name was refused.
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("img"));
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
    SDL_SaveBMP(s, dir.file("img/icon.bmp").c_str());
    SDL_FreeSurface(s);
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    Open();
    Answer("None");
    Answer("icon.bmp");  // asked for only when the name is taken
    Click(ed().newGroupButton);
    // Drops the icon name, which nobody asked for because the group name was refused first.
    answers.clear();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(LastGroup(*game), powders);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    EXPECT_EQ(chdir(old), 0);
}
