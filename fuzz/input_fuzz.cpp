// Clicks, drags, keys, wheel turns and resizes on a small world with
// arbitrary drawing settings.
//
// The settings a configuration may give without any bound (speed, draw
// size, tool, brush sizes, random brush density, the selected elements and
// group) are taken from the input, then a sequence of input events goes
// through the main loop's own dispatch, with the held buttons and modifier
// keys reported through the platform hooks. The save and load commands get
// file names inside the scratch folder, so saved games are written and read
// back for real; stamps saved with S go to the scratch folder's stamps/.
// After every event the frame around the playfield must be
// intact and the screen must match the playfield size.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "sim/sim.h"

namespace {

const char* const kWorld =
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 HEX F0F0F0F0F0F0F0F00F0F0F0F0F0F0F0F 255 0 0\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Grit 238 214 175 30 0 1 1 0 Grit 10 Text Grit\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 File p.bmp\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Element Liquids Steam 200 200 220 -10 0 5 1 300 Water 20 Text Steam\n"
    "Element Liquids Lava 255 80 0 10 0 2 4 0 Lava 30 Text Lava\n"
    "Interaction Water Lava Steam Stone 3000\n"
    "Icon circle Text O\nIcon circle2 Text o\nIcon horizontal Text -\nIcon vertical Text |\n"
    "Icon random Text .\nIcon text Text T\nIcon size7 Text 7\nIcon size6 Text 6\nIcon size5 Text 5\n"
    "Icon size4 Text 4\nIcon size3 Text 3\nIcon size2 Text 2\nIcon size1 Text 1\nIcon size Text S\n"
    "Icon new Text N\nIcon save Text Sv\nIcon load Text Ld\nIcon config Text C\nIcon pause Text P\n"
    "Icon slow Text Sl\nIcon play Text Pl\nIcon fast Text F\nIcon gravity Text G\nIcon border Text B\n"
    "Icon turnright Text R\nIcon turnleft Text L\nIcon undo Text U\nIcon step Text St\n"
    "On Rain Draw Water Line 10 0 400 0\nOn Start Timer Rain 2\nOn Rain Timer Rain 3\n"
    "On Rain Move 0 0 30 30 -5 7\n";

// What the platform hooks report: the buttons held, the pointer, the
// modifier keys, and the answers of the file chooser.
struct Scripted {
    int mask;
    int x, y;
    int modifiers;
    std::string file;  // "" cancels the chooser
} gScripted;

int ScriptedMouse(int* x, int* y) {
    *x = gScripted.x;
    *y = gScripted.y;
    return gScripted.mask;
}
int ScriptedModifiers() { return gScripted.modifiers; }
bool ScriptedChooser(const char*, const char*, int, std::string* path) {
    if (gScripted.file.empty()) return false;
    *path = gScripted.file;
    return true;
}

int SomeInt(FuzzedDataProvider& in, int low, int high) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return in.ConsumeIntegral<int>();
        case 1: return in.PickValueInArray({INT32_MIN, INT32_MAX, -1, 0, 1, 2000, 65535, 65536, 1000000});
        default: return in.ConsumeIntegralInRange<int>(low, high);
    }
}

void CheckScreen(const GameState& g, const char* after) {
    FuzzCheck(g.screen != nullptr, "no screen after %s", after);
    FuzzCheck(g.screen->w == g.playfieldWidth + kWindowExtraWidth &&
                  g.screen->h == g.playfieldHeight + kWindowExtraHeight,
              "screen %dx%d for a %dx%d playfield after %s", g.screen->w, g.screen->h, g.playfieldWidth,
              g.playfieldHeight, after);
    Cells c = PlayfieldCells(g);
    uint8_t edge = g.borderClosed ? kWall : kVoid;
    for (int y = -1; y <= c.height; ++y)
        FuzzCheck(c.at(-1, y) == kWall && c.at(c.width, y) == kWall, "side frame at row %d of %dx%d is %d/%d after %s", y, c.width, c.height,
                  c.at(-1, y), c.at(c.width, y), after);
    for (int x = 0; x < c.width; ++x)
        FuzzCheck(c.at(x, -1) == edge && c.at(x, c.height) == edge, "top/bottom frame at column %d is %d/%d after %s",
                  x, c.at(x, -1), c.at(x, c.height), after);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    gPlatform.mouseState = ScriptedMouse;
    gPlatform.modState = ScriptedModifiers;
    gPlatform.chooseFile = ScriptedChooser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    gScripted = Scripted{0, 0, 0, 0, ""};
    EnterScratch();
    GameState& g = FreshGame();  // fresh stroke points and mouse masks too
    SetTextFontPath(g, MORAPLEX_SOURCE_DIR "/world/font.ttf");
    if (!ReadConfig(g, "world.cfg", kWorld)) std::abort();

    g.speed = SomeInt(in, 0, 200);
    g.drawsize = SomeInt(in, 0, 100);
    g.drawbrush = SomeInt(in, 0, kToolCount - 1);
    for (int& size : g.brushSize) size = SomeInt(in, 0, 100);
    g.randomBrush = SomeInt(in, 0, 181);
    g.drawtype1 = in.ConsumeIntegralInRange<int>(0, 255);
    g.drawtype2 = in.ConsumeIntegralInRange<int>(0, 255);
    g.drawtype3 = in.ConsumeIntegralInRange<int>(0, 255);
    g.drawgroup = in.ConsumeIntegralInRange<int>(0, 255);
    g.sizeSlider = in.ConsumeBool();
    g.borderClosed = in.ConsumeBool();
    int width = in.ConsumeIntegralInRange<int>(1, 200);
    int height = in.ConsumeIntegralInRange<int>(1, 200);
    if (!SetPlayfieldSize(g, width, height)) std::abort();
    RedrawMenu(g);
    int start = FindEvent(g, "Start");
    if (start >= 0) RunEvent(g, start);
    CheckScreen(g, "start-up");

    LoopState loop{};
    loop.tickGranularity = 1;
    const char* const kFiles[] = {"", "a.png", "b.bmp", "c", "img", "d.PNG", "missing.png"};
    int events = in.ConsumeIntegralInRange<int>(1, 48);
    for (int i = 0; i < events && in.remaining_bytes() > 0; ++i) {
        gScripted.modifiers = in.ConsumeBool() ? 0 : in.PickValueInArray<int>({kModShift, kModCtrl, kModAlt,
                                                                            kModCtrl | kModAlt, 0x1000, 0x2000});
        gScripted.file = in.PickValueInArray(kFiles);
        SDL_Event event{};
        const char* what = "";
        // Resizes are rare and mostly small: each one reopens the window,
        // which costs more than everything else together.
        int kind = in.ConsumeIntegralInRange<int>(0, 11);
        if (kind == 3 && in.ConsumeBool()) kind = 4;
        if (kind > 5) kind = kind % 3;
        switch (kind) {
            case 0: {  // a press, where buttons and the playfield are
                event.type = SDL_MOUSEBUTTONDOWN;
                event.button.button = static_cast<Uint8>(in.ConsumeIntegralInRange<int>(1, 5));
                bool anywhere = in.ConsumeIntegralInRange<int>(0, 9) == 0;
                event.button.x = static_cast<Uint16>(anywhere ? in.ConsumeIntegral<uint16_t>()
                                                              : in.ConsumeIntegralInRange<int>(0, g.screen->w));
                event.button.y = static_cast<Uint16>(anywhere ? in.ConsumeIntegral<uint16_t>()
                                                              : in.ConsumeIntegralInRange<int>(0, g.screen->h));
                int buttonMask[6] = {0, 1, 2, 4, 0, 0};
                gScripted.mask = buttonMask[event.button.button] | (in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int>(0, 7));
                gScripted.x = event.button.x;
                gScripted.y = event.button.y;
                DispatchEvent(g, loop, event);
                what = "a press";
                break;
            }
            case 1: {  // the button still held, the pointer somewhere
                gScripted.mask = in.ConsumeIntegralInRange<int>(0, 7);
                gScripted.x = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-50, g.screen->w + 50);
                gScripted.y = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-50, g.screen->h + 50);
                if (MouseButtons(g, &loop.pointerX, &loop.pointerY) != 0) HandlePointer(g, loop.pointerX, loop.pointerY, false);
                what = "a drag";
                break;
            }
            case 2:
                event.type = SDL_KEYDOWN;
                event.key.keysym.unicode = in.ConsumeIntegral<uint16_t>();
                // The player tools' keys: symbols without a character, and
                // the letters with and without modifiers.
                if (in.ConsumeBool()) {
                    event.key.keysym.sym = static_cast<SDLKey>(in.PickValueInArray<int>(
                        {SDLK_F1, SDLK_F11, SDLK_INSERT, SDLK_z, SDLK_y, SDLK_e, SDLK_f, SDLK_i, SDLK_SPACE,
                         SDLK_c, SDLK_x, SDLK_v, SDLK_r, SDLK_s, SDLK_k, SDLK_ESCAPE, SDLK_DELETE, SDLK_PAGEUP,
                         SDLK_PAGEDOWN}));
                    event.key.keysym.mod = static_cast<SDLMod>(in.PickValueInArray<int>(
                        {0, KMOD_LCTRL, KMOD_LSHIFT, KMOD_LCTRL | KMOD_LSHIFT, KMOD_LALT}));
                }
                DispatchEvent(g, loop, event);
                what = "a key";
                break;
            case 3:
                event.type = SDL_VIDEORESIZE;
                event.resize.w = in.ConsumeIntegralInRange<int>(-10, in.ConsumeBool() ? 2100 : 560);
                event.resize.h = in.ConsumeIntegralInRange<int>(-10, in.ConsumeBool() ? 2100 : 560);
                DispatchEvent(g, loop, event);
                what = "a resize";
                break;
            case 4:
                TickTimers(g);
                SimulationStep(g);
                what = "a step";
                break;
            default:
                gScripted.mask = 0;
                // As the main loop does once no button is held: a
                // selection's drag ends (copied, cut or saved as a stamp).
                StampButtonsUp(g);
                what = "a release";
                break;
        }
        CheckScreen(g, what);
    }
    LeaveScratch();
    RemoveScratchFiles();
    // Saved games written by the commands.
    for (const char* name : {"a.png", "b.bmp", "c", "d.PNG"}) unlink((ScratchPath() + "/" + name).c_str());
    // Stamps saved with S.
    const std::string stamps = ScratchPath() + "/stamps";
    for (const std::string& name : ListStamps(stamps)) unlink((stamps + "/" + name).c_str());
    rmdir(stamps.c_str());
    return 0;
}
