// The editor tests' fixture: a game whose rules are set straight into the
// state, the real ConfigEditor on the display, scripted answers for its
// prompts and file dialogs, a recorded list of its error boxes, and
// helpers that drive its controls the way the toolkit does (set the value,
// send the control's event).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "editor/editor.h"
#include "tests/support/test_support.h"

// Dispatches every pending window message, queued event and idle task.
void PumpWindows();
// Pumps for about `ms` milliseconds.
void PumpFor(int ms);

class EditorTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- Rules, set directly the way the reader leaves them ---
    // A fresh game with empty rules (no configuration read).
    GameState& Fresh(int width = 64, int height = 64);
    // A picture record (no surface); returns its number.
    int Picture(int kind, const char* source);
    int Group(const char* name, int order = 1);
    // An element with Text picture of its name; the rest at reset values.
    int Element(const char* name, int group = kNoGroup);
    void Interaction(int e, int with, int into, int with2, int rate, int no);
    int InteractionCount(int e) const;

    // --- The window ---
    ConfigEditor& Open();  // OpenEditor; returns the editor
    ConfigEditor& ed() { return *game->editor; }
    // The buttons the editor keeps in no field ("r", "+" of the top row).
    wxButton* ButtonById(int id) { return wxDynamicCast(ed().FindWindow(id), wxButton); }

    // --- Driving controls: set the value, then the control's own event ---
    void Choose(wxChoice* choice, int position);
    void Slide(wxSlider* slider, int position);
    void Click(wxButton* button);
    void Tick(wxCheckBox* box, bool checked);
    void Pick(wxListBox* list, int position);
    // Shows element e in the editor, as choosing it in elementChoice does.
    void ShowElement(int e) { Choose(ed().elementChoice, e); }
    std::string Label(wxStaticText* text) { return text->GetLabel().utf8_string(); }
    std::string Entry(wxChoice* choice, int position) { return choice->GetString(position).utf8_string(); }

public:
    // --- Scripted dialogs ---
    // The next prompt answers with this text (OK).
    void Answer(const std::string& text) { answers.push_back({true, text}); }
    // The next prompt is cancelled.
    void Cancel() { answers.push_back({false, ""}); }
    // The next file dialog returns this path; an empty path cancels it.
    void ChooseFile(const std::string& path) { files.push_back(path); }

    struct Reply {
        bool ok;
        std::string text;
    };
    static std::deque<Reply> answers;
    static std::deque<std::string> files;
    static std::vector<std::string> prompts;     // every prompt shown, in order
    static std::vector<std::string> errors;      // every error box, in order
    static std::vector<std::string> fileTitles;  // every file dialog's title
    static std::string clipboard;                // the scripted clipboard
    static bool clipboardWorks;
};
