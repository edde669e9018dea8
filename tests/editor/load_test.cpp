// Loading whole configurations from a file or the clipboard: new rules on
// success, the previous rules back after any failed read, the playfield
// untouched either way.
#include <unistd.h>

#include <filesystem>

#include "SDL.h"
#include "config/config.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

// Loads configurations through the editor's file and clipboard buttons and checks that a load is
// all or nothing. SetUp loads these previous rules, draws a row of cells and keeps the written
// rules in before; a failed read must give back exactly that text, a good one replaces it, and the
// cells stay in both cases. Later tests cover what depends on folders: included files, icons and
// the Start event. They change the working directory of the process, so each has to return to the
// old one at its end.
const char* const kPrevious =
    "Group Powders 1 Text Powders\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Sand 200 180 100 30 0 1 1 0 Sand 10 Text Sand\n"
    "Element Powders Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Interaction Sand Water Sand Sand 100\n";

// Twelve lines; which line 12 holds decides how the read ends.
std::string TwelveLines(const std::string& line12) {
    // Blank lines and comments count as lines, so the last one is reported as 12. Vacuum, Smoke
    // and Fire get the ids 0, 1 and 2, and each die-to element is defined before it is named.
    // Adding or removing a line here changes the number the messages must show.
    return "// a configuration of another world\n"
           "Group Gases 4 Text Gases\n"
           "\n"
           "Element None Vacuum 0 0 0 0 0 0 1 0 Vacuum 0 Text Vacuum\n"
           "Element Gases Smoke 90 90 90 -5 0 3 2 400 Vacuum 5 Text Smoke\n"
           "Element Gases Fire 255 90 0 -3 0 2 1 3000 Smoke 6 Text Fire\n"
           "// comments\n"
           "// and more comments\n"
           "Interaction Fire Smoke Fire Fire 10\n"
           "Set speed 90\n"
           "// line 11\n" +
           line12 + "\n";
}

class LoadTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Load(kPrevious);
        // Ten cells alternate between 1 and 2, the ids of Sand and Water. Cells hold ids, not
        // names, so they can stay the same when the rules change.
        for (int x = 0; x < 10; ++x) SetCell(*game, x, 5, 1 + x % 2);
        WriteConfig(*game, nullptr, &before);
    }
    std::string Rules() {
        std::string text;
        WriteConfig(*game, nullptr, &text);
        return text;
    }
    // Compares more than the written rules, because the text could be right while the lists or the
    // derived tables still belong to the failed file.
    void ExpectPreviousRulesAndPlayfield() {
        EXPECT_EQ(Rules(), before);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Cell(*game, x, 5), 1 + x % 2) << x;
        ASSERT_EQ(ed().elementChoice->GetCount(), 3u);
        EXPECT_EQ(Entry(ed().elementChoice, 1), "Sand");
        // Sand's weight of 30 gives 30 * 32800 / 1000 = 984. The tables are computed from the
        // rules, so they have to be built again after the old rules return.
        EXPECT_EQ(game->moveWeight[1], 30 * 32800 / 1000);  // the tables follow the rules
    }
    // Searches all messages for a part of the text, since one load may show several and a message
    // also holds the file's path.
    bool Shown(const std::string& part) {
        for (const std::string& m : gShownMessages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    std::string before;
    ScratchDir dir;
};

}  // namespace

// Each way a read can fail must end in the same state. Water exists in the previous rules but not
// in the new file, so that case also shows that names are looked up only among the rules being
// read.
TEST_F(LoadTest, AFailedReadShowsItsMessageAndBringsThePreviousRulesBack) {
    struct Case {
        const char* what;
        std::string content;  // null: the file is gone
        bool exists;
        std::string message;
    } cases[] = {
        {"unknown keyword on line 12", TwelveLines("Bogus thing"), true, "line:\"12\".\n\"Bogus\" is no function."},
        {"die-to element that does not exist", TwelveLines("Element Gases Ash 1 1 1 1 0 1 1 5 Nothing 1 Text Ash"),
         true, "Element \"Nothing\" doesn't exist."},
        {"interaction partner that does not exist", TwelveLines("Interaction Fire Water Fire Fire 5"), true,
         "Element \"Water\" doesn't exist."},
        {"word where a number belongs", TwelveLines("Group Liquids x Text Liquids"), true, "line:\"12\""},
        {"empty file", "", true, "No elements in Config File."},
        {"file removed before it was read", "", false, "No elements in Config File."},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gShownMessages.clear();
        std::string path = dir.file("world.cfg");
        // The path is used again by each case, so the old file is removed first; otherwise the
        // last case would find the content of an earlier one.
        std::filesystem::remove(path);
        if (c.exists) dir.write("world.cfg", c.content);
        ChooseFile(path);
        Click(ed().loadFileButton);
        EXPECT_EQ(fileTitles.back(), "Load Configuration");
        EXPECT_TRUE(Shown(c.message)) << (gShownMessages.empty() ? "no message" : gShownMessages[0]);
        if (c.exists && c.content.size()) {
            EXPECT_TRUE(Shown(path)) << "the message names the file";
        }
        ExpectPreviousRulesAndPlayfield();
    }
}

TEST_F(LoadTest, AGoodFileReplacesTheRulesAndKeepsTheCells) {
    dir.write("world.cfg", TwelveLines("// nothing wrong"));
    Open();
    ShowElement(2);
    ChooseFile(dir.file("world.cfg"));
    Click(ed().loadFileButton);
    EXPECT_TRUE(gShownMessages.empty());
    // Elements are numbered from 0 in file order, so Fire is 2. Sand belonged to the previous
    // rules, and -2 is the result for a name that is not found.
    EXPECT_EQ(FindElement(*game, "Fire"), 2);
    EXPECT_EQ(FindElement(*game, "Sand"), -2);
    EXPECT_EQ(game->speed, 90);
    EXPECT_EQ(game->interactionRate[2][0], 10);
    // The numbers in the cells stay 1 and 2, though these ids now mean Smoke and Fire.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Cell(*game, x, 5), 1 + x % 2);
    // Element 2 was shown before the load, so 0 proves that the editor was refilled.
    EXPECT_EQ(ed().elementChoice->GetSelection(), 0);
    EXPECT_EQ(Entry(ed().elementChoice, 2), "Fire");
    EXPECT_EQ(Entry(ed().groupChoice, 1), "Gases");
    EXPECT_EQ(game->elementColour[2].r, 255);  // the palette follows at once
}

TEST_F(LoadTest, ACancelledFileDialogChangesNothing) {
    Open();
    ChooseFile("");
    Click(ed().loadFileButton);
    EXPECT_EQ(Rules(), before);
    EXPECT_TRUE(gShownMessages.empty());
}

TEST_F(LoadTest, SaveToClipboardThenLoadFromClipboardGivesTheSameRules) {
    Open();
    Click(ed().saveClipboardButton);
    ShowElement(1);
    Slide(ed().redSlider, 3);  // a change that the load must undo
    // Makes sure the slider really changed the rules; if not, the load would have nothing to undo
    // and the test would pass for no reason.
    ASSERT_NE(Rules(), before);
    Click(ed().loadClipboardButton);
    EXPECT_TRUE(gShownMessages.empty());
    EXPECT_EQ(Rules(), before);
    EXPECT_EQ(game->elementColour[1].r, 200);
}

// A clipboard that cannot be opened ends like an empty one: no elements, then the previous rules
// again. For text that is no configuration, the message gives "Clipboard" where a file would give
// its path.
TEST_F(LoadTest, ClipboardWithoutRulesBringsThePreviousRulesBack) {
    struct Case {
        const char* what;
        std::string text;
        bool opens;
        std::string message;
    } cases[] = {
        {"empty clipboard", "", true, "No elements in Config File."},
        {"clipboard that cannot be opened", "", false, "No elements in Config File."},
        {"prose", "Dear diary,\nnothing here.", true, "\"Clipboard\" line:\"1\".\n\"Dear\" is no function."},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gShownMessages.clear();
        clipboard = c.text;
        clipboardWorks = c.opens;
        Click(ed().loadClipboardButton);
        EXPECT_TRUE(Shown(c.message)) << (gShownMessages.empty() ? "no message" : gShownMessages[0]);
        ExpectPreviousRulesAndPlayfield();
    }
}

TEST_F(LoadTest, StartRunsAgainAfterEveryLoad) {
    // The rules come back from "Include settings", which brings the Start
    // event of the previous rules with it.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // "Include settings" is looked up by a bare name, so the test moves to the folder that holds
    // the file.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("settings", "On Start Move 0 5 1 1 20 20\n");
    struct Case {
        const char* what;
        std::string content;
        int movedTo;  // the row the Start event moved cell (0, 5) to
    } cases[] = {
        {"failed read", TwelveLines("Bogus"), 20},
        {"good file with a Start of its own", TwelveLines("On Start Move 0 5 1 1 30 30"), 30},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the target first, so the 1 found there afterwards, the value SetUp drew at (0,
        // 5), must have been put there by the Start event.
        SetCell(*game, c.movedTo, c.movedTo, 0);
        dir.write("world.cfg", c.content);
        ChooseFile(dir.file("world.cfg"));
        Click(ed().loadFileButton);
        EXPECT_EQ(Cell(*game, c.movedTo, c.movedTo), 1);
    }
    EXPECT_EQ(chdir(old), 0);
}

namespace {

// Runs a test inside a scratch folder with an img/ folder holding icon.bmp.
class InIconFolder {
public:
    InIconFolder() {
        // If the folder cannot be read, the empty path makes chdir fail in the destructor, which
        // then reports it.
        if (!getcwd(old_, sizeof old_)) old_[0] = 0;
        std::filesystem::create_directory(dir_.file("img"));
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
        SDL_SaveBMP(s, dir_.file("img/icon.bmp").c_str());
        SDL_FreeSurface(s);
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    // The body runs before the members are destroyed, so the process has left the scratch folder
    // by the time dir_ goes away.
    ~InIconFolder() { EXPECT_EQ(chdir(old_), 0); }

private:
    ScratchDir dir_;
    char old_[4096];
};

using PicturesTest = LoadTest;

}  // namespace

// The menu order is one more than that of the existing group, 7 + 1 = 8, while the index is simply
// the next free one. The saved line names the picture without its img/ folder.
TEST_F(PicturesTest, NewGroupWithAnIconComesLastInTheMenu) {
    InIconFolder folder;
    game->groupMenuOrder[0] = 7;
    Open();
    int pictures = game->pictureCount;
    Answer("Gases");
    Answer("icon.bmp");
    Click(ed().newGroupButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(LastGroup(*game), 1);
    EXPECT_STREQ(game->groupName[1], "Gases");
    EXPECT_EQ(game->groupMenuOrder[1], 8);
    // A new picture is added at the end, so its number is the count from before the click.
    EXPECT_EQ(game->buttonPicture[1], pictures);
    EXPECT_EQ(game->pictureKind[pictures], kPictureFile);
    ASSERT_EQ(ed().groupChoice->GetCount(), 3u);
    EXPECT_EQ(Entry(ed().groupChoice, 2), "Gases");
    EXPECT_NE(Rules().find("\nGroup Gases 8 File icon.bmp\n"), std::string::npos);
}

// Each icon that succeeds adds a picture, so the file gets first and the text first + 1. Written
// out, the element's line ends in the kind and text of its latest icon.
TEST_F(PicturesTest, IconButtonsGiveTheElementANewPicture) {
    InIconFolder folder;
    Open();
    ShowElement(2);
    int first = game->pictureCount;
    Answer("icon.bmp");
    Click(ed().iconFileButton);
    EXPECT_EQ(game->buttonPicture[256 + 2], first);
    Answer("Wet");
    Click(ed().iconTextButton);
    EXPECT_EQ(game->buttonPicture[256 + 2], first + 1);
    EXPECT_NE(Rules().find("\nElement Powders Water 30 90 255 20 2 10 1 0 Water 10 Text Wet\n"),
              std::string::npos);
    Answer("missing.bmp");  // a failed picture keeps the one it has
    Click(ed().iconFileButton);
    EXPECT_EQ(game->buttonPicture[256 + 2], first + 1);
}

TEST_F(LoadTest, AWorldSavedElsewhereKeepsItsMenuAfterTheGameMovedAway) {
    // The game's folder holds the menu and settings every written
    // configuration includes; the world is saved from the editor into
    // another folder, and a game saved into a third folder has moved the
    // working directory there. Loading the world back must not lose the menu.
    ASSERT_EQ(system(("mkdir -p " + dir.file("game/img") + " " + dir.file("worlds") + " " + dir.file("saves")).c_str()),
              0);
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 20, 20, 8, 0, 0, 0, 0);
    ASSERT_EQ(SDL_SaveBMP(picture, dir.file("game/img/powders.bmp").c_str()), 0);
    SDL_FreeSurface(picture);
    dir.write("game/menuitems", "Icon new Text New\nIcon pause Text Pause\nIcon circle Text O\n");
    dir.write("game/settings", "Set speed 77\n");
    // Skips the first 29 characters of kPrevious, which are its Group line with the line break,
    // because the group here has a picture file in place of a text. Changing that line means
    // changing the number.
    dir.write("game/config.cfg", std::string("Include menuitems\nInclude settings\n") +
                                     "Group Powders 1 File powders.bmp\n" + (kPrevious + 29));
    // The folder the game was started from is kept in game, so included files and pictures can
    // still be found there after the working directory has moved.
    std::snprintf(game->startFolder, sizeof game->startFolder, "%s", dir.file("game").c_str());
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.file("game").c_str()), 0);
    Open();
    ChooseFile(dir.file("game/config.cfg"));
    Click(ed().loadFileButton);
    ChooseFile(dir.file("worlds/world.cfg"));
    Click(ed().saveFileButton);
    ASSERT_EQ(chdir(dir.file("saves").c_str()), 0);  // where the last game was saved

    for (const char* file : {"worlds/world.cfg", "game/config.cfg"}) {
        SCOPED_TRACE(file);
        // A wrong speed is set before each load, so the 77 from the settings file must have been
        // read again.
        game->speed = 5;
        ChooseFile(dir.file(file));
        Click(ed().loadFileButton);
        EXPECT_TRUE(gShownMessages.empty()) << gShownMessages.front();
        EXPECT_EQ(game->speed, 77);
        // The buttons may stand anywhere in the list, so each flag collects over the whole loop.
        // Command 0 is the new button, command 4 pause, tool 0 the circle and group 0 Powders with
        // its picture file.
        bool newButton = false, pauseButton = false, circleButton = false, powders = false;
        for (int i = 0; i < game->buttonCount; ++i) {
            newButton |= game->buttonKind[i] == kButtonCommand && game->buttonIndex[i] == 0;
            pauseButton |= game->buttonKind[i] == kButtonCommand && game->buttonIndex[i] == 4;
            circleButton |= game->buttonKind[i] == kButtonTool && game->buttonIndex[i] == 0;
            powders |= game->buttonKind[i] == kButtonGroup && game->buttonIndex[i] == 0;
        }
        EXPECT_TRUE(newButton && pauseButton && circleButton);
        EXPECT_TRUE(powders);
        EXPECT_EQ(FindElement(*game, "Water"), 2);
    }
    EXPECT_EQ(chdir(old), 0);
}
