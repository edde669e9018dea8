// SimulationStep timed on the largest playfield a window can have
// (1920 x 1905) and on a small one full of reactions.
//
//   BM_Scene/empty      the shipped world, nothing on the playfield; reports
//                       memcpy_ratio: the step's time over a memcpy of the
//                       playfield's bytes, timed alternately in the same run
//   BM_Scene/dense      the shipped world's dense scene (bench/scenes)
//   BM_Scene/reactions  the shipped world's 420 x 420 reaction scene
//   BM_Scene/busy       the shipped world's busy mix on 1920 x 1905: half
//                       the cells full, nearly every particle moving
//   BM_Scene/plain_busy the plain world's (bench/plain_world) busy mix:
//                       the same, with few interactions
//   BM_Scene/plain_settled
//                       the plain world's settled layers with specks
//   BM_Scene/flood_busy the flooded world's (bench/flood_world) field as
//                       painted: a pool of two stirring liquids, shot
//                       raining into it, burning timber
//   BM_First30/SCENE    the first 30 steps after each 1920 x 1905 scene is
//                       loaded, per step: what a player feels when a
//                       full field starts to fall
//   BM_StepHalfFull     a few made-up elements, the lower half full: cells
//                       drawn at random (mixed:1) or in bands (mixed:0)
//   BM_MemcpyPlayfield  the yardstick on its own
//
// Counters, from the thread's CPU time (so other load on the machine does not
// count): ns_per_cell is the step's time over all cells; ns_per_visit is its
// time over the particles (non-empty, non-inert cells) at the start of each
// step, which is what the step visits (revisits of particles that moved
// ahead of the scan aside); steps_per_s is how many such steps one core runs
// in a second; steps_per_s_wall the same by the wall clock, which counts
// time the thread waited for a core too (the game's status line counts so).
//
// Each iteration steps a fresh copy of its scene, so the work stays the same
// instead of settling as the run goes on.
//
// Besides the benchmark flags, moraplex_bench takes:
//   --world=DIR          the world folder (default: the source tree's world/)
//   --scenes=DIR         where its scenes are (default: bench/scenes/)
//   --plain-world=DIR    the plain world's folder, its scenes in DIR/scenes
//                        (default: bench/plain_world/)
//   --flood-world=DIR    the flooded world's folder, its scenes in DIR/scenes
//                        (default: bench/flood_world/)
//   --decide=KIND        how visits decide: auto (row by row, the default),
//                        branches or selects (see sim/step.h)
//   --write-scenes       make the scenes anew in the scenes folders and exit
//   --write-scenes=NAME  make only scene NAME anew and exit
//   --read-fps=FILE.bmp  print the FPS figure of a picture of the game
//                        window's status line (see status_reader.h) and exit
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "services/platform.h"
#include "bench/bench_world.h"
#include "bench/status_reader.h"
#include "sim/sim.h"
#include "sim/step.h"
#include "tests/support/test_support.h"

namespace {

BenchPaths gPaths = DefaultBenchPaths();

double ThreadNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

double WallNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// A copy of the playfield's rows, frame rows included, and of the presence
// table: what each iteration starts from.
struct Snapshot {
    std::vector<uint8_t> cells;
    std::vector<uint8_t> present;

    void take(const GameState& g) {
        const Cells c = PlayfieldCells(g);
        const uint8_t* first = c.origin - c.pitch;
        cells.assign(first, first + static_cast<size_t>(c.pitch) * (c.height + 2));
        present.assign(g.elementPresent, g.elementPresent + kElementCount);
    }
    void restore(GameState& g) const {
        const Cells c = PlayfieldCells(g);
        std::memcpy(c.origin - c.pitch, cells.data(), cells.size());
        std::memcpy(g.elementPresent, present.data(), present.size());
    }
};

void Report(benchmark::State& state, const GameState& g, double ns, long visits) {
    const double cells = static_cast<double>(g.playfieldWidth) * g.playfieldHeight * state.iterations();
    state.counters["ns_per_cell"] = ns / cells;
    if (visits > 0) state.counters["ns_per_visit"] = ns / static_cast<double>(visits);
    if (ns > 0) state.counters["steps_per_s"] = 1e9 * static_cast<double>(state.iterations()) / ns;
}

// --- The reference scenes of both worlds ------------------------------------

void BM_Scene(benchmark::State& state, const char* name) {
    std::string reason = std::string("no scene ") + name;
    const BenchScene* scene = FindBenchScene(name);
    GameState* g = scene ? OpenBenchWorld(gPaths.world[scene->world], &reason) : nullptr;
    if (!g || !LoadScene(*g, gPaths.scene(*scene), &reason)) {
        state.SkipWithError(reason.c_str());
        CloseBenchWorld(g);
        return;
    }
    const bool empty = std::strcmp(name, "empty") == 0;
    Snapshot start;
    start.take(*g);
    // One step first, so the inert table is this scene's.
    SimulationStep(*g);
    const long particles = CountVisits(*g);
    start.restore(*g);

    const Cells c = PlayfieldCells(*g);
    const size_t bytes = static_cast<size_t>(c.pitch) * c.height;
    std::vector<uint8_t> copy(empty ? bytes : 0);

    double ns = 0, memcpyNs = 0, wallNs = 0;
    long visits = 0;
    for (auto _ : state) {
        if (!empty) start.restore(*g);
        double w0 = WallNanoseconds();
        double t0 = ThreadNanoseconds();
        SimulationStep(*g);
        ns += ThreadNanoseconds() - t0;
        wallNs += WallNanoseconds() - w0;
        visits += particles;
        if (empty) {
            t0 = ThreadNanoseconds();
            std::memcpy(copy.data(), c.origin, bytes);
            benchmark::ClobberMemory();
            memcpyNs += ThreadNanoseconds() - t0;
        }
    }
    Report(state, *g, ns, visits);
    if (wallNs > 0) state.counters["steps_per_s_wall"] = 1e9 * static_cast<double>(state.iterations()) / wallNs;
    if (empty && memcpyNs > 0) state.counters["memcpy_ratio"] = ns / memcpyNs;
    state.counters["particles"] = static_cast<double>(particles);
    CloseBenchWorld(g);
}
BENCHMARK_CAPTURE(BM_Scene, empty, "empty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, dense, "dense")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, reactions, "reactions")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, busy, "busy")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, plain_busy, "plain_busy")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, plain_settled, "plain_settled")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Scene, flood_busy, "flood_busy")->Unit(benchmark::kMicrosecond);

// The first 30 steps from the loaded scene, every iteration again from the
// scene: the second after a player lets a full field go, in which much of
// the field changes character from step to step. Per step.
constexpr int kFirstSteps = 30;

void BM_First30(benchmark::State& state, const char* name) {
    std::string reason = std::string("no scene ") + name;
    const BenchScene* scene = FindBenchScene(name);
    GameState* g = scene ? OpenBenchWorld(gPaths.world[scene->world], &reason) : nullptr;
    if (!g || !LoadScene(*g, gPaths.scene(*scene), &reason)) {
        state.SkipWithError(reason.c_str());
        CloseBenchWorld(g);
        return;
    }
    Snapshot start;
    start.take(*g);
    const bool scanFromRight = g->scanFromRight;
    double ns = 0, wallNs = 0;
    for (auto _ : state) {
        start.restore(*g);
        g->scanFromRight = scanFromRight;
        double w0 = WallNanoseconds();
        double t0 = ThreadNanoseconds();
        for (int i = 0; i < kFirstSteps; ++i) SimulationStep(*g);
        ns += ThreadNanoseconds() - t0;
        wallNs += WallNanoseconds() - w0;
    }
    const double steps = static_cast<double>(state.iterations()) * kFirstSteps;
    if (ns > 0) state.counters["ms_per_step"] = ns / steps / 1e6;
    if (ns > 0) state.counters["steps_per_s"] = 1e9 * steps / ns;
    if (wallNs > 0) state.counters["steps_per_s_wall"] = 1e9 * steps / wallNs;
    CloseBenchWorld(g);
}
BENCHMARK_CAPTURE(BM_First30, dense, "dense")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_First30, busy, "busy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_First30, plain_busy, "plain_busy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_First30, plain_settled, "plain_settled")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_First30, flood_busy, "flood_busy")->Unit(benchmark::kMillisecond);

// --- Made-up elements ------------------------------------------------------------

constexpr int kWidth = 1920;
constexpr int kHeight = 1905;

struct Element {
    int weight, spray, slide, viscosity;
};

// A game with the frame drawn (closed border: nothing leaves the world) and
// a few elements: 1 sand, 2 water, 3 oil, 4 gas, 5 stone.
GameState* BenchGame() {
    GameState* g = MakeGame(nullptr, kWidth, kHeight);
    if (!g) return nullptr;
    g->borderClosed = 1;
    Cells c = PlayfieldCells(*g);
    for (int y = -1; y <= c.height; ++y) c.at(-1, y) = c.at(c.width, y) = kWall;
    for (int x = 0; x < c.width; ++x) c.at(x, -1) = c.at(x, c.height) = kWall;
    const Element elements[] = {{1, 0, 0, 1}, {600, 1, 1, 2}, {300, 0, 6, 1}, {200, 0, 4, 3}, {-200, 0, 3, 1}, {0, 0, 0, 1}};
    for (int e = 0; e < 6; ++e) {
        g->elementWeight[e] = elements[e].weight;
        g->elementSpray[e] = elements[e].spray;
        g->elementSlide[e] = elements[e].slide;
        g->elementViscosity[e] = elements[e].viscosity;
        g->elementDeathRate[e] = 0;
    }
    BuildRuleTables(*g);
    return g;
}

// The lower half: either every cell drawn at random from sand, water, oil,
// gas and some stone (the hardest case for prediction), or the same
// elements in bands of 64 rows, heavy ones on top, as a player pours them.
void FillLowerHalf(GameState& g, bool mixed) {
    Cells c = PlayfieldCells(g);
    std::minstd_rand pick(7);
    const int bands[] = {1, 3, 2, 4, 1, 2};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int e = 0;
            if (y >= c.height / 2) {
                unsigned r = pick() % 20;
                if (mixed)
                    e = r < 7 ? 1 : r < 13 ? 2 : r < 17 ? 3 : r < 19 ? 4 : 5;
                else
                    e = r == 0 ? 5 : bands[(y / 64) % 6];
            }
            c.at(x, y) = static_cast<uint8_t>(e);
        }
    for (int e = 0; e < 6; ++e) g.elementPresent[e] = 1;
}

void BM_StepHalfFull(benchmark::State& state) {
    const bool mixed = state.range(0) != 0;
    EnsureSdl();
    GameState* g = BenchGame();
    if (!g) {
        state.SkipWithError("no screen");
        return;
    }
    FillLowerHalf(*g, mixed);
    // Let it run a little so that falling, sinking and flowing all happen.
    for (int i = 0; i < 20; ++i) SimulationStep(*g);
    Snapshot start;
    start.take(*g);
    const long particles = CountVisits(*g);

    double ns = 0;
    long visits = 0;
    for (auto _ : state) {
        start.restore(*g);
        double t0 = ThreadNanoseconds();
        SimulationStep(*g);
        ns += ThreadNanoseconds() - t0;
        visits += particles;
    }
    Report(state, *g, ns, visits);
    FreeGame(g);
}
BENCHMARK(BM_StepHalfFull)->ArgName("mixed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The yardstick: copying the playfield's rows (frame included) once.
void BM_MemcpyPlayfield(benchmark::State& state) {
    EnsureSdl();
    GameState* g = BenchGame();
    if (!g) {
        state.SkipWithError("no screen");
        return;
    }
    Cells c = PlayfieldCells(*g);
    const size_t bytes = static_cast<size_t>(c.pitch) * c.height;
    std::vector<uint8_t> copy(bytes);
    double ns = 0;
    for (auto _ : state) {
        double t0 = ThreadNanoseconds();
        std::memcpy(copy.data(), c.origin, bytes);
        benchmark::ClobberMemory();
        ns += ThreadNanoseconds() - t0;
    }
    Report(state, *g, ns, 0);
    FreeGame(g);
}
BENCHMARK(BM_MemcpyPlayfield)->Unit(benchmark::kMicrosecond);

// Takes our own flags out of argv; the rest is Google Benchmark's.
bool TakeFlag(const char* arg, const char* flag, std::string* value) {
    const size_t n = std::strlen(flag);
    if (std::strncmp(arg, flag, n) != 0) return false;
    if (arg[n] == '\0') return value == nullptr;
    if (arg[n] != '=' || value == nullptr) return false;
    *value = arg + n + 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool writeScenes = false;
    std::string onlyScene;
    std::string fpsPicture;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (TakeFlag(argv[i], "--world", &gPaths.world[kShippedWorld]) ||
            TakeFlag(argv[i], "--scenes", &gPaths.scenes[kShippedWorld]))
            continue;
        std::string plain, flood, decide;
        if (TakeFlag(argv[i], "--decide", &decide)) {
            const StepDecide kind = decide == "branches" ? kStepDecideBranches
                                    : decide == "selects" ? kStepDecideSelects
                                    : decide == "auto"    ? kStepDecideAuto
                                                          : static_cast<StepDecide>(-1);
            if (!SetStepDecide(kind)) {
                std::fprintf(stderr, "moraplex_bench: --decide takes auto, branches or selects, not %s\n",
                             decide.c_str());
                return 1;
            }
            continue;
        }
        if (TakeFlag(argv[i], "--plain-world", &plain)) {
            gPaths.world[kPlainWorld] = plain;
            gPaths.scenes[kPlainWorld] = plain + "/scenes";
            continue;
        }
        if (TakeFlag(argv[i], "--flood-world", &flood)) {
            gPaths.world[kFloodWorld] = flood;
            gPaths.scenes[kFloodWorld] = flood + "/scenes";
            continue;
        }
        if (TakeFlag(argv[i], "--read-fps", &fpsPicture)) continue;
        if (TakeFlag(argv[i], "--write-scenes", nullptr) || TakeFlag(argv[i], "--write-scenes", &onlyScene)) {
            writeScenes = true;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    if (writeScenes) return WriteScenes(gPaths, onlyScene) ? 0 : 1;
    if (!fpsPicture.empty()) {
        std::string reason;
        long fps = ReadStatusFps(gPaths.world[kShippedWorld] + "/font.ttf", fpsPicture, &reason);
        if (fps < 0) {
            std::fprintf(stderr, "moraplex_bench: %s\n", reason.c_str());
            return 1;
        }
        std::printf("%ld\n", fps);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
