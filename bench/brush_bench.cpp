// Painting at the largest playfield (1920 x 1905) on the shipped world's
// dense scene: a Ctrl line from corner to corner, the costliest stroke a
// player makes at large sizes, with and without "paint only into empty
// cells" (the mode should cost about what plain painting costs).
//
//   BM_CtrlLine/size:S/empty_only:E   one corner-to-corner Ctrl line of the
//                                     circle brush at size S, mode E (0 off)
//
// The world and scene are the source tree's (world/, bench/scenes/).
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "services/platform.h"
#include "bench/bench_world.h"
#include "screen/screen.h"
#include "screen/tools.h"

namespace {

const std::string kWorld = MORAPLEX_SOURCE_DIR "/world";
const std::string kScenes = MORAPLEX_SOURCE_DIR "/bench/scenes";

int CtrlHeld() { return kModCtrl; }

void BM_CtrlLine(benchmark::State& state) {
    std::string reason;
    GameState* g = OpenBenchWorld(kWorld, &reason);
    if (!g || !LoadScene(*g, kScenes + "/dense.png", &reason)) {
        state.SkipWithError(reason.c_str());
        if (g) CloseBenchWorld(g);
        return;
    }
    auto modState = gPlatform.modState;
    gPlatform.modState = CtrlHeld;
    g->drawbrush = kToolCircle;
    g->drawsize = static_cast<int>(state.range(0));
    g->tools.emptyOnly = state.range(1) != 0;
    const int x0 = 40, y0 = 40;
    const int x1 = 40 + g->playfieldWidth - 1, y1 = 40 + g->playfieldHeight - 1;
    // Alternating elements, so every line writes cells again.
    int element = 1;
    for (auto _ : state) {
        SetStrokePoints(*g, x0, y0);
        element = element == 1 ? 2 : 1;
        PaintStroke(*g, x1, y1, element, false);
    }
    gPlatform.modState = modState;
    CloseBenchWorld(g);
}
BENCHMARK(BM_CtrlLine)
    ->ArgNames({"size", "empty_only"})
    ->ArgsProduct({{200, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
