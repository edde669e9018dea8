// SimulationStep on the largest playfield a window can have (1920 x 1905):
// empty, and with its lower half full of falling and flowing elements; and
// a memcpy of the same bytes as the yardstick for the empty scan.
//
// Counters, from the thread's CPU time (so other load on the machine does not
// count): ns_per_cell is the step's time over all cells; ns_per_visit is its
// time over the particles (non-empty, non-inert cells) at the start of each
// step, which is what the step visits (revisits of particles that moved
// ahead of the scan aside).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <random>
#include <vector>

#include "app/app.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

namespace {

double ThreadNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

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

long CountParticles(const GameState& g) {
    Cells c = PlayfieldCells(g);
    long n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint8_t e = c.at(x, y);
            n += e != 0 && !(g.moveWeight[e] == kImmobile && g.deathChance[e] == 0);
        }
    return n;
}

void Report(benchmark::State& state, double ns, long visits) {
    const double cells = static_cast<double>(kWidth) * kHeight * state.iterations();
    state.counters["ns_per_cell"] = ns / cells;
    if (visits > 0) state.counters["ns_per_visit"] = ns / static_cast<double>(visits);
}

void BM_StepEmpty(benchmark::State& state) {
    EnsureSdl();
    GameState* g = BenchGame();
    if (!g) {
        state.SkipWithError("no screen");
        return;
    }
    double ns = 0;
    for (auto _ : state) {
        double t0 = ThreadNanoseconds();
        SimulationStep(*g);
        ns += ThreadNanoseconds() - t0;
    }
    Report(state, ns, 0);
    FreeGame(g);
}
BENCHMARK(BM_StepEmpty)->Unit(benchmark::kMicrosecond);

// Each iteration steps a fresh copy of the half-filled scene: the measured
// work stays the same instead of settling as the run goes on.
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
    Cells c = PlayfieldCells(*g);
    const size_t bytes = static_cast<size_t>(c.pitch) * (c.height + 2);
    uint8_t* first = c.origin - c.pitch;
    std::vector<uint8_t> scene(first, first + bytes);
    std::vector<uint8_t> present(g->elementPresent, g->elementPresent + 256);
    const long particles = CountParticles(*g);

    double ns = 0;
    long visits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(first, scene.data(), bytes);
        std::memcpy(g->elementPresent, present.data(), 256);
        state.ResumeTiming();
        double t0 = ThreadNanoseconds();
        SimulationStep(*g);
        ns += ThreadNanoseconds() - t0;
        visits += particles;
    }
    Report(state, ns, visits);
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
    Report(state, ns, 0);
    FreeGame(g);
}
BENCHMARK(BM_MemcpyPlayfield)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
