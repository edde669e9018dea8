// MyApp: the wxWidgets application whose start-up hook is the whole game.
// It never returns to the toolkit: when the window is closed the process
// ends with exit code 0.
#include <cstdlib>

#include <wx/wx.h>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "app/toolkit.h"
#include "app/world_folder.h"
#include "screen/screen.h"

class MyApp : public wxApp {
public:
    bool OnInit() override;
};

wxIMPLEMENT_APP(MyApp);

// Where an installed game finds its shipped world, from its bin folder; the
// build sets it from the install folders.
#ifndef MORAPLEX_WORLD_FROM_BIN
#define MORAPLEX_WORLD_FROM_BIN "../share/moraplex/world"
#endif

bool MyApp::OnInit() {
    InstallToolkitHooks();
    if (!EnterWorldFolder(MORAPLEX_WORLD_FROM_BIN)) std::exit(1);
    // A zoomed window (Set windowscale) shows every cell as a sharp square
    // of whole pixels; unzoomed nothing is stretched and this changes nothing.
    // A player's own choice in the environment stays.
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ShowMessage("Couldn't initialise the video system.");
        std::exit(1);
    }
    GameState* g = NewGameState();
    if (!g) {
        ShowMessage("Not enough memory to start.");
        std::exit(1);
    }
    int code = InitGame(*g, 420, 420, "config.cfg");
    if (code != 0) std::exit(code);
    RedrawMenu(*g);
    SDL_EnableUNICODE(1);
    SDL_WM_SetCaption(kCaption, kCaption);
    if (SDL_RWops* rw = SDL_RWFromFile("icon.bmp", "rb")) {
        if (SDL_Surface* icon = SDL_LoadBMP_RW(rw, 1)) SDL_WM_SetIcon(icon, nullptr);
    }
    LoopState loop;
    StartMainLoop(loop);
    RunMainLoop(*g, loop);
    std::exit(0);
}
