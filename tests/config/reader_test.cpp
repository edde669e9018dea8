// The configuration reader: statements, deferred resolution, look-ups.
#include <cstring>

#include "app/app.h"
#include "app/platform.h"
#include "config/config.h"
#include "tests/support/test_support.h"

using Reader = GameTest;

namespace {

const char* const kExample =
    "// two groups, six elements\n"
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Grit 238 214 175 30 0 1 1 0 Grit 10 Text Grit\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 File stone.bmp\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Element Liquids Steam 200 200 220 -10 0 5 1 300 Water 20 Text Steam\n"
    "Interaction Water Lava Steam Stone 3000\n"
    "Element Liquids Lava 255 80 0 10 0 2 4 0 Lava 30 Text Lava\n"
    "Icon pause Text Pause\n"
    "Set speed 60\n"
    "Set drawgroup Powders\n"
    "Set drawtype1 Grit\n"
    "On Rain Draw Water Line 10 0 400 0\n"
    "On Start Timer Rain 25\n"
    "On Rain Timer Rain 25\n"
    "Message Welcome to the lab\n";

}  // namespace

TEST_F(Reader, ExampleConfigurationReadsAsDescribed) {
    GameState& g = Load(kExample);
    ASSERT_EQ(gShownMessages.size(), 1u);
    EXPECT_EQ(gShownMessages[0], " Welcome to the lab");

    const char* names[] = {"Empty", "Grit", "Stone", "Water", "Steam", "Lava"};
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
    EXPECT_EQ(g.interactionWith[3][0], 5);
    EXPECT_EQ(g.interactionInto[3][0], 4);
    EXPECT_EQ(g.interactionAnd[3][0], 2);
    EXPECT_EQ(g.interactionNot[3][0], -1);
    EXPECT_EQ(g.interactionRate[3][1], 0);

    EXPECT_EQ(FindEvent(g, "Rain"), 0);
    EXPECT_EQ(FindEvent(g, "Start"), 1);
    EXPECT_EQ(FindEvent(g, "Snow"), -1);
    const Trigger& draw = g.trigger[0];
    EXPECT_EQ(draw.triggerEvent, 0);
    EXPECT_EQ(draw.triggerAction, kActionDrawLine);
    EXPECT_EQ(draw.triggerValue, 3);
    EXPECT_EQ(draw.triggerArgs[0], 10);
    EXPECT_EQ(draw.triggerArgs[1], 0);
    EXPECT_EQ(draw.triggerArgs[2], 400);
    EXPECT_EQ(draw.triggerArgs[3], 0);
    EXPECT_EQ(g.trigger[1].triggerEvent, 1);
    EXPECT_EQ(g.trigger[1].triggerAction, kActionTimer);
    EXPECT_EQ(g.trigger[1].triggerValue, 25);
    EXPECT_EQ(g.trigger[1].triggerArgs[0], 0);
    EXPECT_EQ(g.trigger[2].triggerEvent, 0);
    EXPECT_EQ(g.trigger[2].triggerArgs[0], 0);
    EXPECT_EQ(g.trigger[3].triggerEvent, -1);

    EXPECT_EQ(g.drawgroup, 0);
    EXPECT_EQ(g.drawtype1, 1);
    EXPECT_EQ(g.speed, 60);

    // Pictures are numbered in the order made; the missing stone.bmp uses
    // no number.
    EXPECT_EQ(g.buttonPicture[0], 0);
    EXPECT_EQ(g.buttonPicture[1], 1);
    EXPECT_EQ(g.buttonPicture[256 + 0], 2);
    EXPECT_EQ(g.buttonPicture[256 + 1], 3);
    EXPECT_EQ(g.buttonPicture[256 + 2], -1);
    EXPECT_EQ(g.buttonPicture[256 + 3], 4);
    EXPECT_EQ(g.buttonPicture[kCommandBase + 4], 7);
    EXPECT_EQ(g.pictureCount, 8);
    EXPECT_EQ(g.includeCount, 1);
    EXPECT_STREQ(g.includedFiles[0], "test.cfg");
}
