// The Element Editor's window: its four pages of controls, their layout,
// the event table that routes each control to its handler, and how the
// window is opened and closed.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "services/platform.h"
#include "editor/editor.h"

namespace {

// Small buttons hold one character; without the exact fit GTK's padding
// leaves no room for it.
const wxSize kSmallButton(20, 20);
// Width and height in pixels of the number fields that MakeValue creates; rateValue on the
// Interactions page is sized by its placeholder text instead.
const wxSize kValueSize(35, 15);

// Sliders are 100 pixels wide. Their height is the toolkit's own: GTK
// cannot draw a slider as low as 15 pixels, and one it cannot draw is one
// the player cannot find.
wxSlider* MakeSlider(wxWindow* parent, int id, int low, int high) {
    // The starting value 0 is a placeholder: OpenEditor runs FillControls before it shows the
    // window.
    return new wxSlider(parent, id, 0, low, high, wxDefaultPosition, wxSize(100, -1), wxSL_HORIZONTAL);
}

// The text beside a slider: the stored number, which may lie outside the
// slider's range. Fixed size, so long numbers do not reflow the page.
wxStaticText* MakeValue(wxWindow* parent) {
    return new wxStaticText(parent, wxID_ANY, "0", wxDefaultPosition, kValueSize,
                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
}

}  // namespace

// Controls sit on panels inside the notebook, but their command events travel up the parent chain
// to this dialog, so one table serves all four pages. Entries match on id and event type together:
// partnerChoice shares kIdElementSlider with the sliders, yet it sends choice events and that id
// has only a scroll entry, so picking a partner stores nothing.
wxBEGIN_EVENT_TABLE(ConfigEditor, wxDialog)
    EVT_CHOICE(kIdElementChoice, ConfigEditor::OnShowElement)
    EVT_CHOICE(kIdDieToChoice, ConfigEditor::OnStoreElement)
    EVT_COMMAND_SCROLL(kIdElementSlider, ConfigEditor::OnStoreElementScroll)
    EVT_CHOICE(kIdGroupChoice, ConfigEditor::OnStoreGroup)
    EVT_LISTBOX(kIdInteractionList, ConfigEditor::OnShowInteraction)
    EVT_CHOICE(kIdInteractionChoice, ConfigEditor::OnStoreInteraction)
    EVT_COMMAND_SCROLL(kIdRateSlider, ConfigEditor::OnStoreInteractionScroll)
    EVT_BUTTON(kIdRenameElement, ConfigEditor::OnRenameElement)
    EVT_BUTTON(kIdNewElement, ConfigEditor::OnNewElement)
    EVT_BUTTON(kIdRemoveInteraction, ConfigEditor::OnRemoveInteraction)
    EVT_BUTTON(kIdAddInteraction, ConfigEditor::OnAddInteraction)
    EVT_BUTTON(kIdLoadFile, ConfigEditor::OnLoadConfigFile)
    EVT_BUTTON(kIdSaveFile, ConfigEditor::OnSaveConfigFile)
    EVT_BUTTON(kIdRemoveGroup, ConfigEditor::OnRemoveGroup)
    EVT_BUTTON(kIdNewGroup, ConfigEditor::OnNewGroup)
    EVT_BUTTON(kIdIconFile, ConfigEditor::OnSetIconFile)
    EVT_BUTTON(kIdIconText, ConfigEditor::OnSetIconText)
    EVT_CHECKBOX(kIdSettingsCheck, ConfigEditor::OnStoreSettings)
    EVT_COMMAND_SCROLL(kIdSettingsSlider, ConfigEditor::OnStoreSettingsScroll)
    EVT_BUTTON(kIdLoadClipboard, ConfigEditor::OnLoadConfigClipboard)
    EVT_BUTTON(kIdSaveClipboard, ConfigEditor::OnSaveConfigClipboard)
    EVT_CLOSE(ConfigEditor::OnClose)
wxEND_EVENT_TABLE()

ConfigEditor::ConfigEditor(GameState& g)
    : wxDialog(nullptr, wxID_ANY, "Element Editor", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP),
      game(g) {
    // Small text everywhere: the window sits beside the game and should
    // cover as little of it as possible.
    wxFont font = GetFont();
    font.SetPointSize(8);
    // Must come before the first child is created: a child window takes over its parent's font at
    // creation.
    SetFont(font);

    mainSizer = new wxFlexGridSizer(1, 0, 0);

    // This row sits above the notebook, so the element being edited stays visible and can be
    // changed from any page. Its two buttons need no fields, since the event table reaches them by
    // id.
    wxFlexGridSizer* top = new wxFlexGridSizer(3, 0, 0);
    top->Add(new wxButton(this, kIdRenameElement, "r", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT), 0,
             wxALIGN_CENTER);
    elementChoice = new wxChoice(this, kIdElementChoice);
    top->Add(elementChoice, 0, wxALIGN_CENTER);
    top->Add(new wxButton(this, kIdNewElement, "+", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT), 0,
             wxALIGN_CENTER);
    mainSizer->Add(top, 0, wxALIGN_CENTER);

    // The notebook has to exist before the Build functions run, because each page panel is created
    // as its child. They in turn set the page pointers that AddPage uses below.
    notebook = new wxNotebook(this, kIdNotebook);
    mainSizer->Add(notebook, 0, wxALIGN_CENTER);
    BuildFilePage();
    BuildElementsPage();
    BuildInteractionsPage();
    BuildSettingsPage();
    // The last argument selects this page, so a new window starts on File.
    notebook->AddPage(filePage, "File", true);
    notebook->AddPage(elementsPage, "Elements");
    notebook->AddPage(interactionsPage, "Interactions");
    notebook->AddPage(settingsPage, "Settings");

    // The pages are fitted first, so that the notebook, and then the dialog, can take their size
    // from finished pages.
    for (wxPanel* page : {filePage, elementsPage, interactionsPage, settingsPage}) {
        page->GetSizer()->Fit(page);
    }
    SetSizer(mainSizer);
    // The dialog style has no resize border, so the user cannot correct the size computed here.
    mainSizer->Fit(this);
}

void ConfigEditor::BuildFilePage() {
    filePage = new wxPanel(notebook);
    fileSizer = new wxFlexGridSizer(3, 0, 0);
    // Each row holds the address of the member that receives the button, so the loop can create
    // the button and store it in one statement.
    struct Row {
        wxButton** field;
        int id;
        const char* label;
    } rows[] = {
        {&loadFileButton, kIdLoadFile, "Load from file"},
        {&loadClipboardButton, kIdLoadClipboard, "Load from clipboard"},
        {&saveFileButton, kIdSaveFile, "Save to file"},
        {&saveClipboardButton, kIdSaveClipboard, "Save to clipboard"},
    };
    for (const Row& row : rows) {
        // Spacer, button and spacer fill the three columns. The spacers set the row height: a 25
        // pixel button centred in 50 leaves 12 to 13 pixels above and below, and the four rows
        // make the page 200 high and 25 + 120 + 25 = 170 wide.
        fileSizer->Add(25, 50);
        *row.field = new wxButton(filePage, row.id, row.label, wxDefaultPosition, wxSize(120, 25));
        fileSizer->Add(*row.field, 0, wxALIGN_CENTER);
        fileSizer->Add(25, 50);
    }
    filePage->SetSizer(fileSizer);
}

void ConfigEditor::BuildElementsPage() {
    elementsPage = new wxPanel(notebook);
    wxPanel* p = elementsPage;
    // Two columns, filled left to right: each row must add exactly two items, a label and one
    // control. Where a row needs several controls they go into a sizer of their own, which counts
    // as one item; a stray extra item would shift every later label into the control column.
    elementsSizer = new wxFlexGridSizer(2, 4, 0);
    auto label = [&](const char* text) { elementsSizer->Add(new wxStaticText(p, wxID_ANY, text)); };

    label("Group:");
    wxFlexGridSizer* group = new wxFlexGridSizer(3, 0, 0);
    removeGroupButton = new wxButton(p, kIdRemoveGroup, "-", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT);
    groupChoice = new wxChoice(p, kIdGroupChoice, wxDefaultPosition, wxSize(92, -1));
    newGroupButton = new wxButton(p, kIdNewGroup, "+", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT);
    group->Add(removeGroupButton);
    group->Add(groupChoice);
    group->Add(newGroupButton);
    elementsSizer->Add(group);

    struct SliderRow {
        const char* label;
        wxSlider** slider;
        wxStaticText** value;
        int low, high;
    };
    // Builds one labelled slider with its number and stores both through the row's pointers. The
    // sliders share one id, so moving any of them runs StoreElement, which stores the whole page.
    auto sliderRow = [&](const SliderRow& row) {
        label(row.label);
        wxFlexGridSizer* pair = new wxFlexGridSizer(2, 0, 0);
        *row.slider = MakeSlider(p, kIdElementSlider, row.low, row.high);
        *row.value = MakeValue(p);
        pair->Add(*row.slider);
        pair->Add(*row.value);
        elementsSizer->Add(pair);
    };
    // The limits are slider positions. For most rows that is the value itself, but Deathrate uses
    // the square-root scale of RateToPosition: position 20 means 20 x 20 / 200 = 2, and position
    // 2560 means 32768.
    const SliderRow before[] = {
        {"Red:", &redSlider, &redValue, 0, 255},
        {"Green:", &greenSlider, &greenValue, 0, 255},
        {"Blue:", &blueSlider, &blueValue, 0, 255},
        {"Weight:", &weightSlider, &weightValue, -1000, 2000},
        {"Spray:", &spraySlider, &sprayValue, 0, 20},
        {"Viscousity:", &viscositySlider, &viscosityValue, 1, 20},
        {"Slide:", &slideSlider, &slideValue, 0, 20},
        {"Deathrate:", &deathRateSlider, &deathRateValue, 0, 2560},
    };
    for (const SliderRow& row : before) sliderRow(row);

    label("Die to:");
    dieToChoice = new wxChoice(p, kIdDieToChoice);
    elementsSizer->Add(dieToChoice, 0, wxALIGN_CENTER);

    // The menu order's range follows the element shown (ShowElement).
    sliderRow({"Menuorder:", &menuOrderSlider, &menuOrderValue, 0, 20});

    label("Icon:");
    wxFlexGridSizer* icon = new wxFlexGridSizer(2, 0, 0);
    iconFileButton = new wxButton(p, kIdIconFile, "File", wxDefaultPosition, wxSize(60, 20));
    iconTextButton = new wxButton(p, kIdIconText, "Text", wxDefaultPosition, wxSize(60, 20));
    icon->Add(iconFileButton);
    icon->Add(iconTextButton);
    elementsSizer->Add(icon);

    p->SetSizer(elementsSizer);
}

void ConfigEditor::BuildInteractionsPage() {
    interactionsPage = new wxPanel(notebook);
    wxPanel* p = interactionsPage;
    interactionsSizer = new wxFlexGridSizer(1, 0, 0);

    // Created empty; FillControls and the interaction commands work on its entries, and selecting
    // one runs ShowInteraction.
    interactionList = new wxListBox(p, kIdInteractionList, wxDefaultPosition, wxSize(185, 80), 0,
                                    nullptr, wxLB_SINGLE);
    interactionsSizer->Add(interactionList);

    wxFlexGridSizer* partner = new wxFlexGridSizer(3, 0, 0);
    removeInteractionButton = new wxButton(p, kIdRemoveInteraction, "-", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT);
    partnerChoice = new wxChoice(p, kIdElementSlider);
    addInteractionButton = new wxButton(p, kIdAddInteraction, "+", wxDefaultPosition, kSmallButton, wxBU_EXACTFIT);
    partner->Add(removeInteractionButton);
    partner->Add(partnerChoice);
    partner->Add(addInteractionButton);
    interactionsSizer->Add(partner);

    // A 10 pixel gap separates choosing, adding and removing interactions from the fields of the
    // selected one below.
    interactionsSizer->Add(25, 10);

    wxFlexGridSizer* rate = new wxFlexGridSizer(3, 0, 0);
    rate->Add(new wxStaticText(p, wxID_ANY, "Rate:"));
    // Positions on the same square-root scale as the death rate: position 100 stands for 100 x 100
    // / 200 = 50, position 200 for 200.
    rateSlider = MakeSlider(p, kIdRateSlider, 1, 2560);
    // Sized by a five-digit placeholder: wide enough for every rate.
    rateValue = new wxStaticText(p, wxID_ANY, "00000", wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    rate->Add(rateSlider);
    rate->Add(rateValue);
    interactionsSizer->Add(rate);

    // The three choices share kIdInteractionChoice, so a change in one makes StoreInteraction
    // store all of them together with the rate.
    struct ChoiceRow {
        const char* label;
        wxChoice** choice;
    } rows[] = {{"Into:", &intoChoice}, {"And:", &andChoice}, {"Not:", &notChoice}};
    for (const ChoiceRow& row : rows) {
        wxFlexGridSizer* line = new wxFlexGridSizer(2, 0, 0);
        line->Add(new wxStaticText(p, wxID_ANY, row.label));
        *row.choice = new wxChoice(p, kIdInteractionChoice);
        line->Add(*row.choice);
        interactionsSizer->Add(line);
    }

    p->SetSizer(interactionsSizer);
}

void ConfigEditor::BuildSettingsPage() {
    settingsPage = new wxPanel(notebook);
    wxPanel* p = settingsPage;
    settingsSizer = new wxFlexGridSizer(3, 0, 0);
    // The grid has three columns but a row needs two, so a 1 x 1 spacer fills the third. Without
    // it the next row's label would land beside this row's control.
    auto row = [&](const char* text, wxWindow* control) {
        settingsSizer->Add(new wxStaticText(p, wxID_ANY, text));
        settingsSizer->Add(control);
        settingsSizer->Add(1, 1);
    };
    // The boxes carry no text of their own; the label stands in the first column, in line with
    // those of the sliders.
    gravityCheck = new wxCheckBox(p, kIdSettingsCheck, "");
    interactionsCheck = new wxCheckBox(p, kIdSettingsCheck, "");
    deathCheck = new wxCheckBox(p, kIdSettingsCheck, "");
    randomBrushSlider = MakeSlider(p, kIdSettingsSlider, 1, 100);
    // Also moved from outside the window: EditorSpeedChanged sets it when the menu changes the
    // speed.
    speedSlider = MakeSlider(p, kIdSettingsSlider, 1, 1000);
    row("Gravity:", gravityCheck);
    row("Interactions:", interactionsCheck);
    row("Death:", deathCheck);
    row("Randombrush:", randomBrushSlider);
    row("Speed:", speedSlider);
    p->SetSizer(settingsSizer);
}

// Closing only hides: the window lives as long as the game, and every
// change was stored when it was made.
void ConfigEditor::OnClose(wxCloseEvent&) { Hide(); }

// The handlers drop the event and call a public operation without arguments, so the same
// operations can also be called directly, as OpenEditor does with FillControls.
void ConfigEditor::OnShowElement(wxCommandEvent&) { ShowElement(); }
void ConfigEditor::OnStoreElement(wxCommandEvent&) { StoreElement(); }
// Scroll events arrive throughout a drag, not just at its end, so StoreElement runs repeatedly
// while the thumb moves.
void ConfigEditor::OnStoreElementScroll(wxScrollEvent&) { StoreElement(); }
void ConfigEditor::OnStoreGroup(wxCommandEvent&) { StoreGroup(); }
void ConfigEditor::OnShowInteraction(wxCommandEvent&) { ShowInteraction(); }
void ConfigEditor::OnStoreInteraction(wxCommandEvent&) { StoreInteraction(); }
void ConfigEditor::OnStoreInteractionScroll(wxScrollEvent&) { StoreInteraction(); }
void ConfigEditor::OnRenameElement(wxCommandEvent&) { RenameElement(); }
void ConfigEditor::OnNewElement(wxCommandEvent&) { NewElement(); }
void ConfigEditor::OnRemoveInteraction(wxCommandEvent&) { RemoveInteraction(); }
void ConfigEditor::OnAddInteraction(wxCommandEvent&) { AddInteraction(); }
void ConfigEditor::OnLoadConfigFile(wxCommandEvent&) { LoadConfigFile(); }
void ConfigEditor::OnSaveConfigFile(wxCommandEvent&) { SaveConfigFile(); }
void ConfigEditor::OnRemoveGroup(wxCommandEvent&) { RemoveGroup(); }
void ConfigEditor::OnNewGroup(wxCommandEvent&) { NewGroup(); }
void ConfigEditor::OnSetIconFile(wxCommandEvent&) { SetIconFile(); }
void ConfigEditor::OnSetIconText(wxCommandEvent&) { SetIconText(); }
void ConfigEditor::OnStoreSettings(wxCommandEvent&) { StoreSettings(); }
void ConfigEditor::OnStoreSettingsScroll(wxScrollEvent&) { StoreSettings(); }
void ConfigEditor::OnLoadConfigClipboard(wxCommandEvent&) { LoadConfigClipboard(); }
void ConfigEditor::OnSaveConfigClipboard(wxCommandEvent&) { SaveConfigClipboard(); }

void OpenEditor(GameState& g) {
    // A button held in the game window could be released over the editor, where the game would not
    // see it, so it is released here first.
    ReleaseMouseButtons(g, true);
    // Created on first use and then kept. OnClose hides the window without destroying it, so the
    // pointer in the game state stays valid, and the editor's reference to g requires g to outlive
    // it.
    if (!g.editor) g.editor = new ConfigEditor(g);
    // Refilled on each call, since the rules may have changed while the window was hidden. This
    // also resets the selection to element 0 when the editor is already open.
    g.editor->FillControls();
    g.editor->Show();
    g.editor->Raise();
    g.editor->SetFocus();
}

void EditorSpeedChanged(GameState& g) {
    // Before the first OpenEditor there is nothing to move, and FillControls will read the current
    // speed then. A hidden editor is updated too. SetValue sends no scroll event, so this does not
    // lead back into StoreSettings.
    if (g.editor) g.editor->speedSlider->SetValue(g.speed);
}
