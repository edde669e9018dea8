// Shared set-up of the fuzz targets (see fuzz_support.h).
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "services/platform.h"
#include "screen/stamps.h"
#include "screen/tools.h"

// Gives the fuzz targets one process-wide game, its fonts and a temporary folder, and checks the
// game's rule tables for values out of range. FuzzInit has to run first, since FreshGame
// dereferences the game it creates and the scratch functions build on the folder it makes.
// EnterScratch and LeaveScratch switch a flag that the wrapped open functions consult, so paths
// are filtered only between those two calls. Messages reach gFuzzMessages through the platform
// hook, stay there until the next FreshGame, and are printed by FuzzFail before it aborts.
std::vector<std::string> gFuzzMessages;

namespace {

GameState* gGame = nullptr;
_TTF_Font* gSmallFont = nullptr;
// The game may close this font while an input runs; FreshGame notices that by comparing pointers
// and opens it again.
_TTF_Font* gTextFont = nullptr;
std::string gScratch;
std::string gHome;
bool gInside = false;
// Full paths, so RemoveScratchFiles works from whichever working directory is current.
std::vector<std::string> gWritten;

// Once 64 entries are held the count stops growing. A null text is stored as an empty entry, so it
// still counts as a message.
void RecordMessage(const char* text) {
    // Kept short: a target may show thousands of messages for one input.
    if (gFuzzMessages.size() < 64) gFuzzMessages.push_back(text ? text : "");
}

// Runs at normal exit through atexit; std::abort skips such handlers, so the folder outlives a
// failed check. The error_code overload keeps a failed removal from throwing during exit.
void RemoveScratch() {
    std::error_code ec;
    if (!gScratch.empty()) std::filesystem::remove_all(gScratch, ec);
}

// Pictures for File pictures: a good one of each depth, a tiny one, one that
// is no BMP at all.
void MakePictures() {
    std::filesystem::create_directory(gScratch + "/img");
    SDL_Surface* eight = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
    SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 20, 24, 0xff, 0xff00, 0xff0000, 0);
    SDL_Surface* tiny = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 8, 0, 0, 0, 0);
    if (!eight || !rgb || !tiny) {
        std::fprintf(stderr, "fuzz: no surfaces: %s\n", SDL_GetError());
        std::exit(1);
    }
    // A checkerboard of palette indices 0 and 1: (0,0) gives 0, (1,0) gives 1, (1,1) gives 0
    // again. Rows are stepped by pitch because SDL may pad them beyond the width.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) static_cast<uint8_t*>(eight->pixels)[y * eight->pitch + x] = (x ^ y) & 1;
    SDL_SaveBMP(eight, (gScratch + "/img/p.bmp").c_str());
    SDL_SaveBMP(rgb, (gScratch + "/img/rgb.bmp").c_str());
    SDL_SaveBMP(tiny, (gScratch + "/img/tiny.bmp").c_str());
    SDL_FreeSurface(eight);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(tiny);
    // Begins with the two signature bytes of a BMP, so a reader gets past that test before the
    // rest fails to make sense.
    std::ofstream(gScratch + "/img/bad.bmp") << "BM this is no bitmap";
}

// A path that would leave the scratch folder.
bool Escapes(const char* path) {
    // A null path is left for the real function to deal with.
    if (!path) return false;
    if (path[0] == '/') return true;
    const char* p = path;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Compares whole components only: "img/../x" is refused at its second component, even
        // though it would resolve inside the folder, while "a..b" passes.
        if (length == 2 && p[0] == '.' && p[1] == '.') return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// True for "r" and "rb", false for "r+b", because any of w, a or + means the file may be written.
// A null mode also gives false and goes on to the real function.
bool ReadOnly(const char* mode) { return mode && !std::strpbrk(mode, "wa+"); }

}  // namespace

// The game's own file opens are linked through these (-Wl,--wrap): reads
// outside the scratch folder fail as a missing file would. Writes are let
// through: libFuzzer writes its crash reports through the same fopen.
extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
FILE* __real_fopen64(const char* path, const char* mode);
SDL_RWops* __real_SDL_RWFromFile(const char* path, const char* mode);

FILE* __wrap_fopen(const char* path, const char* mode) {
    if (gInside && ReadOnly(mode) && Escapes(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return __real_fopen(path, mode);
}

FILE* __wrap_fopen64(const char* path, const char* mode) {
    if (gInside && ReadOnly(mode) && Escapes(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return __real_fopen64(path, mode);
}

// Wrapped separately because --wrap redirects only calls resolved in this link; an fopen made
// inside a shared SDL library would not reach __wrap_fopen. The failure is reported through
// SDL_SetError, where SDL callers look for it.
SDL_RWops* __wrap_SDL_RWFromFile(const char* path, const char* mode) {
    if (gInside && ReadOnly(mode) && Escapes(path)) {
        SDL_SetError("outside the scratch folder");
        return nullptr;
    }
    return __real_SDL_RWFromFile(path, mode);
}
}

void FuzzInit() {
    // Must precede SDL_Init, which reads it when choosing the video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "fuzz: SDL_Init failed: %s\n", SDL_GetError());
        std::exit(1);
    }
    if (!TTF_WasInit() && TTF_Init() != 0) std::exit(1);
    gSmallFont = TTF_OpenFont(MORAPLEX_SOURCE_DIR "/world/font.ttf", 12);
    gTextFont = TTF_OpenFont(MORAPLEX_SOURCE_DIR "/world/font.ttf", 18);
    if (!gSmallFont) {
        std::fprintf(stderr, "fuzz: no font at %s\n", MORAPLEX_SOURCE_DIR "/world/font.ttf");
        std::exit(1);
    }
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/moraplex-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::exit(1);
    gScratch = pattern;
    // Registered as soon as the folder exists, so the later std::exit calls remove it too.
    std::atexit(RemoveScratch);
    char home[PATH_MAX];
    if (!getcwd(home, sizeof home)) std::exit(1);
    gHome = home;
    MakePictures();
    gPlatform.showMessage = RecordMessage;
    gGame = NewGameState();
    if (!gGame) std::exit(1);
    gGame->textFont = gTextFont;
}

GameState& FreshGame() {
    GameState& g = *gGame;
    // This and the other freeing calls must come before the memset, which wipes the pointers they
    // work from.
    ResetRules(g);  // frees the pictures of the previous input
    // SetDrawSize closes the text font and opens another: the shared one is
    // then gone, so the game's current one is closed and the shared one
    // opened again.
    if (g.textFont != gTextFont) {
        if (g.textFont) TTF_CloseFont(g.textFont);
        gTextFont = TTF_OpenFont(MORAPLEX_SOURCE_DIR "/world/font.ttf", 18);
    }
    FreeHistory(g);  // the undo history of the previous input
    FreeStamps(g);   // the clipboard of the previous input
    std::memset(&g, 0, sizeof g);
    g.smallFont = gSmallFont;
    SetStartupValues(g);
    g.textFont = gTextFont;
    // Zero bytes are not an empty rule set: a free trigger slot, for one, is marked by -1. The
    // first call released the old rules, this one fills the cleared tables.
    ResetRules(g);
    ResetRandom();
    // Cleared last, so anything shown during the reset is not counted against the new input.
    gFuzzMessages.clear();
    return g;
}

void EnterScratch() {
    // Aborts on failure, since the input's relative paths would otherwise be looked up in the
    // wrong folder.
    if (chdir(gScratch.c_str()) != 0) std::abort();
    gInside = true;
}

void LeaveScratch() {
    gInside = false;
    if (chdir(gHome.c_str()) != 0) std::abort();
}

const std::string& ScratchPath() { return gScratch; }

void WriteScratchFile(const std::string& name, const std::string& content) {
    std::string path = gScratch + "/" + name;
    // The absolute path lets targets call this before or after EnterScratch. If the open fails,
    // the function returns silently and records nothing for removal.
    FILE* file = __real_fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    gWritten.push_back(path);
}

void RemoveScratchFiles() {
    for (const std::string& path : gWritten) unlink(path.c_str());
    gWritten.clear();
}

std::string SafeFileName(const std::string& raw) {
    std::string name;
    for (char c : raw) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        // Unusable bytes are dropped, not replaced: "a/b c.png" becomes "abc.png". Whatever
        // follows the 40th kept byte is dropped as well.
        if (plain && name.size() < 40) name.push_back(c);
    }
    // "img" is taken by the folder of pictures, and the two dot names are directories.
    if (name == "." || name == ".." || name == "img") return "";
    return name;
}

void FuzzFail(const char* file, int line, const char* condition, const char* format, ...) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", file, line, condition);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    for (const std::string& m : gFuzzMessages) std::fprintf(stderr, "  message: %s\n", m.c_str());
    std::abort();
}

void CheckRuleInvariants(const GameState& g) {
    // The last index in use, not a count, so -1 stands for an empty table. The picture and include
    // counts below may equal their maximum for the same reason that an index may not.
    FuzzCheck(LastElement(g) >= -1 && LastElement(g) <= kMaxConfigElement, "lastElement %d", LastElement(g));
    FuzzCheck(LastGroup(g) >= -1 && LastGroup(g) <= kMaxConfigGroup, "lastGroup %d", LastGroup(g));
    FuzzCheck(g.pictureCount >= 0 && g.pictureCount <= kMaxPictures, "pictureCount %d", g.pictureCount);
    FuzzCheck(g.includeCount >= 0 && g.includeCount <= kMaxIncludes, "includeCount %d", g.includeCount);
    for (int i = 0; i < g.includeCount; ++i)
        FuzzCheck(strnlen(g.includedFiles[i], kIncludeNameSize) < kIncludeNameSize, "include %d unterminated", i);
    for (int e = 0; e < kElementCount; ++e) {
        FuzzCheck(strnlen(g.elementName[e], kNameSize) < kNameSize, "element %d name unterminated", e);
        FuzzCheck(strnlen(g.groupName[e], kNameSize) < kNameSize, "group %d name unterminated", e);
        // The slot after the last possible interaction must hold 0, so that a loop running until a
        // zero rate ends even when the list is full.
        FuzzCheck(g.interactionRate[e][kMaxInteractions] == 0, "element %d has no end mark", e);
        for (int k = 0; k < kMaxInteractions && g.interactionRate[e][k] != 0; ++k) {
            const int fields[4] = {g.interactionWith[e][k], g.interactionInto[e][k], g.interactionAnd[e][k],
                                   g.interactionNot[e][k]};
            for (int f : fields) FuzzCheck(f >= -1 && f < kElementCount, "interaction %d/%d holds %d", e, k, f);
        }
    }
    // Used triggers must form one unbroken run from slot 0. With events 3, -1, 5 the check fails
    // at slot 2, because slot 1 was already free.
    bool ended = false;
    for (int t = 0; t < kTriggerSlots; ++t) {
        const Trigger& trigger = g.trigger[t];
        if (trigger.triggerEvent == -1) {
            ended = true;
            continue;
        }
        FuzzCheck(!ended, "trigger %d follows a free slot", t);
        FuzzCheck(trigger.triggerEvent >= 0 && trigger.triggerEvent < kEventSlots, "trigger %d event %d", t,
                  trigger.triggerEvent);
        FuzzCheck(g.eventName[trigger.triggerEvent][0] != 0, "trigger %d names an empty event", t);
        if (trigger.triggerAction == kActionDrawLine)
            FuzzCheck(trigger.triggerValue >= 0 && trigger.triggerValue < kElementCount, "trigger %d draws %d", t,
                      trigger.triggerValue);
        // For a timer the first argument is itself an event index, so it needs the same bound as
        // triggerEvent.
        if (trigger.triggerAction == kActionTimer)
            FuzzCheck(trigger.triggerArgs[0] >= 0 && trigger.triggerArgs[0] < kEventSlots, "trigger %d fires %d", t,
                      trigger.triggerArgs[0]);
    }
    for (int i = 0; i < kEventSlots; ++i)
        FuzzCheck(strnlen(g.eventName[i], kEventNameSize) < kEventNameSize, "event %d unterminated", i);
    for (int b = 0; b < kButtonIds; ++b) {
        // These two slots are not held to the picture range; the others hold -1 or a valid picture
        // index.
        if (b == kLastGroupSlot || b == kLastElementSlot) continue;
        FuzzCheck(g.buttonPicture[b] >= -1 && g.buttonPicture[b] < kMaxPictures, "buttonPicture[%d] = %d", b,
                  g.buttonPicture[b]);
    }
    FuzzCheck(g.drawtype1 >= 0 && g.drawtype1 < kElementCount, "drawtype1 %d", g.drawtype1);
    FuzzCheck(g.drawtype2 >= 0 && g.drawtype2 < kElementCount, "drawtype2 %d", g.drawtype2);
    FuzzCheck(g.drawtype3 >= 0 && g.drawtype3 < kElementCount, "drawtype3 %d", g.drawtype3);
}

void CheckDerivedTables(const GameState& g) {
    for (int e = 0; e < kElementCount; ++e) {
        FuzzCheck(g.sprayDivisor[e] > 0, "sprayDivisor[%d] = %d", e, g.sprayDivisor[e]);
        FuzzCheck(g.flowDivisor[e] > 0, "flowDivisor[%d] = %d", e, g.flowDivisor[e]);
        // Only elements whose weight is not kImmobile are held to this; reaching kImmobile would
        // put a mobile element's chance level with the Wall's, which the last check requires to be
        // exactly that value.
        if (g.moveWeight[e] != kImmobile)
            FuzzCheck(g.moveChance[e] < kImmobile, "moveChance[%d] = %d passes walls", e, g.moveChance[e]);
        for (int n = 0; n < kElementCount; ++n)
            FuzzCheck(g.displaceChance[e][n] >= 0, "displaceChance[%d][%d] = %d", e, n, g.displaceChance[e][n]);
    }
    FuzzCheck(g.moveChance[kWall] == kImmobile, "a Wall can move");
}
