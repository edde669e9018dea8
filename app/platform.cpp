// Headless defaults of the platform hooks, the random sequence and the
// mouse-button release layer.
#include "app/platform.h"

#include <cstdio>
#include <ctime>

#include "SDL.h"
#include "app/game.h"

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

const PlatformHooks kDefaults = {
    StderrMessage, SdlTick, WallSecond, SdlDelay, SdlModState, SdlMouseState,
    NoPump,        NoRelease, NoFileDialog, NoEditor, NoEditor,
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
