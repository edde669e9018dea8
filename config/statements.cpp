// The statements of the configuration language, one handler each.
//
// A handler reads its operands in order and stores as it goes. When the
// scanner meets a problem (an operand that is no integer, the end of the
// text) the handler simply returns: the statement loop reports the problem
// or, at the end of the text, ends quietly. Errors that a handler detects
// itself are shown here and end the read.
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "services/platform.h"
#include "config/config.h"
#include "config/reader_internal.h"
#include "screen/buttons.h"

namespace {


int* IntegerSetting(GameState& g, const std::string& key) {
    if (key == "speed") return &g.speed;
    if (key == "drawbrush") return &g.drawbrush;
    if (key == "drawsize") return &g.drawsize;
    if (key == "windowscale") return &g.tools.windowScale;
    if (key == "showstates") return &g.guide.showStates;
    if (key == "hovernames") return &g.guide.hoverNames;
    if (key == "search") return &g.guide.searchKey;
    if (key == "brushoutline") return &g.guide.brushOutline;
    if (key == "cellinfo") return &g.guide.cellInfo;
    if (key == "statuswrap") return &g.guide.statusWrap;
    if (key == "notes") return &g.guide.notes;
    if (key == "floor") return &g.tools.floor;
    if (key == "wholestrokes") return &g.tools.wholeStrokes;
    static const char* const kBrushKeys[7] = {"brushsize0", "brushsize1", "brushsize2", "brushsize3",
                                              "brushsize4", "brushsize5", "brushsize6"};
    for (int i = 0; i < 7; ++i)
        if (key == kBrushKeys[i]) return &g.brushSize[i];
    return nullptr;
}

StatementResult ReadInclude(ReadState& st) {
    std::string path;
    if (!ScanName(st.scanner, &path)) return kStatementDone;
    // An error inside the included file ends only that file, except a
    // die-to element that does not exist, which fails every read above it.
    // The file is looked for beside this one first.
    ReadOneConfig(*st.game, path.c_str(), nullptr, st.dieToMissing, &st);
    return *st.dieToMissing ? kStatementFailed : kStatementDone;
}

StatementResult ReadGroup(ReadState& st) {
    GameState& g = *st.game;
    ConfigScanner& s = st.scanner;
    std::string name;
    int order = 0;
    if (!ScanName(s, &name) || !ScanInteger(s, &order)) return kStatementDone;
    int index = LastGroup(g) + 1;
    // Checked before anything is stored: an included file that fails here
    // lets its includer go on, and lastGroup must stay inside the tables.
    if (index > kMaxConfigGroup) {
        ShowMessage("Error in Config File. Too many groups.");
        return kStatementFailed;
    }
    LastGroup(g) = index;
    CopyName(g.groupName[index], kNameSize, name);
    g.groupMenuOrder[index] = order;
    g.buttonPicture[index] = ReadPicture(g, &s, nullptr, nullptr, st.folder.c_str());
    return kStatementDone;
}

StatementResult ReadElement(ReadState& st) {
    GameState& g = *st.game;
    ConfigScanner& s = st.scanner;
    std::string group, name;
    if (!ScanName(s, &group) || !ScanName(s, &name)) return kStatementDone;
    int id = FindElement(g, name.c_str());
    if (id < 0) {
        id = LastElement(g) + 1;
        // Checked before anything is stored, as for groups.
        if (id > kMaxConfigElement) {
            ShowMessage("Error in Config File. Too many Elements.");
            return kStatementFailed;
        }
        LastElement(g) = id;
        // ResetRules leaves these alone; an element cut off by the end of
        // the text must not inherit them from an earlier configuration.
        g.elementGroup[id] = kNoGroup;
        g.elementSpray[id] = 0;
        g.elementMenuOrder[id] = 0;
    }
    CopyName(g.elementName[id], kNameSize, name);

    int red = 0, green = 0, blue = 0;
    if (!ScanInteger(s, &red) || !ScanInteger(s, &green) || !ScanInteger(s, &blue)) return kStatementDone;
    if (!ScanInteger(s, &g.elementWeight[id]) || !ScanInteger(s, &g.elementSpray[id]) ||
        !ScanInteger(s, &g.elementSlide[id]) || !ScanInteger(s, &g.elementViscosity[id]) ||
        !ScanInteger(s, &g.elementDeathRate[id]))
        return kStatementDone;
    std::string dieTo;
    if (!ScanName(s, &dieTo)) return kStatementDone;
    st.pendingDieTo[id] = dieTo;  // a later statement for the same id wins
    if (!ScanInteger(s, &g.elementMenuOrder[id])) return kStatementDone;
    g.buttonPicture[256 + id] = ReadPicture(g, &s, nullptr, nullptr, st.folder.c_str());
    if (s.status != kScanOk) return kStatementDone;

    int groupIndex = FindGroup(g, group.c_str());
    if (groupIndex == -2) {
        ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nGroup \"%s\" doesn't exist.", st.path,
                      st.statementLine, group.c_str());
        return kStatementFailed;
    }
    g.elementGroup[id] = static_cast<uint8_t>(groupIndex);  // "None" (-1) is stored as 255
    g.elementColour[id].r = static_cast<uint8_t>(red);
    g.elementColour[id].g = static_cast<uint8_t>(green);
    g.elementColour[id].b = static_cast<uint8_t>(blue);
    return kStatementDone;
}

StatementResult ReadInteraction(ReadState& st) {
    std::string text;
    if (!ScanRestOfLine(st.scanner, &text, kMaxInteractionText)) return kStatementDone;
    if (text.find('\0') != std::string::npos) {  // its names could not be told apart (see ScanName)
        st.scanner.status = kScanBadOperand;
        return kStatementDone;
    }
    if (static_cast<int>(st.pendingInteractions.size()) >= kMaxPendingInteractions) {
        ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nToo many Interactions.", st.path,
                      st.statementLine);
        return kStatementFailed;
    }
    st.pendingInteractions.push_back(PendingInteraction{text, st.statementLine});
    return kStatementDone;
}

StatementResult ReadIcon(ReadState& st) {
    std::string keyword;
    if (!ScanName(st.scanner, &keyword)) return kStatementDone;
    int button = IconButton(keyword.c_str());
    if (button >= 0)
        st.game->buttonPicture[button] =
            ReadPicture(*st.game, &st.scanner, nullptr, nullptr, st.folder.c_str());
    return kStatementDone;  // an unknown keyword is ignored with the rest of its line
}

StatementResult ReadSet(ReadState& st) {
    ConfigScanner& s = st.scanner;
    std::string key;
    if (!ScanName(s, &key)) return kStatementDone;
    if (int* setting = IntegerSetting(*st.game, key)) {
        int value = 0;
        if (ScanInteger(s, &value)) *setting = value;
        return kStatementDone;
    }
    static const char* const kDrawKeys[4] = {"drawgroup", "drawtype1", "drawtype2", "drawtype3"};
    for (int slot = 0; slot < 4; ++slot) {
        if (key != kDrawKeys[slot]) continue;
        std::string name;
        if (ScanName(s, &name)) {
            st.pendingDrawName[slot] = name;
            st.ownDrawName[slot] = true;
        }
    }
    return kStatementDone;  // an unknown key is ignored with the rest of its line
}

// Describe Element <name> <text> / Describe Group <name> <text>: the one
// line the status line shows beside the name when the pointer is on its
// button. A name not defined (yet) is passed over, as Set does with names.
StatementResult ReadDescribe(ReadState& st) {
    GameState& g = *st.game;
    std::string kind, name, text;
    // The text is the rest of the statement's line, so its kind and name
    // must stand on that line too: read across the line break, a missing
    // name would take the next statement as name and text.
    for (std::string* word : {&kind, &name}) {
        if (!WordOnThisLine(st.scanner)) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nDescribe needs %s.", st.path,
                          st.statementLine, word == &kind ? "Element or Group" : "a name");
            return kStatementFailed;
        }
        if (!ScanName(st.scanner, word)) return kStatementDone;
    }
    if (!ScanRestOfLine(st.scanner, &text, kMaxRestOfLine)) return kStatementDone;
    char* field = nullptr;
    if (kind == "Element") {
        int id = FindElement(g, name.c_str());
        if (id >= 0) field = g.guide.elementInfo[id];
    } else if (kind == "Group") {
        int index = FindGroup(g, name.c_str());
        if (index >= 0) field = g.guide.groupInfo[index];
    } else {
        ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nDescribe needs Element or Group, not \"%s\".",
                      st.path, st.statementLine, kind.c_str());
        return kStatementFailed;
    }
    if (field) CopyName(field, kInfoSize, CleanDescription(text));
    return kStatementDone;
}

// The numbers at the start of an On action's rest of line; false when
// fewer than `count` can be read.
bool ActionNumbers(const std::string& rest, int count, int* numbers) {
    std::string words[6];
    int found = 0;
    SplitWords(rest, words, count, &found);
    if (found < count) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseNumber(words[i], &numbers[i])) return false;
    return true;
}

// The number a Timer's rest of line starts with ("10abc" gives 10), in
// the forms ParseNumber reads; false when the rest starts with none.
bool LeadingNumber(const std::string& rest, int* value) {
    size_t start = 0;
    while (start < rest.size() && IsConfigSpace(rest[start])) ++start;
    size_t end = start;
    if (end < rest.size() && (rest[end] == '+' || rest[end] == '-')) ++end;
    size_t digits = end;
    if (rest.compare(digits, 2, "0x") == 0 || rest.compare(digits, 2, "0X") == 0) {
        size_t hex = digits + 2;
        while (hex < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[hex]))) ++hex;
        // "0x" with no hexadecimal digit after it is the number 0.
        end = hex > digits + 2 ? hex : digits + 1;
    } else if (digits < rest.size() && rest[digits] == '0') {
        end = digits + 1;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '7') ++end;
    } else {
        end = digits;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    }
    if (end == digits) return false;
    return ParseNumber(rest.substr(start, end - start), value);
}

StatementResult NumbersMissing(const ReadState& st) {
    ReaderMessage("Error in Config File: \"%s\" line:\"%i\".", st.path, st.statementLine);
    return kStatementFailed;
}

StatementResult ReadOn(ReadState& st) {
    GameState& g = *st.game;
    ConfigScanner& s = st.scanner;
    std::string event;
    if (!ScanName(s, &event)) return kStatementDone;

    int t = 0;
    while (t < kTriggerSlots && g.trigger[t].triggerEvent != -1) ++t;
    if (t >= kTriggerSlots) {
        ShowMessage("Error in Config File:\nToo many Actions.");
        return kStatementFailed;
    }
    int m = 0;
    while (m < kEventSlots && g.eventName[m][0] && std::strcmp(g.eventName[m], event.c_str()) != 0) ++m;
    if (m >= kEventSlots) {
        ShowMessage("Error in Config File:\nToo many Triggers.");
        return kStatementFailed;
    }
    CopyName(g.eventName[m], kEventNameSize, event);
    // The record is claimed before its action is read (so a Timer can name
    // its own event); until the action is complete it does nothing.
    Trigger& trigger = g.trigger[t];
    trigger = Trigger{};
    trigger.triggerEvent = m;
    trigger.triggerAction = -1;

    std::string action;
    if (!ScanName(s, &action)) return kStatementDone;
    std::string rest;
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    if (action == "Draw") {
        std::string element, shape;
        if (!ScanName(s, &element)) return kStatementDone;
        trigger.triggerValue = FindElement(g, element.c_str());
        // An included file is read before the rest of the file that includes
        // it (a configuration saved from the editor includes its start-up
        // files first): its element may still come, and is looked for again
        // once the outermost file has been read.
        bool later = trigger.triggerValue < 0 && st.includer;
        if (trigger.triggerValue < 0 && !later) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".Element \"%s\" doesn't exist.", st.path,
                          st.statementLine, element.c_str());
            return kStatementFailed;
        }
        if (!ScanName(s, &shape) || !ScanRestOfLine(s, &rest, kMaxRestOfLine)) return kStatementDone;
        if (shape != "Line") {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\n\"%s\" is no shape.", st.path,
                          st.statementLine, shape.c_str());
            return kStatementFailed;
        }
        // Any readable coordinates: the line is clipped to the playfield.
        if (!ActionNumbers(rest, 4, numbers)) return NumbersMissing(st);
        for (int i = 0; i < 4; ++i) trigger.triggerArgs[i] = numbers[i];
        if (later)
            OutermostRead(st).pendingDraws.push_back(PendingDraw{t, element, st.path, st.statementLine});
        else
            trigger.triggerAction = kActionDrawLine;
        return kStatementDone;
    }
    if (action == "Timer") {
        std::string target;
        if (!ScanName(s, &target)) return kStatementDone;
        trigger.triggerArgs[0] = FindEvent(g, target.c_str());
        if (trigger.triggerArgs[0] == -1) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\"\n\"%s\" is no event.", st.path,
                          st.statementLine, target.c_str());
            return kStatementFailed;
        }
        if (!ScanRestOfLine(s, &rest, kMaxRestOfLine)) return kStatementDone;
        if (!LeadingNumber(rest, &numbers[0])) return NumbersMissing(st);
        trigger.triggerValue = numbers[0];
        trigger.triggerAction = kActionTimer;
        return kStatementDone;
    }
    if (action == "Move") {
        if (!ScanRestOfLine(s, &rest, kMaxRestOfLine)) return kStatementDone;
        if (!ActionNumbers(rest, 6, numbers)) return NumbersMissing(st);  // clipped when it runs
        for (int i = 0; i < 6; ++i) trigger.triggerArgs[i] = numbers[i];
        trigger.triggerAction = kActionMove;
        return kStatementDone;
    }
    ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\n\"%s\" is no Action.", st.path, st.statementLine,
                  action.c_str());
    return kStatementFailed;
}

StatementResult ReadMessage(ReadState& st) {
    std::string text;
    // The text keeps the blank that separates it from the keyword.
    if (ScanRestOfLine(st.scanner, &text, kMaxRestOfLine)) ShowMessage(text.c_str());
    return kStatementDone;
}

}  // namespace

StatementResult RunStatement(ReadState& st, const std::string& keyword) {
    if (keyword == "Include") return ReadInclude(st);
    if (keyword == "Group") return ReadGroup(st);
    if (keyword == "Element") return ReadElement(st);
    if (keyword == "Interaction") return ReadInteraction(st);
    if (keyword == "Icon") return ReadIcon(st);
    if (keyword == "Set") return ReadSet(st);
    if (keyword == "On") return ReadOn(st);
    if (keyword == "Message") return ReadMessage(st);
    if (keyword == "Describe") return ReadDescribe(st);
    if (keyword == "//") return kStatementDone;  // the rest of the line is skipped
    ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\n\"%s\" is no function.", st.path, st.statementLine,
                  keyword.c_str());
    return kStatementFailed;
}
