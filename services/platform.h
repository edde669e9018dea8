// The platform layer: every service that depends on the clock, the random
// source, the window toolkit or the mouse and keyboard state goes through
// here, so that the core runs and is tested with no window at all.
//
// The hooks start with headless defaults (SDL's clock, messages on stderr,
// no toolkit). The game executable installs the wxWidgets versions
// (app/toolkit.cpp); tests install recording or scripted ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameState;

// Modifier bits as SDL 1.2 reports them (SDL_GetModState), kept here so the
// core can test them without including SDL.
enum : int {
    kModShift = 0x0003,
    kModCtrl = 0x00C0,
    kModAlt = 0x0300,
};

// File dialog styles understood by PlatformHooks::chooseFile.
enum FileDialogStyle : int {
    kFileSave = 1,       // save dialog, no overwrite prompt
    kFileOpen = 2,       // open dialog, file must exist
    kFileChangeDir = 4,  // the working directory follows the chosen file
};

struct PlatformHooks {
    // Modal message box titled "Moraplex" with an OK button.
    void (*showMessage)(const char* text);
    // Millisecond tick counter (SDL_GetTicks).
    unsigned (*tick)();
    // Wall-clock time in whole seconds.
    long (*wallSecond)();
    // Sleep for a number of milliseconds (SDL_Delay).
    void (*delay)(unsigned ms);
    // Keyboard modifier state, SDL_GetModState bits; 0 = no modifier active.
    int (*modState)();
    // Mouse buttons held, 1 left, 2 middle, 4 right; stores the position.
    int (*mouseState)(int* x, int* y);
    // Dispatch the toolkit's pending window messages (non-modal editor).
    void (*pumpToolkit)();
    // Tell the toolkit's last active window that all buttons are up.
    void (*releaseToolkitButtons)(bool force);
    // Modal file chooser; returns true with the chosen full path on OK.
    bool (*chooseFile)(const char* title, const char* wildcard, int style, std::string* path);
    // The "config" command: create, refill and show the Element Editor.
    void (*openEditor)(GameState& g);
    // The speed changed through the menu: move the editor's speed slider.
    void (*speedChanged)(GameState& g);
    // Window zoom: make the game window width x height real pixels, the
    // screen surface drawn stretched to fill it (whole multiples only, so
    // the pointer maps back exactly).
    void (*scaleWindow)(int width, int height);
    // The desktop's room for a window, pixels; false when unknown.
    bool (*desktopSize)(int* width, int* height);
    // Modal question titled "Moraplex" with Yes and No; true for Yes.
    bool (*confirm)(const char* text);
};

// The hooks in force. Replace single members; RestorePlatformDefaults puts
// the headless defaults back.
extern PlatformHooks gPlatform;
void RestorePlatformDefaults();

// SpawnDetached: starts the program argv[0] with these arguments in a
// process of its own that the caller never waits for (nor leaves behind as
// a zombie). False when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);

// ShowMessage: a modal box titled "Moraplex" with the text; returns when the
// user closes it. A null text shows an empty message.
void ShowMessage(const char* text);

// NextRandom: the next value 0..32767 of the program's one pseudo-random
// sequence (the C standard's portable rand() example, state starting at 1,
// never reseeded), so every run on every platform draws the same sequence.
int NextRandom();
// The generator behind NextRandom: state = state * kRandomMultiplier +
// kRandomIncrement (modulo 2^32), and the value drawn is bits 16..30 of the
// new state.
constexpr uint32_t kRandomMultiplier = 1103515245u;
constexpr uint32_t kRandomIncrement = 12345u;
// PlainRandomState: the generator's state, for a caller that steps the same
// sequence itself, several values at a time (the simulation step); null
// while a scripted source stands in for the generator.
uint32_t* PlainRandomState();
// Tests: restart the sequence from its first value.
void ResetRandom();
// Tests: draw from a scripted source instead (null restores the generator).
void SetRandomSource(int (*source)());

// ReleaseMouseButtons: make the last active window see all three mouse
// buttons released. Called with force set before every modal dialog opened
// from the game window: a button held when the dialog opened is released
// over the dialog, so the game window would never hear of it. Buttons
// released this way stay released for MouseButtons until SDL reports a new
// press of them.
void ReleaseMouseButtons(GameState& g, bool force);
// MouseButtons: buttons held (1 left, 2 middle, 4 right), minus those
// released by ReleaseMouseButtons and not pressed since, plus (for the first
// reading after it) a button whose press was just noted, even if it is
// already up again; stores the pointer.
int MouseButtons(GameState& g, int* x, int* y);
// Called by the event dispatch for every button press SDL reports.
void NoteButtonPressed(GameState& g, int sdlButton);

#ifdef __EMSCRIPTEN__
// The game in a web browser (app/platform_web.cpp).
// InstallBrowserHooks: messages on the page, SAVE as a download, LOAD and
// import through the browser's file picker, no sleeping, the Element Editor
// refused, window zoom by scaling the canvas.
void InstallBrowserHooks();
// RunBrowserChores: called between passes: hands a just-written saved game
// to the browser as a download, loads a file the picker delivered, and keeps
// the browser's storage of the world folder up to date.
void RunBrowserChores(GameState& g);
#endif
