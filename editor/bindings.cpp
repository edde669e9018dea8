// How the editor's controls show the rules and store every change back.
//
// There is no copy of the rules and no apply step: each handler writes
// straight into the GameState and rebuilds the rule tables, so the next
// simulation step already uses the change.
//
// Lists map positions to ids one to one: element choices hold the element
// names from id 0 up to the first empty name; partnerChoice and groupChoice
// have one extra entry in front ("[ALL]" = -1, "[NONE]" = no group).
//
// A choice shows -1 ("All", or nothing excluded) as no selection
// (wxNOT_FOUND), and a choice without a selection stores -1, so storing an
// unchanged choice keeps -1.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/settings.h>

#include <climits>
#include <cmath>

#include "editor/editor.h"
#include "screen/screen.h"
#include "sim/sim.h"

int ElementCount(const GameState& g) {
    int n = 0;
    while (n < kElementCount && g.elementName[n][0]) ++n;
    return n;
}

namespace {

// The width of a notebook tab: its text in the toolkit's own font (tabs
// do not take the window's small font) and the padding around it.
int TabWidth(wxWindow* notebook, const wxString& text) {
    wxFont tabFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    int width = 0, height = 0;
    notebook->GetTextExtent(text, &width, &height, nullptr, nullptr, &tabFont);
    return width + 2 * 16;
}

int GroupCount(const GameState& g) {
    int n = 0;
    while (n < 256 && g.groupName[n][0]) ++n;
    return n;
}

// Selects entry `index`, or nothing when the list has no such entry.
void Select(wxChoice* choice, int index) {
    bool inside = index >= 0 && index < static_cast<int>(choice->GetCount());
    choice->SetSelection(inside ? index : wxNOT_FOUND);
}

// The selected position, -1 for none.
int Selected(const wxChoice* choice) {
    int s = choice->GetSelection();
    return s == wxNOT_FOUND ? -1 : s;
}

void ShowValue(wxStaticText* text, long value) { text->SetLabel(wxString::Format("%ld", value)); }

}  // namespace

wxString EditorText(const char* bytes) {
    // Names are bytes; files are usually UTF-8, but a name that is not is
    // still shown, byte for character.
    wxString text = wxString::FromUTF8(bytes);
    if (text.empty() && bytes[0]) text = wxString(bytes, wxConvISO8859_1);
    return text;
}

int RateToPosition(long long rate) {
    if (rate <= 0) return 0;
    long long n = 200 * rate;
    long long r = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return static_cast<int>(r);
}

int PositionToRate(int position) {
    long long p = position;
    return static_cast<int>(p * p / 200);
}

int ConfigEditor::EditedElement() const {
    int e = elementChoice->GetSelection();
    if (e == wxNOT_FOUND || e < 0 || e >= kElementCount) return -1;
    return e;
}

int ConfigEditor::EditedInteraction() const {
    int i = interactionList->GetSelection();
    if (i == wxNOT_FOUND || i < 0 || i >= kMaxInteractions) return -1;
    return i;
}

void ConfigEditor::FillControls() {
    for (wxChoice* c : {elementChoice, dieToChoice, andChoice, intoChoice, notChoice, partnerChoice,
                        groupChoice}) {
        c->Clear();
    }
    wxArrayString names;
    for (int e = 0; e < ElementCount(game); ++e) names.Add(EditorText(game.elementName[e]));
    wxArrayString groups;
    groups.Add("[NONE]");
    for (int i = 0; i < GroupCount(game); ++i) groups.Add(EditorText(game.groupName[i]));

    for (wxChoice* c : {elementChoice, dieToChoice, andChoice, intoChoice, notChoice}) c->Append(names);
    partnerChoice->Append("[ALL]");
    partnerChoice->Append(names);
    groupChoice->Append(groups);

    Select(elementChoice, 0);
    Select(partnerChoice, 0);
    ShowElement();

    deathCheck->SetValue(game.deathOn != 0);
    gravityCheck->SetValue(game.gravityOn != 0);
    interactionsCheck->SetValue(game.interactionsOn != 0);
    randomBrushSlider->SetValue(game.randomBrush);
    speedSlider->SetValue(game.speed);

    // The lists' widths follow the names: lay everything out again.
    for (wxPanel* page : {elementsPage, settingsPage, interactionsPage, filePage}) {
        page->InvalidateBestSize();
        page->Layout();
        page->GetSizer()->Fit(page);
    }
    notebook->InvalidateBestSize();
    // Wide enough to show all four tabs side by side rather than behind
    // scroll arrows.
    int tabs = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        tabs += TabWidth(notebook, notebook->GetPageText(i));
    notebook->SetMinSize(wxSize(tabs, -1));
    mainSizer->Layout();
    mainSizer->Fit(this);
}

void ConfigEditor::ShowElement() {
    int e = EditedElement();
    if (e < 0) {
        interactionList->Clear();
        ShowInteraction();
        return;
    }
    GameState& g = game;
    int group = g.elementGroup[e];
    Select(groupChoice, group == kNoGroup ? 0 : group + 1);

    struct Shown {
        wxSlider* slider;
        wxStaticText* text;
        int value;
    } shown[] = {
        {redSlider, redValue, g.elementColour[e].r},
        {greenSlider, greenValue, g.elementColour[e].g},
        {blueSlider, blueValue, g.elementColour[e].b},
        {weightSlider, weightValue, g.elementWeight[e]},
        {spraySlider, sprayValue, g.elementSpray[e]},
        {slideSlider, slideValue, g.elementSlide[e]},
        {viscositySlider, viscosityValue, g.elementViscosity[e]},
    };
    // The toolkit puts a value outside the range at the nearer end; the
    // text still tells the stored value.
    for (const Shown& s : shown) {
        s.slider->SetValue(s.value);
        ShowValue(s.text, s.value);
    }

    // Room for 100 places after the last element of the same group, so a
    // new element can be put behind all the others.
    long long largest = g.elementMenuOrder[e];
    for (int i = 0; i < kElementCount; ++i) {
        if (g.elementGroup[i] == g.elementGroup[e] && g.elementMenuOrder[i] > largest)
            largest = g.elementMenuOrder[i];
    }
    long long high = largest + 100;
    if (high < 1) high = 1;  // the slider needs a range; 0..1 still shows 0
    if (high > INT_MAX) high = INT_MAX;
    menuOrderSlider->SetRange(0, static_cast<int>(high));
    menuOrderSlider->SetValue(g.elementMenuOrder[e]);
    ShowValue(menuOrderValue, g.elementMenuOrder[e]);

    deathRateSlider->SetValue(RateToPosition(g.elementDeathRate[e]));
    ShowValue(deathRateValue, g.elementDeathRate[e]);
    Select(dieToChoice, g.elementDieTo[e]);

    // Empty space never moves, dies or reacts: its properties stay put.
    bool movable = e != 0;
    for (wxWindow* w : std::initializer_list<wxWindow*>{weightSlider, spraySlider, viscositySlider,
                                                        slideSlider, deathRateSlider, dieToChoice,
                                                        addInteractionButton}) {
        w->Enable(movable);
    }

    interactionList->Clear();
    for (int i = 0; i < kMaxInteractions && g.interactionRate[e][i] != 0; ++i) {
        int with = g.interactionWith[e][i];
        if (with < 0)
            interactionList->Append("[ALL]");
        else
            interactionList->Append(with < kElementCount ? EditorText(g.elementName[with]) : wxString());
    }
    if (interactionList->GetCount() > 0) interactionList->SetSelection(0);
    ShowInteraction();
}

void ConfigEditor::StoreElement() {
    int e = EditedElement();
    if (e < 0) return;
    GameState& g = game;
    g.elementColour[e].r = static_cast<uint8_t>(redSlider->GetValue());
    g.elementColour[e].g = static_cast<uint8_t>(greenSlider->GetValue());
    g.elementColour[e].b = static_cast<uint8_t>(blueSlider->GetValue());
    g.elementWeight[e] = weightSlider->GetValue();
    g.elementSpray[e] = spraySlider->GetValue();
    g.elementSlide[e] = slideSlider->GetValue();
    g.elementViscosity[e] = viscositySlider->GetValue();
    g.elementDeathRate[e] = PositionToRate(deathRateSlider->GetValue());
    // A die-to that shows no entry stays as it is: the byte has no "none".
    int dieTo = Selected(dieToChoice);
    if (dieTo >= 0 && dieTo < kElementCount) g.elementDieTo[e] = static_cast<uint8_t>(dieTo);
    g.elementMenuOrder[e] = menuOrderSlider->GetValue();

    BuildRuleTables(g);
    RedrawMenu(g);

    ShowValue(redValue, g.elementColour[e].r);
    ShowValue(greenValue, g.elementColour[e].g);
    ShowValue(blueValue, g.elementColour[e].b);
    ShowValue(weightValue, g.elementWeight[e]);
    ShowValue(sprayValue, g.elementSpray[e]);
    ShowValue(slideValue, g.elementSlide[e]);
    ShowValue(viscosityValue, g.elementViscosity[e]);
    ShowValue(deathRateValue, g.elementDeathRate[e]);
    ShowValue(menuOrderValue, g.elementMenuOrder[e]);
}

void ConfigEditor::StoreGroup() {
    int e = EditedElement();
    int position = Selected(groupChoice);
    if (e < 0 || position < 0) return;
    int group = position - 1;
    if (group >= kNoGroup) return;
    game.elementGroup[e] = static_cast<uint8_t>(group < 0 ? kNoGroup : group);
    RedrawMenu(game);
}

void ConfigEditor::ShowInteraction() {
    int e = EditedElement();
    int i = EditedInteraction();
    bool shown = e >= 0 && i >= 0;
    if (shown) {
        GameState& g = game;
        rateSlider->SetValue(RateToPosition(g.interactionRate[e][i]));
        ShowValue(rateValue, g.interactionRate[e][i]);
        Select(intoChoice, g.interactionInto[e][i]);
        Select(andChoice, g.interactionAnd[e][i]);
        Select(notChoice, g.interactionNot[e][i]);
    }
    rateSlider->Enable(shown);
    removeInteractionButton->Enable(shown);
    intoChoice->Enable(shown);
    andChoice->Enable(shown);
    // The excluded element only means something for an All interaction.
    notChoice->Enable(shown && game.interactionWith[e][i] == -1);
}

void ConfigEditor::StoreInteraction() {
    int e = EditedElement();
    int i = EditedInteraction();
    if (e < 0 || i < 0) return;
    GameState& g = game;
    // At least 1: a rate of 0 would end the element's list at this slot.
    int rate = PositionToRate(rateSlider->GetValue());
    g.interactionRate[e][i] = rate < 1 ? 1 : rate;
    g.interactionAnd[e][i] = Selected(andChoice);
    g.interactionInto[e][i] = Selected(intoChoice);
    g.interactionNot[e][i] = Selected(notChoice);
    BuildRuleTables(g);
    ShowValue(rateValue, g.interactionRate[e][i]);
}

void ConfigEditor::StoreSettings() {
    GameState& g = game;
    g.randomBrush = randomBrushSlider->GetValue();
    g.gravityOn = gravityCheck->GetValue() ? 1 : 0;
    g.interactionsOn = interactionsCheck->GetValue() ? 1 : 0;
    g.deathOn = deathCheck->GetValue() ? 1 : 0;
    // The speed goes through SetSpeed, the one way the game changes it, so
    // that whatever follows a change of speed (the pause's memory, the
    // slider itself) follows this one too.
    if (speedSlider->GetValue() != g.speed) SetSpeed(g, speedSlider->GetValue());
    BuildRuleTables(g);
}
