// The state the status line names for each element of the shipped world
// under the pointer, judged from its rules alone: what a player would call
// it.
#include <string>

#include "screen/hints.h"
#include "tests/world/world_support.h"

class WorldStates : public World {};

TEST_F(WorldStates, EachElementIsNamedByWhatItDoes) {
    LoadWorld();
    struct Case { const char* element; const char* state; } cases[] = {
        {"Sand", "powder"},  {"Gunpowder", "powder"}, {"Snow", "powder"},    {"Seed", "powder"},
        {"Debris", "powder"}, {"Water", "liquid"},    {"Lava", "liquid"},    {"Honey", "liquid"},
        {"Mud", "liquid"},   {"Steam", "gas"},        {"Smoke", "gas"},      {"Gas", "gas"},
        {"Cloud", "gas"},    {"Wall", "solid"},       {"Ice", "solid"},      {"Torch", "solid"},
        {"Fire", "fire"},    {"Ember", "fire"},       {"Blast", "fire"},     {"Spark", "fire"},
        {"BurningGas", "fire"}, {"BurningOil", "fire"}, {"Shock", "fire"},  {"Plant", "life"},
        {"Vine", "life"},    {"Fungus", "life"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ElementState(*game, Id(c.element)), c.state) << c.element;
    EXPECT_STREQ(ElementState(*game, 0), "") << "Empty";
    EXPECT_STREQ(ElementState(*game, -1), "");
    EXPECT_STREQ(ElementState(*game, kElementCount), "");
    // Every element the world defines gets one of the six words.
    const std::string words = " solid powder liquid gas fire life ";
    for (int e = 1; e <= LastElement(*game); ++e)
        EXPECT_NE(words.find(std::string(" ") + ElementState(*game, e) + " "), std::string::npos) << game->elementName[e];
}
