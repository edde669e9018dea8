// moraplex-sim: runs a world without a window. It reads the world folder's
// configuration, loads a saved game, runs the event "Start", then a number
// of ticks (timers, then a simulation step, as the game's main loop does)
// and saves the result. The game's own code does all of it, on SDL's dummy
// video driver; the random sequence is never seeded, so equal inputs give
// equal outputs.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "app/platform.h"
#include "config/config.h"
#include "savegame/savegame.h"
#include "screen/screen.h"
#include "sim/sim.h"

namespace {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const int kStartWidth = 420;   // the playfield the game opens with
const int kStartHeight = 420;
// The game recomputes presence every 1001st status-line redraw, which at
// ordinary speeds is every 1001st step.
const int kStepsPerPresenceUpdate = 1001;

const char* const kUsage =
    "Usage: moraplex-sim [OPTION]...\n"
    "Runs a Moraplex world without a window: reads the world's configuration,\n"
    "loads a saved game, runs the event \"Start\", then the given number of ticks\n"
    "(timers, then one simulation step each), and saves the result.\n"
    "\n"
    "  -w, --world DIR     the world folder with config.cfg and font.ttf (default: .)\n"
    "  -l, --load FILE     the saved game to start from (PNG or BMP); without it the\n"
    "                      playfield starts empty, 420 x 420\n"
    "  -m, --map-colours   load FILE by its colours (each pixel becomes the element\n"
    "                      of the nearest colour) instead of taking its pixel values\n"
    "                      as element ids\n"
    "  -n, --steps N       the number of ticks to run (default: 1000)\n"
    "  -s, --save FILE     where to save the result; FILE as written ending in \".png\"\n"
    "                      (lower case) or of 4 characters or fewer (\"a\", \"x.p\")\n"
    "                      gives a PNG, any other name a BMP (\"end.bmp\", \"end.PNG\",\n"
    "                      \"result\"); --load decides by the same rule\n"
    "  -q, --quiet         do not print the steps per second\n"
    "  -V, --version       show the version and exit\n"
    "  -h, --help          show this help and exit\n"
    "\n"
    "FILE paths are taken from the folder moraplex-sim was started in, not from the\n"
    "world folder. Files the configuration names (Include, img/) are taken from the\n"
    "world folder, as in the game.\n"
    "\n"
    "Exit status: 0 done; 1 the world, the saved game or the result could not be\n"
    "read or written (a message says why); 2 wrong options; 13 a die-to element\n"
    "that does not exist.\n";

struct Options {
    std::string world = ".";
    std::string load;
    std::string save;
    long steps = 1000;
    bool mapColours = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

bool ParseSteps(const char* text, long* steps) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT_MAX) return false;
    *steps = value;
    return true;
}

// False after a message on stderr: unknown option, missing or bad value.
bool ParseOptions(int argc, char** argv, Options* o) {
    static const option kOptions[] = {
        {"world", required_argument, nullptr, 'w'}, {"load", required_argument, nullptr, 'l'},
        {"map-colours", no_argument, nullptr, 'm'}, {"steps", required_argument, nullptr, 'n'},
        {"save", required_argument, nullptr, 's'},  {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    int option;
    while ((option = getopt_long(argc, argv, "w:l:mn:s:qhV", kOptions, nullptr)) != -1) {
        switch (option) {
        case 'w': o->world = optarg; break;
        case 'l': o->load = optarg; break;
        case 'm': o->mapColours = true; break;
        case 's': o->save = optarg; break;
        case 'q': o->quiet = true; break;
        case 'h': o->help = true; break;
        case 'V': o->version = true; break;
        case 'n':
            if (!ParseSteps(optarg, &o->steps)) {
                std::fprintf(stderr, "moraplex-sim: --steps needs a whole number 0..%d, not \"%s\"\n",
                             INT_MAX, optarg);
                return false;
            }
            break;
        default: return false;  // getopt_long has said what is wrong
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "moraplex-sim: unexpected argument \"%s\"\n", argv[optind]);
        return false;
    }
    if (o->world.empty()) {
        std::fprintf(stderr, "moraplex-sim: --world needs a folder\n");
        return false;
    }
    return true;
}

// `path` as seen from the starting folder, so that it survives the move
// into the world folder.
std::string FromStartingFolder(const std::string& path, const std::string& start) {
    if (path.empty() || path[0] == '/') return path;
    return start + "/" + path;
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    while (!getcwd(&buffer[0], buffer.size())) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

// The game's start-up up to the window: fonts, start-up values, the rules
// from config.cfg, the playfield. "Start" waits until the saved game is in.
// Returns 0 or the exit code the game would end with.
int StartWorld(GameState& g) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        ShowMessage("Couldn't laod font.");
        return kExitFailed;
    }
    g.smallFont = TTF_OpenFont("font.ttf", 12);
    if (!g.smallFont) {
        ShowMessage("Couldn't laod font.");
        // The game's message alone does not say where it looked.
        bool hasConfig = access("config.cfg", F_OK) == 0;
        std::fprintf(stderr, "moraplex-sim: %s in %s: it has no readable font.ttf%s (name the world with --world)\n",
                     hasConfig ? "the world is incomplete" : "no world", CurrentFolder().c_str(),
                     hasConfig ? "" : " nor config.cfg");
        return kExitFailed;
    }
    SetStartupValues(g);
    g.textFont = TTF_OpenFont("font.ttf", 18);
    g.editor = nullptr;
    ResetRules(g);
    bool dieToMissing = false;
    if (!ReadConfig(g, "config.cfg", nullptr, &dieToMissing)) return dieToMissing ? 13 : kExitFailed;
    if (!SetPlayfieldSize(g, kStartWidth, kStartHeight)) return kExitFailed;
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "Try 'moraplex-sim --help' for more information.\n");
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (o.version) {
        std::printf("moraplex-sim %s\n", kVersion);
        return kExitOk;
    }
    std::string start = CurrentFolder();
    std::string load = FromStartingFolder(o.load, start);
    std::string save = FromStartingFolder(o.save, start);

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "moraplex-sim: SDL could not start: %s\n", SDL_GetError());
        return kExitFailed;
    }
    if (chdir(o.world.c_str()) != 0) {
        std::fprintf(stderr, "moraplex-sim: cannot enter the world folder %s: %s\n", o.world.c_str(),
                     std::strerror(errno));
        return kExitFailed;
    }
    GameState* g = NewGameState();
    if (!g) {
        std::fprintf(stderr, "moraplex-sim: not enough memory\n");
        return kExitFailed;
    }
    int code = StartWorld(*g);
    if (code != kExitOk) return code;

    if (!load.empty()) {
        LoadOutcome outcome = LoadGameFile(*g, load.c_str(), o.mapColours, o.load.c_str());
        if (outcome == kLoadRefused)
            std::fprintf(stderr, "moraplex-sim: %s was not loaded: a BMP must be %d to %d pixels on each side\n",
                         load.c_str(), int(kBmpMinSide), int(kBmpMaxSide));
        if (outcome != kLoaded) return kExitFailed;
    }
    int startEvent = FindEvent(*g, "Start");
    if (startEvent >= 0) RunEvent(*g, startEvent);

    auto began = std::chrono::steady_clock::now();
    for (long step = 1; step <= o.steps; ++step) {
        TickTimers(*g);
        SimulationStep(*g);
        if (step % kStepsPerPresenceUpdate == 0) UpdatePresence(*g);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!o.quiet) {
        double rate = seconds > 0 ? double(o.steps) / seconds : 0;
        std::printf("%ld steps in %.3f s: %.0f steps per second (%d x %d cells)\n", o.steps, seconds, rate,
                    g->playfieldWidth, g->playfieldHeight);
    }
    if (!save.empty() && !SaveGameFile(*g, save.c_str(), o.save.c_str())) return kExitFailed;
    return kExitOk;
}
