// The Element Editor: a non-modal, stay-on-top window that edits the rules
// of the running game (elements, groups, interactions, three switches and
// two settings) and loads or saves whole configurations.
//
// Every change is written straight into the GameState by the control's
// handler, followed by BuildRuleTables and, where the menu shows it,
// RedrawMenu; the next simulation step uses it. The handlers run inside a
// main-loop pass, dispatched by the toolkit pump, never during a step.
//
// Files: editor/window.cpp (the window, its controls and event table,
// OpenEditor), editor/bindings.cpp (controls <-> GameState),
// editor/commands.cpp (the buttons), editor/groups.cpp (removing a group),
// editor/dialogs.cpp (the replaceable prompts, error boxes, file dialogs
// and clipboard).
#pragma once

#include <string>

#include <wx/dialog.h>

#include "services/game.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxFlexGridSizer;
class wxListBox;
class wxNotebook;
class wxPanel;
class wxScrollEvent;
class wxSlider;
class wxStaticText;

// OpenEditor: the "config" command: creates the editor once, refills every
// control from the game state and shows it.
void OpenEditor(GameState& g);
// EditorSpeedChanged: the speed changed through the menu; moves the
// editor's speed slider if the editor exists.
void EditorSpeedChanged(GameState& g);

// ElementCount: the elements defined, counted from id 0 up to the first
// without a name (the editor's element lists show ids 0 .. count - 1).
int ElementCount(const GameState& g);

// DeleteGroup: removes group `group` (0..lastGroup; anything else does
// nothing): its elements lose their group, every later group moves down one
// index with its elements, lastGroup drops by one, the menu is redrawn.
void DeleteGroup(GameState& g, int group);

// The square-root scale of the death-rate and interaction-rate sliders:
// position = integer square root of 200 x rate (0 for a rate of 0 or
// less), rate = position x position / 200, so positions 0..2560 cover the
// rates 0..32768 with fine steps where small rates matter.
int RateToPosition(long long rate);
int PositionToRate(int position);

// EditorText: a name or text of the game (bytes) as the toolkit shows it:
// UTF-8 where it is valid UTF-8, otherwise byte for character (Latin-1).
wxString EditorText(const char* bytes);

// The modal dialogs and the clipboard the commands use, replaceable so the
// commands can be driven without blocking on a modal loop. The defaults are
// wxTextEntryDialog, wxMessageDialog titled "Error", wxFileDialog and
// wxTheClipboard.
struct EditorDialogs {
    // Text prompt with OK and Cancel; true with the entered text on OK.
    bool (*askText)(ConfigEditor* parent, const wxString& prompt, wxString* answer);
    // Error box titled "Error" with an OK button.
    void (*showError)(ConfigEditor* parent, const wxString& message);
    // File dialog for configuration files; `save` picks the save style,
    // otherwise open with must-exist. True with the full path on OK.
    bool (*chooseFile)(ConfigEditor* parent, const wxString& title, bool save, std::string* path);
    // The clipboard's text (empty when it holds none); false when the
    // clipboard cannot be opened.
    bool (*readClipboard)(std::string* text);
    // Puts the text on the clipboard; false when it cannot be opened.
    bool (*writeClipboard)(const std::string& text);
};
extern EditorDialogs gEditorDialogs;
void RestoreEditorDialogs();

// The window. Its fields are the controls it owns as children; the
// handlers read the controls they need themselves and never use the event.
class ConfigEditor : public wxDialog {
public:
    // Builds the window and every control, hidden; FillControls fills them.
    explicit ConfigEditor(GameState& g);

    // --- Bindings (editor/bindings.cpp) ---
    // FillControls: refills every list and control from the game state and
    // selects element 0, its first interaction and the "[ALL]" partner.
    void FillControls();
    // ShowElement: shows the element selected in elementChoice.
    void ShowElement();
    // StoreElement: stores every control of the Elements page.
    void StoreElement();
    // StoreGroup: stores the group chosen in groupChoice.
    void StoreGroup();
    // ShowInteraction: shows the interaction selected in interactionList.
    void ShowInteraction();
    // StoreInteraction: stores rate, into, and, not of that interaction.
    void StoreInteraction();
    // StoreSettings: stores every control of the Settings page.
    void StoreSettings();

    // --- Commands (editor/commands.cpp, editor/groups.cpp) ---
    void NewElement();
    void RenameElement();
    void NewGroup();
    void SetIconFile();
    void SetIconText();
    void AddInteraction();
    void RemoveInteraction();
    void LoadConfigFile();
    void SaveConfigFile();
    void LoadConfigClipboard();
    void SaveConfigClipboard();
    void RemoveGroup();

    // The element being edited: the id selected in elementChoice, -1 when
    // none is (no elements).
    int EditedElement() const;
    // The interaction slot selected in interactionList, -1 when none is.
    int EditedInteraction() const;
    // SetIcon: gives element e a new picture of this kind; refuses a source
    // longer than a word can be (message `tooLong`, returns false).
    bool SetIcon(int e, const char* kind, const std::string& source, const char* tooLong);

    GameState& game;  // the game being edited (not owned)

    wxFlexGridSizer* mainSizer;
    wxNotebook* notebook;
    wxPanel* filePage;
    wxPanel* elementsPage;
    wxPanel* interactionsPage;
    wxPanel* settingsPage;
    wxFlexGridSizer* fileSizer;
    wxFlexGridSizer* elementsSizer;
    wxFlexGridSizer* interactionsSizer;
    wxFlexGridSizer* settingsSizer;

    wxButton* loadFileButton;
    wxButton* loadClipboardButton;
    wxButton* saveFileButton;
    wxButton* saveClipboardButton;

    wxChoice* elementChoice;
    wxButton* removeGroupButton;
    wxChoice* groupChoice;
    wxButton* newGroupButton;
    wxSlider* redSlider;
    wxStaticText* redValue;
    wxSlider* greenSlider;
    wxStaticText* greenValue;
    wxSlider* blueSlider;
    wxStaticText* blueValue;
    wxSlider* weightSlider;
    wxStaticText* weightValue;
    wxSlider* spraySlider;
    wxStaticText* sprayValue;
    wxSlider* viscositySlider;
    wxStaticText* viscosityValue;
    wxSlider* slideSlider;
    wxStaticText* slideValue;
    wxSlider* deathRateSlider;
    wxStaticText* deathRateValue;
    wxChoice* dieToChoice;
    wxSlider* menuOrderSlider;
    wxStaticText* menuOrderValue;
    wxButton* iconFileButton;
    wxButton* iconTextButton;

    wxButton* removeInteractionButton;
    wxListBox* interactionList;
    wxChoice* partnerChoice;
    wxButton* addInteractionButton;
    wxSlider* rateSlider;
    wxStaticText* rateValue;
    wxChoice* intoChoice;
    wxChoice* andChoice;
    wxChoice* notChoice;

    wxCheckBox* gravityCheck;
    wxCheckBox* interactionsCheck;
    wxCheckBox* deathCheck;
    wxSlider* randomBrushSlider;
    wxSlider* speedSlider;

private:
    void BuildFilePage();
    void BuildElementsPage();
    void BuildInteractionsPage();
    void BuildSettingsPage();
    // Asks for a name with `prompt`; true with an accepted name, after the
    // error box otherwise. `full` is checked after the prompt. A name that
    // another element (`group`: another group) has is refused; `self` is the
    // one being renamed, which may keep its name.
    bool AskName(const char* prompt, bool full, const char* fullMessage, std::string* name,
                 const char* reserved = "All", bool group = false, int self = -1);
    // Replaces the rules by the configuration `label` (a file, or `text`),
    // restoring the current ones if it cannot be read.
    void ReplaceRules(const char* label, const char* text);
    void Refuse(const wxString& message);

    // Event-table entries; each runs the operation of the same name.
    void OnShowElement(wxCommandEvent&);
    void OnStoreElement(wxCommandEvent&);
    void OnStoreElementScroll(wxScrollEvent&);
    void OnStoreGroup(wxCommandEvent&);
    void OnShowInteraction(wxCommandEvent&);
    void OnStoreInteraction(wxCommandEvent&);
    void OnStoreInteractionScroll(wxScrollEvent&);
    void OnRenameElement(wxCommandEvent&);
    void OnNewElement(wxCommandEvent&);
    void OnRemoveInteraction(wxCommandEvent&);
    void OnAddInteraction(wxCommandEvent&);
    void OnLoadConfigFile(wxCommandEvent&);
    void OnSaveConfigFile(wxCommandEvent&);
    void OnRemoveGroup(wxCommandEvent&);
    void OnNewGroup(wxCommandEvent&);
    void OnSetIconFile(wxCommandEvent&);
    void OnSetIconText(wxCommandEvent&);
    void OnStoreSettings(wxCommandEvent&);
    void OnStoreSettingsScroll(wxScrollEvent&);
    void OnLoadConfigClipboard(wxCommandEvent&);
    void OnSaveConfigClipboard(wxCommandEvent&);
    void OnClose(wxCloseEvent&);

    wxDECLARE_EVENT_TABLE();
};

// The control ids of the event table; several controls share one.
enum EditorControlId : int {
    kIdNotebook = 0,
    kIdElementChoice = 1,
    kIdDieToChoice = 2,
    kIdElementSlider = 3,  // the nine Elements sliders, and partnerChoice (no handler)
    kIdGroupChoice = 4,
    kIdInteractionList = 5,
    kIdInteractionChoice = 6,  // into, and, not
    kIdRateSlider = 7,
    kIdRenameElement = 8,
    kIdNewElement = 9,
    kIdRemoveInteraction = 10,
    kIdAddInteraction = 11,
    kIdLoadFile = 12,
    kIdSaveFile = 13,
    kIdRemoveGroup = 14,
    kIdNewGroup = 15,
    kIdIconFile = 16,
    kIdIconText = 17,
    kIdSettingsCheck = 18,
    kIdSettingsSlider = 19,
    kIdLoadClipboard = 20,
    kIdSaveClipboard = 21,
};
