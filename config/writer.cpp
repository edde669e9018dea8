// The configuration writer: the rules the Element Editor can change
// (groups, elements, interactions) written back in the language the reader
// reads, so that a saved configuration, the clipboard text and the backup
// a load keeps all read back into the same rules.
//
// Every line must read back: wherever the state holds something the
// language cannot say (a button without picture, a picture whose source is
// not one word, a name that is empty), the writer puts the nearest thing
// that reads back instead of an empty word, which would shift every later
// operand of the line.
#include <cstring>

#include "services/files.h"
#include "config/config.h"

namespace {

// A word the reader can read back as one operand: not empty, no white space.
bool IsOneWord(const char* text) {
    if (!text || !text[0]) return false;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '\f' || *c == '\r')
            return false;
    }
    return true;
}

// Name of element `id`, or "" when there is no such element.
const char* ElementNameOf(const GameState& g, int id) {
    if (id < 0 || id >= kElementCount) return "";
    return g.elementName[id];
}

// The name of element `id` when it reads back as that element, else null.
// An element may be called "All" (the reader defines it, it just can never
// be named): that word reads back as every element, or as none.
const char* ReadableName(const GameState& g, int id) {
    const char* name = ElementNameOf(g, id);
    return IsOneWord(name) && FindElement(g, name) >= 0 ? name : nullptr;
}

// The die-to word of element e. A target whose name does not read back
// cannot be said; the nearest that reads is the reset value of the field
// (element 0), else e itself (a death that changes nothing), else any
// element with a readable name.
const char* DieToWord(const GameState& g, int e) {
    if (const char* name = ReadableName(g, g.elementDieTo[e])) return name;
    if (const char* name = ReadableName(g, 0)) return name;
    if (const char* name = ReadableName(g, e)) return name;
    for (int id = 1; id < kElementCount && g.elementName[id][0]; ++id)
        if (const char* name = ReadableName(g, id)) return name;
    return g.elementName[0];
}

// An interaction partner: the element's name, "All" for -1. A value that
// names no element cannot come from the reader or the editor; "All" keeps
// the line readable.
std::string PartnerWord(const GameState& g, int id) {
    const char* name = ElementNameOf(g, id);
    return IsOneWord(name) ? name : "All";
}

// The picture words of picture `p` for a button whose owner is called
// `name`. A button without a picture (-1, or a number no picture was made
// under) gets a Text picture of the name.
std::string PictureSpec(const GameState& g, int p, const char* name) {
    std::string fallback = std::string("Text ") + name;
    if (p < 0 || p >= g.pictureCount || p >= kPictureTable) return fallback;
    const PictureSource& source = g.pictureSource[p];
    // The source is kept NUL-terminated by the picture reader; bound it all
    // the same, the table has a fixed size.
    if (!memchr(source.text, 0, sizeof(source.text))) return fallback;
    if (!IsOneWord(source.text)) return fallback;
    switch (g.pictureKind[p]) {
    case kPictureFile: return std::string("File ") + source.text;
    case kPictureText: return std::string("Text ") + source.text;
    case kPictureHex:
        return std::string("HEX ") + source.text + " " + std::to_string(source.red) + " " +
               std::to_string(source.green) + " " + std::to_string(source.blue);
    default: return fallback;
    }
}

void AppendGroups(const GameState& g, std::string& out) {
    for (int i = 0; i < 256 && g.groupName[i][0]; ++i) {
        out += "Group ";
        out += g.groupName[i];
        out += " " + std::to_string(g.groupMenuOrder[i]) + " ";
        out += PictureSpec(g, g.buttonPicture[i], g.groupName[i]);
        out += "\n";
    }
}

void AppendElements(const GameState& g, std::string& out) {
    for (int e = 0; e < kElementCount && g.elementName[e][0]; ++e) {
        int group = g.elementGroup[e];
        const char* groupWord = "None";
        if (group != kNoGroup && IsOneWord(g.groupName[group])) groupWord = g.groupName[group];
        const char* dieTo = DieToWord(g, e);
        const Colour& c = g.elementColour[e];
        out += "Element ";
        out += groupWord;
        out += " ";
        out += g.elementName[e];
        for (int value : {int(c.r), int(c.g), int(c.b), g.elementWeight[e], g.elementSpray[e],
                          g.elementSlide[e], g.elementViscosity[e], g.elementDeathRate[e]}) {
            out += " " + std::to_string(value);
        }
        out += " ";
        out += dieTo;
        out += " " + std::to_string(g.elementMenuOrder[e]) + " ";
        out += PictureSpec(g, g.buttonPicture[256 + e], g.elementName[e]);
        out += "\n";
    }
}

void AppendInteractions(const GameState& g, std::string& out) {
    // Element 0 is skipped: the reader refuses interactions of the empty
    // element, so writing one would make the whole text unreadable.
    for (int e = 1; e < kElementCount && g.elementName[e][0]; ++e) {
        // An element called "All" cannot be named as the first word: its
        // interactions (only the editor can give it some) cannot be said.
        if (FindElement(g, g.elementName[e]) < 0) continue;
        for (int k = 0; k < kMaxInteractions && g.interactionRate[e][k] != 0; ++k) {
            out += "Interaction ";
            out += g.elementName[e];
            bool all = g.interactionWith[e][k] == -1;
            out += " " + (all ? std::string("All") : PartnerWord(g, g.interactionWith[e][k]));
            out += " " + PartnerWord(g, g.interactionInto[e][k]);
            out += " " + PartnerWord(g, g.interactionAnd[e][k]);
            out += " " + std::to_string(g.interactionRate[e][k]);
            if (all) out += " " + PartnerWord(g, g.interactionNot[e][k]);
            out += "\n";
        }
    }
}

// The descriptions, last, where every name they use is defined. One that
// ends in blanks after the cut, or belongs to a name that does not read
// back, is left out rather than written wrong.
void AppendDescriptions(const GameState& g, std::string& out) {
    for (int i = 0; i < 256 && g.groupName[i][0]; ++i) {
        std::string text = CleanDescription(std::string(g.guide.groupInfo[i], strnlen(g.guide.groupInfo[i], kInfoSize)));
        if (text.empty() || !IsOneWord(g.groupName[i]) || FindGroup(g, g.groupName[i]) != i) continue;
        out += "Describe Group " + std::string(g.groupName[i]) + " " + text + "\n";
    }
    for (int e = 0; e < kElementCount && g.elementName[e][0]; ++e) {
        std::string text =
            CleanDescription(std::string(g.guide.elementInfo[e], strnlen(g.guide.elementInfo[e], kInfoSize)));
        if (text.empty() || ReadableName(g, e) == nullptr || FindElement(g, g.elementName[e]) != e) continue;
        out += "Describe Element " + std::string(g.elementName[e]) + " " + text + "\n";
    }
}

// The writer's words for a failed replacement of the file.
std::string Reason(const FileFailure& failure) {
    const char* what = "cannot write";
    switch (failure.step) {
    case kFileProtected: what = "cannot write over it"; break;
    case kFileCreate: what = "cannot create a file beside it"; break;
    case kFileWrite: what = "cannot write"; break;
    case kFileReplace: what = "cannot replace it"; break;
    }
    return std::string(what) + ": " + std::strerror(failure.error);
}

}  // namespace

bool WriteConfig(const GameState& g, const char* path, std::string* text, std::string* error) {
    std::string out = "Include menuitems\nInclude settings\n";
    AppendGroups(g, out);
    AppendElements(g, out);
    AppendInteractions(g, out);
    AppendDescriptions(g, out);
    if (text) *text = out;
    if (!path) return true;
    if (!path[0]) {
        if (error) *error = "no file name";
        return false;
    }
    FileFailure failure;
    if (ReplaceFile(path, out.data(), out.size(), &failure)) return true;
    if (error) *error = Reason(failure);
    return false;
}
