// The editor window: its controls, their ranges and ids, opening, closing,
// refilling, and the speed slider following the menu.
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include "services/platform.h"
#include "app/toolkit.h"
#include "screen/screen.h"
#include "tests/editor/support/editor_fixture.h"

namespace {

// Gives each test group 0, Powders, and three elements: 0 is Empty, in no group, and 1 and 2 are
// Sand and Water, both in Powders.
class WindowTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Fresh();
        Group("Powders");
        Element("Empty");
        Element("Sand", 0);
        Element("Water", 0);
    }
};

}  // namespace

TEST_F(WindowTest, IsAStayOnTopToolWindowWithFourPages) {
    ConfigEditor& e = Open();
    EXPECT_EQ(e.GetTitle(), "Element Editor");
    EXPECT_TRUE(e.IsShown());
    EXPECT_FALSE(e.IsModal());
    EXPECT_EQ(e.GetParent(), nullptr);
    long style = e.GetWindowStyleFlag();
    for (long flag : {long(wxCAPTION), long(wxSYSTEM_MENU), long(wxCLOSE_BOX), long(wxSTAY_ON_TOP)})
        EXPECT_EQ(style & flag, flag) << flag;
    EXPECT_EQ(e.GetFont().GetPointSize(), 8);
    ASSERT_EQ(e.notebook->GetPageCount(), 4u);
    const char* pages[] = {"File", "Elements", "Interactions", "Settings"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.notebook->GetPageText(i), pages[i]);
    EXPECT_EQ(e.notebook->GetSelection(), 0);
}

TEST_F(WindowTest, ControlsHaveTheirIdsRangesAndLabels) {
    ConfigEditor& e = Open();
    // Ids are not unique: menuOrderSlider and eight of these sliders share 3 with partnerChoice,
    // so the controls are reached through the editor's fields, and name tells the rows apart in a
    // failure.
    struct SliderCase {
        const char* name;
        wxSlider* slider;
        int id, low, high;
    } sliders[] = {
        {"red", e.redSlider, 3, 0, 255},
        {"green", e.greenSlider, 3, 0, 255},
        {"blue", e.blueSlider, 3, 0, 255},
        {"weight", e.weightSlider, 3, -1000, 2000},
        {"spray", e.spraySlider, 3, 0, 20},
        {"viscosity", e.viscositySlider, 3, 1, 20},
        {"slide", e.slideSlider, 3, 0, 20},
        {"death rate", e.deathRateSlider, 3, 0, 2560},
        {"rate", e.rateSlider, 7, 1, 2560},
        {"random brush", e.randomBrushSlider, 19, 1, 100},
        {"speed", e.speedSlider, 19, 1, 1000},
    };
    for (const SliderCase& c : sliders) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slider->GetId(), c.id);
        EXPECT_EQ(c.slider->GetMin(), c.low);
        EXPECT_EQ(c.slider->GetMax(), c.high);
    }
    EXPECT_EQ(e.menuOrderSlider->GetId(), 3);

    struct IdCase {
        wxWindow* window;
        int id;
    } ids[] = {
        {e.elementChoice, 1}, {e.dieToChoice, 2},        {e.partnerChoice, 3},
        {e.groupChoice, 4},   {e.interactionList, 5},    {e.intoChoice, 6},
        {e.andChoice, 6},     {e.notChoice, 6},          {e.removeInteractionButton, 10},
        {e.addInteractionButton, 11}, {e.loadFileButton, 12}, {e.saveFileButton, 13},
        {e.removeGroupButton, 14}, {e.newGroupButton, 15}, {e.iconFileButton, 16},
        {e.iconTextButton, 17}, {e.gravityCheck, 18},    {e.interactionsCheck, 18},
        {e.deathCheck, 18},   {e.loadClipboardButton, 20}, {e.saveClipboardButton, 21},
        {e.notebook, 0},
    };
    for (const IdCase& c : ids) EXPECT_EQ(c.window->GetId(), c.id) << c.window->GetName();

    // These two are found by id, which works because no control in the tables above has 8 or 9.
    // The assertion stops the test before a null button is used.
    ASSERT_NE(ButtonById(8), nullptr);
    EXPECT_EQ(ButtonById(8)->GetLabel(), "r");
    ASSERT_NE(ButtonById(9), nullptr);
    EXPECT_EQ(ButtonById(9)->GetLabel(), "+");
    EXPECT_EQ(e.loadFileButton->GetLabel(), "Load from file");
    EXPECT_EQ(e.loadClipboardButton->GetLabel(), "Load from clipboard");
    EXPECT_EQ(e.saveFileButton->GetLabel(), "Save to file");
    EXPECT_EQ(e.saveClipboardButton->GetLabel(), "Save to clipboard");
    EXPECT_EQ(e.loadFileButton->GetSize(), wxSize(120, 25));
    EXPECT_EQ(e.iconFileButton->GetSize(), wxSize(60, 20));
    EXPECT_EQ(e.removeGroupButton->GetSize(), wxSize(20, 20));
    EXPECT_EQ(e.redSlider->GetSize().x, 100);
    EXPECT_GE(e.redSlider->GetSize().y, 15);  // as high as the toolkit can draw it
    EXPECT_EQ(e.redValue->GetSize(), wxSize(35, 15));
    EXPECT_EQ(e.interactionList->GetSize(), wxSize(185, 80));
    EXPECT_EQ(e.groupChoice->GetSize().x, 92);

    // Every value text shows a number before the window is first shown.
    EXPECT_EQ(Label(e.redValue), "0");
    EXPECT_EQ(Label(e.viscosityValue), "1");
}

// With three elements, partnerChoice has four entries because [ALL] comes first: Water is at
// position 2 in elementChoice but at 3 there. [NONE] shifts groupChoice in the same way, so the
// single group sits at 1.
TEST_F(WindowTest, FillControlsListsElementsPartnersAndGroups) {
    ConfigEditor& e = Open();
    ASSERT_EQ(e.elementChoice->GetCount(), 3u);
    EXPECT_EQ(Entry(e.elementChoice, 2), "Water");
    for (wxChoice* c : {e.dieToChoice, e.intoChoice, e.andChoice, e.notChoice}) {
        ASSERT_EQ(c->GetCount(), 3u);
        EXPECT_EQ(Entry(c, 1), "Sand");
    }
    ASSERT_EQ(e.partnerChoice->GetCount(), 4u);
    EXPECT_EQ(Entry(e.partnerChoice, 0), "[ALL]");
    EXPECT_EQ(Entry(e.partnerChoice, 3), "Water");
    ASSERT_EQ(e.groupChoice->GetCount(), 2u);
    EXPECT_EQ(Entry(e.groupChoice, 0), "[NONE]");
    EXPECT_EQ(Entry(e.groupChoice, 1), "Powders");
    EXPECT_EQ(e.elementChoice->GetSelection(), 0);
    EXPECT_EQ(e.partnerChoice->GetSelection(), 0);
}

// Closing hides the window and keeps game->editor, so opening again fills the same object from the
// current rules. Steam, added while it is hidden, raises the count from 3 to 4.
TEST_F(WindowTest, ASecondConfigRefillsTheSameWindowAtElementZero) {
    ConfigEditor& first = Open();
    ShowElement(2);
    Choose(ed().partnerChoice, 2);
    first.Close();  // the close box
    PumpWindows();
    EXPECT_EQ(game->editor, &first);
    EXPECT_FALSE(first.IsShown());

    Element("Steam");
    ConfigEditor& second = Open();
    EXPECT_EQ(&second, &first);
    EXPECT_TRUE(second.IsShown());
    EXPECT_EQ(second.elementChoice->GetSelection(), 0);
    EXPECT_EQ(second.partnerChoice->GetSelection(), 0);
    EXPECT_EQ(second.elementChoice->GetCount(), 4u);

    // Pressing "config" while it is open keeps the one window too.
    Open();
    EXPECT_EQ(game->editor, &first);
}

TEST_F(WindowTest, SpeedFromTheMenuMovesTheSpeedSlider) {
    // The fixture sets only the dialog hooks, so the link from SetSpeed to the editor is installed
    // here.
    gPlatform.speedChanged = EditorSpeedChanged;  // as the game installs it
    ConfigEditor& e = Open();
    struct Case {
        // The thumb is held to the slider's range of 1 to 1000: speed 0 shows as 1 and 5000 as
        // 1000, while 250 is shown as it is.
        int speed, thumb;
    } cases[] = {{250, 250}, {0, 1}, {5000, 1000}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SetSpeed(*game, c.speed);
        EXPECT_EQ(e.speedSlider->GetValue(), c.thumb);
    }
    // The next change on the Settings page stores the slider's speed.
    SetSpeed(*game, 0);
    // Ticking the gravity box also stores the speed, taken from the slider, so the 0 set above
    // becomes the thumb's 1.
    Tick(e.gravityCheck, false);
    EXPECT_EQ(game->speed, 1);
    EXPECT_EQ(game->gravityOn, 0);
}

// No editor has been opened here, so the hook has to cope with a null game->editor and must not
// create a window.
TEST_F(WindowTest, EditorSpeedChangedWithoutEditorDoesNothing) {
    game->speed = 30;
    EditorSpeedChanged(*game);
    EXPECT_EQ(game->editor, nullptr);
}

// Real pointer input through the X server: a drag on the red slider and a
// click on a real button reach their handlers through the event table.
TEST_F(WindowTest, RealPointerDragOnTheRedSliderStoresTheColour) {
    ConfigEditor& e = Open();
    e.Move(100, 100);
    // Page 1, Elements, has to be showing for the slider to receive the pointer, and the pump
    // gives the window time to appear at its new place.
    e.notebook->SetSelection(1);
    PumpFor(300);
    ShowElement(1);
    // The colour is written straight into the state, so the element is shown again to bring the
    // slider to 0, where the drag starts.
    game->elementColour[1].r = 0;
    ShowElement(1);
    ASSERT_EQ(e.redSlider->GetValue(), 0);

    wxUIActionSimulator sim;
    wxRect r = e.redSlider->GetScreenRect();
    sim.MouseMove(r.x + 3, r.y + r.height / 2);
    PumpFor(100);
    sim.MouseDown();
    PumpFor(100);
    // At a width of 100 the pointer goes from 3 to 91 in steps of 8, with a pump after each so the
    // moves arrive separately. It stops short of the right end, hence the check for more than 200
    // and not for 255.
    for (int x = 3; x <= r.width - 2; x += 8) {
        sim.MouseMove(r.x + x, r.y + r.height / 2);
        PumpFor(20);
    }
    sim.MouseUp();
    PumpFor(200);
    EXPECT_GT(e.redSlider->GetValue(), 200);
    EXPECT_EQ(game->elementColour[1].r, e.redSlider->GetValue());
    EXPECT_EQ(Label(e.redValue), std::to_string(game->elementColour[1].r));
}

TEST_F(WindowTest, NamesThatAreNotUtf8AreShownByteForCharacter) {
    // A lone E9 byte is not valid UTF-8, so it is taken as the character U+00E9, which Entry
    // returns as C3 A9. The C3 BC in the next name is valid and stays one character. The two names
    // become elements 3 and 4.
    Element("Caf\xE9");          // Latin-1, as an old configuration file may hold it
    Element("Gl\xC3\xBChwein");  // UTF-8
    ConfigEditor& e = Open();
    EXPECT_EQ(Entry(e.elementChoice, 3), "Caf\xC3\xA9");
    EXPECT_EQ(Entry(e.elementChoice, 4), "Gl\xC3\xBChwein");
}

TEST(ToolkitMessages, ShowEveryByteOfTheirText) {
    // A reader error naming a word with a byte that is not UTF-8 must not
    // become an empty box.
    struct Case {
        // A byte that breaks UTF-8, such as E4 before an s, is shown as the character of that
        // number, C3 A4 in UTF-8. The literal ending in 9F is split because the e after it would
        // otherwise be read as another hex digit.
        const char* bytes;
        wxString shown;
    } cases[] = {
        {"Error in Config File: \"a.cfg\" line:\"3\".\nElement \"K\xE4se\" doesn't exist.",
         wxString::FromUTF8("Error in Config File: \"a.cfg\" line:\"3\".\nElement \"K\xC3\xA4se\" doesn't exist.")},
        {" Gr\xC3\xBC\xC3\x9F" "e", wxString::FromUTF8(" Gr\xC3\xBC\xC3\x9F" "e")},  // UTF-8 stays UTF-8
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ToolkitMessageText(c.bytes), c.shown);
    }
    EXPECT_EQ(ToolkitMessageText(nullptr), "");
}
