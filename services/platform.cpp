// Headless defaults of the platform hooks, the random sequence and the
// mouse-button release layer.
#include "services/platform.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "SDL.h"
#include "services/game.h"

namespace {

void StderrMessage(const char* text) { std::fprintf(stderr, "Moraplex: %s\n", text ? text : ""); }
unsigned SdlTick() { return SDL_GetTicks(); }
long WallSecond() { return static_cast<long>(std::time(nullptr)); }
void SdlDelay(unsigned ms) { SDL_Delay(ms); }
int SdlModState() { return static_cast<int>(SDL_GetModState()); }

int SdlMouseState(int* x, int* y) {
    Uint8 held = SDL_GetMouseState(x, y);
    int mask = 0;
    if (held & SDL_BUTTON(SDL_BUTTON_LEFT)) mask |= 1;
    if (held & SDL_BUTTON(SDL_BUTTON_MIDDLE)) mask |= 2;
    if (held & SDL_BUTTON(SDL_BUTTON_RIGHT)) mask |= 4;
    return mask;
}

void NoPump() {}
void NoRelease(bool) {}
bool NoFileDialog(const char*, const char*, int, std::string*) { return false; }
void NoEditor(GameState&) {}
// Without a toolkit nobody can answer: nothing is confirmed.
bool NoConfirm(const char*) { return false; }

// The SDL 1.2 layer in use runs on SDL 2 and draws its screen surface
// through a renderer that stretches it to the window, mapping the pointer
// back to surface pixels. It hands out its SDL 2 window, and resizing that
// window is all a zoom needs. Looked up at run time: SDL 2's header cannot
// sit next to SDL 1.2's, and another SDL 1.2 simply has no zoom.
void Sdl2ScaleWindow(int width, int height) {
    typedef void* (*GetWindowFn)();
    typedef void (*WindowIntsFn)(void*, int, int);
    const int kCentred = 0x2FFF0000;  // SDL_WINDOWPOS_CENTERED
    auto getWindow = reinterpret_cast<GetWindowFn>(dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow"));
    WindowIntsFn setSize = nullptr, setPosition = nullptr;
    // Already loaded by the SDL 1.2 layer: this only finds it, and the
    // functions stay valid after the handle is closed.
    if (void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        setSize = reinterpret_cast<WindowIntsFn>(dlsym(sdl2, "SDL_SetWindowSize"));
        setPosition = reinterpret_cast<WindowIntsFn>(dlsym(sdl2, "SDL_SetWindowPosition"));
        dlclose(sdl2);
    }
    void* window = getWindow && setSize ? getWindow() : nullptr;
    if (!window) return;
    setSize(window, width, height);
    // Grown or shrunk around its old top-left corner the window would
    // reach past the screen: centre it again.
    if (setPosition) setPosition(window, kCentred, kCentred);
}

// The room SDL 2 gives windows on the first display (the desktop without
// its panels). Looked up at run time like the zoom above.
bool Sdl2DesktopSize(int* width, int* height) {
    struct Rect {
        int x, y, w, h;
    };
    typedef int (*BoundsFn)(int, Rect*);
    BoundsFn bounds = nullptr;
    if (void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        bounds = reinterpret_cast<BoundsFn>(dlsym(sdl2, "SDL_GetDisplayUsableBounds"));
        dlclose(sdl2);
    }
    Rect r{};
    if (!bounds || bounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
    *width = r.w;
    *height = r.h;
    return true;
}

const PlatformHooks kDefaults = {
    StderrMessage, SdlTick, WallSecond, SdlDelay, SdlModState, SdlMouseState,
    NoPump,        NoRelease, NoFileDialog, NoEditor, NoEditor, Sdl2ScaleWindow,
    Sdl2DesktopSize, NoConfirm,
};

uint32_t gRandomState = 1;
int (*gRandomSource)() = nullptr;

}  // namespace

PlatformHooks gPlatform = kDefaults;

void RestorePlatformDefaults() {
    gPlatform = kDefaults;
}

void ShowMessage(const char* text) { gPlatform.showMessage(text ? text : ""); }

int NextRandom() {
    if (gRandomSource) return gRandomSource();
    gRandomState = gRandomState * kRandomMultiplier + kRandomIncrement;
    return static_cast<int>((gRandomState / 65536u) % 32768u);
}

uint32_t* PlainRandomState() { return gRandomSource ? nullptr : &gRandomState; }

void ResetRandom() { gRandomState = 1; }

void SetRandomSource(int (*source)()) { gRandomSource = source; }

void ReleaseMouseButtons(GameState& g, bool force) {
    // The game window is SDL's: its button state is ours to mask. The
    // toolkit's windows are told through their own layer.
    if (force) g.input.releasedMask = 1 | 2 | 4;
    gPlatform.releaseToolkitButtons(force);
}

int MouseButtons(GameState& g, int* x, int* y) {
    int mask = gPlatform.mouseState(x, y);
    // A button that is really up no longer needs masking.
    g.input.releasedMask &= mask;
    // A click released before the game looked at the mouse (a quick tap, a
    // synthetic click) still counts as held for its own press.
    mask |= g.input.pressingMask;
    g.input.pressingMask = 0;
    return mask & ~g.input.releasedMask;
}

void NoteButtonPressed(GameState& g, int sdlButton) {
    int bit = sdlButton == 1 ? 1 : sdlButton == 2 ? 2 : sdlButton == 3 ? 4 : 0;
    g.input.releasedMask &= ~bit;
    g.input.pressingMask |= bit;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Two forks: the middle process ends at once, so the program is
    // adopted by init and nobody has to wait for it.
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0) {
            execv(args[0], args.data());
            _exit(127);
        }
        _exit(child < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
