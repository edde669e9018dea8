// The game in a web browser: start-up and the loop as the browser's
// animation-frame callback.
//
// The shipped world is preloaded read-only at kShippedWorld; the player's
// copy lives in the browser's storage (IndexedDB, file by file: see
// web/storage.js) and is kept up to date from the shipped one by the same
// rules as an installed game's, so saved games and changed files survive
// the next visit.
//
// Each frame runs as many loop passes as the speed asks (the pacing is the
// desktop loop's own), within a time budget that leaves the browser room to
// draw and to take input; nothing ever sleeps or waits.
#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "app/world_folder.h"
#include "screen/screen.h"
#include "screen/tools.h"

namespace {

const char* const kShippedWorld = "/usr/share/moraplex/world";
const char* const kShippedFonts = "/usr/share/moraplex/fonts";
const char* const kStorage = "/home/web_user/.local/share";  // the browser-kept folder
const char* const kUserWorld = "/home/web_user/.local/share/moraplex/world";
// A frame's share of loop passes, in ms: a 60 Hz frame is 16.7 ms.
const double kFrameBudgetMs = 12;
// The loop's pacing counts steps owed per tick of the clock; a frame is the
// browser's tick.
const int kFrameMs = 16;

struct WebGame {
    GameState* g = nullptr;
    LoopState loop{};
};

WebGame& TheGame() {
    static WebGame game;
    return game;
}

void Frame() {
    WebGame& game = TheGame();
    GameState& g = *game.g;
    const double start = emscripten_get_now();
    do {
        RunLoopPass(g, game.loop);
    } while (!game.loop.quit && g.speed != 0 && game.loop.stepAccumulator > 0 &&
             emscripten_get_now() - start < kFrameBudgetMs);
    RunBrowserChores(g);
    if (game.loop.quit) emscripten_cancel_main_loop();
}

void Fail(const char* text) {
    ShowMessage(text);
    emscripten_force_exit(1);
}

}  // namespace

// Called once the browser's storage has been read into kStorage.
extern "C" EMSCRIPTEN_KEEPALIVE void WebStart() {
    std::string error;
    const std::string user = kUserWorld;
    if (!PrepareUserWorld(kShippedWorld, user, kVersion, &error) || chdir(user.c_str()) != 0) {
        // Without storage the game still plays, on the shipped world.
        if (chdir(kShippedWorld) != 0) Fail("The world could not be opened.");
    }
    // The page lists the player's files from here.
    EM_ASM({ Module.worldFolder = FS.cwd(); });
    if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("Couldn't initialise the video system.");
    WebGame& game = TheGame();
    game.g = NewGameState();
    if (!game.g) Fail("Not enough memory to start.");
    // InitGame has told the player why it could not start.
    if (InitGame(*game.g, 420, 420, "config.cfg") != 0) emscripten_force_exit(1);
    RedrawMenu(*game.g);
    SDL_EnableUNICODE(1);
    SDL_WM_SetCaption(kCaption, kCaption);
    StartMainLoop(game.loop);
    game.loop.tickGranularity = kFrameMs;
    FlipScreen(*game.g);
    emscripten_set_main_loop(Frame, 0, 0);
    // The page opens what its address holds (a shared creation).
    EM_ASM({ if (typeof Module.gameStarted === 'function') Module.gameStarted(); });
}

// Whether the element search is open and takes what is typed (the page's
// search button for touch screens then asks for the words).
extern "C" EMSCRIPTEN_KEEPALIVE int WebSearching() {
    WebGame& game = TheGame();
    return game.g && game.g->guide.searching ? 1 : 0;
}

// The page's buttons for keys the browser keeps for itself (F1, F11).
extern "C" EMSCRIPTEN_KEEPALIVE void WebToolKey(int help) {
    WebGame& game = TheGame();
    if (!game.g) return;
    RunToolCommand(*game.g, help ? kToolKeyHelp : kToolKeyZoom, 0, 0);
    FlipScreen(*game.g);
}

// The steps of the last whole second, as the status line shows them, for
// scripts/perf_browser.sh; 0 while paused.
extern "C" EMSCRIPTEN_KEEPALIVE int WebStepsPerSecond() {
    WebGame& game = TheGame();
    return game.g && game.g->speed != 0 ? game.loop.stepsPerSecond : 0;
}

int main() {
    InstallBrowserHooks();
    EM_ASM({
        // The font is most of the download: the player's world links to the
        // shipped one instead of keeping a copy of it in the browser's
        // storage (PrepareUserWorld links a font the shipped world links).
        const world = UTF8ToString($1);
        const fonts = UTF8ToString($2);
        try {
            if (FS.isFile(FS.lstat(world + '/font.ttf').mode)) {
                FS.mkdirTree(fonts);
                FS.rename(world + '/font.ttf', fonts + '/font.ttf');
                FS.symlink(fonts + '/font.ttf', world + '/font.ttf');
            }
        } catch (e) {
            console.log('Moraplex: the shipped font stays where it is: ' + e);
        }
        Module.storage.start(UTF8ToString($0), function() {
            // A copy of the font kept by an earlier version of the page
            // gives its room back.
            const kept = UTF8ToString($3) + '/font.ttf';
            try {
                const st = FS.lstat(kept);
                if (FS.isFile(st.mode) && st.size === FS.stat(fonts + '/font.ttf').size) {
                    const a = FS.readFile(kept), b = FS.readFile(fonts + '/font.ttf');
                    if (a.every(function(v, i) { return v === b[i]; })) {
                        FS.unlink(kept);
                        FS.symlink(fonts + '/font.ttf', kept);
                    }
                }
            } catch (e) { /* no kept world yet */ }
            _WebStart();
        });
    }, kStorage, kShippedWorld, kShippedFonts, kUserWorld);
    return 0;
}
