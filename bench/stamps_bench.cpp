// Stamps at the largest playfield (1920 x 1905), on the shipped world's
// dense scene:
//
//   BM_CopyWholeField     Ctrl+C over the whole playfield
//   BM_PasteWholeField    one placement of that piece (empty cells skipped)
//   BM_TurnWholeField     R on that piece
//   BM_Thumbnails200      the library's pictures of 200 stamp files (each a
//                         piece of the dense scene, 40 to 400 cells a side),
//                         read from disk, mapped and shrunk: what opening
//                         and paging through a library of 200 stamps costs
//                         at most
//   BM_OpenLibrary200     K on those 200 stamps: the folder listed and the
//                         first page's pictures made (on a playfield this
//                         size the page holds all 200)
//
// The world and scenes are the source tree's (world/, bench/scenes/).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "formats/savegame.h"
#include "screen/stamps.h"
#include "screen/tools.h"

namespace {

const std::string kWorld = MORAPLEX_SOURCE_DIR "/world";
const std::string kScenes = MORAPLEX_SOURCE_DIR "/bench/scenes";

GameState* OpenDense(benchmark::State& state) {
    std::string reason;
    GameState* g = OpenBenchWorld(kWorld, &reason);
    if (!g || !LoadScene(*g, kScenes + "/dense.png", &reason)) {
        state.SkipWithError(reason.c_str());
        if (g) CloseBenchWorld(g);
        return nullptr;
    }
    return g;
}

void BM_CopyWholeField(benchmark::State& state) {
    GameState* g = OpenDense(state);
    if (!g) return;
    DecodedGame piece;
    for (auto _ : state) {
        CopyCells(*g, 0, 0, g->playfieldWidth - 1, g->playfieldHeight - 1, &piece);
        benchmark::DoNotOptimize(piece.cells.data());
    }
    state.counters["cells"] = static_cast<double>(piece.cells.size());
    CloseBenchWorld(g);
}
BENCHMARK(BM_CopyWholeField)->Unit(benchmark::kMillisecond);

void BM_PasteWholeField(benchmark::State& state) {
    GameState* g = OpenDense(state);
    if (!g) return;
    DecodedGame piece;
    CopyCells(*g, 0, 0, g->playfieldWidth - 1, g->playfieldHeight - 1, &piece);
    int written = 0;
    for (auto _ : state) written = PlaceStamp(*g, piece, 0, 0);
    state.counters["cells_written"] = written;
    CloseBenchWorld(g);
}
BENCHMARK(BM_PasteWholeField)->Unit(benchmark::kMillisecond);

void BM_TurnWholeField(benchmark::State& state) {
    GameState* g = OpenDense(state);
    if (!g) return;
    DecodedGame piece;
    CopyCells(*g, 0, 0, g->playfieldWidth - 1, g->playfieldHeight - 1, &piece);
    for (auto _ : state) TurnStamp(piece);
    CloseBenchWorld(g);
}
BENCHMARK(BM_TurnWholeField)->Unit(benchmark::kMillisecond);

void BM_Thumbnails200(benchmark::State& state) {
    GameState* g = OpenDense(state);
    if (!g) return;
    char folder[] = "/tmp/moraplex-stamps-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        CloseBenchWorld(g);
        return;
    }
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const int side = 40 + (i * 37) % 361;
        DecodedGame piece;
        CopyCells(*g, i * 7, i * 5, i * 7 + side - 1, i * 5 + side - 1, &piece);
        std::vector<uint8_t> bytes;
        std::string reason;
        paths.push_back(std::string(folder) + "/" + std::to_string(i) + ".png");
        if (!EncodeStamp(*g, piece, &bytes, &reason) || !WriteFileReplacing(paths.back().c_str(), bytes, &reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            DecodedGame full, thumbnail;
            std::string reason;
            if (ReadStamp(*g, path.c_str(), &full, &reason)) MakeThumbnail(full, kThumbnailSide, &thumbnail);
            benchmark::DoNotOptimize(thumbnail.cells.data());
        }
    }
    for (const std::string& path : paths) std::remove(path.c_str());
    rmdir(folder);
    state.counters["stamps"] = static_cast<double>(paths.size());
    CloseBenchWorld(g);
}
BENCHMARK(BM_Thumbnails200)->Unit(benchmark::kMillisecond);

void BM_OpenLibrary200(benchmark::State& state) {
    GameState* g = OpenDense(state);
    if (!g) return;
    char world[] = "/tmp/moraplex-world-XXXXXX";
    if (!mkdtemp(world)) {
        state.SkipWithError("no scratch folder");
        CloseBenchWorld(g);
        return;
    }
    std::snprintf(g->startFolder, sizeof g->startFolder, "%s", world);
    for (int i = 0; i < 200; ++i) {
        const int side = 40 + (i * 37) % 361;
        DecodedGame piece;
        CopyCells(*g, i * 7, i * 5, i * 7 + side - 1, i * 5 + side - 1, &piece);
        std::string path;
        if (!SaveStamp(*g, piece, StampFolder(*g), &path)) {
            state.SkipWithError("a stamp could not be saved");
            break;
        }
    }
    size_t shown = 0;
    for (auto _ : state) {
        StartStampMode(*g, kStampLibrary);
        shown = g->stamps.store ? g->stamps.store->library.size() : 0;
        LeaveStampMode(*g);
    }
    for (const std::string& name : ListStamps(StampFolder(*g))) std::remove((StampFolder(*g) + "/" + name).c_str());
    rmdir(StampFolder(*g).c_str());
    rmdir(world);
    state.counters["stamps"] = static_cast<double>(shown);
    CloseBenchWorld(g);
}
BENCHMARK(BM_OpenLibrary200)->Unit(benchmark::kMillisecond);

}  // namespace
