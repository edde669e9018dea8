// The undo history at the largest playfield (1920 x 1905), on the shipped
// world's empty and dense scenes:
//
//   BM_TakeSnapshot/<scene>   time to keep one snapshot (the cost a stroke,
//                             "new", "load" or a turn pays before it starts);
//                             bytes_per_snapshot and snapshots_in_budget
//                             (how many such snapshots the 64 MB hold)
//   BM_Undo/<scene>           time of one undo: the playfield now is kept for
//                             redo, the snapshot unpacked into the cells
//   BM_RunningHistory/dense   30 snapshots of the dense scene taken 10 steps
//                             apart, as a player painting while it runs would
//                             leave them: steps_kept and history_mb
//
// The world and scenes are the source tree's (world/, bench/scenes/).
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "bench/bench_world.h"
#include "screen/tools.h"
#include "sim/sim.h"

namespace {

const std::string kWorld = MORAPLEX_SOURCE_DIR "/world";
const std::string kScenes = MORAPLEX_SOURCE_DIR "/bench/scenes";

GameState* OpenScene(benchmark::State& state, const char* name) {
    std::string reason;
    GameState* g = OpenBenchWorld(kWorld, &reason);
    if (!g || !LoadScene(*g, kScenes + "/" + name + ".png", &reason)) {
        state.SkipWithError(reason.c_str());
        if (g) CloseBenchWorld(g);
        return nullptr;
    }
    return g;
}


void BM_TakeSnapshot(benchmark::State& state, const char* name) {
    GameState* g = OpenScene(state, name);
    if (!g) return;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreeHistory(*g);  // an equal snapshot would not be kept twice
        state.ResumeTiming();
        SaveSnapshot(*g);
        bytes = GetHistoryStats(*g).bytes;
    }
    state.counters["bytes_per_snapshot"] = static_cast<double>(bytes);
    state.counters["cells"] = static_cast<double>(g->playfieldWidth) * g->playfieldHeight;
    if (bytes > 0) state.counters["snapshots_in_budget"] = static_cast<double>(kHistoryBudget / bytes);
    CloseBenchWorld(g);
}
BENCHMARK_CAPTURE(BM_TakeSnapshot, empty, "empty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TakeSnapshot, dense, "dense")->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state, const char* name) {
    GameState* g = OpenScene(state, name);
    if (!g) return;
    for (auto _ : state) {
        state.PauseTiming();
        FreeHistory(*g);
        SaveSnapshot(*g);
        PlayfieldCells(*g).at(0, 0) ^= 1;  // the action being undone
        state.ResumeTiming();
        UndoPlayfield(*g);
    }
    CloseBenchWorld(g);
}
BENCHMARK_CAPTURE(BM_Undo, empty, "empty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Undo, dense, "dense")->Unit(benchmark::kMillisecond);

void BM_RunningHistory(benchmark::State& state, const char* name) {
    GameState* g = OpenScene(state, name);
    if (!g) return;
    for (auto _ : state) {
        FreeHistory(*g);
        for (int round = 0; round < 30; ++round) {
            for (int step = 0; step < 10; ++step) SimulationStep(*g);
            SaveSnapshot(*g);
        }
    }
    HistoryStats stats = GetHistoryStats(*g);
    state.counters["steps_kept"] = stats.undoSteps;
    state.counters["history_mb"] = static_cast<double>(stats.bytes) / (1 << 20);
    CloseBenchWorld(g);
}
BENCHMARK_CAPTURE(BM_RunningHistory, dense, "dense")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
