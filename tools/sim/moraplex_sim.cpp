// moraplex-sim: runs a world without a window. It reads the world folder's
// configuration, loads a saved game, runs the event "Start", then a number
// of ticks (timers, then a simulation step, as the game's main loop does)
// and saves the result. The game's own code does all of it, on SDL's dummy
// video driver; the random sequence is never seeded, so equal inputs give
// equal outputs.
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "services/platform.h"
#include "app/replay.h"
#include "config/config.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "sim/sim.h"
#ifndef MORAPLEX_NO_GIF
#include "tools/sim/gif.h"
#endif

namespace {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitDiverged = 3 };

// The GIF being written, removed when a signal ends the run (the earlier
// GIF at its path stays). Only a signal handler reads it.
const char* volatile gTempGif = nullptr;

// Ctrl+C, SIGTERM, SIGHUP: the run ends at once, leaving no half-written
// file; its exit status says which signal.
void OnStop(int signal) {
    if (const char* temp = gTempGif) unlink(temp);
    static const char kSaid[] = "moraplex-sim: stopped\n";
    ssize_t ignored = write(2, kSaid, sizeof kSaid - 1);
    (void)ignored;
    _exit(128 + signal);
}

void CatchStops() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A game that made this run to draw a GIF may have closed the other end
    // of the error output: a message then goes nowhere instead of ending
    // the run half way.
    signal(SIGPIPE, SIG_IGN);
}

// While a finished file takes its place (a rename, a saved game's
// replacement), a stop waits: it comes right after.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
        sigprocmask(SIG_BLOCK, &stops, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

const int kStartWidth = 420;   // the playfield the game opens with
const int kStartHeight = 420;
// The game recomputes presence every 1001st status-line redraw, which at
// ordinary speeds is every 1001st step.
const int kStepsPerPresenceUpdate = 1001;
// The largest --scale: each cell 8 x 8 pixels already makes a full-size
// playfield a GIF of 15360 pixels a side.
const long kMostScale = 8;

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
    "                      (any case) or of 4 characters or fewer (\"a\", \"x.p\")\n"
    "                      gives a PNG, any other name a BMP (\"end.bmp\", \"result\");\n"
    "                      --load reads a file by its first bytes, else by this rule\n"
    "  -q, --quiet         do not print the steps per second\n"
    "      --replay FILE   run a recording (F9 in the game) instead: its rules, its\n"
    "                      playfield and every input, tick for tick; --load and\n"
    "                      --steps are not used. Its checksums are compared as it\n"
    "                      runs; the first difference is reported with its tick\n"
    "      --gif OUT       write the run as an animated GIF (element colours as its\n"
    "                      palette, only the changed part of each frame stored)\n"
    "      --every N       a frame every N ticks (default: 1)\n"
    "      --scale S       each cell drawn S x S pixels, S from 1 to 8 (default: 1)\n"
    "      --from T        the first frame at tick T, not after --to nor past the end\n"
    "                      (default: 0)\n"
    "      --to T          stop the run at tick T (the last frame, and what --save\n"
    "                      saves); default: the end of the recording or --steps\n"
    "  -V, --version       show the version and exit\n"
    "  -h, --help          show this help and exit\n"
    "\n"
    "FILE paths are taken from the folder moraplex-sim was started in, not from the\n"
    "world folder. Files the configuration names (Include, img/) are taken from the\n"
    "world folder, as in the game.\n"
    "\n"
    "Exit status: 0 done; 1 the world, the saved game, the recording or the result\n"
    "could not be read or written, or the recording was made in another world or\n"
    "with another font (a message says why); 2 wrong options; 3 the replay's cells\n"
    "differ from the recording's (a message names the tick; a GIF ends there); 13 a\n"
    "die-to element that does not exist. A recording whose game ended uncleanly\n"
    "plays to its last whole part, with a message saying so. Interrupted (Ctrl+C,\n"
    "SIGTERM, SIGHUP) it ends at once with 128 plus the signal's number, leaving\n"
    "no half-written file.\n";

struct Options {
    std::string world = ".";
    std::string load;
    std::string save;
    long steps = 1000;
    bool mapColours = false;
    bool quiet = false;
    bool help = false;
    // Recordings and animated pictures.
    std::string replay;
    std::string gif;
    long every = 1;
    long scale = 1;
    long from = 0;
    long to = -1;  // -1: the end of the run
    bool version = false;
};

bool ParseSteps(const char* text, long* steps, long least = 0) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < least || value > INT_MAX) return false;
    *steps = value;
    return true;
}

enum LongOnly : int { kOptReplay = 256, kOptGif, kOptEvery, kOptScale, kOptFrom, kOptTo };

// False after a message on stderr: unknown option, missing or bad value.
bool ParseOptions(int argc, char** argv, Options* o) {
    static const option kOptions[] = {
        {"world", required_argument, nullptr, 'w'}, {"load", required_argument, nullptr, 'l'},
        {"map-colours", no_argument, nullptr, 'm'}, {"steps", required_argument, nullptr, 'n'},
        {"save", required_argument, nullptr, 's'},  {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"replay", required_argument, nullptr, kOptReplay}, {"gif", required_argument, nullptr, kOptGif},
        {"every", required_argument, nullptr, kOptEvery},   {"scale", required_argument, nullptr, kOptScale},
        {"from", required_argument, nullptr, kOptFrom},     {"to", required_argument, nullptr, kOptTo},
        {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    int option;
    while ((option = getopt_long(argc, argv, "w:l:mn:s:qhV", kOptions, nullptr)) != -1) {
        // A file or folder option with an empty name names nothing.
        const char* named = option == 'w' ? "world" : option == 'l' ? "load" : option == 's' ? "save"
                          : option == kOptReplay ? "replay" : option == kOptGif ? "gif" : nullptr;
        if (named && optarg && !*optarg) {
            std::fprintf(stderr, "moraplex-sim: --%s needs a name, not an empty one\n", named);
            return false;
        }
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
        case kOptReplay: o->replay = optarg; break;
        case kOptGif: o->gif = optarg; break;
        case kOptEvery:
        case kOptScale:
        case kOptFrom:
        case kOptTo: {
            long* value = option == kOptEvery ? &o->every : option == kOptScale ? &o->scale
                        : option == kOptFrom ? &o->from : &o->to;
            const char* name = option == kOptEvery ? "every" : option == kOptScale ? "scale"
                             : option == kOptFrom ? "from" : "to";
            long least = option == kOptEvery || option == kOptScale ? 1 : 0;
            if (!ParseSteps(optarg, value, least)) {
                std::fprintf(stderr, "moraplex-sim: --%s needs a whole number %ld..%d, not \"%s\"\n", name, least,
                             INT_MAX, optarg);
                return false;
            }
            break;
        }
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
    if (o->scale > kMostScale) {
        std::fprintf(stderr, "moraplex-sim: --scale can be at most %ld, not %ld\n", kMostScale, o->scale);
        return false;
    }
    if (o->to >= 0 && o->from > o->to) {
        std::fprintf(stderr, "moraplex-sim: --from %ld lies after --to %ld\n", o->from, o->to);
        return false;
    }
    if (o->replay.empty() && o->from > o->steps) {
        std::fprintf(stderr, "moraplex-sim: --from %ld lies past the end of the run (--steps %ld)\n", o->from,
                     o->steps);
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

// A run to tick after tick: a recording's, or the plain ticks of a saved
// game.
struct Run {
    GameState& g;
    bool replay;
    long steps;       // plain runs end here
    long tick = 0;    // ticks run so far
    bool ended = false;
    int code = kExitOk;

    // Advance: runs up to tick `target` or the end of the run; false after
    // a message when the replay's cells went another way.
    bool Advance(long target) {
        if (replay) {
            if (ended) return true;
            std::string message;
            uint32_t until = target >= static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(target);
            ReplayStatus status = ReplayUntil(g, until, &message);
            tick = ReplayTick(g);
            if (status == kReplayDiverged) {
                std::fprintf(stderr, "moraplex-sim: the replay differs: %s\n", message.c_str());
                code = kExitDiverged;
                return false;
            }
            if (status == kReplayDamaged) {
                std::fprintf(stderr, "moraplex-sim: the recording is damaged: %s\n", message.c_str());
                code = kExitFailed;
                return false;
            }
            ended = status == kReplayEnded || status == kReplayCutShort;
            return true;
        }
        for (; tick < target && tick < steps; ++tick) {
            TickTimers(g);
            SimulationStep(g);
            if ((tick + 1) % kStepsPerPresenceUpdate == 0) UpdatePresence(g);
        }
        ended = tick >= steps;
        return true;
    }
};

#ifndef MORAPLEX_NO_GIF
// The run from --from to `end` as an animated GIF, a frame every --every ticks.
int WriteGif(Run& run, const std::string& path, const Options& o, long end) {
    GameState& g = run.g;
    if (!run.Advance(o.from)) return run.code;
    GifMovie movie;
    std::string error;
    if (!movie.Open(path, g.playfieldWidth, g.playfieldHeight, static_cast<int>(o.scale), g.elementColour, &error)) {
        std::fprintf(stderr, "moraplex-sim: %s\n", error.c_str());
        return kExitFailed;
    }
    gTempGif = movie.temp_path().c_str();
    int lastSpeed = g.speed > 0 ? g.speed : 60;
    int code = kExitOk;
    for (long at = o.from;;) {
        if (g.speed > 0) lastSpeed = g.speed;
        if (!movie.AddFrame(PlayfieldCells(g), FrameDelay(static_cast<int>(o.every), lastSpeed), &error)) {
            std::fprintf(stderr, "moraplex-sim: %s: %s\n", path.c_str(), error.c_str());
            gTempGif = nullptr;
            return kExitFailed;
        }
        if (run.ended || at >= end) break;
        // The last frame is the run's end, also between two of the grid.
        at = at > end - o.every ? end : at + o.every;
        if (!run.Advance(at)) {
            // A replay that went its own way keeps the frames up to there.
            code = run.code;
            if (code != kExitDiverged) {
                gTempGif = nullptr;
                return code;
            }
            break;
        }
    }
    SignalsHeld held;
    gTempGif = nullptr;
    if (!movie.Close(&error)) {
        std::fprintf(stderr, "moraplex-sim: %s: %s\n", path.c_str(), error.c_str());
        return kExitFailed;
    }
    if (code == kExitDiverged)
        std::fprintf(stderr, "moraplex-sim: %s ends early, at tick %ld, where the replay went its own way\n",
                     o.gif.c_str(), run.tick);
    if (!o.quiet) std::printf("%s: %d frames, %d x %d pixels\n", o.gif.c_str(), movie.frames(),
                              g.playfieldWidth * static_cast<int>(o.scale), g.playfieldHeight * static_cast<int>(o.scale));
    return code;
}
#else
// A build without giflib (the browser's) says so instead of writing a GIF.
int WriteGif(Run&, const std::string&, const Options&, long) {
    std::fprintf(stderr, "moraplex-sim: this build writes no GIF (it has no giflib)\n");
    return kExitFailed;
}
#endif

}  // namespace

// The record is the program's for its whole run, as in the game, and goes
// with the process: held here (visible outside this file, so no compiler
// drops the store), it stays reachable to the end, and a leak check of a
// run counts only what the run itself lost.
GameState* gRunGame = nullptr;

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
    CatchStops();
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
    gRunGame = NewGameState();
    GameState* g = gRunGame;
    if (!g) {
        std::fprintf(stderr, "moraplex-sim: not enough memory\n");
        return kExitFailed;
    }
    int code = StartWorld(*g);
    if (code != kExitOk) return code;

    std::string replayPath = FromStartingFolder(o.replay, start);
    if (!replayPath.empty()) {
        std::unique_ptr<Replay> replay(new Replay());
        std::string error;
        if (!ReadReplayFile(replayPath.c_str(), replay.get(), &error)) {
            std::fprintf(stderr, "moraplex-sim: %s\n", error.c_str());
            return kExitFailed;
        }
        if (o.from > static_cast<long>(replay->endTick)) {
            std::fprintf(stderr, "moraplex-sim: --from %ld lies past the end of the recording (tick %u)\n", o.from,
                         replay->endTick);
            return kExitUsage;
        }
        if (!replay->complete)
            std::fprintf(stderr,
                         "moraplex-sim: %s is cut short: it has no end (the game did not stop it); it plays to its "
                         "last whole part, tick %u, and is compared up to there\n",
                         o.replay.c_str(), replay->endTick);
        if (!StartPlayback(*g, replay.get(), replayPath.c_str(), &error)) {
            std::fprintf(stderr, "moraplex-sim: %s: %s\n", replayPath.c_str(), error.c_str());
            return kExitFailed;
        }
        replay.release();  // the playback owns it now
    } else {
        // A refused or unreadable file has said why (with the size limits).
        if (!load.empty() && LoadGameFile(*g, load.c_str(), o.mapColours, o.load.c_str()) != kLoaded) return kExitFailed;
        int startEvent = FindEvent(*g, "Start");
        if (startEvent >= 0) RunEvent(*g, startEvent);
    }

    Run run{*g, !replayPath.empty(), o.steps};
    long end = o.to >= 0 ? o.to : (run.replay ? LONG_MAX : o.steps);
    auto began = std::chrono::steady_clock::now();
    if (!o.gif.empty()) {
        std::string gifPath = FromStartingFolder(o.gif, start);
        code = WriteGif(run, gifPath, o, end);
        if (code != kExitOk) return code;
    }
    if (!run.Advance(end)) return run.code;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!o.quiet) {
        double rate = seconds > 0 ? double(run.tick) / seconds : 0;
        std::printf("%ld steps in %.3f s: %.0f steps per second (%d x %d cells)\n", run.tick, seconds, rate,
                    g->playfieldWidth, g->playfieldHeight);
        if (run.replay && run.ended) std::printf("%s: the cells match the recording at every checksum\n", o.replay.c_str());
    }
    if (!save.empty()) {
        SignalsHeld held;
        if (!SaveGameFile(*g, save.c_str(), o.save.c_str())) return kExitFailed;
    }
    return kExitOk;
}
