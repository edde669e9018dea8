// The configuration reader: loading a configuration, the statement loop,
// the deferred end-of-file resolution, and the name look-ups.
//
// The statements themselves are in config/statements.cpp, the word scanner
// in config/scanner.cpp.
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "services/platform.h"
#include "services/text.h"
#include "config/config.h"
#include "config/reader_internal.h"
#include "sim/sim.h"

namespace {

// Exact, byte-for-byte comparison of a word with a fixed name field.
bool NameEquals(const char* field, size_t capacity, const char* name) {
    size_t length = strnlen(field, capacity);
    return std::strlen(name) == length && std::memcmp(field, name, length) == 0;
}

// A file is loaded line by line: a carriage return before a line break
// belongs to the line break, and the first line over kMaxRestOfLine bytes
// ends the file silently, with everything after it. A file that cannot be
// opened loads as an empty configuration.
void LoadConfigFile(const char* path, std::string* config) {
    config->clear();
    // Only a regular file has an end: a device such as /dev/zero would be
    // read until memory runs out, and opening a named pipe waits for a
    // writer that may never come. Anything else reads as a missing file.
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return;
    FILE* file = std::fopen(path, "rb");
    if (!file) return;
    std::string raw;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) raw.append(buffer, got);
    std::fclose(file);

    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        bool hasBreak = end != std::string::npos;
        if (!hasBreak) end = raw.size();
        size_t lineEnd = end;
        if (hasBreak && lineEnd > start && raw[lineEnd - 1] == '\r') --lineEnd;
        if (lineEnd - start > static_cast<size_t>(kMaxRestOfLine)) return;
        config->append(raw, start, lineEnd - start);
        config->push_back('\n');
        start = end + 1;
    }
}

// Shows the problem the scanner met in the statement just read.
void ReportScanProblem(const ReadState& st) {
    if (st.scanner.status == kScanLongWord) {
        ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nA word is longer than 255 characters.",
                      st.path, st.statementLine);
        return;
    }
    ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\n", st.path, st.statementLine);
}

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file a read found: device and inode of the regular file at `file`,
// zeros for a text or a file that is not there.
IncludedFile FileFound(const char* file) {
    struct stat info;
    if (!file || stat(file, &info) != 0 || !S_ISREG(info.st_mode)) return IncludedFile{0, 0};
    return IncludedFile{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SameFile(const IncludedFile& a, const IncludedFile& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Whether this file was read since the reset. A file found on disk is told
// by the file itself: one file named two ways (beside its includer and from
// the working directory) is read once, and one name that finds two files
// reads both. A text, or a name that found nothing, is told by its name.
bool AlreadyRead(const GameState& g, const char* path, const IncludedFile& found) {
    const IncludedFile none{0, 0};
    bool onDisk = !SameFile(found, none);
    for (int i = 0; i < g.includeCount && i < kMaxIncludes; ++i) {
        const IncludedFile& entry = g.includedFile[i];
        if (onDisk ? SameFile(entry, found)
                   : SameFile(entry, none) && NameEquals(g.includedFiles[i], kIncludeNameSize, path))
            return true;
    }
    return false;
}

// What an included file's draw setting leaves to the files around it. A
// name that names nothing yet is handed to the including file, unless that
// file sets the same one itself. A name used here replaces what an earlier
// included file handed up, as it would have had that name been defined.
void PassOnDrawName(ReadState& st, int slot, bool used) {
    if (!used) {
        if (st.includer && !st.includer->ownDrawName[slot])
            st.includer->pendingDrawName[slot] = st.pendingDrawName[slot];
        return;
    }
    for (ReadState* up = st.includer; up && !up->ownDrawName[slot]; up = up->includer)
        up->pendingDrawName[slot].clear();
}

}  // namespace

void ReaderMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    ShowMessage(text.c_str());
}

void CopyName(char* field, size_t capacity, const std::string& name) {
    if (capacity == 0) return;
    size_t length = name.size() < capacity - 1 ? name.size() : capacity - 1;
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, capacity - length);
}

std::string CleanDescription(const std::string& text) {
    std::string clean;
    for (char c : text) clean += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
    size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    clean = clean.substr(first, clean.find_last_not_of(' ') - first + 1);
    // Cut between characters, never inside a UTF-8 one, and without the
    // blanks the cut may leave at the end: what is stored is then what the
    // writer writes and the next read gives back, byte for byte.
    clean.resize(CharacterCut(clean, kInfoSize - 1));
    size_t last = clean.find_last_not_of(' ');
    clean.resize(last == std::string::npos ? 0 : last + 1);
    return clean;
}

bool ReadConfig(GameState& g, const char* path, const char* text, bool* dieToMissing) {
    bool missing = false;
    bool ok = ReadOneConfig(g, path ? path : "", text, &missing);
    if (dieToMissing) *dieToMissing = missing;
    return ok;
}

std::string LocateConfigFile(const GameState& g, const std::string& folder, const std::string& name) {
    if (name.empty() || name[0] == '/') return name;
    // Beside the file that names it: a world saved or loaded from another
    // folder keeps its own files. Then where it was always looked for. Last
    // the game's own folder, where "menuitems" and "settings" live, which
    // every configuration written by the editor includes.
    const std::string start = memchr(g.startFolder, 0, sizeof g.startFolder) ? g.startFolder : "";
    const std::string candidates[3] = {folder.empty() ? "" : folder + "/" + name, name,
                                       start.empty() ? "" : start + "/" + name};
    for (const std::string& candidate : candidates)
        if (!candidate.empty() && IsRegularFile(candidate)) return candidate;
    return name;
}

ReadState& OutermostRead(ReadState& st) {
    ReadState* top = &st;
    while (top->includer) top = top->includer;
    return *top;
}

bool ReadOneConfig(GameState& g, const char* path, const char* text, bool* dieToMissing,
                   ReadState* includer) {
    std::string file = includer ? LocateConfigFile(g, includer->folder, path) : std::string(path);
    IncludedFile found = text ? IncludedFile{0, 0} : FileFound(file.c_str());
    // A file read since the reset is not read again; this also keeps an
    // Include of a file that is being read from recursing. It is checked
    // before the file count, so a repeated Include stays harmless when the
    // table is full.
    if (AlreadyRead(g, path, found)) return true;
    if (g.includeCount >= kMaxIncludes) {
        ShowMessage("To many includes in Config");
        return false;
    }
    if (std::strlen(path) >= static_cast<size_t>(kIncludeNameSize)) {
        // It could not be told apart from other long names in includedFiles.
        ReaderMessage("Error in Config File: \"%s\".\nThe path is longer than 255 characters.", path);
        return false;
    }
    const int tableIndex = g.includeCount++;
    CopyName(g.includedFiles[tableIndex], kIncludeNameSize, path);
    g.includedFile[tableIndex] = found;

    std::string loaded;
    const char* data = text;
    size_t length = text ? std::strlen(text) : 0;
    if (!text) {
        LoadConfigFile(file.c_str(), &loaded);
        data = loaded.data();
        length = loaded.size();
    }

    ReadState st;
    st.game = &g;
    st.includer = includer;
    st.tableIndex = tableIndex;
    st.path = path;
    st.folder = text ? "" : FolderOf(file);
    st.scanner = StartScanner(data, length);
    st.statementLine = 1;
    st.dieToMissing = dieToMissing;
    st.pendingDieTo.resize(kElementCount);

    ConfigScanner& s = st.scanner;
    for (;;) {
        // Every statement ends with its line, so the scanner now stands at
        // the start of a line: blank lines before the keyword count toward
        // the statement.
        st.statementLine = 1 + s.lineBreaks;
        std::string keyword;
        if (!ScanName(s, &keyword)) {
            if (s.status == kScanEnd) break;
            ReportScanProblem(st);
            return false;
        }
        if (RunStatement(st, keyword) == kStatementFailed) return false;
        if (s.status == kScanEnd) break;  // operands cut off by the end of the text
        FinishLine(s);
        if (s.status != kScanOk) {
            ReportScanProblem(st);
            return false;
        }
    }
    return ResolveEndOfFile(st);
}

bool ResolveEndOfFile(ReadState& st) {
    GameState& g = *st.game;

    for (const PendingInteraction& pending : st.pendingInteractions) {
        std::string words[6];
        int count = 0;
        SplitWords(pending.text, words, 6, &count);
        int rate = 0;
        // A short or malformed Interaction would otherwise be stored with
        // partners or a rate nobody wrote.
        if (count < 5 || !ParseNumber(words[4], &rate)) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\n", st.path, pending.line);
            return false;
        }
        int l = FindElement(g, words[0].c_str());
        if (l < 1) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nElement \"%s\" doesn't exist.", st.path,
                          pending.line, words[0].c_str());
            return false;
        }
        // A rate of 0 ends the list, so the next interaction reuses its slot;
        // the last slot always stays 0 as the end mark.
        int k = 0;
        while (k < kMaxInteractions && g.interactionRate[l][k] != 0) ++k;
        if (k >= kMaxInteractions) {
            ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nElement \"%s\" has too many Interactions.",
                          st.path, pending.line, words[0].c_str());
            return false;
        }
        // Every word is resolved before anything is stored: a rule with a
        // partner that does not exist must not stay behind half made (an
        // included file's failure lets its includer go on with the rules).
        int partners[4] = {-1, -1, -1, -1};  // with, into, and, not; no sixth word leaves nothing alone
        const int wordOf[4] = {1, 2, 3, 5};  // the not comes after the rate
        for (int p = 0; p < 4; ++p) {
            if (wordOf[p] >= count) break;
            const std::string& word = words[wordOf[p]];
            int r = FindElement(g, word.c_str());
            if (r == -2) {
                ReaderMessage("Error in Config File: \"%s\" line:\"%i\".\nElement \"%s\" doesn't exist.", st.path,
                              pending.line, word.c_str());
                return false;
            }
            partners[p] = r;
        }
        g.interactionRate[l][k] = rate;
        g.interactionWith[l][k] = partners[0];
        g.interactionInto[l][k] = partners[1];
        g.interactionAnd[l][k] = partners[2];
        g.interactionNot[l][k] = partners[3];
    }

    for (int id = 0; id < kElementCount; ++id) {
        const std::string& name = st.pendingDieTo[id];
        if (name.empty()) continue;
        int e = FindElement(g, name.c_str());
        if (e < 0) {
            ReaderMessage("Error in Config File: \"%s\".\nElement \"%s\" doesn't exist.", st.path, name.c_str());
            *st.dieToMissing = true;
            return false;
        }
        g.elementDieTo[id] = static_cast<uint8_t>(e);
    }

    BuildRuleTables(g);

    // A draw name that names nothing yet is handed on; "None" and "All"
    // name something and are skipped, as always.
    int* drawSettings[4] = {&g.drawgroup, &g.drawtype1, &g.drawtype2, &g.drawtype3};
    for (int slot = 0; slot < 4; ++slot) {
        const std::string& name = st.pendingDrawName[slot];
        if (name.empty()) continue;
        int found = slot == 0 ? FindGroup(g, name.c_str()) : FindElement(g, name.c_str());
        if (found >= 0) *drawSettings[slot] = found;
        PassOnDrawName(st, slot, found != -2);
    }

    if (!st.includer) {
        // On Draw statements of included files whose element was not defined
        // when they were read: the whole configuration has been read now.
        for (const PendingDraw& pending : st.pendingDraws) {
            Trigger& trigger = g.trigger[pending.trigger];
            int e = FindElement(g, pending.element.c_str());
            if (e < 0) {
                ReaderMessage("Error in Config File: \"%s\" line:\"%i\".Element \"%s\" doesn't exist.",
                              pending.path.c_str(), pending.line, pending.element.c_str());
                continue;  // the action stays inert
            }
            trigger.triggerValue = e;
            trigger.triggerAction = kActionDrawLine;
        }
    }

    bool outermost = !st.includer && st.tableIndex == 0;
    if (LastElement(g) == -1 && outermost) {
        ShowMessage("No elements in Config File.");
        return false;
    }
    return true;
}

int FindElement(const GameState& g, const char* name) {
    if (!name) return -2;
    if (std::strcmp(name, "All") == 0) return -1;
    // Undefined ids have empty names; an empty word names nothing.
    if (!name[0]) return -2;
    for (int e = 0; e <= 254; ++e)
        if (NameEquals(g.elementName[e], kNameSize, name)) return e;
    return -2;
}

int FindGroup(const GameState& g, const char* name) {
    if (!name) return -2;
    if (std::strcmp(name, "None") == 0) return -1;
    if (!name[0]) return -2;
    for (int i = 0; i <= 254; ++i)
        if (NameEquals(g.groupName[i], kNameSize, name)) return i;
    return -2;
}

int FindEvent(const GameState& g, const char* name) {
    if (!name || !name[0]) return -1;
    for (int i = 0; i < kEventSlots; ++i) {
        if (!g.eventName[i][0]) return -1;
        if (NameEquals(g.eventName[i], kEventNameSize, name)) return i;
    }
    return -1;
}

void ResetRules(GameState& g) {
    g.interactionsOn = 1;
    g.gravityOn = 1;
    g.deathOn = 1;
    g.randomBrush = 5;
    g.pictureCount = 0;
    LastGroup(g) = -1;
    LastElement(g) = -1;
    g.includeCount = 0;
    for (int i = 0; i < 512; ++i) g.buttonPicture[i] = -1;
    for (int e = 0; e < kElementCount; ++e) {
        g.elementWeight[e] = 0;
        g.elementDeathRate[e] = 32768;
        g.elementDieTo[e] = 0;
        g.elementColour[e] = Colour{0, 0, 0, 0};
        g.elementViscosity[e] = 1;
        g.elementSlide[e] = 1;
        for (int k = 0; k < kInteractionSlots; ++k) g.interactionRate[e][k] = 0;
        std::memset(g.elementName[e], 0, 256);
    }
    for (int i = 0; i < 256; ++i) std::memset(g.groupName[i], 0, 256);
    // What a world opts into goes with its rules: another configuration
    // starts from the plain menu and status line.
    g.guide.showStates = g.guide.hoverNames = g.guide.searchKey = 0;
    g.guide.brushOutline = g.guide.cellInfo = g.guide.statusWrap = g.guide.notes = 0;
    g.guide.searchFirst = 0;
    g.guide.note[0] = 0;
    g.guide.statusMore[0] = 0;
    g.guide.searching = false;
    g.guide.query[0] = 0;
    std::memset(g.guide.elementInfo, 0, sizeof g.guide.elementInfo);
    std::memset(g.guide.groupInfo, 0, sizeof g.guide.groupInfo);
    // Grey ramp: entry 238 + i holds 16 * i - 1 for i = 1..16.
    for (int i = 1; i <= 16; ++i) {
        uint8_t level = static_cast<uint8_t>(16 * i - 1);
        g.elementColour[238 + i] = Colour{level, level, level, 0};
    }
    for (int i = 0; i < kEventSlots; ++i) g.eventName[i][0] = 0;
    for (int i = 0; i < kTriggerSlots; ++i) g.trigger[i].triggerEvent = -1;
    for (int i = 0; i < kTimerSlots; ++i) g.timer[i].timerCount = 0;
    FreePictures(g);
    g.elementColour[255] = Colour{255, 255, 255, 0};
    g.elementDeathRate[0] = 0;
    g.elementDeathRate[254] = 0;
    g.elementDeathRate[255] = 0;
}
