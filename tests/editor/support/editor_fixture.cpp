/*
 * Runs the real editor window inside a test, with its prompts, file dialogs, error boxes and
 * clipboard replaced by a script. SetUp empties the script and points the hooks in gEditorDialogs
 * at the functions below, which take replies from the front of static queues and record what was
 * shown. Rules are written straight into the game state, and controls are driven by setting a
 * value and then sending the matching event. TearDown destroys the window while the game still
 * exists, fails the test over unused replies and puts the hooks back.
 */
#include "tests/editor/support/editor_fixture.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>

#include "app/app.h"

// Static because the hooks are free functions that get no fixture; the contents therefore outlive
// a test, and SetUp has to clear them.
std::deque<EditorTest::Reply> EditorTest::answers;
std::deque<std::string> EditorTest::files;
std::vector<std::string> EditorTest::prompts;
std::vector<std::string> EditorTest::errors;
std::vector<std::string> EditorTest::fileTitles;
std::string EditorTest::clipboard;
bool EditorTest::clipboardWorks = true;

namespace {

// A prompt with no reply queued fails the test and counts as cancelled, so the run goes on instead
// of waiting for a user.
bool ScriptedAsk(ConfigEditor*, const wxString& prompt, wxString* answer) {
    EditorTest::prompts.push_back(prompt.utf8_string());
    if (EditorTest::answers.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << prompt.utf8_string();
        return false;
    }
    EditorTest::Reply reply = EditorTest::answers.front();
    EditorTest::answers.pop_front();
    *answer = wxString::FromUTF8(reply.text);
    return reply.ok;
}

void RecordError(ConfigEditor*, const wxString& message) { EditorTest::errors.push_back(message.utf8_string()); }

bool ScriptedFile(ConfigEditor*, const wxString& title, bool, std::string* path) {
    EditorTest::fileTitles.push_back(title.utf8_string());
    if (EditorTest::files.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title.utf8_string();
        return false;
    }
    *path = EditorTest::files.front();
    EditorTest::files.pop_front();
    return !path->empty();
}

bool ScriptedClipboardRead(std::string* text) {
    *text = EditorTest::clipboardWorks ? EditorTest::clipboard : "";
    return EditorTest::clipboardWorks;
}

bool ScriptedClipboardWrite(const std::string& text) {
    if (!EditorTest::clipboardWorks) return false;
    EditorTest::clipboard = text;
    return true;
}

}  // namespace

void PumpWindows() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Handling one event can queue others, so a few rounds are made; the fixed number keeps idle
    // work that asks for more each time from holding the test here.
    for (int round = 0; round < 3; ++round) {
        while (loop && loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void PumpFor(int ms) {
    wxStopWatch watch;
    while (watch.Time() < ms) {
        PumpWindows();
        wxMilliSleep(5);
    }
}

void EditorTest::SetUp() {
    GameTest::SetUp();
    answers.clear();
    files.clear();
    prompts.clear();
    errors.clear();
    fileTitles.clear();
    clipboard.clear();
    clipboardWorks = true;
    gEditorDialogs.askText = ScriptedAsk;
    gEditorDialogs.showError = RecordError;
    gEditorDialogs.chooseFile = ScriptedFile;
    gEditorDialogs.readClipboard = ScriptedClipboardRead;
    gEditorDialogs.writeClipboard = ScriptedClipboardWrite;
}

void EditorTest::TearDown() {
    if (game && game->editor) {
        // Destroy only marks a top-level window for deletion, which happens in idle time, so the
        // pump is needed to delete it before the game goes away.
        game->editor->Destroy();
        game->editor = nullptr;
        PumpWindows();
    }
    EXPECT_TRUE(answers.empty()) << "prompts left unanswered";
    EXPECT_TRUE(files.empty()) << "file dialogs left unopened";
    RestoreEditorDialogs();
    GameTest::TearDown();
}

GameState& EditorTest::Fresh(int width, int height) {
    GameState& g = Load(nullptr, width, height);
    ResetRules(g);
    return g;
}

int EditorTest::Picture(int kind, const char* source) {
    int n = game->pictureCount++;
    game->pictureKind[n] = kind;
    std::snprintf(game->pictureSource[n].text, kPictureSourceSize, "%s", source);
    return n;
}

int EditorTest::Group(const char* name, int order) {
    int i = ++LastGroup(*game);
    std::snprintf(game->groupName[i], kNameSize, "%s", name);
    game->groupMenuOrder[i] = order;
    game->buttonPicture[i] = Picture(kPictureText, name);
    return i;
}

int EditorTest::Element(const char* name, int group) {
    int e = ++LastElement(*game);
    std::snprintf(game->elementName[e], kNameSize, "%s", name);
    game->elementGroup[e] = static_cast<uint8_t>(group);
    game->elementSpray[e] = 0;
    game->elementMenuOrder[e] = 0;
    game->elementDeathRate[e] = 0;
    // Groups and elements share buttonPicture: groups start at 0 and elements at 256, so element 2
    // uses entry 258.
    game->buttonPicture[256 + e] = Picture(kPictureText, name);
    return e;
}

// Appends after the last used entry. The rate must not be 0, because InteractionCount takes a 0
// rate as the end and the next call would overwrite this entry.
void EditorTest::Interaction(int e, int with, int into, int with2, int rate, int no) {
    int k = InteractionCount(e);
    game->interactionWith[e][k] = with;
    game->interactionInto[e][k] = into;
    game->interactionAnd[e][k] = with2;
    game->interactionRate[e][k] = rate;
    game->interactionNot[e][k] = no;
}

int EditorTest::InteractionCount(int e) const {
    int k = 0;
    while (k < kMaxInteractions && game->interactionRate[e][k] != 0) ++k;
    return k;
}

ConfigEditor& EditorTest::Open() {
    OpenEditor(*game);
    PumpWindows();
    return *game->editor;
}

// SetSelection sends no event by itself, so one is made by hand. ProcessWindowEvent runs the
// handlers before it returns, so a test can check the result right after the call.
void EditorTest::Choose(wxChoice* choice, int position) {
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    choice->ProcessWindowEvent(event);
}

void EditorTest::Slide(wxSlider* slider, int position) {
    slider->SetValue(position);
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
    event.SetEventObject(slider);
    slider->ProcessWindowEvent(event);
}

void EditorTest::Click(wxButton* button) {
    // An event sent by hand would reach the handler even on a disabled button. The assertion
    // leaves only Click, so the calling test goes on.
    ASSERT_TRUE(button->IsEnabled()) << "clicked a disabled button";
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void EditorTest::Tick(wxCheckBox* box, bool checked) {
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->ProcessWindowEvent(event);
}

void EditorTest::Pick(wxListBox* list, int position) {
    list->SetSelection(position);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(position);
    list->ProcessWindowEvent(event);
}
