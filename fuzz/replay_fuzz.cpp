// A recording's file on arbitrary bytes.
//
// The input is tried twice: as a whole file (header, packing, checksum),
// and as the records inside a sound file (packed and summed here, so that
// the fuzzer reaches the records). A recording that reads is then played
// back for a few hundred ticks into a small game. Whatever it holds, the
// reader gives a message or a recording whose records lie inside it, and
// the playback ends, diverges or is refused without a fault, leaving a
// screen that matches the playfield.
#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "app/replay.h"
#include "fuzz/fuzz_support.h"
#include "screen/screen.h"

namespace {

void CheckParsed(const Replay& r, const std::string& error, bool ok) {
    if (!ok) {
        FuzzCheck(!error.empty(), "a refused recording without a message");
        return;
    }
    FuzzCheck(!r.records.empty() && r.records.front().kind == kRecordStart && r.records.back().kind == kRecordEnd,
              "records without start or end");
    for (const ReplayRecord& rec : r.records)
        FuzzCheck(rec.offset <= r.body.size() && rec.size <= r.body.size() - rec.offset, "record past the body");
}

void PlayBack(Replay* replay) {
    GameState& g = FreshGame();
    if (!SetPlayfieldSize(g, 64, 64)) {
        delete replay;
        return;
    }
    std::string error;
    if (!StartPlayback(g, replay, "fuzz", &error)) {
        delete replay;
        FuzzCheck(!error.empty(), "a refused playback without a message");
        return;
    }
    std::string message;
    ReplayUntil(g, 300, &message);
    FuzzCheck(g.screen != nullptr, "no screen after a playback");
    FuzzCheck(g.screen && g.playfieldWidth + 79 <= g.screen->w, "the screen is narrower than the playfield");
    DiscardRecorder(g);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterScratch();
    for (int packed = 0; packed < 2; ++packed) {
        std::vector<uint8_t> file = packed ? EncodeReplayFile(std::vector<uint8_t>(data, data + size))
                                           : std::vector<uint8_t>(data, data + size);
        Replay* replay = new Replay();
        std::string error;
        bool ok = ParseReplay(file.data(), file.size(), replay, &error);
        CheckParsed(*replay, error, ok);
        if (ok)
            PlayBack(replay);
        else
            delete replay;
    }
    LeaveScratch();
    return 0;
}
