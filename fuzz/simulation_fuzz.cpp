// The simulation on arbitrary rules and cells.
//
// The input chooses the switches, the properties of up to 246 elements,
// their interactions, a few scripted events (lines, moves, timers), the
// playfield size and its cells; then the rule tables are built and a few
// ticks run (timers, then a step). Afterwards every screen byte outside the
// playfield, the frame included, must be as it was, and the derived tables
// must still keep particles inside walls.
//
// Property and partner values stay in what a configuration or the editor
// can give: any int for numbers, -1 or a defined element for partners; the
// cells may hold any byte, as a loaded game can.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "fuzz/fuzz_support.h"
#include "screen/screen.h"
#include "sim/sim.h"

namespace {

// Mostly small, now and then anything: the interesting rules sit near 0 but
// the limits sit at the ends of the int range.
int SomeInt(FuzzedDataProvider& in, int low, int high) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return in.ConsumeIntegral<int>();
        case 1: return in.PickValueInArray({INT32_MIN, INT32_MAX, -1, 0, 1, 32768, 30487, 30488, -30488, 999999});
        default: return in.ConsumeIntegralInRange<int>(low, high);
    }
}

// -1 (All) or one of the defined elements.
int Partner(FuzzedDataProvider& in, int elements) { return in.ConsumeIntegralInRange<int>(-1, elements - 1); }

// The frame around the cells: Wall at the sides, the border's value above
// and below.
void FrameCells(GameState& g) {
    Cells c = PlayfieldCells(g);
    for (int y = -1; y <= c.height; ++y) c.at(-1, y) = c.at(c.width, y) = kWall;
    for (int x = 0; x < c.width; ++x) c.at(x, -1) = c.at(x, c.height) = g.borderClosed ? kWall : kVoid;
}

bool InsideCells(const GameState& g, int column, int row) {
    return column >= kFrameOffset && column < kFrameOffset + g.playfieldWidth && row >= kFrameOffset &&
           row < kFrameOffset + g.playfieldHeight;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    GameState& g = FreshGame();

    g.gravityOn = in.ConsumeBool();
    g.deathOn = in.ConsumeBool();
    g.interactionsOn = in.ConsumeBool();
    g.borderClosed = in.ConsumeBool();
    g.gravityDirection = in.ConsumeBool() ? 1 : -1;
    g.scanFromRight = in.ConsumeBool();

    int elements = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 12) : in.ConsumeIntegralInRange<int>(1, 246);
    for (int e = 0; e < elements; ++e) {
        g.elementWeight[e] = SomeInt(in, -1200, 1200);
        g.elementSpray[e] = SomeInt(in, 0, 20);
        g.elementSlide[e] = SomeInt(in, 0, 20);
        g.elementViscosity[e] = SomeInt(in, 1, 20);
        g.elementDeathRate[e] = SomeInt(in, 0, 32768);
        g.elementDieTo[e] = static_cast<uint8_t>(in.ConsumeIntegralInRange<int>(0, elements - 1));
        std::snprintf(g.elementName[e], kNameSize, "e%d", e);
    }
    LastElement(g) = elements - 1;

    int interactions = in.ConsumeIntegralInRange<int>(0, 60);
    for (int i = 0; i < interactions && elements > 1; ++i) {
        int l = in.ConsumeIntegralInRange<int>(1, elements - 1);
        int k = 0;
        while (k < kMaxInteractions && g.interactionRate[l][k] != 0) ++k;
        int rate = SomeInt(in, 0, 32768);
        if (k >= kMaxInteractions || rate == 0) continue;
        g.interactionRate[l][k] = rate;
        g.interactionWith[l][k] = Partner(in, elements);
        g.interactionInto[l][k] = Partner(in, elements);
        g.interactionAnd[l][k] = Partner(in, elements);
        g.interactionNot[l][k] = Partner(in, elements);
    }

    // A few events: lines, moves and timers, as the reader stores them.
    int events = in.ConsumeIntegralInRange<int>(0, 4);
    for (int e = 0; e < events; ++e) std::snprintf(g.eventName[e], kEventNameSize, "ev%d", e);
    int triggers = events ? in.ConsumeIntegralInRange<int>(0, 8) : 0;
    for (int t = 0; t < triggers; ++t) {
        Trigger& trigger = g.trigger[t];
        trigger.triggerEvent = in.ConsumeIntegralInRange<int>(0, events - 1);
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                trigger.triggerAction = kActionTimer;
                trigger.triggerValue = SomeInt(in, -2, 6);
                trigger.triggerArgs[0] = in.ConsumeIntegralInRange<int>(0, events - 1);
                break;
            case 1:
                trigger.triggerAction = kActionDrawLine;
                trigger.triggerValue = in.ConsumeIntegralInRange<int>(0, elements - 1);
                for (int a = 0; a < 4; ++a) trigger.triggerArgs[a] = in.ConsumeIntegralInRange<int>(-1000000, 1000000) / (in.ConsumeBool() ? 10000 : 1);
                break;
            case 2:
                trigger.triggerAction = kActionMove;
                for (int a = 0; a < 6; ++a) trigger.triggerArgs[a] = in.ConsumeIntegralInRange<int>(-1000000, 1000000) / (in.ConsumeBool() ? 10000 : 1);
                break;
            default:
                trigger.triggerAction = -1;  // an action cut off by the end of its file
                break;
        }
    }

    int width = in.ConsumeIntegralInRange<int>(1, 48);
    int height = in.ConsumeIntegralInRange<int>(1, 48);
    bool randomPresence = in.ConsumeBool();
    int ticks = in.ConsumeIntegralInRange<int>(1, 6);
    if (!SetPlayfieldSize(g, width, height)) return 0;
    FrameCells(g);
    Cells c = PlayfieldCells(g);
    std::vector<uint8_t> cells = in.ConsumeBytes<uint8_t>(static_cast<size_t>(width) * height);
    cells.resize(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) std::memcpy(&c.at(0, y), &cells[static_cast<size_t>(y) * width], width);
    if (randomPresence) {
        for (int e = 0; e < kElementCount; ++e) g.elementPresent[e] = in.ConsumeBool();
    } else {
        UpdatePresence(g);
    }
    BuildRuleTables(g);

    SDL_Surface* screen = g.screen;
    const uint8_t* pixels = static_cast<const uint8_t*>(screen->pixels);
    size_t bytes = static_cast<size_t>(screen->pitch) * screen->h;
    std::vector<uint8_t> before(pixels, pixels + bytes);

    if (events) RunEvent(g, 0);
    for (int t = 0; t < ticks; ++t) {
        TickTimers(g);
        SimulationStep(g);
    }

    FuzzCheck(g.screen == screen, "the step replaced the screen");
    for (size_t i = 0; i < bytes; ++i) {
        int row = static_cast<int>(i / screen->pitch), column = static_cast<int>(i % screen->pitch);
        if (InsideCells(g, column, row)) continue;
        FuzzCheck(pixels[i] == before[i], "screen byte (%d, %d) outside the %dx%d playfield changed from %d to %d",
                  column, row, width, height, before[i], pixels[i]);
    }
    CheckDerivedTables(g);
    return 0;
}
