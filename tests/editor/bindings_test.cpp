// How the editor shows the rules and stores every change of a control.
#include <vector>

#include "services/platform.h"
#include "editor/editor.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "sim/sim.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

// Starts with two groups and four elements: Empty 0 in no group, Sand 1 in Powders, Water 2 and
// Steam 3 in Liquids. The tests change the state first and then call Open and ShowElement, so the
// controls take up the changed values.
class BindingsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Fresh();
        Group("Powders");
        Group("Liquids");
        Element("Empty");
        sand = Element("Sand", 0);
        water = Element("Water", 1);
        steam = Element("Steam", 1);
    }
    // Element indexes, set again by SetUp for each test.
    int sand = 0, water = 0, steam = 0;
};

}  // namespace

// The position is the square root of 200 times the rate, rounded down, and the way back is the
// position squared over 200, rounded down too. Rate 100 gives the root of 20000, so 141, and 141 *
// 141 / 200 gives 99. A negative rate counts as 0.
TEST(SliderScale, SquareRootOfTwoHundredTimesTheRate) {
    struct Case {
        long long rate;
        int position;
        int storedAgain;
    } cases[] = {
        {32768, 2560, 32768}, {100, 141, 99}, {0, 0, 0},     {-5, 0, 0},
        {1, 14, 0},           {200, 200, 200}, {40000, 2828, 39987},
        {2147483647LL, 655359, 0},  // no overflow on the way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(RateToPosition(c.rate), c.position);
        // 2560 is the position of rate 32768 and the slider's right end. Positions beyond it
        // cannot come from the slider, so they are not converted back.
        if (c.position <= 2560) {
            EXPECT_EQ(PositionToRate(c.position), c.storedAgain);
        }
    }
}

// A slider can show only what lies in its range, while the label beside it shows the stored
// number. Moving one slider stores the positions of the whole page, so values outside a range are
// pulled to its end.
TEST_F(BindingsTest, AnySliderStoresTheWholePageAsTheSlidersShowIt) {
    // Weight, spray and viscosity lie outside their sliders' ranges, which end at 2000, at 20 and,
    // at the low end, at 1. The slide of 7 is inside and must come through unchanged.
    game->elementWeight[sand] = 5000;
    game->elementSpray[sand] = 35;
    game->elementViscosity[sand] = 0;
    game->elementSlide[sand] = 7;
    game->elementDeathRate[sand] = 100;
    game->elementColour[sand] = Colour{10, 20, 30, 0};
    Open();
    ShowElement(sand);
    EXPECT_EQ(ed().weightSlider->GetValue(), 2000);
    EXPECT_EQ(Label(ed().weightValue), "5000");
    EXPECT_EQ(ed().spraySlider->GetValue(), 20);
    EXPECT_EQ(Label(ed().sprayValue), "35");
    EXPECT_EQ(ed().viscositySlider->GetValue(), 1);
    EXPECT_EQ(Label(ed().viscosityValue), "0");
    EXPECT_EQ(ed().deathRateSlider->GetValue(), 141);
    EXPECT_EQ(Label(ed().deathRateValue), "100");

    Slide(ed().greenSlider, 99);  // only green moves ...
    EXPECT_EQ(game->elementColour[sand].g, 99);
    EXPECT_EQ(game->elementColour[sand].r, 10);
    EXPECT_EQ(game->elementWeight[sand], 2000);  // ... but the whole page is stored
    EXPECT_EQ(game->elementSpray[sand], 20);
    EXPECT_EQ(game->elementViscosity[sand], 1);
    EXPECT_EQ(game->elementSlide[sand], 7);
    // The rate of 100 was shown at position 141, which converts back to 99.
    EXPECT_EQ(game->elementDeathRate[sand], 99);
    EXPECT_EQ(Label(ed().weightValue), "2000");
    EXPECT_EQ(Label(ed().greenValue), "99");
    EXPECT_EQ(Label(ed().deathRateValue), "99");
    // The rule tables follow at once.
    EXPECT_EQ(game->sprayDivisor[sand], 21);
    // The table value follows the weight just stored, 2000, and not the earlier 5000: 2000 * 32800
    // / 1000 is 65600. In the same way the spray divisor is the stored spray plus one.
    EXPECT_EQ(game->moveWeight[sand], 2000 * 32800 / 1000);
}

// Showing an element changes nothing, so the label still has the exact rate. The store that
// follows, caused here by the red slider, rounds it to the slider's scale or cuts it to 0 to
// 32768.
TEST_F(BindingsTest, DeathRateSurvivesAStoreWithinOneSliderStep) {
    struct Case {
        int rate, position, stored;
    } cases[] = {{32768, 2560, 32768}, {100, 141, 99}, {0, 0, 0}, {50000, 2560, 32768}, {-3, 0, 0}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        game->elementDeathRate[steam] = c.rate;
        ShowElement(steam);
        EXPECT_EQ(ed().deathRateSlider->GetValue(), c.position);
        EXPECT_EQ(Label(ed().deathRateValue), std::to_string(c.rate));
        Slide(ed().redSlider, 5);
        EXPECT_EQ(game->elementDeathRate[steam], c.stored);
    }
    Slide(ed().deathRateSlider, 1000);
    // 1000 * 1000 / 200 is 5000. The death chance equals the rate while death is switched on.
    EXPECT_EQ(game->elementDeathRate[steam], 5000);
    EXPECT_EQ(game->deathChance[steam], 5000);
}

TEST_F(BindingsTest, ElementZeroKeepsItsPhysicsButNotItsLooks) {
    Interaction(sand, water, sand, water, 10, -1);
    Open();
    ShowElement(0);
    // The list type is spelled out because the controls have different classes; a plain braced
    // list would give the compiler no common type.
    for (wxWindow* w : std::initializer_list<wxWindow*>{ed().weightSlider, ed().spraySlider,
                                                        ed().viscositySlider, ed().slideSlider,
                                                        ed().deathRateSlider, ed().dieToChoice,
                                                        ed().addInteractionButton}) {
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{ed().redSlider, ed().greenSlider, ed().blueSlider,
                                                        ed().groupChoice, ed().removeGroupButton,
                                                        ed().newGroupButton, ed().menuOrderSlider,
                                                        ed().iconFileButton, ed().iconTextButton}) {
        EXPECT_TRUE(w->IsEnabled()) << w->GetName();
    }
    // This stores the whole page, including the disabled sliders. The checks show that the physics
    // of element 0 stay at 0 even so.
    Slide(ed().blueSlider, 200);
    EXPECT_EQ(game->elementColour[0].b, 200);
    EXPECT_EQ(game->elementWeight[0], 0);
    EXPECT_EQ(game->elementDeathRate[0], 0);

    ShowElement(sand);  // every other element may have all of it
    EXPECT_TRUE(ed().weightSlider->IsEnabled());
    EXPECT_TRUE(ed().addInteractionButton->IsEnabled());
}

// The two choices count differently. The group choice starts with "[NONE]", so group 150 is entry
// 151; the die-to choice has no such entry, so element 180 is entry 180.
TEST_F(BindingsTest, GroupAndDieToShowTheirEntries) {
    // Continues after the two groups and four elements of SetUp, so the number in a name is also
    // its index.
    for (int i = 2; i <= 150; ++i) Group(("G" + std::to_string(i)).c_str());
    for (int i = 4; i <= 180; ++i) Element(("E" + std::to_string(i)).c_str());
    game->elementGroup[sand] = 150;
    game->elementDieTo[sand] = 180;
    Open();
    ShowElement(sand);
    EXPECT_EQ(ed().groupChoice->GetSelection(), 151);
    EXPECT_EQ(Entry(ed().groupChoice, 151), "G150");
    EXPECT_EQ(ed().dieToChoice->GetSelection(), 180);
    EXPECT_EQ(Entry(ed().dieToChoice, 180), "E180");
    ShowElement(0);
    EXPECT_EQ(ed().groupChoice->GetSelection(), 0);  // "[NONE]"

    ShowElement(water);
    Choose(ed().dieToChoice, steam);
    EXPECT_EQ(game->elementDieTo[water], steam);
}

// Unlike a slider, the group choice does not store the page: the weight of 5000, which the slider
// shows as 2000, has to stay.
TEST_F(BindingsTest, ChoosingAGroupStoresItWithoutTouchingTheRest) {
    game->elementWeight[water] = 5000;
    Open();
    ShowElement(water);
    Choose(ed().groupChoice, 0);
    EXPECT_EQ(game->elementGroup[water], kNoGroup);
    EXPECT_EQ(game->elementWeight[water], 5000);  // only the group is stored
    // Entry 1 is the first real group, index 0, because entry 0 means no group.
    Choose(ed().groupChoice, 1);
    EXPECT_EQ(game->elementGroup[water], 0);
}

// The range ends at the largest menu order among the slots of the same group, plus 100. Here that
// is 70 from slot 220, giving 170, although the last real element is Steam with 50.
TEST_F(BindingsTest, MenuOrderRangeReachesAHundredPastTheGroupsLast) {
    game->elementMenuOrder[water] = 30;
    game->elementMenuOrder[steam] = 50;
    game->elementMenuOrder[sand] = 400;  // another group: not counted
    game->elementMenuOrder[220] = 70;    // an unused slot of the same group counts
    game->elementGroup[220] = 1;
    Open();
    ShowElement(water);
    EXPECT_EQ(ed().menuOrderSlider->GetMin(), 0);
    EXPECT_EQ(ed().menuOrderSlider->GetMax(), 170);
    EXPECT_EQ(ed().menuOrderSlider->GetValue(), 30);
    EXPECT_EQ(Label(ed().menuOrderValue), "30");
    Slide(ed().menuOrderSlider, 120);
    EXPECT_EQ(game->elementMenuOrder[water], 120);

    // The slider does not go below 0, so it stands at 0 while the label keeps the stored -500.
    game->elementMenuOrder[sand] = -500;  // alone in its group, far below 0
    ShowElement(sand);
    EXPECT_EQ(ed().menuOrderSlider->GetValue(), 0);
    EXPECT_EQ(Label(ed().menuOrderValue), "-500");
}

// The list shows partners by name, with -1 as "[ALL]". The choices for the results have no entry
// for -1, so they show no selection, and a store must then leave the -1 as it is.
TEST_F(BindingsTest, InteractionShowsRateAndChoicesAndKeepsMinusOne) {
    // Slot 0 has a named partner and slot 1 has All. The arguments after the element are partner,
    // into, and, rate and excluded element.
    Interaction(water, steam, -1, sand, 100, 0);
    Interaction(water, -1, steam, -1, 32768, -1);
    Open();
    ShowElement(water);
    ASSERT_EQ(ed().interactionList->GetCount(), 2u);
    EXPECT_EQ(ed().interactionList->GetString(0), "Steam");
    EXPECT_EQ(ed().interactionList->GetString(1), "[ALL]");
    EXPECT_EQ(ed().interactionList->GetSelection(), 0);
    EXPECT_EQ(ed().rateSlider->GetValue(), 141);
    EXPECT_EQ(Label(ed().rateValue), "100");
    EXPECT_EQ(ed().intoChoice->GetSelection(), wxNOT_FOUND);  // -1 shows no selection
    EXPECT_EQ(ed().andChoice->GetSelection(), sand);
    EXPECT_FALSE(ed().notChoice->IsEnabled());  // a named partner excludes nothing

    Slide(ed().rateSlider, 300);
    // 300 * 300 / 200 is 450.
    EXPECT_EQ(game->interactionRate[water][0], 450);
    EXPECT_EQ(game->interactionInto[water][0], -1);  // kept, not turned into element 0
    EXPECT_EQ(game->interactionAnd[water][0], sand);
    EXPECT_EQ(Label(ed().rateValue), "450");

    Pick(ed().interactionList, 1);
    EXPECT_TRUE(ed().notChoice->IsEnabled());
    EXPECT_EQ(ed().notChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ed().rateSlider->GetValue(), 2560);
    Slide(ed().rateSlider, 1);  // the left end
    // By the formula position 1 would give 0, but a rate of 0 ends the list and the interaction
    // would be lost. The lowest rate stored is therefore 1.
    EXPECT_EQ(game->interactionRate[water][1], 1);
    EXPECT_EQ(game->interactionAnd[water][1], -1);
    EXPECT_EQ(game->interactionNot[water][1], -1);
    Choose(ed().notChoice, sand);
    EXPECT_EQ(game->interactionNot[water][1], sand);
    // Entry 0 is element 0 itself, since this choice has no extra first entry.
    Choose(ed().intoChoice, 0);
    EXPECT_EQ(game->interactionInto[water][1], 0);
    EXPECT_EQ(game->interactionRate[water][1], 1);
    // Both interactions are still there after the slider went to its left end.
    EXPECT_EQ(InteractionCount(water), 2);
}

// An element without interactions has no slot to edit, so the controls are disabled. The store
// must check this as well, because an event can still arrive.
TEST_F(BindingsTest, WithoutInteractionsTheInteractionControlsRest) {
    Open();
    ShowElement(sand);
    EXPECT_EQ(ed().interactionList->GetCount(), 0u);
    for (wxWindow* w : std::initializer_list<wxWindow*>{ed().rateSlider, ed().removeInteractionButton,
                                                        ed().intoChoice, ed().andChoice, ed().notChoice}) {
        EXPECT_FALSE(w->IsEnabled()) << w->GetName();
    }
    // A scroll event reaching the rate slider stores nothing anywhere.
    Slide(ed().rateSlider, 500);
    // A rate here would create an interaction out of an empty slot.
    EXPECT_EQ(game->interactionRate[sand][0], 0);
}

// The page is stored as a whole, so the settings that were not touched must come back unchanged
// after each step.
TEST_F(BindingsTest, SettingsPageStoresEverySettingOnAnyChange) {
    Open();
    EXPECT_TRUE(ed().deathCheck->GetValue());
    EXPECT_EQ(ed().randomBrushSlider->GetValue(), 5);
    EXPECT_EQ(ed().speedSlider->GetValue(), 60);
    game->elementDeathRate[steam] = 300;
    // The rate was set directly in the state, so the tables have to be built again before the
    // switch is tested.
    BuildRuleTables(*game);

    Tick(ed().deathCheck, false);
    EXPECT_EQ(game->deathOn, 0);
    // Switching death off clears the chance in the table but keeps the element's rate, from which
    // the chance of 300 returns when death is switched on again.
    EXPECT_EQ(game->deathChance[steam], 0);
    EXPECT_EQ(game->elementDeathRate[steam], 300);
    EXPECT_EQ(game->randomBrush, 5);
    EXPECT_EQ(game->speed, 60);

    Slide(ed().speedSlider, 400);
    EXPECT_EQ(game->speed, 400);
    EXPECT_EQ(game->deathOn, 0);
    Slide(ed().randomBrushSlider, 77);
    EXPECT_EQ(game->randomBrush, 77);
    Tick(ed().gravityCheck, false);
    Tick(ed().interactionsCheck, false);
    EXPECT_EQ(game->gravityOn, 0);
    EXPECT_EQ(game->interactionsOn, 0);
    // With gravity off the table makes Water immobile; its weight is not what holds it.
    EXPECT_EQ(game->moveWeight[water], kImmobile);
    Tick(ed().deathCheck, true);
    EXPECT_EQ(game->deathChance[steam], 300);
}

namespace {

// The speeds the game's speed setter was called with.
std::vector<int>& SpeedsSet() {
    // Lives from the first call to the end of the program, so what one test recorded is still
    // there for the next. A test clears it before it counts.
    static std::vector<int> speeds;
    return speeds;
}
// Takes the place of the speed hook, notes the speed found in the state, and passes the call on so
// the editor still follows.
void RecordSpeed(GameState& g) {
    SpeedsSet().push_back(g.speed);
    EditorSpeedChanged(g);  // what the game's hook does
}

}  // namespace

TEST_F(BindingsTest, SpeedSliderSetsTheSpeedThroughTheGamesSetter) {
    SpeedsSet().clear();
    // Set before the slider moves, so the change made below is recorded.
    gPlatform.speedChanged = RecordSpeed;
    Open();
    Slide(ed().speedSlider, 400);
    EXPECT_EQ(game->speed, 400);
    // One entry: the single move of the slider must call the setter once.
    EXPECT_EQ(SpeedsSet(), std::vector<int>({400}));
    // A pause remembers the slider's speed, and Space resumes at it.
    TogglePause(*game);
    EXPECT_EQ(game->speed, 0);
    // The second toggle ends the pause and brings back 400, not the speed the game started with.
    TogglePause(*game);
    EXPECT_EQ(game->speed, 400);
    // Paused, another setting of the page stores the slider's lowest speed,
    // through the setter too.
    SetSpeed(*game, 0);
    // Cleared again so that only the call caused by the tick is counted.
    SpeedsSet().clear();
    Tick(ed().deathCheck, false);
    // A speed of 0 lies below the slider's range and shows as its lowest position, 1. Storing the
    // page therefore ends the pause with speed 1.
    EXPECT_EQ(game->speed, 1);
    EXPECT_EQ(SpeedsSet(), std::vector<int>({1}));
    // A change that leaves the speed as it is calls nothing.
    SpeedsSet().clear();
    // The slider already stands at 1 and so does the speed, so the store finds nothing to change.
    Tick(ed().deathCheck, true);
    EXPECT_TRUE(SpeedsSet().empty());
}

// Values with no matching entry in a choice are kept, because no selection means nothing to store.
// Numbers outside a slider's range are cut to it on the first store.
TEST_F(BindingsTest, OddValuesInTheStateShowAndStoreWithoutHarm) {
    game->elementGroup[sand] = 230;              // a group index no group has
    game->elementDieTo[water] = 200;             // beyond the element list
    game->elementMenuOrder[steam] = 2147483647;  // no room for a hundred more
    game->elementWeight[steam] = -2147483647;
    game->elementDeathRate[steam] = 2147483647;
    Interaction(water, 250, 999, -7, -5, 123456);  // partners no element has, a negative rate
    Open();
    // The order matters for the last checks: Steam comes last, so the menu order slider still has
    // the range for Steam at the end.
    for (int e : {sand, water, steam}) {
        SCOPED_TRACE(e);
        ShowElement(e);
        Slide(ed().redSlider, 9);
        if (ed().interactionList->GetCount() > 0) Pick(ed().interactionList, 0);
        // Only Water has an interaction. For Sand and Steam this event must store nothing.
        Slide(ed().rateSlider, 9);
    }
    EXPECT_EQ(game->elementGroup[sand], 230);  // no entry was chosen, nothing stored
    EXPECT_EQ(game->elementDieTo[water], 200);
    EXPECT_EQ(game->elementDeathRate[steam], 32768);
    // -1000 is the low end of the weight slider.
    EXPECT_EQ(game->elementWeight[steam], -1000);
    // Adding 100 to the largest int would overflow, so the range ends at that number itself.
    EXPECT_EQ(ed().menuOrderSlider->GetMax(), 2147483647);
    // Position 9 gives 81 / 200, which is 0, and is raised to the lowest rate of 1. The earlier
    // negative rate is gone.
    EXPECT_EQ(game->interactionRate[water][0], 1);
}

TEST_F(BindingsTest, AnEditorWithoutElementsRefusesNothingAndBreaksNothing) {
    // Drops the groups and elements made by SetUp, so the window opens on empty lists.
    Fresh();
    Open();
    EXPECT_EQ(ed().elementChoice->GetCount(), 0u);
    // With no element selected these three events have nothing to act on and must pass without
    // effect.
    Slide(ed().redSlider, 40);
    Choose(ed().groupChoice, 0);
    Click(ed().removeGroupButton);
    // The answer is prepared before the click, since the button asks for the new element's name
    // while the click is being handled.
    Answer("First");
    Click(ButtonById(kIdNewElement));
    // The new element is the first one, so it gets index 0 and becomes the selected entry.
    EXPECT_EQ(LastElement(*game), 0);
    EXPECT_STREQ(game->elementName[0], "First");
    EXPECT_EQ(ed().elementChoice->GetSelection(), 0);
}
