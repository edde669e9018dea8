// wxWidgets implementations of the platform hooks.
//
// The game never enters the toolkit's own event loop: MyApp's start-up hook
// runs the game loop, which calls PumpToolkit once per pass. A
// wxGUIEventLoop made active once lets us dispatch the window messages of
// non-modal windows (the Element Editor) from there.
#include "app/toolkit.h"

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/window.h>
#include <wx/wx.h>

#include "services/platform.h"
#include "editor/editor.h"

namespace {

wxGUIEventLoop* gLoop = nullptr;

void ToolkitMessage(const char* text) {
    wxMessageDialog dialog(nullptr, ToolkitMessageText(text), "Moraplex", wxOK | wxCENTRE);
    dialog.ShowModal();
}

bool ToolkitConfirm(const char* text) {
    wxMessageDialog dialog(nullptr, ToolkitMessageText(text), "Moraplex", wxYES_NO | wxNO_DEFAULT | wxCENTRE);
    return dialog.ShowModal() == wxID_YES;
}

void PumpToolkit() {
    if (!gLoop) {
        gLoop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(gLoop);
    }
    while (gLoop->Pending()) gLoop->Dispatch();
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// The toolkit window that was active when last asked; a modal dialog that
// opens while a button is held over it would leave it waiting for the
// button-up forever.
wxWindow* gRememberedWindow = nullptr;
bool gRememberedOnce = false;

void PostButtonUp(wxWindow* window, wxEventType type) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(0, 0));
    event.SetEventObject(window);
    window->GetEventHandler()->AddPendingEvent(event);
}

void ReleaseToolkitButtons(bool force) {
    wxWindow* active = wxGetActiveWindow();
    if (!gRememberedOnce) {
        gRememberedWindow = active;
        gRememberedOnce = true;
    }
    if ((active != gRememberedWindow || force) && gRememberedWindow) {
        wxWindow* captured = wxWindow::GetCapture();
        if (captured) captured->ReleaseMouse();
        PostButtonUp(gRememberedWindow, wxEVT_LEFT_UP);
        PostButtonUp(gRememberedWindow, wxEVT_MIDDLE_UP);
        PostButtonUp(gRememberedWindow, wxEVT_RIGHT_UP);
    }
    gRememberedWindow = active;
}

bool ChooseFile(const char* title, const char* wildcard, int style, std::string* path) {
    long flags = 0;
    if (style & kFileSave) flags |= wxFD_SAVE;
    if (style & kFileOpen) flags |= wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (style & kFileChangeDir) flags |= wxFD_CHANGE_DIR;
    wxFileDialog dialog(nullptr, title, "", "", wildcard, flags);
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = std::string(dialog.GetPath().fn_str());
    return true;
}

}  // namespace

wxString ToolkitMessageText(const char* text) {
    // The toolkit drops text that is not UTF-8: a message naming a word
    // with a byte such as 0xE4 would show an empty box. Such text is shown
    // byte for character, as the editor shows names.
    return EditorText(text ? text : "");
}

void InstallToolkitHooks() {
    gPlatform.showMessage = ToolkitMessage;
    gPlatform.pumpToolkit = PumpToolkit;
    gPlatform.releaseToolkitButtons = ReleaseToolkitButtons;
    gPlatform.chooseFile = ChooseFile;
    gPlatform.openEditor = OpenEditor;
    gPlatform.speedChanged = EditorSpeedChanged;
    gPlatform.confirm = ToolkitConfirm;
}
