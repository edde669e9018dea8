// MyApp: the wxWidgets application whose start-up hook is the whole game.
// It never returns to the toolkit: when the window is closed the process
// ends with exit code 0.
//
// The game reads no arguments, with three exceptions handled before the
// toolkit starts (so they need no display): --help, --version, and
// --reset-world, which puts an installed game's per-user world aside and
// copies the shipped one anew.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

private:
    std::string playerWorld_;  // an installed game's per-user world; "" for a game run in place
};

wxIMPLEMENT_APP_NO_MAIN(MyApp);

// Where an installed game finds its shipped world, from its bin folder; the
// build sets it from the install folders.
#ifndef MORAPLEX_WORLD_FROM_BIN
#define MORAPLEX_WORLD_FROM_BIN "../share/moraplex/world"
#endif

namespace {

// What an installed game adds when the player's world cannot start (its
// config.cfg deleted or broken, its font gone): where the world is and how
// to get the shipped one back.
std::string WorldHelp(const std::string& user) {
    return "Your world is in " + user +
           ".\nTo start again from the shipped world, run:\n    moraplex --reset-world\n"
           "It puts your files aside in " + user + ".before-reset-<date> and deletes nothing.";
}

int ResetWorld() {
    std::string shipped, user;
    if (!FindWorlds(MORAPLEX_WORLD_FROM_BIN, &shipped, &user)) {
        std::fprintf(stderr, "moraplex: --reset-world is for the installed game; this one runs in the folder it "
                             "is started in and has no world of its own to reset.\n");
        return 1;
    }
    if (user.empty()) {
        std::fprintf(stderr, "moraplex: Couldn't find a home folder for your world.\n");
        return 1;
    }
    std::string aside, error;
    if (!ResetUserWorld(shipped, user, kVersion, &aside, &error)) {
        std::fprintf(stderr, "moraplex: Couldn't reset your world in %s: %s.\n", user.c_str(), error.c_str());
        return 1;
    }
    if (!aside.empty()) std::printf("Your files are kept in %s.\n", aside.c_str());
    std::printf("Your world in %s is the shipped one again.\n", user.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: moraplex [--version | --reset-world | --help]\n"
                    "A falling-sand game: draw elements into the playfield and watch them act.\n\n"
                    "  --version      print the version and exit\n"
                    "  --reset-world  put your world aside and copy the shipped one anew\n"
                    "  --help         print this help and exit\n\n"
                    "Without options the game starts; see the moraplex(6) manual page.\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("moraplex %s\n", kVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--reset-world") == 0) return ResetWorld();
    return wxEntry(argc, argv);
}

bool MyApp::OnInit() {
    InstallToolkitHooks();
    if (!EnterWorldFolder(MORAPLEX_WORLD_FROM_BIN, kVersion, &playerWorld_)) std::exit(1);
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
    if (code != 0) {
        // The game's own message has been shown; the installed game adds
        // where the player's world is and how to get the shipped one back.
        if (!playerWorld_.empty()) ShowMessage(WorldHelp(playerWorld_).c_str());
        std::exit(code);
    }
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
