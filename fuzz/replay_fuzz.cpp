// A recording's file on arbitrary bytes.
//
// The first byte chooses how the rest is taken: as a whole file (header,
// blocks, checks); as the records that follow a real start record made
// here from a small game, packed into a sound file (with or without an end
// record), so that the fuzzer reaches the checks of every record's values;
// or as the choices of well-formed records of every input after that start,
// so that it reaches the playback that applies them. A recording that reads is played back
// for a few hundred ticks in a new game of the same world. Whatever it
// holds, the reader gives a message or a recording whose records lie inside
// it, and the playback ends, diverges or is refused without a fault,
// leaving a screen that matches the playfield.
#include <fuzzer/FuzzedDataProvider.h>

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

void PutSample(std::vector<uint8_t>& p, FuzzedDataProvider& in) {
    PutU32(p, static_cast<uint32_t>(in.ConsumeIntegralInRange<int32_t>(-100, 700)));
    PutU32(p, static_cast<uint32_t>(in.ConsumeIntegralInRange<int32_t>(-100, 700)));
    PutU32(p, static_cast<uint32_t>(in.ConsumeIntegralInRange<int32_t>(0, kRecordHeldMask)));
    PutU32(p, static_cast<uint32_t>(in.ConsumeIntegral<uint16_t>() & kRecordModMask));
}

// Records the reader takes, made from the bytes: every kind of input with
// values in their ranges, ticks that agree, up to the first checksum (which
// the bytes cannot know), then an end. So the fuzzer spends its time in
// the playback of inputs rather than in the reader's refusals.
std::vector<uint8_t> WellFormedRecords(FuzzedDataProvider& in) {
    std::vector<uint8_t> body;
    uint32_t tick = 0;
    for (int count = 0; count < 80 && in.remaining_bytes() > 0; ++count) {
        std::vector<uint8_t> p;
        const RecordKind kind = in.PickValueInArray({kRecordSteps, kRecordKey, kRecordKey, kRecordButton,
                                                     kRecordButton, kRecordPassEnd, kRecordPassEnd, kRecordResize,
                                                     kRecordSpeed, kRecordPresence, kRecordLibrary,
                                                     kRecordStampCells, kRecordAnswer, kRecordFolder});
        switch (kind) {
        case kRecordSteps: {
            if (tick + 1 >= kChecksumInterval) continue;
            const uint32_t n = in.ConsumeIntegralInRange<uint32_t>(1, kChecksumInterval - 1 - tick);
            PutU32(p, n);
            PutRecord(body, kind, tick, p);
            tick += n;
            continue;
        }
        case kRecordKey:
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(0, kRecordKeySymEnd - 1));
            PutU32(p, in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 127) : in.ConsumeIntegral<uint16_t>());
            PutU32(p, in.ConsumeIntegral<uint16_t>() & kRecordModMask);
            PutSample(p, in);
            break;
        case kRecordButton:
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(1, kRecordButtonEnd - 1));
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(0, 600));
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(0, 600));
            PutSample(p, in);
            break;
        case kRecordPassEnd: PutSample(p, in); break;
        case kRecordResize:
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(1, 2100));
            PutU32(p, in.ConsumeIntegralInRange<uint32_t>(1, 2100));
            break;
        case kRecordSpeed: PutU32(p, in.ConsumeIntegral<uint32_t>()); break;
        case kRecordLibrary:
            for (int i = in.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
                const std::string name = "s" + std::to_string(i) + ".png";
                p.insert(p.end(), name.c_str(), name.c_str() + name.size() + 1);
            }
            break;
        case kRecordStampCells: {
            const uint32_t w = in.ConsumeIntegralInRange<uint32_t>(1, 12), h = in.ConsumeIntegralInRange<uint32_t>(1, 12);
            PutU32(p, w);
            PutU32(p, h);
            for (uint32_t i = 0; i < w * h; ++i) p.push_back(in.ConsumeIntegralInRange<uint8_t>(0, 5));
            break;
        }
        case kRecordAnswer: p.push_back(in.ConsumeBool() ? 1 : 0); break;
        case kRecordFolder:
            p.push_back(in.ConsumeBool() ? 1 : 0);
            p.push_back('/');
            break;
        default: break;
        }
        PutRecord(body, kind, tick, p);
    }
    PutRecord(body, kRecordEnd, tick, std::vector<uint8_t>(4, 0));
    return body;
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
    const int mode = data[0] % 4;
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
        if (mode == 3) {
            FuzzedDataProvider in(rest.data(), rest.size());
            std::vector<uint8_t> records = WellFormedRecords(in);
            body.insert(body.end(), records.begin(), records.end());
        } else {
            body.insert(body.end(), rest.begin(), rest.end());
        }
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
