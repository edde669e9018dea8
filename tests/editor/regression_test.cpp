// Faults found while checking that the editor's rules survive the writer
// and the reader, kept as tests.
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "SDL.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

class NameRegression : public EditorTest {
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

// In a configuration "All" stands for every element and "None" for no
// group, so an element or group given such a name in the editor did not
// read back: a saved or backed-up configuration then lost die-to elements
// and interactions (the element called "All" reads as every element), or
// put the group's elements in no group. Such names are refused.
TEST_F(NameRegression, AnElementCannotBeCalledAll) {
    Open();
    ShowElement(sand);
    Answer("All");
    Click(ButtonById(kIdRenameElement));
    EXPECT_EQ(errors.size(), 1u);
    Answer("All");
    Click(ButtonById(kIdNewElement));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(LastElement(*game), water);

    errors.clear();
    RoundTrip();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(gShownMessages, std::vector<std::string>{});
    EXPECT_EQ(game->elementDieTo[water], sand);
    EXPECT_EQ(game->elementDieTo[sand], sand);
    EXPECT_EQ(game->interactionWith[water][0], sand);
    EXPECT_EQ(game->interactionWith[sand][0], water);
}

TEST_F(NameRegression, AGroupCannotBeCalledNone) {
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
    answers.clear();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(LastGroup(*game), powders);
    EXPECT_EQ(chdir(old), 0);
}

}  // namespace
