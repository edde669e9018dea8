// The shipped world as configuration: it reads without a message, a copy
// written by the configuration writer reads back the same, its buttons all
// have pictures that fit their strips, and its settings and start event
// prepare a playable field with a floor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "SDL.h"
#include "screen/save_load.h"
#include "screen/buttons.h"
#include "screen/screen.h"
#include "tests/world/world_support.h"

namespace {

struct Size {
    int w, h;
};

Size PictureSize(const GameState& g, int buttonId) {
    int p = g.buttonPicture[buttonId];
    if (p < 0 || p >= kMaxPictures || !g.pictureSurface[p]) return {0, 0};
    return {g.pictureSurface[p]->w, g.pictureSurface[p]->h};
}

// The picture slots the menu draws from: tools, the seven sizes and the
// slider, the twelve commands.
std::vector<int> MenuButtonIds() {
    std::vector<int> ids;
    for (int t = 0; t < 6; ++t) ids.push_back(kToolBase + t);
    for (int s = 0; s < 8; ++s) ids.push_back(kSizeBase + s);
    for (int k = 0; k < 12; ++k) ids.push_back(kCommandBase + k);
    return ids;
}

const int kStartSize = 420;  // the playfield the game opens with

}  // namespace

TEST_F(World, ReadsWithoutAMessage) {
    LoadWorld();
    EXPECT_TRUE(gShownMessages.empty()) << gShownMessages.front();
}

TEST_F(World, HasFortyElementsInSixGroupsAndSixtyInteractions) {
    LoadWorld();
    const GameState& g = *game;
    int elements = LastElement(g) + 1;
    EXPECT_GE(elements, 40);
    EXPECT_LE(LastElement(g), kMaxConfigElement);
    EXPECT_GE(LastGroup(g) + 1, 6);

    std::set<std::string> names;
    int interactions = 0;
    for (int e = 0; e < elements; ++e) {
        SCOPED_TRACE(g.elementName[e]);
        EXPECT_TRUE(names.insert(g.elementName[e]).second) << "name used twice";
        EXPECT_NE(g.elementGroup[e], kNoGroup) << "every element has a button in some group";
        EXPECT_GE(g.buttonPicture[256 + e], 0) << "every element has a picture";
        for (int k = 0; g.interactionRate[e][k] != 0 && k < kMaxInteractions; ++k) ++interactions;
    }
    EXPECT_GE(interactions, 60);
    EXPECT_EQ(std::string(g.elementName[0]), "Empty");
}

TEST_F(World, EveryButtonHasAPictureThatFitsItsStrip) {
    LoadWorld();
    const GameState& g = *game;

    // Groups down the left strip, at most 35 wide, all within the playfield's height.
    int column = 0;
    for (int gi = 0; gi <= LastGroup(g); ++gi) {
        SCOPED_TRACE(g.groupName[gi]);
        Size s = PictureSize(g, gi);
        EXPECT_GT(s.w, 0);
        EXPECT_LE(s.w, 35);
        column += s.h + 2;
    }
    EXPECT_LE(column, kStartSize);

    // Each group's elements down the right strip, at most 34 wide.
    for (int gi = 0; gi <= LastGroup(g); ++gi) {
        SCOPED_TRACE(g.groupName[gi]);
        int height = 0, members = 0;
        for (int e = 0; e <= LastElement(g); ++e) {
            if (g.elementGroup[e] != gi) continue;
            Size s = PictureSize(g, 256 + e);
            EXPECT_GT(s.w, 0) << g.elementName[e];
            EXPECT_LE(s.w, 34) << g.elementName[e];
            height += s.h + 2;
            ++members;
        }
        EXPECT_GT(members, 0);
        EXPECT_LE(height, kStartSize);
    }

    for (int id : MenuButtonIds()) {
        SCOPED_TRACE(id);
        EXPECT_GT(PictureSize(g, id).w, 0) << "menu button without a picture";
    }

    // Commands along the top: at most 35 high, all twelve inside the window.
    int x = 44;
    for (int k = 0; k < 12; ++k) {
        Size s = PictureSize(g, kCommandBase + k);
        EXPECT_LE(s.h, 35);
        EXPECT_LT(x + s.w, kStartSize + kWindowExtraWidth) << "command " << k;
        x += s.w + 4;
    }

    // Tools from the left and sizes from the right share the bottom strip:
    // at most 37 high, and they must not overlap (sizes end at W + 36).
    int tools = 0;
    for (int t = 0; t < 6; ++t) {
        Size s = PictureSize(g, kToolBase + t);
        EXPECT_LE(s.h, 37);
        tools += s.w;
    }
    int sizes = 0;
    for (int s = 0; s < 7; ++s) {
        Size p = PictureSize(g, kSizeBase + s);
        EXPECT_LE(p.h, 37);
        sizes += p.w;
    }
    Size slider = PictureSize(g, kSliderButton);
    EXPECT_LE(slider.h, 37);
    EXPECT_GE(slider.w, 8);
    EXPECT_LE(44 + tools, kStartSize + 36 - sizes);
    EXPECT_LE(44 + tools, kStartSize + 36 - slider.w);
}

TEST_F(World, SettingsChooseSandWaterAndTheEraser) {
    LoadWorld();
    EXPECT_EQ(game->drawtype1, Id("Sand"));
    EXPECT_EQ(game->drawtype2, Id("Water"));
    EXPECT_EQ(game->drawtype3, Id("Empty"));
    EXPECT_EQ(game->drawgroup, FindGroup(*game, "Powders"));
    EXPECT_EQ(game->elementGroup[game->drawtype1], game->drawgroup);
    EXPECT_EQ(game->speed, 60);
    EXPECT_GT(game->drawsize, 0);
    for (int s = 0; s < 7; ++s) EXPECT_GT(game->brushSize[s], 0);
}

// Every element and group a player can point at says what it does, and the
// world turns on the outlines, the names on hover and the search.
TEST_F(World, EveryButtonIsDescribedAndTheGuideIsOn) {
    LoadWorld();
    EXPECT_NE(game->guide.showStates, 0);
    EXPECT_NE(game->guide.hoverNames, 0);
    EXPECT_NE(game->guide.searchKey, 0);
    for (int e = 1; e <= LastElement(*game); ++e) {
        if (game->elementGroup[e] == kNoGroup) continue;
        EXPECT_GT(std::strlen(game->guide.elementInfo[e]), 10u) << game->elementName[e];
    }
    for (int gr = 0; gr <= LastGroup(*game); ++gr)
        EXPECT_GT(std::strlen(game->guide.groupInfo[gr]), 10u) << game->groupName[gr];
}

// The floor is part of the frame, not cells a start event draws: the
// world starts with an empty field, and sand poured into a field larger
// than the one the game opens with, after NEW or after loading a larger
// saved game, lands on the bottom row
// and stays in the world. Every grain must still be there (none drained
// out), and their mean row must lie in the bottom 20 rows: 800 grains in a
// heap on the floor reach only a few rows up, while grains still falling
// or lost would pull the mean far up.
TEST_F(World, FloorHoldsWhatFallsAtAnySizeAndAfterNew) {
    struct Case {
        const char* name;
        int w, h;
        bool clearFirst;  // the "new" command before pouring
        bool loaded;      // the size comes from loading a saved game, not a resize
    } cases[] = {
        {"the start size", kStartSize, kStartSize, false, false},
        {"a larger window", 500, 460, false, false},
        {"a larger window after NEW", 600, 480, true, false},
        {"a larger saved game loaded", 520, 440, false, true},
    };
    ScratchDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWorld(64, 64);
        ASSERT_TRUE(SetPlayfieldSize(*game, c.w, c.h));  // a resize redraws the frame
        if (c.loaded) {
            const std::string saved = folder.file("empty.png");
            ASSERT_TRUE(SaveGameFile(*game, saved.c_str()));
            ASSERT_TRUE(SetPlayfieldSize(*game, 64, 64));
            ASSERT_EQ(LoadGameFile(*game, saved.c_str(), false), kLoaded);
            ASSERT_EQ(game->playfieldWidth, c.w);
        }
        int start = FindEvent(*game, "Start");
        if (start >= 0) RunEvent(*game, start);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(Cell(*game, x, y), 0) << "the start draws nothing";
        if (c.clearFirst) kCommands[0].left(*game);  // "new"
        Fill(c.w / 2 - 20, 0, 40, 20, "Sand");
        StartScene();
        Steps(c.h + 200);
        EXPECT_EQ(Count("Sand"), 800);
        EXPECT_GT(MeanRow("Sand"), c.h - 20);
    }
}

// A configuration saved from the Element Editor includes "menuitems" and
// "settings" before its own groups and elements; read back, it gives the
// same rules (written again, the same text) and the same menu.
TEST_F(World, WrittenConfigurationReadsBackTheSame) {
    LoadWorld();
    std::string first;
    ASSERT_TRUE(WriteConfig(*game, nullptr, &first));
    ASSERT_NE(first.find("Element Powders Sand "), std::string::npos) << first;

    int speed = game->speed, drawsize = game->drawsize;
    EXPECT_NE(game->tools.floor, 0);
    EXPECT_NE(game->tools.wholeStrokes, 0);
    game->tools.floor = game->tools.wholeStrokes = 0;  // must come back from "settings"
    ResetRules(*game);
    for (int id : MenuButtonIds()) game->buttonPicture[id] = -1;
    gShownMessages.clear();
    {
        InDirectory world(SourcePath("world"));
        ASSERT_TRUE(ReadConfig(*game, "written.cfg", first.c_str()));
    }
    EXPECT_TRUE(gShownMessages.empty()) << gShownMessages.front();

    std::string second;
    ASSERT_TRUE(WriteConfig(*game, nullptr, &second));
    EXPECT_EQ(first, second);
    for (int id : MenuButtonIds()) EXPECT_GT(PictureSize(*game, id).w, 0) << id;
    EXPECT_EQ(game->speed, speed);
    EXPECT_EQ(game->drawsize, drawsize);
    EXPECT_NE(game->tools.floor, 0);
    EXPECT_NE(game->tools.wholeStrokes, 0);
}

// The element buttons show their element's colour: a colour changed in
// config.cfg needs scripts/make_pictures.py run again.
TEST_F(World, ElementButtonsShowTheElementColour) {
    LoadWorld();
    for (int e = 0; e <= LastElement(*game); ++e) {
        SCOPED_TRACE(game->elementName[e]);
        int p = game->buttonPicture[256 + e];
        ASSERT_GE(p, 0);
        SDL_Surface* s = game->pictureSurface[p];
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->format->BitsPerPixel, 8);
        Uint8 index = static_cast<Uint8*>(s->pixels)[2 * s->pitch + 2];
        const SDL_Color& c = s->format->palette->colors[index];
        const Colour& want = game->elementColour[e];
        EXPECT_EQ(c.r, want.r);
        EXPECT_EQ(c.g, want.g);
        EXPECT_EQ(c.b, want.b);
    }
}

// Every element reads at a glance on the black field: any two colours lie
// at least 35 apart (Euclidean RGB distance), every element but empty space
// has a channel of at least 70, and the colours players expect are kept.
TEST_F(World, ElementColoursAreApartBrightAndNatural) {
    LoadWorld();
    const GameState& g = *game;
    auto distance = [&](int a, int b) {
        const Colour &p = g.elementColour[a], &q = g.elementColour[b];
        int dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
        return std::sqrt(double(dr * dr + dg * dg + db * db));
    };
    for (int a = 1; a <= LastElement(g); ++a) {
        SCOPED_TRACE(g.elementName[a]);
        const Colour& c = g.elementColour[a];
        EXPECT_GE(std::max({c.r, c.g, c.b}), 70) << "too dark on the empty field";
        for (int b = 0; b < a; ++b) EXPECT_GE(distance(a, b), 35.0) << "too close to " << g.elementName[b];
    }
    struct Case {
        const char* element;
        int bright, mid, dark;  // channels 0 red, 1 green, 2 blue, brightest first
    } natural[] = {{"Sand", 0, 1, 2}, {"Water", 2, 1, 0}, {"Fire", 0, 1, 2}, {"Lava", 0, 1, 2},
                   {"Plant", 1, 0, 2}};
    for (const Case& n : natural) {
        SCOPED_TRACE(n.element);
        const Colour& c = g.elementColour[Id(n.element)];
        int ch[3] = {c.r, c.g, c.b};
        EXPECT_GE(ch[n.bright], ch[n.mid]);
        EXPECT_GE(ch[n.mid], ch[n.dark]);
        EXPECT_GE(ch[n.bright] - ch[n.dark], 50) << "a clear hue, not a grey";
    }
}
