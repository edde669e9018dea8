// A recording's file on arbitrary bytes.
//
// The first byte chooses how the rest is taken: as a whole file (header,
// blocks, checks), or as the records that follow a real start record made
// here from a small game, packed into a sound file (with or without an end
// record), so that the fuzzer reaches the checks of every record's values
// and the playback that applies them. A recording that reads is played back
// for a few hundred ticks in a new game of the same world. Whatever it
// holds, the reader gives a message or a recording whose records lie inside
// it, and the playback ends, diverges or is refused without a fault,
// leaving a screen that matches the playfield.
#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "app/replay.h"
#include "fuzz/fuzz_support.h"
#include "screen/screen.h"

namespace {

const char* const kWorld =
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Grit 238 214 175 30 0 1 1 0 Grit 10 Text Grit\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 Text Stone\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Interaction Water Grit Stone Water 3000\n"
    "Icon text Text T\nIcon load Text L\nIcon slow Text S\n"
    "Set drawgroup Powders\nSet drawtype1 Grit\n";

const int kSide = 64;

// A new game of the fuzz world: its rules, a kSide x kSide playfield with
// a little of everything.
GameState* WorldGame() {
    GameState& g = FreshGame();
    if (!ReadConfig(g, "world.cfg", kWorld) || !SetPlayfieldSize(g, kSide, kSide)) return nullptr;
    Cells c = PlayfieldCells(g);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 11 < 4 ? (x + y) % 4 : 0);
    return &g;
}

void PutRecord(std::vector<uint8_t>& body, RecordKind kind, uint32_t tick, const std::vector<uint8_t>& payload) {
    body.push_back(kind);
    PutU32(body, tick);
    PutU32(body, static_cast<uint32_t>(payload.size()));
    body.insert(body.end(), payload.begin(), payload.end());
}

void CheckParsed(const Replay& r, const std::string& error, bool ok) {
    if (!ok) {
        FuzzCheck(!error.empty(), "a refused recording without a message");
        return;
    }
    FuzzCheck(!r.records.empty() && r.records.front().kind == kRecordStart, "records without a start");
    FuzzCheck(r.complete == (r.records.back().kind == kRecordEnd), "complete without an end, or the other way");
    for (const ReplayRecord& rec : r.records)
        FuzzCheck(rec.offset <= r.body.size() && rec.size <= r.body.size() - rec.offset, "record past the body");
}

void PlayBack(Replay* replay) {
    GameState* game = WorldGame();
    if (!game) {
        delete replay;
        return;
    }
    GameState& g = *game;
    std::string error;
    if (!StartPlayback(g, replay, "fuzz", &error)) {
        delete replay;
        FuzzCheck(!error.empty(), "a refused playback without a message");
        return;
    }
    std::string message;
    ReplayStatus status = ReplayUntil(g, 300, &message);
    FuzzCheck(status == kReplayRunning || status == kReplayEnded || status == kReplayCutShort || !message.empty(),
              "a playback that stopped without saying why");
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
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    std::vector<uint8_t> rest(data + 1, data + size);
    EnterScratch();
    std::vector<uint8_t> file;
    if (mode == 0) {
        file = rest;
    } else {
        // The start of the world's game is the same for every input: made once.
        static std::vector<uint8_t> start;
        if (start.empty()) {
            GameState* g = WorldGame();
            if (!g) std::abort();
            start = RecordingStartPayload(*g);
        }
        std::vector<uint8_t> body;
        PutRecord(body, kRecordStart, 0, start);
        body.insert(body.end(), rest.begin(), rest.end());
        // An end at the tick the records reached, so that a sound run
        // ends rather than being cut short.
        if (mode == 2) {
            Replay probe;
            std::string ignored;
            std::vector<uint8_t> open = EncodeReplayFile(body);
            uint32_t tick = ParseReplay(open.data(), open.size(), &probe, &ignored) ? probe.endTick : 0;
            PutRecord(body, kRecordEnd, tick, std::vector<uint8_t>(4, 0));
        }
        file = EncodeReplayFile(body);
    }
    Replay* replay = new Replay();
    std::string error;
    bool ok = ParseReplay(file.data(), file.size(), replay, &error);
    CheckParsed(*replay, error, ok);
    if (ok)
        PlayBack(replay);
    else
        delete replay;
    LeaveScratch();
    return 0;
}
