// The platform hooks of the game in a web browser (the WebAssembly build;
// compiled only there). The browser has no modal dialogs and no blocking
// calls, so the hooks that would wait for the player answer later:
//   - SAVE writes the picture into the world folder (kept in the browser's
//     storage) and, once the pass has written it, hands it to the browser
//     as a download;
//   - LOAD and the right-click import open the browser's file picker and
//     return at once; when the chosen file arrives it is loaded by the same
//     command, whose file dialog then answers with it;
//   - message boxes are shown on the page beside the game, which runs on;
//   - the page's list of the player's files opens a saved game, a stamp or
//     a recording kept in the browser (and a file dropped onto the page)
//     through WebOpenFile, between two passes of the loop.
// The files themselves reach the browser's storage one by one as the game
// writes them (web/storage.js).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/replay.h"
#include "services/game.h"
#include "services/platform.h"
#include "services/recording.h"
#include "services/services.h"
#include "screen/buttons.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "formats/savegame.h"
#include "formats/share_link.h"
#include "screen/save_load.h"

// The SDL 1.2 layer of the web build: the mouse button of the last press.
extern "C" int Web12_LastButtonPressed();

namespace {

// What the page asks WebOpenFile to open.
enum WebFileKind : int { kWebFileGame = 0, kWebFileStamp = 1, kWebFileRecording = 2, kWebFileLink = 3 };

// What the hooks wait for between frames.
struct BrowserChores {
    std::string download;    // a saved game to hand over once written, "" for none
    std::string picked;      // a chosen file waiting to be loaded, "" for none
    bool pickedMapped;       // the file was asked for by the import (colours mapped)
    bool pickerMapped;       // the picker now open was opened by the import
    std::string opened;      // a file the page asked to open, "" for none
    int openedKind;          // a WebFileKind
    GameState* game;         // the running game (from its first frame on), else null
};

BrowserChores& Chores() {
    static BrowserChores chores{};
    return chores;
}

EM_JS(void, PageShowMessage, (const char* text), {
    if (typeof Module.showMessage === "function") Module.showMessage(UTF8ToString(text));
    else console.log(UTF8ToString(text));
});

EM_JS(void, PageShowHelp, (const char* text), {
    if (typeof Module.showHelp === "function") Module.showHelp(UTF8ToString(text));
    else if (typeof Module.showMessage === "function") Module.showMessage(UTF8ToString(text));
});

// The help as it stands for the browser's game: the lines about the
// desktop's screen and folders say where things are here instead.
std::string BrowserHelp(const std::string& help) {
    struct Line {
        const char* start;  // the help's line that begins so
        const char* text;   // is replaced by this one ("" drops it)
    };
    static const Line kLines[] = {
        {"  F11\t", "  F11\tzoom: the game fits the browser's window; 2x and 3x scroll the page"},
        {"  F9\t", "  F9\trecord the session, or stop (kept in this browser: see \"Your files\")"},
        {"  S, then drag\t", "  S, then drag\tsave a rectangle as a stamp, kept in this browser"},
    };
    std::string out;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        end = end == std::string::npos ? help.size() : end + 1;
        std::string line = help.substr(start, end - start);
        start = end;
        for (const Line& l : kLines) {
            if (line.compare(0, std::strlen(l.start), l.start) == 0) {
                line = std::string(l.text) + "\n";
                break;
            }
        }
        out += line;
    }
    out += "\nIn the browser\n"
           "  F8, Share\tthe playfield as a link to pass on; opening the link loads it\n"
           "  Your files\tthe saved games, stamps and recordings this browser keeps:\n"
           "  \topen, paste, play or download them; a file dropped on the page opens\n"
           "  Touch controls\tbuttons for erasing, undo, pause, stamps and search on a\n"
           "  \ttouch screen; a finger paints with the left button's element\n"
           "  EDIT\tthe Element Editor is the desktop game's only\n";
    return out;
}

void PageMessage(const char* text) {
    if (text && std::strcmp(text, HelpText()) == 0) {
        PageShowHelp(BrowserHelp(text).c_str());
        return;
    }
    PageShowMessage(text ? text : "");
}

// The page's own question box: a stamp is deleted only after the player
// says yes.
EM_JS(int, PageConfirm, (const char* text), { return window.confirm(UTF8ToString(text)) ? 1 : 0; });
bool PageAsks(const char* text) { return PageConfirm(text) != 0; }

// Every zoom is offered, whatever the browser's window: 1x fits the
// window, 2x and 3x scroll.
bool NoDesktopLimit(int*, int*) { return false; }

EM_JS(void, PageDownload, (const char* path, const char* name), {
    if (typeof Module.download === "function") Module.download(UTF8ToString(path), UTF8ToString(name));
});

// Opens the browser"s file picker; the chosen file is written to /picked
// and announced to WebFilePicked.
EM_JS(void, PagePickFile, (), {
    let input = document.getElementById("moraplex-picker");
    if (!input) {
        input = document.createElement("input");
        input.type = "file";
        input.id = "moraplex-picker";
        input.accept = ".png,.bmp";
        input.style.display = "none";
        document.body.appendChild(input);
    }
    input.onchange = function() {
        const file = input.files[0];
        input.value = "";
        if (!file) return;
        file.arrayBuffer().then(function(buffer) {
            try { FS.mkdir("/picked"); } catch (e) {}
            const path = "/picked/" + file.name.split("/").join("_");
            FS.writeFile(path, new Uint8Array(buffer));
            Module.ccall("WebFilePicked", null, ["string"], [path]);
        });
    };
    input.click();
});

// The game's zoom: 1x lets the page fit the canvas to the browser's
// window; 2x and 3x are kept as asked.
EM_JS(void, PageScaleCanvas, (int width, int height), {
    const canvas = Module.canvas;
    const factor = canvas.width > 0 ? Math.round(width / canvas.width) : 1;
    if (typeof Module.setZoom === "function") Module.setZoom(factor);
});

EM_JS(void, PageFlushStorage, (), {
    if (Module.storage) Module.storage.flush();
});

void NoDelay(unsigned) {}
void EditorOnDesktop(GameState&) {
    ShowMessage("The Element Editor is part of the desktop game only: in the browser the world's "
                "elements stay as they are.");
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A name for a new saved game in the working folder, by date and time.
std::string NewSaveName() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = std::string("moraplex-") + stamp + ".png";
    for (int n = 2; Exists(name); ++n) name = std::string("moraplex-") + stamp + "-" + std::to_string(n) + ".png";
    return name;
}

bool BrowserChooseFile(const char*, const char*, int style, std::string* path) {
    BrowserChores& chores = Chores();
    if (style & kFileSave) {
        const std::string name = NewSaveName();
        char folder[1024];
        *path = getcwd(folder, sizeof folder) ? std::string(folder) + "/" + name : name;
        chores.download = *path;
        return true;
    }
    if (!chores.picked.empty()) {
        *path = chores.picked;
        chores.picked.clear();
        return true;
    }
    chores.pickerMapped = Web12_LastButtonPressed() == 3;
    PagePickFile();
    return false;
}

void LoadPicked(GameState& g) { LoadGame(g, nullptr, false); }
void LoadPickedMapped(GameState& g) { LoadGame(g, nullptr, true); }

// A stamp file into the clipboard, paste mode on: as a click in the stamp
// library does, for a file anywhere.
void OpenStamp(GameState& g, const std::string& path) {
    if (!g.stamps.store) g.stamps.store = new (std::nothrow) StampStore();
    if (!g.stamps.store) return;
    DecodedGame piece;
    std::string reason;
    if (!ReadStamp(g, path.c_str(), &piece, &reason)) {
        ShowMessage(("Couldn't read the stamp " + path.substr(path.rfind('/') + 1) + ": " + reason).c_str());
        return;
    }
    LeaveStampMode(g);
    g.stamps.store->clipboard = std::move(piece);
    g.stamps.mode = kStampPaste;
}

void PlayRecording(GameState& g, const std::string& path) {
    if (Recording(g)) {
        ShowMessage("A recording is running: stop it (F9) before playing another one back.");
        return;
    }
    if (Playing(g)) StopPlayback(g);
    Replay* replay = new (std::nothrow) Replay();
    if (!replay) return;
    std::string error;
    if (!ReadReplayFile(path.c_str(), replay, &error) || !StartPlayback(g, replay, path.c_str(), &error)) {
        delete replay;
        ShowMessage(("Couldn't play back the recording: " + error).c_str());
    }
}

// The link's text to the page, which shows it to copy (or, too long for
// a link, says so and offers the download).
EM_JS(void, PageShareLink, (const char* text, int cells), {
    if (typeof Module.shareLink === "function") Module.shareLink(UTF8ToString(text), cells);
});

GameState* BrowserGame() { return Chores().game; }

// What the link's creation holds, for the note shown when it opens.
std::string DescribeCreation(const GameState& g, const DecodedGame& piece) {
    int count[kElementCount] = {};
    for (uint8_t id : piece.cells) ++count[id];
    std::string names;
    int listed = 0, more = 0;
    for (int id = 1; id < kElementCount; ++id) {
        if (!count[id]) continue;
        if (listed == 8) {
            ++more;
            continue;
        }
        names += (listed++ ? ", " : "") + std::string(g.elementName[id], strnlen(g.elementName[id], kNameSize - 1));
    }
    if (more) names += " and " + std::to_string(more) + " more";
    return std::to_string(piece.width) + " x " + std::to_string(piece.height) + " cells" +
           (listed ? " of " + names : ", all empty");
}

// A command of the menu by its keyword, clicked with the left button.
void RunCommand(GameState& g, const char* keyword) {
    for (int i = 0; i < kCommandCount; ++i) {
        if (std::strcmp(kCommands[i].keyword, keyword) != 0) continue;
        if (CommandAction action = CommandForMask(kCommands[i], 1)) action(g);
        return;
    }
}

// Opens the creation a link holds: mapped into this world's ids by its
// names (or colours), then loaded as LOAD loads a saved game, undoably.
void OpenSharedCreation(GameState& g, const std::string& linkFile) {
    std::string text, reason;
    FILE* f = std::fopen(linkFile.c_str(), "rb");
    if (f) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= size_t(kShareMaxText))
            text.append(buffer, n);
        std::fclose(f);
    }
    std::remove(linkFile.c_str());
    SharedCreation creation;
    if (!DecodeShareLink(text, &creation, &reason)) {
        ShowMessage(("Couldn't open the creation in this link: " + reason).c_str());
        return;
    }
    DecodedGame piece;
    piece.width = creation.width;
    piece.height = creation.height;
    piece.cells = std::move(creation.cells);
    StampNames names;
    for (int id = 0; id < kElementCount; ++id) {
        names.known[id] = creation.named[id];
        names.names[id] = creation.names[id];
    }
    MapStampIds(g, creation.colours, kElementCount, &names, &piece);
    std::vector<uint8_t> png;
    const std::string path = "/picked/shared-creation.png";
    mkdir("/picked", 0755);
    if (!FitsPlayfield(piece.width, piece.height, &reason) ||
        !EncodePngCells(g, piece.cells.data(), piece.width, piece.width, piece.height, nullptr, nullptr, &png,
                        &reason) ||
        !WriteFileReplacing(path.c_str(), png, &reason)) {
        ShowMessage(("Couldn't open the creation in this link: " + reason).c_str());
        return;
    }
    BrowserChores& chores = Chores();
    chores.picked = path;
    RunUndoable(g, LoadPicked);
    chores.picked.clear();
    std::remove(path.c_str());
    if ((g.gravityDirection < 0) != creation.gravityUpsideDown) RunCommand(g, "gravity");
    if ((g.borderClosed != 0) != creation.borderClosed) RunCommand(g, "border");
    ShowMessage(("Opened the creation from the link: " + DescribeCreation(g, piece) +
                 ". Ctrl+Z brings back what was there before.")
                    .c_str());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void WebShare() {
    GameState* g = BrowserGame();
    if (!g || !g->screen) return;
    SharedCreation creation;
    const Cells cells = PlayfieldCells(*g);
    creation.width = cells.width;
    creation.height = cells.height;
    creation.cells.reserve(size_t(cells.width) * cells.height);
    for (int y = 0; y < cells.height; ++y)
        creation.cells.insert(creation.cells.end(), &cells.at(0, y), &cells.at(0, y) + cells.width);
    for (int id = 0; id < kElementCount; ++id) {
        creation.named[id] = g->elementName[id][0] != 0;
        creation.names[id] = std::string(g->elementName[id], strnlen(g->elementName[id], kNameSize - 1));
        creation.colours[id] = g->elementColour[id];
    }
    creation.gravityUpsideDown = g->gravityDirection < 0;
    creation.borderClosed = g->borderClosed != 0;
    std::string text, reason;
    if (!EncodeShareLink(creation, &text, &reason)) {
        ShowMessage(("Couldn't share the playfield: " + reason).c_str());
        return;
    }
    PageShareLink(text.c_str(), cells.width * cells.height);
}

// The link's text the page wrote into `path`.
extern "C" EMSCRIPTEN_KEEPALIVE void WebOpenShared(const char* path) {
    BrowserChores& chores = Chores();
    chores.opened = path ? path : "";
    chores.openedKind = kWebFileLink;
}

// SAVE's download, for a creation too big for a link.
extern "C" EMSCRIPTEN_KEEPALIVE void WebSaveDownload() {
    GameState* g = BrowserGame();
    if (!g) return;
    SaveGame(*g, nullptr);
    RunBrowserChores(*g);
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebFilePicked(const char* path) {
    BrowserChores& chores = Chores();
    chores.picked = path ? path : "";
    chores.pickedMapped = chores.pickerMapped;
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebSyncStorage() { PageFlushStorage(); }

extern "C" EMSCRIPTEN_KEEPALIVE void WebOpenFile(const char* path, int kind) {
    BrowserChores& chores = Chores();
    chores.opened = path ? path : "";
    chores.openedKind = kind;
}

void InstallBrowserHooks() {
    gPlatform.showMessage = PageMessage;
    gPlatform.delay = NoDelay;
    gPlatform.chooseFile = BrowserChooseFile;
    gPlatform.openEditor = EditorOnDesktop;
    gPlatform.scaleWindow = PageScaleCanvas;
    gPlatform.desktopSize = NoDesktopLimit;
    gPlatform.confirm = PageAsks;
}

void RunBrowserChores(GameState& g) {
    BrowserChores& chores = Chores();
    chores.game = &g;
    if (!chores.download.empty()) {
        const std::string path = chores.download;
        chores.download.clear();
        if (Exists(path)) {
            PageDownload(path.c_str(), path.substr(path.rfind('/') + 1).c_str());
        }
    }
    if (!chores.picked.empty()) {
        RunUndoable(g, chores.pickedMapped ? LoadPickedMapped : LoadPicked);
        chores.picked.clear();
        FlipScreen(g);
    }
    if (!chores.opened.empty()) {
        const std::string path = chores.opened;
        chores.opened.clear();
        switch (chores.openedKind) {
        case kWebFileGame:
            // LOAD's own way, its file dialog answering with the file.
            chores.picked = path;
            RunUndoable(g, LoadPicked);
            chores.picked.clear();
            break;
        case kWebFileStamp: OpenStamp(g, path); break;
        case kWebFileRecording: PlayRecording(g, path); break;
        case kWebFileLink: OpenSharedCreation(g, path); break;
        default: break;
        }
        FlipScreen(g);
    }
}

#endif  // __EMSCRIPTEN__
