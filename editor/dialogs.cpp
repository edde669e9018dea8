// The modal dialogs and the clipboard behind the editor's commands. They
// sit behind replaceable hooks (gEditorDialogs) so that the commands can be
// driven with scripted answers; these are the real ones.
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "services/platform.h"
#include "editor/editor.h"

namespace {

// A button held in another window when a modal dialog opens would never
// see its release; every dialog is preceded by a forced release.

bool AskText(ConfigEditor* parent, const wxString& prompt, wxString* answer) {
    if (parent) ReleaseMouseButtons(parent->game, true);
    wxTextEntryDialog dialog(parent, prompt, "", "", wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK) return false;
    *answer = dialog.GetValue();
    return true;
}

void ShowError(ConfigEditor* parent, const wxString& message) {
    if (parent) ReleaseMouseButtons(parent->game, true);
    wxMessageDialog dialog(parent, message, "Error", wxOK | wxCENTRE);
    dialog.ShowModal();
}

bool ChooseConfigFile(ConfigEditor* parent, const wxString& title, bool save, std::string* path) {
    if (parent) ReleaseMouseButtons(parent->game, true);
    long style = save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(parent, title, "", "", "Config Files (*.cfg)|*.cfg", style);
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = std::string(dialog.GetPath().fn_str());
    return true;
}

bool ReadClipboard(std::string* text) {
    text->clear();
    if (!wxTheClipboard->Open()) return false;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) *text = data.GetText().utf8_string();
    }
    wxTheClipboard->Close();
    return true;
}

bool WriteClipboard(const std::string& text) {
    if (!wxTheClipboard->Open()) return false;
    // Other programs read the clipboard as characters, not bytes.
    bool ok = wxTheClipboard->SetData(new wxTextDataObject(EditorText(text.c_str())));
    wxTheClipboard->Close();
    return ok;
}

const EditorDialogs kDefaults = {AskText, ShowError, ChooseConfigFile, ReadClipboard, WriteClipboard};

}  // namespace

EditorDialogs gEditorDialogs = kDefaults;

void RestoreEditorDialogs() { gEditorDialogs = kDefaults; }
