// The platform hooks of the game in a web browser (the WebAssembly build;
// compiled only there). The browser has no modal dialogs and no blocking
// calls, so the hooks that would wait for the player answer later:
//   - SAVE writes the picture into the world folder (kept in the browser's
//     storage) and, once the pass has written it, hands it to the browser
//     as a download;
//   - LOAD and the right-click import open the browser's file picker and
//     return at once; when the chosen file arrives it is loaded by the same
//     command, whose file dialog then answers with it;
//   - message boxes are shown on the page beside the game, which runs on.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "services/game.h"
#include "services/platform.h"
#include "screen/screen.h"
#include "screen/tools.h"
#include "screen/save_load.h"

// The SDL 1.2 layer of the web build: the mouse button of the last press.
extern "C" int Web12_LastButtonPressed();

namespace {

// What the hooks wait for between frames.
struct BrowserChores {
    std::string download;    // a saved game to hand over once written, "" for none
    std::string picked;      // a chosen file waiting to be loaded, "" for none
    bool pickedMapped;       // the file was asked for by the import (colours mapped)
    bool pickerMapped;       // the picker now open was opened by the import
    double lastSyncMs;       // when the storage was last brought up to date (ms of the page clock)
};

BrowserChores& Chores() {
    static BrowserChores chores{};
    return chores;
}

// How often at most the browser's storage is brought up to date while the
// game runs (a save does so at once).
const double kSyncEveryMs = 5000;

EM_JS(void, PageMessage, (const char* text), {
    if (typeof Module.showMessage === "function") Module.showMessage(UTF8ToString(text));
    else console.log(UTF8ToString(text));
});

// The page's own question box: a stamp is deleted only after the player
// says yes.
EM_JS(int, PageConfirm, (const char* text), { return window.confirm(UTF8ToString(text)) ? 1 : 0; });
bool PageAsks(const char* text) { return PageConfirm(text) != 0; }

// The page scrolls: every zoom is offered, whatever the browser's window.
bool NoDesktopLimit(int*, int*) { return false; }

EM_JS(void, PageDownload, (const char* path, const char* name), {
    let data;
    try {
        data = FS.readFile(UTF8ToString(path));
    } catch (e) {
        console.log("Moraplex: the saved game " + UTF8ToString(path) + " could not be read: " + e);
        return;
    }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([data], {type : "image/png"}));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    setTimeout(function() { URL.revokeObjectURL(link.href); link.remove(); }, 10000);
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

EM_JS(void, PageScaleCanvas, (int width, int height), {
    const canvas = Module.canvas;
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
});

EM_JS(void, PageSyncStorage, (), {
    if (Module.syncing) { Module.syncAgain = true; return; }
    Module.syncing = true;
    FS.syncfs(false, function(error) {
        Module.syncing = false;
        if (error) console.log("Moraplex: the browser storage could not be written: " + error);
        if (Module.syncAgain) { Module.syncAgain = false; _WebSyncStorage(); }
    });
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

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void WebFilePicked(const char* path) {
    BrowserChores& chores = Chores();
    chores.picked = path ? path : "";
    chores.pickedMapped = chores.pickerMapped;
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebSyncStorage() { PageSyncStorage(); }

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
    if (!chores.download.empty()) {
        const std::string path = chores.download;
        chores.download.clear();
        if (Exists(path)) {
            PageDownload(path.c_str(), path.substr(path.rfind('/') + 1).c_str());
            chores.lastSyncMs = 0;  // the new file goes into storage now
        }
    }
    if (!chores.picked.empty()) {
        RunUndoable(g, chores.pickedMapped ? LoadPickedMapped : LoadPicked);
        chores.picked.clear();
        FlipScreen(g);
    }
    const double now = emscripten_get_now();
    if (now - chores.lastSyncMs >= kSyncEveryMs) {
        chores.lastSyncMs = now;
        PageSyncStorage();
    }
}

#endif  // __EMSCRIPTEN__
