// Recordings: a session driven through the main loop records every input,
// and playing the file back gives the same cells; damaged files, other
// worlds and other fonts are refused with a message.
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <iterator>

#include "SDL.h"
#include "app/app.h"
#include "services/platform.h"
#include "services/recording.h"
#include "app/replay.h"
#include "config/config.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

namespace {

// Sand falls, water flows, the random brush draws: every kind of input
// has something to change.
const char* const kWorld =
    "Group Powders 1 Text Powders\n"
    "Group Liquids 2 Text Liquids\n"
    "Element None Empty 0 0 0 0 0 0 1 0 Empty 0 Text Empty\n"
    "Element Powders Sand 230 200 100 1000 0 1 1 0 Sand 10 Text Sand\n"
    "Element Powders Stone 120 120 120 0 0 0 1 0 Stone 20 Text Stone\n"
    "Element Liquids Water 30 90 255 20 2 10 1 0 Water 10 Text Water\n"
    "Icon random Text Random\n"
    "Icon text Text Text\n"
    "Icon slow Text Slow\n"
    "Icon turnright Text Turn\n"
    "Icon load Text Load\n"
    "Set drawgroup Powders\n"
    "Set drawtype1 Sand\n";

// The session's clock, mouse and keys.
struct Hands {
    unsigned now = 1000;
    int x = 0, y = 0, buttons = 0, mods = 0;
};
Hands* gHands = nullptr;

unsigned HandsTick() { return gHands->now; }
long HandsSecond() { return static_cast<long>(gHands->now / 1000); }
void HandsDelay(unsigned) {}
int HandsMouse(int* x, int* y) {
    *x = gHands->x;
    *y = gHands->y;
    return gHands->buttons;
}
int HandsMods() { return gHands->mods; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ReplayTest : public GameTest {
public:  // the session tables below drive the fixture from their lambdas
    void SetUp() override {
        GameTest::SetUp();
        gHands = &hands;
        gPlatform.tick = HandsTick;
        gPlatform.wallSecond = HandsSecond;
        gPlatform.delay = HandsDelay;
        gPlatform.mouseState = HandsMouse;
        gPlatform.modState = HandsMods;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    void TearDown() override {
        GameTest::TearDown();
        gHands = nullptr;
    }

    GameState& NewWorld(int size = 120) {
        GameState& g = Load(kWorld, size, size);
        std::strncpy(g.startFolder, dir.path().c_str(), sizeof g.startFolder - 1);
        loop = LoopState{};
        loop.tickGranularity = 1;
        loop.lastSecond = HandsSecond();
        loop.previousTick = hands.now;
        return g;
    }
    // One pass of the main loop, 20 ms after the last: one tick at speed 60.
    void Pass(GameState& g, int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            hands.now += 20;
            RunLoopPass(g, loop);
        }
    }
    void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 0);
    }
    void Press(int x, int y, int button = 1) {
        hands.x = x;
        hands.y = y;
        hands.buttons |= button == 3 ? 4 : button;
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = static_cast<Uint8>(button);
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
        Push(e);
    }
    void Key(int sym, int unicode, int mods = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDLKey>(sym);
        e.key.keysym.unicode = static_cast<Uint16>(unicode);
        e.key.keysym.mod = static_cast<SDLMod>(mods);
        hands.mods = mods;
        Push(e);
    }
    // A drag with the left button from one window point to another, a
    // pass at each of a few points between, then the release.
    void Drag(GameState& g, int x0, int y0, int x1, int y1) {
        Press(x0, y0);
        Pass(g);
        for (int i = 1; i <= 4; ++i) {
            hands.x = x0 + (x1 - x0) * i / 4;
            hands.y = y0 + (y1 - y0) * i / 4;
            Pass(g);
        }
        hands.buttons = 0;
        Pass(g, 2);
    }
    // Plays the recording at `path` back in a new game of the world; true
    // when it ends with `cells` and the recording's own end.
    void ExpectReplays(const std::string& path, const std::vector<uint8_t>& cells) {
        Replay* replay = new Replay();
        ASSERT_TRUE(ReadReplayFile(path.c_str(), replay, &error)) << error;
        GameState& h = NewWorld();
        ASSERT_TRUE(StartPlayback(h, replay, path.c_str(), &error)) << error;
        std::string message;
        EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayEnded) << message;
        EXPECT_TRUE(CellsOf(h) == cells);
        StopPlayback(h);
    }
    // The centre of the first button of this kind and index.
    bool Button(const GameState& g, int kind, int index, int* x, int* y) {
        for (int i = 0; i < g.buttonCount; ++i) {
            if (g.buttonKind[i] != kind || g.buttonIndex[i] != index) continue;
            *x = g.buttonRect[i].x + g.buttonRect[i].w / 2;
            *y = g.buttonRect[i].y + g.buttonRect[i].h / 2;
            return true;
        }
        return false;
    }
    void Click(GameState& g, int kind, int index) {
        int x, y;
        ASSERT_TRUE(Button(g, kind, index, &x, &y)) << kind << " " << index;
        Press(x, y);
        Pass(g);
        hands.buttons = 0;
        Pass(g);
    }

    // Records a session with strokes (plain, with Shift, the random tool),
    // keys (one step, pause and resume), a command, a speed change, a text
    // letter and a resize; returns the file and the cells it ended with.
    std::string RecordSession(GameState& g, std::vector<uint8_t>* cells) {
        Pass(g, 5);
        EXPECT_TRUE(StartRecording(g, &error)) << error;
        Pass(g, 10);
        Press(60, 60);
        Pass(g);
        hands.mods = KMOD_LSHIFT;
        for (int i = 0; i < 6; ++i) {
            hands.x += 7;
            Pass(g);
        }
        hands.mods = 0;
        hands.buttons = 0;
        Pass(g, 5);
        Key(SDLK_f, 'f');  // one step, paused
        Pass(g, 3);
        Press(100, 50, 3);  // paints while paused
        Pass(g);
        hands.buttons = 0;
        Key(SDLK_SPACE, ' ');  // resumes
        Pass(g, 5);
        Click(g, kButtonTool, kToolRandom);
        Press(90, 90);
        Pass(g, 4);
        hands.buttons = 0;
        Pass(g);
        Click(g, kButtonCommand, 10);  // turn right
        Click(g, kButtonCommand, 5);   // slow: 20 steps per second
        Pass(g, 20);
        Click(g, kButtonTool, kToolText);
        Press(70, 130);
        Pass(g);
        hands.buttons = 0;
        Key(SDLK_a, 'A');
        Pass(g, 10);
        SDL_Event resize{};
        resize.type = SDL_VIDEORESIZE;
        resize.resize.w = 600;
        resize.resize.h = 560;
        Push(resize);
        Pass(g, 30);
        std::string path;
        EXPECT_TRUE(StopRecording(g, &path, &error)) << error;
        Cells c = PlayfieldCells(g);
        for (int y = 0; y < c.height; ++y) cells->insert(cells->end(), &c.at(0, y), &c.at(0, y) + c.width);
        return path;
    }

    std::vector<uint8_t> CellsOf(const GameState& g) {
        std::vector<uint8_t> out;
        Cells c = PlayfieldCells(g);
        for (int y = 0; y < c.height; ++y) out.insert(out.end(), &c.at(0, y), &c.at(0, y) + c.width);
        return out;
    }

    std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    Hands hands;
    LoopState loop{};
    ScratchDir dir;
    std::string error;
};

TEST_F(ReplayTest, PlaybackEndsWithTheRecordedCells) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    EXPECT_EQ(path.rfind(dir.file("recordings/"), 0), 0u) << path;
    EXPECT_EQ(g.playfieldWidth, 600 + 1 - 80);  // the resize was taken
    const int width = g.playfieldWidth, height = g.playfieldHeight;

    Replay* replay = new Replay();
    ASSERT_TRUE(ReadReplayFile(path.c_str(), replay, &error)) << error;
    EXPECT_GT(replay->endTick, 60u);
    int kinds[kRecordKindCount] = {};
    for (const ReplayRecord& r : replay->records) kinds[r.kind] += 1;
    for (RecordKind kind : {kRecordSteps, kRecordKey, kRecordButton, kRecordResize, kRecordPassEnd,
                            kRecordSpeed, kRecordChecksum, kRecordEnd})
        EXPECT_GT(kinds[kind], 0) << int(kind);

    // Played back in a new game of the same world (another size, other
    // cells, another point of the random sequence).
    GameState& h = NewWorld(200);
    FillCells(h, 2);
    for (int i = 0; i < 17; ++i) NextRandom();
    ASSERT_TRUE(StartPlayback(h, replay, path.c_str(), &error)) << error;
    std::string message;
    EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayEnded) << message;
    EXPECT_EQ(h.playfieldWidth, width);
    EXPECT_EQ(h.playfieldHeight, height);
    EXPECT_TRUE(CellsOf(h) == recorded);
    StopPlayback(h);
    EXPECT_EQ(h.recorder, nullptr);
}

// The load dialog of the session: the file the test names, or cancelled.
std::string* gChosen = nullptr;
bool ChooseNamed(const char*, const char*, int, std::string* path) {
    if (!gChosen || gChosen->empty()) return false;
    *path = *gChosen;
    return true;
}

TEST_F(ReplayTest, RuleChangesAndLoadedPicturesPlayBack) {
    // A picture to load, saved from another game of the world; it is gone
    // before the playback.
    GameState& other = NewWorld(90);
    FillCells(other, 3);  // water everywhere
    std::string picture = dir.file("pool.png");
    ASSERT_TRUE(SaveGameFile(other, picture.c_str()));
    GameState& g = NewWorld();
    std::string chosen;
    gChosen = &chosen;
    gPlatform.chooseFile = ChooseNamed;
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    Press(60, 60);
    Pass(g, 5);
    hands.buttons = 0;
    Pass(g, 5);
    // What the Element Editor does: a weight and a setting, then the rules
    // replaced by a configuration text.
    g.elementWeight[1] = -1000;  // sand rises
    g.randomBrush = 40;
    BuildRuleTables(g);
    Pass(g, 10);
    RecordConfigBegin(g, "edited.cfg", kWorld);
    ResetRules(g);
    ASSERT_TRUE(ReadConfig(g, "edited.cfg", kWorld));
    RedrawMenu(g);
    RecordConfigEnd(g);
    Pass(g, 10);
    Click(g, kButtonCommand, 2);  // load, cancelled
    chosen = picture;
    Click(g, kButtonCommand, 2);  // load: the small picture in a playfield the menus fit beside
    EXPECT_EQ(g.playfieldWidth, kSmallestPlayfield);
    chosen.clear();
    Press(80, 80);
    Pass(g, 8);
    hands.buttons = 0;
    Pass(g, 20);
    std::string path;
    ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
    gChosen = nullptr;
    std::vector<uint8_t> recorded = CellsOf(g);
    std::remove(picture.c_str());

    Replay* replay = new Replay();
    ASSERT_TRUE(ReadReplayFile(path.c_str(), replay, &error)) << error;
    int kinds[kRecordKindCount] = {};
    for (const ReplayRecord& r : replay->records) kinds[r.kind] += 1;
    EXPECT_EQ(kinds[kRecordLoadFile], 1);
    EXPECT_EQ(kinds[kRecordConfigText], 1);
    EXPECT_GE(kinds[kRecordRules], 2);
    GameState& h = NewWorld();
    ASSERT_TRUE(StartPlayback(h, replay, path.c_str(), &error)) << error;
    std::string message;
    EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayEnded) << message;
    EXPECT_EQ(h.playfieldWidth, kSmallestPlayfield);
    EXPECT_TRUE(CellsOf(h) == recorded);
}

TEST_F(ReplayTest, ADifferenceIsReportedWithItsTick) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    Replay read;
    ASSERT_TRUE(ReadReplayFile(path.c_str(), &read, &error)) << error;
    // The second checksum's value changed, and the file made anew.
    uint32_t tick = 0;
    int seen = 0;  // the first checksum is changed
    for (const ReplayRecord& r : read.records) {
        if (r.kind != kRecordChecksum || ++seen < 1) continue;
        read.body[r.offset] ^= 1;
        tick = r.tick;
        break;
    }
    ASSERT_GT(tick, 0u);
    std::vector<uint8_t> file = EncodeReplayFile(read.body);
    Replay* replay = new Replay();
    ASSERT_TRUE(ParseReplay(file.data(), file.size(), replay, &error)) << error;
    GameState& h = NewWorld();
    ASSERT_TRUE(StartPlayback(h, replay, "changed", &error)) << error;
    std::string message;
    EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayDiverged);
    EXPECT_NE(message.find("tick " + std::to_string(tick)), std::string::npos) << message;
}

// The record of `kind` number `nth` (0 first) of a read recording.
const ReplayRecord* NthRecord(const Replay& r, RecordKind kind, int nth = 0) {
    for (const ReplayRecord& rec : r.records)
        if (rec.kind == kind && nth-- == 0) return &rec;
    return nullptr;
}

void PutI32(std::vector<uint8_t>& body, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(ReplayTest, DamagedFilesAreRefusedWithAMessage) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::vector<uint8_t> file = Bytes(RecordSession(g, &recorded));
    ASSERT_GT(file.size(), 100u);
    Replay good;
    ASSERT_TRUE(ParseReplay(file.data(), file.size(), &good, &error)) << error;
    ASSERT_TRUE(good.complete);

    // A body whose records are wrong, packed as a sound file.
    auto packed = [](std::vector<uint8_t> body) { return EncodeReplayFile(body); };
    // One value of the first record of a kind changed: at `field` bytes
    // into its payload (negative: into its header, -9 the kind, -8 the tick).
    auto changed = [&](RecordKind kind, int field, int32_t value) {
        std::vector<uint8_t> body = good.body;
        const ReplayRecord* rec = NthRecord(good, kind);
        EXPECT_NE(rec, nullptr) << int(kind);
        if (rec) PutI32(body, rec->offset + field, value);
        return packed(body);
    };
    std::vector<uint8_t> overrun = good.body;
    overrun[5] = 0xFF;  // the start record's length
    std::vector<uint8_t> unknown = good.body;
    unknown[good.records[1].offset - 9] = 200;
    const ReplayRecord& end = good.records.back();
    const ReplayRecord* steps = NthRecord(good, kRecordSteps);
    ASSERT_NE(steps, nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* said;
    } cases[] = {
        {"empty", {}, "no Moraplex recording"},
        {"another file", std::vector<uint8_t>(file.size(), 'x'), "no Moraplex recording"},
        {"cut in its first block", std::vector<uint8_t>(file.begin(), file.begin() + 12), "cut short before its start"},
        {"a byte changed before the last block", file, "damaged"},
        {"a record past the end", packed(overrun), "runs past"},
        {"a record of no kind", packed(unknown), "unknown kind"},
        // Values the toolkit never reports.
        {"a key code past the last", changed(kRecordKey, 0, 5000), "damaged at tick"},
        {"a negative key code", changed(kRecordKey, 0, -1), "damaged at tick"},
        {"a modifier bit of no key", changed(kRecordKey, 8, 0x10000), "damaged at tick"},
        {"a mouse button of no mouse", changed(kRecordButton, 0, 99), "damaged at tick"},
        {"a held mask of no buttons", changed(kRecordPassEnd, 8, 0x100), "damaged at tick"},
        {"a pointer far off the window", changed(kRecordPassEnd, 0, 1 << 30), "damaged at tick"},
        {"a window of no size", changed(kRecordResize, 4, -5), "damaged at tick"},
        // Counts that claim more than the records around them allow.
        {"steps past the next record", changed(kRecordSteps, 0, 1000000), "damaged at tick"},
        {"no steps", changed(kRecordSteps, 0, 0), "damaged at tick"},
        {"an end tick past the last step", changed(kRecordEnd, -8, static_cast<int32_t>(end.tick + 5)),
         "damaged at tick"},
        {"a tick that jumps", changed(kRecordKey, -8, static_cast<int32_t>(end.tick / 2 + 3)), "damaged at tick"},
        {"a checksum left out", {}, "damaged at tick"},
    };
    cases[3].bytes[file.size() / 4] ^= 0x55;
    {
        // The first checksum's record made a presence record of no payload.
        std::vector<uint8_t> body = good.body;
        const ReplayRecord* sum = NthRecord(good, kRecordChecksum);
        ASSERT_NE(sum, nullptr);
        body.erase(body.begin() + sum->offset - 9, body.begin() + sum->offset + sum->size);
        cases[sizeof cases / sizeof cases[0] - 1].bytes = packed(body);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay r;
        std::string why;
        EXPECT_FALSE(ParseReplay(c.bytes.data(), c.bytes.size(), &r, &why));
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
    // A missing file names itself.
    Replay r;
    EXPECT_FALSE(ReadReplayFile(dir.file("none.mprec").c_str(), &r, &error));
    EXPECT_NE(error.find("none.mprec"), std::string::npos) << error;
}

// F10 on a recording whose game was killed plays it to its last whole
// block and says so when it ends.
TEST_F(ReplayTest, F10PlaysACutShortRecordingAndSaysItEndedThere) {
    GameState& g = NewWorld();
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    Drag(g, 50, 50, 140, 60);
    Pass(g, 80);
    WriteRecordingNow(g);
    const std::vector<uint8_t> cells = CellsOf(g);
    Pass(g, 10);
    DiscardRecorder(g);  // the game ended without F9

    GameState& h = NewWorld();
    TogglePlayback(h);
    ASSERT_TRUE(Playing(h)) << (gShownMessages.empty() ? "" : gShownMessages.back());
    for (int i = 0; i < 1000 && Playing(h); ++i) Pass(h);
    EXPECT_FALSE(Playing(h));
    EXPECT_TRUE(gShownMessages.empty()) << gShownMessages.back();
    EXPECT_TRUE(CellsOf(h) == cells);
    const std::string line = FormatStatusLine(h, 60, 0);
    EXPECT_NE(line.find("cut short"), std::string::npos) << line;
}

// Recordings written before the file was kept in blocks (one zlib stream
// after the header, no stamps in the start) still play.
TEST_F(ReplayTest, AFileOfTheFirstFormatStillPlays) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    Replay read;
    ASSERT_TRUE(ReadReplayFile(path.c_str(), &read, &error)) << error;
    // The start as the first format wrote it: without the tools' sections.
    std::vector<uint8_t> start(read.body.begin() + read.records[0].offset,
                               read.body.begin() + read.records[0].offset + read.records[0].size);
    // The session had no clipboard nor library: the three trailing sections
    // are each a u32 length and the tools' 44 bytes, an empty piece's 8, no
    // names.
    const size_t trailing = 4 + 44 + 4 + 8 + 4;
    ASSERT_GT(start.size(), trailing);
    start.resize(start.size() - trailing);
    std::vector<uint8_t> body;
    body.push_back(kRecordStart);
    PutU32(body, 0);
    PutU32(body, static_cast<uint32_t>(start.size()));
    body.insert(body.end(), start.begin(), start.end());
    body.insert(body.end(), read.body.begin() + read.records[1].offset - 9, read.body.end());
    std::vector<uint8_t> file = {'M', 'P', 'X', 'R', 'E', 'C', '1', '\n'};
    PutU32(file, static_cast<uint32_t>(body.size()));
    PutU32(file, static_cast<uint32_t>(crc32(0L, body.data(), static_cast<uInt>(body.size()))));
    uLongf packed = compressBound(body.size());
    std::vector<uint8_t> zipped(packed);
    ASSERT_EQ(compress2(zipped.data(), &packed, body.data(), body.size(), 6), Z_OK);
    file.insert(file.end(), zipped.begin(), zipped.begin() + packed);
    Replay* replay = new Replay();
    ASSERT_TRUE(ParseReplay(file.data(), file.size(), replay, &error)) << error;
    EXPECT_TRUE(replay->complete);
    GameState& h = NewWorld();
    ASSERT_TRUE(StartPlayback(h, replay, "first.mprec", &error)) << error;
    std::string message;
    EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayEnded) << message;
    EXPECT_TRUE(CellsOf(h) == recorded);
}

// What an unclean end leaves (kill -9, a power cut): the file as it stood
// while the recording ran plays to its last whole block, and its cells are
// the game's at that tick; a last block cut or garbled is left out.
TEST_F(ReplayTest, ARecordingCutShortPlaysToItsLastWholeBlock) {
    GameState& g = NewWorld();
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    const std::string path = g.recorder->path;
    Drag(g, 50, 50, 140, 60);
    Pass(g, 200);  // four seconds: written twice on the way
    Drag(g, 60, 90, 100, 140);
    Pass(g, 37);
    WriteRecordingNow(g);
    const std::vector<uint8_t> cells = CellsOf(g);
    const uint32_t tick = ReplayTick(g);
    const std::vector<uint8_t> file = Bytes(path);  // what kill -9 leaves now
    Pass(g, 30);  // never written
    DiscardRecorder(g);

    std::vector<uint8_t> garbled = file;
    garbled[garbled.size() - 3] ^= 0x40;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool whole;  // ends at `tick` with `cells`
    } cases[] = {
        {"as written", file, true},
        {"the last block half written", std::vector<uint8_t>(file.begin(), file.end() - 11), false},
        {"the last block garbled", garbled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay* replay = new Replay();
        ASSERT_TRUE(ParseReplay(c.bytes.data(), c.bytes.size(), replay, &error)) << error;
        EXPECT_FALSE(replay->complete);
        if (c.whole) {
            EXPECT_EQ(replay->endTick, tick);
        } else {
            EXPECT_LT(replay->endTick, tick);
        }
        GameState& h = NewWorld();
        ASSERT_TRUE(StartPlayback(h, replay, path.c_str(), &error)) << error;
        std::string message;
        EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayCutShort) << message;
        if (c.whole) {
            EXPECT_EQ(ReplayTick(h), tick);
            EXPECT_TRUE(CellsOf(h) == cells);
        }
        StopPlayback(h);
    }
}

TEST_F(ReplayTest, AnotherWorldOrFontIsRefusedAndTheGameStaysAsItWas) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    struct Case {
        const char* name;
        std::string world;
        const char* font;
        const char* said;
    } cases[] = {
        {"another font", kWorld, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "font"},
        {"other pictures", Replaced(kWorld, "Text Slow", "Text Slowly-and-gently"), nullptr, "another world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& h = Load(c.world.c_str(), 100, 100);
        if (c.font) {
            std::ifstream probe(c.font);
            if (!probe) continue;  // no second font on this system
            SetTextFontPath(h, c.font);
        }
        SetCell(h, 3, 4, 2);
        Replay* replay = new Replay();
        ASSERT_TRUE(ReadReplayFile(path.c_str(), replay, &error)) << error;
        std::string why;
        bool started = StartPlayback(h, replay, path.c_str(), &why);
        EXPECT_FALSE(started);
        if (started) continue;  // the game owns it now
        delete replay;
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_EQ(h.recorder, nullptr);
        EXPECT_EQ(h.playfieldWidth, 100);
        EXPECT_EQ(Cell(h, 3, 4), 2);
    }
}

// F9 finds out before the session whether recordings/ takes a file; a
// write that fails while it runs stops the recording with a message and
// keeps what was written.
TEST_F(ReplayTest, AFolderThatTakesNoFileIsFoundAtTheStartAndAFailedWriteStops) {
    GameState& g = NewWorld();
    dir.write("recordings", "a file where the folder should be");
    EXPECT_FALSE(StartRecording(g, &error));
    EXPECT_NE(error.find("Nothing is recorded"), std::string::npos) << error;
    EXPECT_EQ(g.recorder, nullptr);
    std::filesystem::remove(dir.file("recordings"));

    ASSERT_TRUE(StartRecording(g, &error)) << error;
    const std::string path = g.recorder->path;
    Drag(g, 50, 50, 140, 60);
    Pass(g, 120);  // written on the way
    g.recorder->writer = [](Recorder&) { return ENOSPC; };  // the disk is full from here on
    Drag(g, 60, 90, 100, 140);
    Pass(g, 120);
    EXPECT_EQ(g.recorder, nullptr);
    ASSERT_FALSE(gShownMessages.empty());
    EXPECT_NE(gShownMessages.back().find("The recording stopped"), std::string::npos) << gShownMessages.back();
    EXPECT_NE(gShownMessages.back().find(path), std::string::npos) << gShownMessages.back();
    Replay* replay = new Replay();
    ASSERT_TRUE(ReadReplayFile(path.c_str(), replay, &error)) << error;
    EXPECT_FALSE(replay->complete);
    EXPECT_GE(replay->endTick, 60u);
    GameState& h = NewWorld();
    ASSERT_TRUE(StartPlayback(h, replay, path.c_str(), &error)) << error;
    std::string message;
    EXPECT_EQ(ReplayUntil(h, UINT32_MAX, &message), kReplayCutShort) << message;
}

// F10 plays the recording written last, whatever its name: a second one
// of the same second is named "-2" and sorts before the first.
TEST_F(ReplayTest, TheNewestRecordingIsTheLastWritten) {
    const std::string folder = dir.file("recordings");
    std::filesystem::create_directories(folder + "/2026-01-01_10-00-09.mprec");  // a folder, no recording
    struct File {
        const char* name;
        long age;  // seconds before now
    } files[] = {
        {"2026-01-01_10-00-00.mprec", 30},
        {"2026-01-01_10-00-00-2.mprec", 20},
        {"2026-01-01_09-59-59.mprec", 25},
        {"notes.txt", 1},
    };
    const std::time_t now = std::time(nullptr);
    for (const File& f : files) {
        dir.write("recordings/" + std::string(f.name), "x");
        struct timespec times[2] = {{now - f.age, 0}, {now - f.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + f.name).c_str(), times, 0), 0);
    }
    EXPECT_EQ(NewestRecording(folder), folder + "/2026-01-01_10-00-00-2.mprec");
    EXPECT_EQ(NewestRecording(dir.file("none")), "");
}

TEST_F(ReplayTest, StatusLineShowsTheRecordingClock) {
    GameState& g = NewWorld();
    EXPECT_EQ(FormatStatusLine(g, 60, 0).find("REC"), std::string::npos);
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    hands.now += 83 * 1000;
    std::string line = FormatStatusLine(g, 60, 0);
    EXPECT_NE(line.find("REC 1:23"), std::string::npos) << line;
    std::string path;
    ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
    EXPECT_EQ(FormatStatusLine(g, 60, 0).find("REC"), std::string::npos);
}

TEST_F(ReplayTest, RecordingIdleLoopTicksStaysSmall) {
    // Twenty seconds of ticks with nothing else is a handful of records, not
    // one per tick.
    GameState& g = NewWorld();
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    Pass(g, 1200);
    EXPECT_EQ(ReplayTick(g), 1200u);
    std::string path;
    ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
    Replay r;
    ASSERT_TRUE(ReadReplayFile(path.c_str(), &r, &error)) << error;
    // A write closes a run of steps: one more record for each.
    EXPECT_LE(r.records.size(), 1200u / kChecksumInterval * 2 + 8 + 1200u * 20 / kRecordWriteMs);
}

}  // namespace

// moraplex-sim replays a recording and draws runs as animated GIFs.
#include <gif_lib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/formats/image_files.h"

namespace {

std::string SimBinary() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "moraplex-sim").string();
}

int RunSim(const std::string& arguments, std::string* output) {
    return image_files::RunCommand("'" + SimBinary() + "' " + arguments, output);
}

// What a GIF holds, read with giflib: its frames drawn one over the other.
struct ReadGif {
    bool ok = false;
    int width = 0, height = 0, frames = 0;
    std::vector<Colour> palette;
    std::vector<uint8_t> last;  // the picture after the last frame
};

ReadGif ReadGifFile(const std::string& path) {
    ReadGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->SColorMap) {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        out.frames = gif->ImageCount;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            out.palette.push_back(Colour{c.Red, c.Green, c.Blue, 0});
        }
        out.last.assign(size_t(out.width) * out.height, 0);
        for (int f = 0; f < gif->ImageCount; ++f) {
            GraphicsControlBlock control{};
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, f, &control);
            const SavedImage& image = gif->SavedImages[f];
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x)
                    if (d.Left + x < out.width && d.Top + y < out.height &&
                        image.RasterBits[y * d.Width + x] != control.TransparentColor)
                        out.last[size_t(d.Top + y) * out.width + d.Left + x] = image.RasterBits[y * d.Width + x];
        }
        out.ok = true;
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The PLTE entries of a PNG file.
std::vector<Colour> PngPalette(const std::vector<uint8_t>& png) {
    std::vector<Colour> out;
    for (size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "PLTE", 4) == 0 && at + 8 + length <= png.size()) {
            for (uint32_t i = 0; i + 2 < length; i += 3)
                out.push_back(Colour{png[at + 8 + i], png[at + 9 + i], png[at + 10 + i], 0});
            break;
        }
        at += 12 + length;
    }
    return out;
}

bool SamePalette(const std::vector<Colour>& a, const std::vector<Colour>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

class ReplaySimTest : public ReplayTest {
protected:
    void SetUp() override {
        ReplayTest::SetUp();
        if (!image_files::FileExists(SimBinary())) GTEST_SKIP() << "moraplex-sim is not built";
    }
    // A world folder holding the test world and the test font.
    std::string World(const std::string& name, const std::string& config) {
        std::string world = dir.file(name);
        std::filesystem::create_directories(world);
        dir.write(name + "/config.cfg", config);
        std::filesystem::copy_file(TestFontPath(), world + "/font.ttf");
        return world;
    }
    // The cells of a saved game, read by the game.
    std::vector<uint8_t> SavedCells(const std::string& path, int* width = nullptr) {
        GameState* g = MakeGame(nullptr, 8, 8);
        EXPECT_EQ(LoadGameFile(*g, path.c_str(), false), kLoaded) << path;
        std::vector<uint8_t> cells = CellsOf(*g);
        if (width) *width = g->playfieldWidth;
        FreeGame(g);
        return cells;
    }
};

TEST_F(ReplaySimTest, HelpNamesTheRecordingOptionsAndBadValuesAreRefused) {
    std::string out;
    EXPECT_EQ(RunSim("--help", &out), 0);
    for (const char* option : {"--replay FILE", "--gif OUT", "--every N", "--scale S", "--from T", "--to T"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_NE(out.find("1 to 8"), std::string::npos) << out;  // the scale's cap is stated
    for (const char* arguments : {"--every 0", "--scale 0", "--from -1", "--to x", "--gif", "--scale 9",
                                  "--from 10 --to 5", "--steps 10 --from 11", "--gif ''", "--save ''",
                                  "--replay ''", "--load ''", "--world ''"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunSim(arguments, &out), 2) << out;
        EXPECT_NE(out.find("--help"), std::string::npos) << out;
    }
}

TEST_F(ReplaySimTest, ReplayEndsWithTheGamesCellsOrSaysWhy) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    std::string world = World("world", kWorld);
    std::string out;
    ASSERT_EQ(RunSim("--world '" + world + "' --replay '" + path + "' --save '" + dir.file("end.png") + "'", &out), 0)
        << out;
    EXPECT_NE(out.find("match the recording"), std::string::npos) << out;
    EXPECT_TRUE(SavedCells(dir.file("end.png")) == recorded);

    // Damaged, another world's, another font's, diverging.
    std::vector<uint8_t> file = Bytes(path);
    std::ofstream(dir.file("cut.mprec"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size() - 20);
    Replay read;
    ASSERT_TRUE(ParseReplay(file.data(), file.size(), &read, &error)) << error;
    for (const ReplayRecord& r : read.records)
        if (r.kind == kRecordEnd) read.body[r.offset] ^= 1;
    std::vector<uint8_t> diverging = EncodeReplayFile(read.body);
    std::ofstream(dir.file("diverging.mprec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(diverging.data()), diverging.size());
    std::string otherWorld = World("other", Replaced(kWorld, "Text Slow", "Text Very-slow"));
    std::string otherFont = World("otherfont", kWorld);
    std::filesystem::copy_file(SourcePath("tests/app/replay_test.cpp"), otherFont + "/font.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string world, file;
        int exitCode;
        std::string said;
    } cases[] = {
        {world, dir.file("cut.mprec"), 0, "cut short"},
        {world, dir.file("missing.mprec"), 1, "missing.mprec"},
        {otherWorld, path, 1, "another world"},
        {otherFont, path, 1, "font"},
        {world, dir.file("diverging.mprec"), 3, "tick " + std::to_string(read.endTick)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " in " + c.world);
        EXPECT_EQ(RunSim("-q --world '" + c.world + "' --replay '" + c.file + "'", &out), c.exitCode) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
}

TEST_F(ReplaySimTest, GifHasTheFramesSizeAndPaletteAskedAndEndsAsSaved) {
    // A bench scene of the shipped world, and a recording.
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string recording = RecordSession(g, &recorded);
    std::string world = World("world", kWorld);
    struct Case {
        const char* name;
        std::string arguments;
        int frames;
        int scale;
    } cases[] = {
        {"bench scene", "--world '" + SourcePath("world") + "' --load '" + SourcePath("bench/scenes/reactions.png") +
                            "' --steps 40 --every 10 --scale 2",
         5, 2},
        // Ticks 10, 17, 24, 31, 38 and the end, 40.
        {"recording part", "--world '" + world + "' --replay '" + recording + "' --every 7 --from 10 --to 40", 6, 1},
        // The playfield grows at the end: the GIF keeps the size it began with.
        {"whole recording", "--world '" + world + "' --replay '" + recording + "' --every 25 --scale 3", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string gif = dir.file("run.gif"), saved = dir.file("run.png"), out;
        ASSERT_EQ(RunSim(c.arguments + " -q --gif '" + gif + "' --save '" + saved + "'", &out), 0) << out;
        int width = 0;
        std::vector<uint8_t> cells = SavedCells(saved, &width);
        ASSERT_GT(width, 0);
        const int height = static_cast<int>(cells.size()) / width;
        ReadGif read = ReadGifFile(gif);
        ASSERT_TRUE(read.ok);
        if (c.frames > 0) {
            EXPECT_EQ(read.frames, c.frames);
        } else {
            Replay r;
            ASSERT_TRUE(ReadReplayFile(recording.c_str(), &r, &error));
            EXPECT_EQ(read.frames, static_cast<int>(r.endTick / 25 + 2));  // every 25th tick, and the end
        }
        const bool grew = c.frames == 0;
        EXPECT_EQ(read.width, (grew ? 120 : width) * c.scale);
        EXPECT_EQ(read.height, (grew ? 120 : height) * c.scale);
        EXPECT_TRUE(SamePalette(read.palette, PngPalette(Bytes(saved))));
        int wrong = 0;
        for (int y = 0; y < read.height && y / c.scale < height; ++y)
            for (int x = 0; x < read.width && x / c.scale < width; ++x)
                wrong += read.last[size_t(y) * read.width + x] != cells[size_t(y / c.scale) * width + x / c.scale];
        EXPECT_EQ(wrong, 0);
        // Another reader opens it too.
        if (image_files::RunCommand("command -v identify", &out) == 0) {
            EXPECT_EQ(image_files::RunCommand("identify -format '%n %W %H\\n' '" + gif + "' | head -1", &out), 0);
            EXPECT_EQ(out, std::to_string(read.frames) + " " + std::to_string(read.width) + " " +
                               std::to_string(read.height) + "\n");
        }
    }
}

// Random sessions from every input the main loop takes: strokes with every
// button and modifier, every button of the menu with every mouse button,
// the keys of the tool table (stamps, undo and redo, steps, pauses, the
// magnifier, typing with Backspace), the wheel, resizes, loads. Each is
// recorded through the loop and played back in a new game; the cells must
// be the recording's at every checksum and at its end.
struct SessionPlan {
    unsigned seed;
    int actions;
};

void PlayRandomSession(ReplayTest& t, GameState& g, std::mt19937& random, int actions,
                       const std::string& picture) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto fieldX = [&]() { return kFrameOffset + pick(std::max(1, g.playfieldWidth + 20)) - 10; };
    auto fieldY = [&]() { return kFrameOffset + pick(std::max(1, g.playfieldHeight + 20)) - 10; };
    struct KeyPress {
        int sym, unicode, mods;
    };
    static const KeyPress kKeys[] = {
        {SDLK_f, 'f', 0},          {SDLK_SPACE, ' ', 0},       {SDLK_z, 'z', 0},
        {SDLK_e, 'e', 0},          {SDLK_i, 'i', 0},           {SDLK_INSERT, 0, 0},
        {SDLK_z, 26, KMOD_LCTRL},  {SDLK_y, 25, KMOD_LCTRL},   {SDLK_z, 26, KMOD_LCTRL | KMOD_LSHIFT},
        {SDLK_c, 3, KMOD_LCTRL},   {SDLK_x, 24, KMOD_LCTRL},   {SDLK_v, 22, KMOD_LCTRL},
        {SDLK_r, 'r', 0},          {SDLK_r, 'R', KMOD_LSHIFT}, {SDLK_r, 18, KMOD_LCTRL | KMOD_LSHIFT},
        {SDLK_s, 's', 0},          {SDLK_k, 'k', 0},           {SDLK_ESCAPE, 27, 0},
        {SDLK_DELETE, 127, 0},     {SDLK_PAGEUP, 0, 0},        {SDLK_PAGEDOWN, 0, 0},
        {SDLK_BACKSPACE, 8, 0},    {SDLK_a, 'A', KMOD_LSHIFT}, {SDLK_b, 'b', 0},
        {SDLK_1, '1', 0},          {SDLK_SLASH, '/', 0},       {SDLK_QUESTION, '?', 0},
    };
    for (int a = 0; a < actions; ++a) {
        switch (pick(8)) {
        case 0:
        case 1: {  // a stroke, maybe with Shift or Ctrl held
            t.hands.mods = pick(4) == 0 ? KMOD_LSHIFT : pick(6) == 0 ? KMOD_LCTRL : 0;
            t.Press(fieldX(), fieldY(), 1 + pick(3));
            t.Pass(g);
            for (int i = pick(6); i > 0; --i) {
                t.hands.x = fieldX();
                t.hands.y = fieldY();
                t.Pass(g);
            }
            t.hands.buttons = 0;
            t.hands.mods = 0;
            t.Pass(g);
            break;
        }
        case 2: {  // a button of the menu
            if (g.buttonCount <= 0) break;
            const ButtonRect& b = g.buttonRect[pick(std::min(g.buttonCount, static_cast<int>(kMaxButtons)))];
            t.Press(b.x + b.w / 2, b.y + b.h / 2, 1 + pick(3));
            t.Pass(g);
            t.hands.buttons = 0;
            t.Pass(g);
            break;
        }
        case 3:
        case 4: {  // a key
            const KeyPress& k = kKeys[pick(sizeof kKeys / sizeof kKeys[0])];
            t.hands.x = fieldX();
            t.hands.y = fieldY();
            t.Key(k.sym, k.unicode, k.mods);
            t.Pass(g);
            t.hands.mods = 0;
            break;
        }
        case 5: {  // the wheel, sometimes with Ctrl
            t.hands.mods = pick(3) == 0 ? KMOD_LCTRL : 0;
            t.Press(fieldX(), fieldY(), pick(2) ? SDL_BUTTON_WHEELUP : SDL_BUTTON_WHEELDOWN);
            t.hands.buttons = 0;
            t.Pass(g);
            t.hands.mods = 0;
            break;
        }
        case 6: {  // a resize, or a load of the picture (chosen or cancelled)
            if (pick(2)) {
                SDL_Event resize{};
                resize.type = SDL_VIDEORESIZE;
                resize.resize.w = 480 + pick(200);
                resize.resize.h = 500 + pick(200);
                t.Push(resize);
                t.Pass(g);
            } else {
                *gChosen = pick(3) ? picture : "";
                int x, y;
                if (t.Button(g, kButtonCommand, 2, &x, &y)) {
                    t.Press(x, y, pick(2) ? 1 : 3);
                    t.Pass(g);
                    t.hands.buttons = 0;
                    t.Pass(g);
                }
                gChosen->clear();
            }
            break;
        }
        default:
            t.Pass(g, 1 + pick(30));
            break;
        }
    }
    t.hands.buttons = 0;
    t.hands.mods = 0;
    t.Pass(g, 3);
}

TEST_F(ReplayTest, RandomSessionsReplayToTheSameCells) {
    // A picture for LOAD, and the world's stamps folder with one stamp in it.
    GameState& other = NewWorld(90);
    FillCells(other, 3);
    SetCell(other, 5, 5, 1);
    const std::string picture = dir.file("pool.png");
    ASSERT_TRUE(SaveGameFile(other, picture.c_str()));
    std::string chosen;
    gChosen = &chosen;
    const char* runs = std::getenv("MORAPLEX_REPLAY_SESSIONS");  // the soak runs many more
    const int sessions = runs ? std::max(1, std::atoi(runs)) : 6;
    for (int s = 0; s < sessions; ++s) {
        const unsigned seed = 1000u + static_cast<unsigned>(s);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::filesystem::remove_all(dir.file("recordings"));
        GameState& g = NewWorld();
        gPlatform.chooseFile = ChooseNamed;
        gPlatform.confirm = [](const char*) { return true; };
        hands.buttons = hands.mods = 0;
        Pass(g, 2);
        // Some of the world before the recording: strokes, a copied piece.
        PlayRandomSession(*this, g, random, 6, picture);
        ASSERT_TRUE(StartRecording(g, &error)) << error;
        PlayRandomSession(*this, g, random, 60, picture);
        std::string path;
        ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
        const std::vector<uint8_t> recorded = CellsOf(g);
        ExpectReplays(path, recorded);
        if (HasFailure()) break;  // one seed's story is enough
    }
    gChosen = nullptr;
}

// The stamp tools in a recording: each session below is recorded through
// the main loop and played back in a new game of the world, which never
// had the clipboard, the stamp files or the mode the player had.
TEST_F(ReplayTest, StampSessionsPlayBackExactly) {
    const int kCtrl = KMOD_LCTRL;
    struct Case {
        const char* name;
        void (*before)(ReplayTest&, GameState&);  // before F9
        void (*during)(ReplayTest&, GameState&);  // recorded
    } cases[] = {
        {"cut over a stroke", nullptr,
         [](ReplayTest& t, GameState& g) {
             t.Drag(g, 50, 50, 120, 70);
             t.Key(SDLK_x, 24, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Drag(g, 60, 45, 110, 100);
             t.Pass(g, 30);
         }},
        {"copy, paste, turn, paste", nullptr,
         [](ReplayTest& t, GameState& g) {
             t.Drag(g, 50, 50, 80, 55);
             t.Key(SDLK_c, 3, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Drag(g, 45, 45, 90, 60);
             t.Key(SDLK_v, 22, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Press(120, 120);
             t.Pass(g);
             t.hands.buttons = 0;
             t.Key(SDLK_r, 'r');
             t.Pass(g);
             t.Press(140, 90);
             t.Pass(g);
             t.hands.buttons = 0;
             t.Pass(g, 20);
         }},
        {"a clipboard filled before the recording",
         [](ReplayTest& t, GameState& g) {
             t.Drag(g, 50, 50, 80, 55);
             t.Key(SDLK_c, 3, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Drag(g, 45, 45, 90, 60);
         },
         [](ReplayTest& t, GameState& g) {
             t.Key(SDLK_v, 22, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Press(120, 120);
             t.Pass(g);
             t.hands.buttons = 0;
             t.Pass(g, 20);
         }},
        {"pasting already when the recording starts",
         [](ReplayTest& t, GameState& g) {
             t.Drag(g, 50, 50, 80, 55);
             t.Key(SDLK_c, 3, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
             t.Drag(g, 45, 45, 90, 60);
             t.Key(SDLK_v, 22, kCtrl);
             t.Pass(g);
             t.hands.mods = 0;
         },
         [](ReplayTest& t, GameState& g) {
             t.Press(100, 130);
             t.Pass(g);
             t.hands.buttons = 0;
             t.Pass(g, 20);
         }},
        {"the magnifier open when the recording starts: Ctrl+wheel zooms it, not the brush",
         [](ReplayTest& t, GameState& g) {
             t.Key(SDLK_z, 'z');
             t.Pass(g);
         },
         [](ReplayTest& t, GameState& g) {
             t.hands.mods = KMOD_LCTRL;
             for (int i = 0; i < 3; ++i) {
                 t.Press(90, 90, SDL_BUTTON_WHEELUP);
                 t.hands.buttons = 0;
                 t.Pass(g);
             }
             t.hands.mods = 0;
             t.Drag(g, 50, 50, 140, 60);
             t.Pass(g, 10);
         }},
        {"a library stamp whose file is gone by the playback",
         [](ReplayTest& t, GameState& g) {
             t.Drag(g, 50, 50, 80, 55);
             t.Key(SDLK_s, 's');
             t.Pass(g);
             t.Drag(g, 45, 45, 90, 60);
         },
         [](ReplayTest& t, GameState& g) {
             t.Key(SDLK_k, 'k');
             t.Pass(g);
             t.Press(50, 50);  // the first picture of the library
             t.Pass(g);
             t.hands.buttons = 0;
             t.Pass(g);
             t.Press(120, 130);
             t.Pass(g);
             t.hands.buttons = 0;
             t.Pass(g, 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.file("stamps"));
        GameState& g = NewWorld();
        Pass(g, 3);
        if (c.before) c.before(*this, g);
        ASSERT_TRUE(StartRecording(g, &error)) << error;
        c.during(*this, g);
        std::string path;
        ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
        std::vector<uint8_t> recorded = CellsOf(g);
        std::filesystem::remove_all(dir.file("stamps"));
        ExpectReplays(path, recorded);
        // The playback wrote no stamp file of its own.
        EXPECT_FALSE(std::filesystem::exists(dir.file("stamps")));
        std::filesystem::remove_all(dir.file("recordings"));
    }
}

// A stamp saved and another deleted during the recording: the playback
// takes the recorded answer, and neither writes nor removes a file.
TEST_F(ReplayTest, PlaybackOfStampFilesTouchesNoFile) {
    GameState& g = NewWorld();
    Pass(g, 3);
    Drag(g, 50, 50, 80, 55);
    Key(SDLK_s, 's');
    Pass(g);
    Drag(g, 45, 45, 90, 60);
    ASSERT_EQ(ListStamps(dir.file("stamps")).size(), 1u);
    gPlatform.confirm = [](const char*) { return true; };
    ASSERT_TRUE(StartRecording(g, &error)) << error;
    Key(SDLK_s, 's');
    Pass(g);
    Drag(g, 100, 100, 130, 130);
    Key(SDLK_k, 'k');
    Pass(g);
    hands.x = 50;
    hands.y = 50;
    Key(SDLK_DELETE, 127);
    Pass(g, 3);
    std::string path;
    ASSERT_TRUE(StopRecording(g, &path, &error)) << error;
    const std::vector<std::string> left = ListStamps(dir.file("stamps"));
    EXPECT_EQ(left.size(), 1u);  // one saved, one deleted
    std::vector<uint8_t> recorded = CellsOf(g);
    ExpectReplays(path, recorded);
    EXPECT_TRUE(ListStamps(dir.file("stamps")) == left);
}

TEST_F(ReplaySimTest, AFromPastTheRecordingsEndIsRefused) {
    GameState& g = NewWorld();
    std::vector<uint8_t> recorded;
    std::string path = RecordSession(g, &recorded);
    Replay read;
    ASSERT_TRUE(ReadReplayFile(path.c_str(), &read, &error)) << error;
    std::string world = World("world", kWorld), out;
    EXPECT_EQ(RunSim("-q --world '" + world + "' --replay '" + path + "' --gif '" + dir.file("x.gif") + "' --from " +
                         std::to_string(read.endTick + 1),
                     &out),
              2)
        << out;
    EXPECT_NE(out.find("past the end"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.gif")));
}

// Stopped by a signal in the middle of a long GIF, the simulator ends at
// once with 128 + the signal, the earlier GIF whole and nothing half
// written beside it.
TEST_F(ReplaySimTest, ASignalEndsARunAtOnceLeavingNoHalfWrittenFile) {
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"Ctrl+C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(dir.file("out"));
        dir.write("out/run.gif", "earlier");
        const std::string log = dir.file("sim.log");
        const std::string command = "'" + SimBinary() + "' -q --world '" + SourcePath("world") + "' --load '" +
                                    SourcePath("bench/scenes/reactions.png") + "' --steps 1000000 --gif '" +
                                    dir.file("out/run.gif") + "' --save '" + dir.file("out/end.png") + "' 2>'" +
                                    log + "' & pid=$!; sleep 1.5; kill -" + std::to_string(c.signal) +
                                    " $pid; wait $pid; echo $?";
        std::string out;
        image_files::RunCommand(command, &out);
        EXPECT_EQ(out, std::to_string(128 + c.signal) + "\n");
        std::ifstream in(dir.file("out/run.gif"));
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, "earlier");
        std::vector<std::string> left;
        for (auto& entry : std::filesystem::directory_iterator(dir.file("out")))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"run.gif"});
        std::filesystem::remove_all(dir.file("out"));
    }
}

// F9's stop says where the recording went; the GIF made beside it is
// watched, and the player hears when it is ready or could not be made.
TEST_F(ReplaySimTest, StoppingSaysWhereTheRecordingAndItsGifWent) {
    struct Case {
        const char* name;
        bool blocked;  // a folder stands where the GIF should go
        const char* said;
    } cases[] = {
        {"made", false, "GIF ready: recordings/"},
        {"not written", true, "could not be made"},
    };
    const std::string world = World("world", kWorld);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& g = NewWorld();
        std::strncpy(g.startFolder, world.c_str(), sizeof g.startFolder - 1);
        gShownMessages.clear();
        ASSERT_TRUE(StartRecording(g, &error)) << error;
        const std::string path = g.recorder->path;
        const std::string gif = path.substr(0, path.size() - 6) + ".gif";
        if (c.blocked) std::filesystem::create_directories(gif + "/inside");
        Drag(g, 50, 50, 140, 60);
        Pass(g, 30);
        ToggleRecording(g);
        ASSERT_EQ(g.recorder, nullptr);
        const std::string name = path.substr(world.size() + 1);
        std::string line = FormatStatusLine(g, 60, 0);
        EXPECT_NE(line.find("Recorded to " + name), std::string::npos) << line;
        for (int i = 0; i < 400 && g.recordingNews && g.recordingNews->gifMaker != 0; ++i) {
            Pass(g, 25);
            usleep(50 * 1000);
        }
        ASSERT_TRUE(g.recordingNews);
        EXPECT_EQ(g.recordingNews->gifMaker, 0);
        line = FormatStatusLine(g, 60, 0);
        const std::string told = c.blocked ? (gShownMessages.empty() ? "" : gShownMessages.back()) : line;
        EXPECT_NE(told.find(c.said), std::string::npos) << told;
        EXPECT_EQ(std::filesystem::is_regular_file(gif), !c.blocked);
        // Nothing half written is left beside it.
        for (auto& entry : std::filesystem::directory_iterator(world + "/recordings"))
            EXPECT_EQ(entry.path().string().find(".gif."), std::string::npos) << entry.path();
        hands.now += 10000;  // the note is gone after a while
        EXPECT_EQ(FormatStatusLine(g, 60, 0).find("GIF"), std::string::npos);
        std::filesystem::remove_all(world + "/recordings");
    }
}

}  // namespace
