// What recording costs the main loop: the same ticks of a scene with and
// without a recording running, at 420 x 420 (reactions) and 1920 x 1905
// (dense, busy). Each iteration is one pass of the loop that runs a tick:
// timers, the step, and the hooks a pass calls (tick, speed, pass end),
// which while recording append records and take a checksum of the cells
// every kChecksumInterval ticks.
//
//   BM_LoopTicks/<scene>/0   without a recording
//   BM_LoopTicks/<scene>/1   while recording
//
// The recording must keep at least 95 % of the ticks per second: compare
// the two rows' ticks_per_s.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "services/recording.h"
#include "app/replay.h"
#include "bench/bench_world.h"
#include "sim/sim.h"

namespace {

const std::string kWorld = MORAPLEX_SOURCE_DIR "/world";
const std::string kScenes = MORAPLEX_SOURCE_DIR "/bench/scenes";

void BM_LoopTicks(benchmark::State& state, const char* name) {
    std::string reason;
    GameState* g = OpenBenchWorld(kWorld, &reason);
    if (!g || !LoadScene(*g, kScenes + "/" + name + ".png", &reason)) {
        state.SkipWithError(reason.c_str());
        if (g) CloseBenchWorld(g);
        return;
    }
    const bool recording = state.range(0) != 0;
    if (recording) {
        // The recorder as StartRecording leaves it, without its file.
        Recorder* r = new Recorder();
        r->mode = kRecorderRecording;
        r->lastSpeed = g->speed;
        r->body.reserve(1 << 20);
        g->recorder = r;
    }
    const PointerSample idle{};
    for (auto _ : state) {
        TickTimers(*g);
        SimulationStep(*g);
        RecordTick(*g, true);
        RecordSpeed(*g);
        RecordPassEnd(*g, idle, 0, false);
    }
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    if (recording) state.counters["recorded_bytes"] = static_cast<double>(g->recorder->body.size());
    DiscardRecorder(*g);
    CloseBenchWorld(g);
}

void Both(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0); }

BENCHMARK_CAPTURE(BM_LoopTicks, reactions, "reactions")->Apply(Both);
BENCHMARK_CAPTURE(BM_LoopTicks, dense, "dense")->Apply(Both);
BENCHMARK_CAPTURE(BM_LoopTicks, busy, "busy")->Apply(Both);

}  // namespace
