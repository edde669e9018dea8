// Helpers for the tests of the shipped world (header only: the build takes
// the *_test.cpp files of this folder): a game that has read
// world/config.cfg the way start-up does, and small scenes painted into it.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "app/app.h"
#include "services/game.h"
#include "services/platform.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

// Runs the enclosing scope inside another working directory; the world's
// Include statements and pictures are looked up from there.
class InDirectory {
public:
    explicit InDirectory(const std::string& path);
    ~InDirectory();

private:
    char old_[PATH_MAX];
};

// World: a game with the shipped world read from world/config.cfg (its
// includes and pictures from world/), its playfield width x height, the
// "Start" event not run. Messages shown while reading are in gShownMessages.
class World : public GameTest {
protected:
    void LoadWorld(int width = 64, int height = 64);
    // The id of a named element of the world (fails the test if missing).
    int Id(const char* name) const;

    // Scenes. The frame is drawn by the test itself: Wall at the sides,
    // and Wall or Void along the top and the bottom.
    void ClearScene(bool wallTop = true, bool wallBottom = true);
    void Fill(int x, int y, int w, int h, const char* element);
    // Marks present what the cells hold and restarts the random sequence,
    // so that every scene runs the same way every time.
    void StartScene();
    void Steps(int n);

    int Count(const char* element) const;
    // Number of cells of the element in column x.
    int ColumnCount(int x, const char* element) const;
    // Mean row of the element's cells (larger is lower); -1 if none.
    double MeanRow(const char* element) const;
};

inline InDirectory::InDirectory(const std::string& path) {
    if (!getcwd(old_, sizeof old_)) old_[0] = 0;
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
}

inline InDirectory::~InDirectory() {
    if (old_[0]) {
        EXPECT_EQ(chdir(old_), 0);
    }
}

inline void World::LoadWorld(int width, int height) {
    FreeGame(game);
    game = MakeGame(nullptr, width, height);
    ASSERT_NE(game, nullptr);
    gShownMessages.clear();
    InDirectory world(SourcePath("world"));
    ASSERT_TRUE(ReadConfig(*game, "config.cfg"));
}

inline int World::Id(const char* name) const {
    int id = FindElement(*game, name);
    EXPECT_GE(id, 0) << "no element " << name;
    return id < 0 ? 0 : id;
}

inline void World::ClearScene(bool wallTop, bool wallBottom) {
    FillCells(*game, 0);
    Cells c = PlayfieldCells(*game);
    for (int y = -1; y <= c.height; ++y) c.at(-1, y) = c.at(c.width, y) = kWall;
    for (int x = 0; x < c.width; ++x) {
        c.at(x, -1) = wallTop ? kWall : kVoid;
        c.at(x, c.height) = wallBottom ? kWall : kVoid;
    }
}

inline void World::Fill(int x, int y, int w, int h, const char* element) {
    int id = Id(element);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) SetCell(*game, i, j, id);
}

inline void World::StartScene() {
    UpdatePresence(*game);
    ScriptRandom({});
}

inline void World::Steps(int n) {
    for (int i = 0; i < n; ++i) SimulationStep(*game);
}

inline int World::Count(const char* element) const {
    int id = Id(element), n = 0;
    for (int y = 0; y < game->playfieldHeight; ++y)
        for (int x = 0; x < game->playfieldWidth; ++x) n += Cell(*game, x, y) == id;
    return n;
}

inline int World::ColumnCount(int x, const char* element) const {
    int id = Id(element), n = 0;
    for (int y = 0; y < game->playfieldHeight; ++y) n += Cell(*game, x, y) == id;
    return n;
}

inline double World::MeanRow(const char* element) const {
    int id = Id(element);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < game->playfieldHeight; ++y)
        for (int x = 0; x < game->playfieldWidth; ++x)
            if (Cell(*game, x, y) == id) {
                sum += y;
                ++n;
            }
    return n ? sum / n : -1;
}
