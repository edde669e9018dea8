// The step as a whole: a fixed scene stepped 200 times must end in the same
// cells as ever (any change of behaviour shows in the checksum), and the
// game's step must match a plain cell-by-cell transcription of the rules on
// that scene and on many random ones.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "tests/sim/reference_step.h"
#include "tests/sim/sim_fixture.h"

namespace {

enum Golden : int {
    kEmpty = 0, kSand, kWater, kOil, kSteam, kStone, kLava, kPlant, kFire, kAcid, kMimic, kDigger,
};

class GoldenTest : public SimTest {
protected:
    // Copies the game's cells, frame included, into a reference world.
    ReferenceWorld Mirror() const {
        return MirrorGame(*game);
    }

    // Steps the game and the reference world `steps` times from the same
    // random sequence, with `change` applied to both before each step, and
    // reports the first step whose cells or presence differ.
    template <class Change>
    void ExpectSameAsReference(int steps, Change change) {
        ReferenceWorld start = Mirror();
        ReferenceWorld w = start;
        std::vector<ReferenceWorld> expected;
        // The rules are replayed on the game for the reference run; keep them.
        std::unique_ptr<GameState, void (*)(void*)> saved(NewGameState(), std::free);
        std::memcpy(static_cast<void*>(saved.get()), game, sizeof(GameState));
        ResetRandom();
        for (int i = 0; i < steps; ++i) {
            change(i, &w);
            ReferenceStep(*game, w);
            expected.push_back(w);
        }
        // Same rules, frame and cells again from the start for the game itself.
        std::memcpy(static_cast<void*>(game), saved.get(), sizeof(GameState));
        Cells c = PlayfieldCells(*game);
        for (int y = -1; y <= start.height; ++y)
            for (int x = -1; x <= start.width; ++x) c.at(x, y) = static_cast<uint8_t>(start.at(x, y));
        ResetRandom();
        for (int i = 0; i < steps; ++i) {
            change(i, nullptr);
            SimulationStep(*game);
            ReferenceWorld now = Mirror();
            ASSERT_EQ(now.cells, expected[i].cells) << "cells differ after step " << i + 1;
            for (int e = 0; e < 256; ++e)
                ASSERT_EQ(now.present[e], expected[i].present[e]) << "presence of " << e << " after step " << i + 1;
        }
    }

    uint32_t Checksum() const {
        uint32_t h = 2166136261u;  // FNV-1a
        for (int y = 0; y < game->playfieldHeight; ++y)
            for (int x = 0; x < game->playfieldWidth; ++x) h = (h ^ Cell(*game, x, y)) * 16777619u;
        return h;
    }

    // 64 x 64: falling, flowing, rising and dying elements, reactions with
    // named partners and with All, Wall and Void cells inside the field, a
    // stone floor with gaps over the Void bottom line.
    void GoldenScene() {
        Field(64, 64, false);
        Define(kSand, 's', {600, 1, 1, 2});
        Define(kWater, 'w', {300, 0, 6, 1});
        Define(kOil, 'o', {200, 0, 4, 3});
        Define(kSteam, '~', {-400, 0, 3, 1, 60, kWater});
        Define(kStone, '#', {0});
        Define(kLava, 'l', {700, 0, 1, 10});
        Define(kPlant, 'p', {0});
        Define(kFire, 'f', {-100, 0, 2, 1, 3000, kEmpty});
        Define(kAcid, 'a', {400, 2, 2, 1});
        Define(kMimic, 'm', {0});
        Define(kDigger, 'd', {0});
        Interact(kLava, kWater, kStone, kSteam, 12000);
        Interact(kPlant, kWater, kPlant, kPlant, 2000);
        Interact(kFire, kPlant, kFire, kFire, 8000);
        Interact(kFire, kOil, kFire, kFire, 20000);
        Interact(kAcid, -1, kEmpty, kEmpty, 3000, kStone);
        Interact(kMimic, -1, -1, -1, 500, kEmpty);
        Interact(kDigger, kSand, -1, kSand, 300);

        std::minstd_rand pick(12345);
        const int mix[] = {kSand, kWater, kOil, kLava, kAcid, kSand, kWater, kEmpty};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                int e = kEmpty;
                if (y < 20)
                    e = mix[pick() % 8];
                else if (y == 24 && x % 16 < 12)
                    e = kStone;
                else if (y == 30 && x > 8 && x < 56)
                    e = x % 7 == 0 ? kMimic : kPlant;
                else if (y > 40 && y < 50 && x > 20 && x < 44)
                    e = pick() % 3 == 0 ? kFire : kEmpty;
                else if (y > 52 && y < 62)
                    e = pick() % 4 == 0 ? kSteam : kWater;
                else if (y == 62)
                    e = x % 9 == 0 ? kEmpty : (x % 13 == 0 ? kDigger : kStone);
                SetCell(*game, x, y, e);
            }
        for (int y = 32; y < 40; ++y) SetCell(*game, 5, y, kWall);
        SetCell(*game, 40, 35, kVoid);
        UpdatePresence(*game);
        game->scanFromRight = 0;
    }

    // Halfway the gravity turns; later the border closes.
    void GoldenChanges(int step, ReferenceWorld* w) {
        if (step == 100) {
            game->gravityDirection = -1;
            BuildRuleTables(*game);
        }
        if (step == 150) {
            game->borderClosed = 1;
            DrawFrame();
            if (w)
                for (int x = 0; x < w->width; ++x) w->at(x, -1) = w->at(x, w->height) = kWall;
        }
    }
};

}  // namespace

TEST_F(GoldenTest, FixedSceneEndsInKnownCells) {
    GoldenScene();
    ResetRandom();
    for (int i = 0; i < 200; ++i) {
        GoldenChanges(i, nullptr);
        SimulationStep(*game);
    }
    EXPECT_EQ(Checksum(), 1869091905u);
}

// Random rules and scenes, on widths that are no multiple of eight, in both
// gravity directions and with both borders.
TEST_F(GoldenTest, RandomScenesMatchThePlainRules) {
    std::mt19937 pick(2024);
    auto in = [&](int lo, int hi) { return lo + static_cast<int>(pick() % static_cast<unsigned>(hi - lo + 1)); };
    for (int scene = 0; scene < 24; ++scene) {
        SCOPED_TRACE(scene);
        const int width = in(1, 45), height = in(1, 20);
        Field(width, height, scene % 2 == 0);
        const int elements = in(2, 9);
        for (int e = 1; e <= elements; ++e) {
            ElementProps p;
            p.weight = in(0, 4) == 0 ? 0 : in(-1200, 1200);
            p.spray = in(0, 4);
            p.slide = in(0, 6);
            p.viscosity = in(1, 5);
            p.deathRate = in(0, 5) == 0 ? in(1, 4000) : 0;
            p.dieTo = in(0, elements);
            Define(e, static_cast<char>('a' + e), p);
        }
        if (scene % 3 == 0) Define(0, '.', ElementProps{0});  // empty blocks flow
        for (int i = in(0, 6); i > 0; --i) {
            int with = in(0, 3) == 0 ? -1 : in(0, elements);
            Interact(in(1, elements), with, in(-1, elements), in(-1, elements), in(-100, 40000),
                     in(-1, elements));
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int roll = in(0, 99);
                SetCell(*game, x, y, roll < 45 ? 0 : roll < 97 ? in(1, elements) : (roll < 99 ? kWall : kVoid));
            }
        UpdatePresence(*game);
        if (scene % 4 == 1) {
            game->gravityDirection = -1;
            BuildRuleTables(*game);
        }
        game->scanFromRight = static_cast<uint8_t>(scene % 2);
        ExpectSameAsReference(30, [](int, ReferenceWorld*) {});
        if (HasFatalFailure()) return;
    }
}
