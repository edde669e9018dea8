// The editor's buttons: new and renamed elements, new groups, button
// pictures, adding and removing interactions, and loading or saving the
// whole configuration through a file or the clipboard.
//
// Every command that asks something goes through gEditorDialogs; a prompt
// closed without OK ends the command with no change, and so does every
// error box.
#include <wx/choice.h>
#include <wx/listbox.h>

#include <climits>
#include <cstring>

#include "services/recording.h"
#include "config/config.h"
#include "editor/editor.h"
#include "screen/screen.h"
#include "sim/sim.h"

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Why a name is refused, or null when it is accepted. A name another
// element or group already has is accepted: look-ups find the first.
const char* NameProblem(const std::string& name) {
    if (name.empty()) return "You must enter a name!";
    for (char c : name) {
        if (!IsNameCharacter(c)) return "One Word only";
    }
    // A saved name must read back whole as one configuration word.
    if (name.size() > static_cast<size_t>(kMaxWordLength)) return "A name can have at most 255 characters.";
    return nullptr;
}

}  // namespace

void ConfigEditor::Refuse(const wxString& message) { gEditorDialogs.showError(this, message); }

bool ConfigEditor::AskName(const char* prompt, bool full, const char* fullMessage, std::string* name,
                           const char* reserved, bool group, int self) {
    wxString answer;
    if (!gEditorDialogs.askText(this, prompt, &answer)) return false;
    if (full) {
        Refuse(fullMessage);
        return false;
    }
    // Anything outside ASCII is refused by the name check below.
    std::string text = answer.utf8_string();
    if (const char* problem = NameProblem(text)) {
        Refuse(problem);
        return false;
    }
    // "All" (every element) and "None" (no group) mean something else in a
    // configuration: such a name would not read back from a saved one.
    if (text == reserved) {
        Refuse(wxString::Format("\"%s\" is a word of the configuration language: choose another name.", reserved));
        return false;
    }
    // Two of one name would be written as one: reading it back would merge
    // them and shift every later id (saved games would hold other elements).
    int last = group ? LastGroup(game) : LastElement(game);
    for (int i = 0; i <= last && i < 255; ++i) {
        const char* used = group ? game.groupName[i] : game.elementName[i];
        if (i == self || text != used) continue;
        Refuse(wxString::Format("\"%s\" is already the name of another %s: choose another name.", text,
                                group ? "Group" : "Element"));
        return false;
    }
    *name = text;
    return true;
}

void ConfigEditor::NewElement() {
    std::string name;
    if (!AskName("Enter the name for the new Element (one word only)", LastElement(game) > 198,
                 "Too many Elements", &name)) {
        return;
    }
    int n = ++LastElement(game);
    CopyName(game.elementName[n], kNameSize, name);
    game.guide.elementInfo[n][0] = 0;  // a new element has no description yet
    game.buttonPicture[256 + n] = 0;
    game.elementDeathRate[n] = 0;
    game.elementColour[n] = Colour{255, 255, 255, game.elementColour[n].spare};
    FillControls();
    if (n < static_cast<int>(elementChoice->GetCount())) elementChoice->SetSelection(n);
    ShowElement();
    BuildRuleTables(game);
    RedrawMenu(game);  // its button belongs in the menu at once
}

void ConfigEditor::RenameElement() {
    int e = EditedElement();
    if (e < 0) return;
    std::string name;
    if (!AskName("Enter the new name for the Element (one word only)", false, "", &name, "All", false, e)) return;
    CopyName(game.elementName[e], kNameSize, name);
    FillControls();
}

void ConfigEditor::NewGroup() {
    std::string name;
    // An empty group name would end the group lists early, hiding every
    // later group: refused like an empty element name.
    if (!AskName("Enter the name for the new Group (one word only)", LastGroup(game) > 198,
                 "Too many Groups", &name, "None", true)) {
        return;
    }
    wxString file;
    if (gEditorDialogs.askText(this, "Enter the filename for the Icon (must be in /img)", &file)) {
        std::string source(file.fn_str());
        if (source.size() > static_cast<size_t>(kMaxWordLength)) {
            Refuse("A file name can have at most 255 characters.");
            return;
        }
        int p = ReadPicture(game, nullptr, "File", source.c_str());
        if (p != -1) {
            int g = ++LastGroup(game);
            CopyName(game.groupName[g], kNameSize, name);
            game.guide.groupInfo[g][0] = 0;  // nor a description left from a removed group
            game.buttonPicture[g] = p;
            // Behind every group that exists, this one's stale slot included.
            long long largest = LLONG_MIN;
            for (int i = 0; i < 256 && game.groupName[i][0]; ++i) {
                if (game.groupMenuOrder[i] > largest) largest = game.groupMenuOrder[i];
            }
            long long order = largest == LLONG_MIN ? 1 : largest + 1;
            game.groupMenuOrder[g] = static_cast<int>(order > INT_MAX ? INT_MAX : order);
        }
    }
    RedrawMenu(game);
    FillControls();
}

void ConfigEditor::SetIconFile() {
    int e = EditedElement();
    if (e < 0) return;
    wxString file;
    if (gEditorDialogs.askText(this, "Enter the filename for the Icon (must be in /img)", &file)) {
        if (!SetIcon(e, "File", std::string(file.fn_str()), "A file name can have at most 255 characters."))
            return;
    }
    RedrawMenu(game);
}

bool ConfigEditor::SetIcon(int e, const char* kind, const std::string& source, const char* tooLong) {
    if (source.size() > static_cast<size_t>(kMaxWordLength)) {
        Refuse(tooLong);
        return false;
    }
    // A picture that cannot be made leaves the old one in place.
    int p = ReadPicture(game, nullptr, kind, source.c_str());
    if (p != -1) game.buttonPicture[256 + e] = p;
    return true;
}

void ConfigEditor::SetIconText() {
    int e = EditedElement();
    if (e < 0) return;
    wxString text;
    if (gEditorDialogs.askText(this, "Enter the text for the Icon", &text)) {
        // Text pictures are drawn byte for character (Latin-1); a text that
        // has no Latin-1 form is kept as UTF-8 bytes.
        wxCharBuffer latin = text.mb_str(wxConvISO8859_1);
        std::string source = (latin.length() > 0 || text.empty()) ? std::string(latin.data(), latin.length())
                                                                   : text.utf8_string();
        if (!SetIcon(e, "Text", source, "An icon text can have at most 255 characters.")) return;
    }
    RedrawMenu(game);
}

void ConfigEditor::AddInteraction() {
    int e = EditedElement();
    // Empty space never reacts (the reader refuses its interactions too).
    if (e < 1) return;
    GameState& g = game;
    int m = 0;
    while (m < kMaxInteractions && g.interactionRate[e][m] != 0) ++m;
    if (m >= kMaxInteractions) {
        Refuse("Too many Interactions");
        return;
    }
    int p = partnerChoice->GetSelection();
    if (p == wxNOT_FOUND || p < 0 || p > ElementCount(g)) p = 0;
    g.interactionRate[e][m] = 1;
    g.interactionWith[e][m] = p - 1;
    g.interactionInto[e][m] = e;      // the reacting particle stays what it is
    g.interactionAnd[e][m] = p - 1;   // and so does its partner (-1: unchanged)
    g.interactionNot[e][m] = 0;
    g.interactionRate[e][m + 1] = 0;  // the list's end mark, whatever the slot held
    interactionList->Append(p == 0 ? wxString("[ALL]") : EditorText(g.elementName[p - 1]));
    if (m < static_cast<int>(interactionList->GetCount())) interactionList->SetSelection(m);
    BuildRuleTables(g);
    ShowInteraction();
}

void ConfigEditor::RemoveInteraction() {
    int e = EditedElement();
    int i = EditedInteraction();
    if (e < 0 || i < 0) return;
    GameState& g = game;
    for (int k = i; k < kMaxInteractions && g.interactionRate[e][k] != 0; ++k) {
        g.interactionRate[e][k] = g.interactionRate[e][k + 1];
        g.interactionWith[e][k] = g.interactionWith[e][k + 1];
        g.interactionInto[e][k] = g.interactionInto[e][k + 1];
        g.interactionAnd[e][k] = g.interactionAnd[e][k + 1];
        g.interactionNot[e][k] = g.interactionNot[e][k + 1];
    }
    BuildRuleTables(g);
    ShowElement();
}

void ConfigEditor::ReplaceRules(const char* label, const char* text) {
    RecordConfigBegin(game, label, text);
    std::string backup;
    WriteConfig(game, nullptr, &backup);
    ResetRules(game);
    // A die-to name that is no element fails the read like any other
    // error here: the game goes on with the rules it had.
    bool dieToMissing = false;
    if (!ReadConfig(game, label, text, &dieToMissing)) {
        ResetRules(game);
        bool restored = ReadConfig(game, "", backup.c_str(), &dieToMissing);
        // The backup is the writer's own text and reads back; should it
        // not, the tables must still match whatever was read.
        if (!restored) BuildRuleTables(game);
    }
    RedrawMenu(game);
    int start = FindEvent(game, "Start");
    if (start >= 0) RunEvent(game, start);
    RecordConfigEnd(game);
    FillControls();
}

void ConfigEditor::LoadConfigFile() {
    std::string path;
    if (!gEditorDialogs.chooseFile(this, "Load Configuration", false, &path)) return;
    ReplaceRules(path.c_str(), nullptr);
}

void ConfigEditor::LoadConfigClipboard() {
    // A clipboard that cannot be opened or holds no text reads as an empty
    // configuration, which the reader refuses with its message.
    std::string text;
    gEditorDialogs.readClipboard(&text);
    ReplaceRules("Clipboard", text.c_str());
}

void ConfigEditor::SaveConfigFile() {
    std::string path;
    if (!gEditorDialogs.chooseFile(this, "Save Configuration", true, &path)) return;
    std::string error;
    if (!WriteConfig(game, path.c_str(), nullptr, &error)) {
        Refuse(wxString::Format("Couldn't save the configuration to \"%s\":\n%s", EditorText(path.c_str()),
                                EditorText(error.c_str())));
    }
}

void ConfigEditor::SaveConfigClipboard() {
    std::string text;
    WriteConfig(game, nullptr, &text);
    gEditorDialogs.writeClipboard(text);
}
