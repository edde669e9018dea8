#include "bench/bench_world.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "SDL.h"
#include "SDL_ttf.h"
#include "app/app.h"
#include "services/platform.h"
#include "config/config.h"
#include "screen/save_load.h"
#include "screen/screen.h"
#include "screen/stamps.h"
#include "screen/tools.h"
#include "sim/sim.h"

namespace {

// Runs the rest of the scope in `dir`, as the game runs in its world folder
// (Include and img/ paths are relative to it), and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const std::string& dir) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) back_ = buffer;
        entered_ = chdir(dir.c_str()) == 0;
    }
    ~InFolder() {
        if (entered_ && !back_.empty() && chdir(back_.c_str()) != 0) std::perror("moraplex_bench");
    }
    bool entered() const { return entered_; }

private:
    std::string back_;
    bool entered_ = false;
};

// Messages of the game go to stderr: a benchmark has nobody to click OK.
void PrintMessage(const char* text) { std::fprintf(stderr, "moraplex_bench: %s\n", text ? text : ""); }

// Element ids of a scene's palette, looked up by name.
struct Palette {
    const GameState& g;
    std::string missing;
    int operator()(const char* name) {
        int id = FindElement(g, name);
        if (id >= 0) return id;
        if (missing.empty()) missing = name;
        return 0;
    }
};

void Rect(const Cells& c, int x0, int y0, int x1, int y1, int e) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && y >= 0 && x < c.width && y < c.height) c.at(x, y) = static_cast<uint8_t>(e);
}

// The dense scene. From the bottom: a stone floor; settled layers of
// mercury, gravel, sand, soil, water and oil with a few grains of other
// powders in them; a gap; a falling mix of powders and liquids at half
// density; and higher up at the left a wooden block burning from below,
// where a torch keeps feeding fire into it.
bool PaintDense(GameState& g, std::string* reason) {
    Palette id{g, {}};
    const int stone = id("Stone"), mercury = id("Mercury"), gravel = id("Gravel"), sand = id("Sand"),
              soil = id("Soil"), water = id("Water"), oil = id("Oil"), coal = id("Coal"), salt = id("Salt"),
              honey = id("Honey"), brine = id("Brine"), ash = id("Ash"), wood = id("Wood"), fire = id("Fire"),
              torch = id("Torch");
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    std::minstd_rand pick(20240611);
    auto chance = [&](int percent) { return static_cast<int>(pick() % 100) < percent; };

    struct Layer {
        int rows, element, specks[2];
    };
    const Layer layers[] = {
        {24, mercury, {gravel, gravel}}, {140, gravel, {coal, sand}}, {220, sand, {coal, salt}},
        {110, soil, {sand, gravel}},     {200, water, {brine, brine}}, {130, oil, {honey, honey}},
    };
    int y = c.height - 1;
    Rect(c, 0, y, c.width, y + 1, stone);
    for (const Layer& layer : layers)
        for (int i = 0; i < layer.rows && y > 0; ++i) {
            --y;
            for (int x = 0; x < c.width; ++x) {
                int e = layer.element;
                if (chance(2)) e = layer.specks[pick() % 2];
                c.at(x, y) = static_cast<uint8_t>(e);
            }
        }
    const int falling[] = {sand, water, gravel, oil, salt, coal, soil, honey, ash, water};
    const int fallTop = y - 80 - 200;
    for (int fy = fallTop; fy < y - 80; ++fy)
        for (int x = 0; x < c.width; ++x)
            if (fy >= 0 && chance(50)) c.at(x, fy) = static_cast<uint8_t>(falling[pick() % 10]);

    // The wooden block, a layer of fire under it and torches below that.
    Rect(c, 150, 250, 650, 420, wood);
    for (int x = 150; x < 650; ++x) {
        if (chance(60)) c.at(x, 420) = static_cast<uint8_t>(fire);
        if (x % 5 == 0) c.at(x, 423) = static_cast<uint8_t>(torch);
    }
    return true;
}

// The reaction scene: every cell drawn from elements that react with one
// another (burning, melting, dissolving, growing, eating, exploding), so
// nearly every visit walks an interaction list and draws random values.
bool PaintReactions(GameState& g, std::string* reason) {
    Palette id{g, {}};
    const int mix[] = {
        id("Fire"),  id("Wood"),   id("Water"), id("Lava"),  id("Ice"),      id("Acid"),  id("Plant"),
        id("Salt"),  id("Snow"),   id("Oil"),   id("Gas"),   id("Seed"),     id("Soil"),  id("Vine"),
        id("Ember"), id("Fungus"), id("Stone"), id("Sand"),  id("Thermite"), id("Metal"), id("Brine"),
        id("Mud"),   id("Steam"),  id("Coal"),  id("Fumes"), id("Heater"),   id("Cooler"), id("Wax"),
    };
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    std::minstd_rand pick(4242);
    const int kinds = static_cast<int>(sizeof mix / sizeof mix[0]);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = static_cast<uint8_t>(mix[pick() % kinds]);
    return true;
}

// One element of a random mix, by name, and its weight out of the mix's total.
struct Share {
    const char* name;
    int weight;
};

// Every cell full with chance 1/2, its element drawn on its own from
// `shares` by weight, from the generator seeded with `seed`.
bool PaintHalfMix(GameState& g, const Share* shares, size_t count, unsigned seed, std::string* reason) {
    Palette id{g, {}};
    std::vector<int> ids(count);
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        ids[i] = id(shares[i].name);
        total += shares[i].weight;
    }
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    std::minstd_rand pick(seed);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (pick() % 2 != 0) continue;
            int r = static_cast<int>(pick() % static_cast<unsigned>(total));
            size_t i = 0;
            while (r >= shares[i].weight) r -= shares[i++].weight;
            c.at(x, y) = static_cast<uint8_t>(ids[i]);
        }
    return true;
}

// The busy scene: the largest field half full, every cell drawn at random
// on its own, as a player who pours a bit of everything over it leaves it.
// Nearly every particle is in motion: grains and drops falling through the
// air and through one another, gases rising and dying away, and pairs that
// react where they meet (lava and water, salt and water, acid eating the
// powders, fire catching oil and gas). Elements are named, never numbered,
// so the recipe holds when the world's colours and rules change.
bool PaintBusy(GameState& g, std::string* reason) {
    const Share shares[] = {
        // Powders
        {"Sand", 12}, {"Soil", 6}, {"Gravel", 6}, {"Coal", 4}, {"Snow", 3},
        // Liquids
        {"Water", 16}, {"Oil", 8}, {"Brine", 5}, {"Honey", 3}, {"Mercury", 2},
        // Gases: one that turns to water, one that dies away, one that burns
        {"Steam", 6}, {"Smoke", 4}, {"Gas", 5},
        // Partners of the pairs above: lava and salt meet water, acid eats
        // the powders, fire the oil and the gas
        {"Lava", 6}, {"Salt", 6}, {"Acid", 4}, {"Fire", 4},
    };
    return PaintHalfMix(g, shares, sizeof shares / sizeof shares[0], 19201905, reason);
}

// The plain world's busy scene: the same kind of mix of everything that
// world has, on a stone floor, where it settles into a heap. Only salt and
// lava react (each with water), so most grains, drops and bubbles never
// have a partner beside them.
bool PaintPlainBusy(GameState& g, std::string* reason) {
    const Share shares[] = {
        // Powders
        {"Sand", 14}, {"Dirt", 8}, {"Pebbles", 6}, {"Salt", 5}, {"Dust", 4},
        // Liquids
        {"Water", 18}, {"Oil", 10}, {"Brine", 5}, {"Lava", 5}, {"Syrup", 4},
        // Gases: one that turns to water, one that dies away, one that lasts
        {"Steam", 7}, {"Smoke", 6}, {"Helium", 8},
    };
    if (!PaintHalfMix(g, shares, sizeof shares / sizeof shares[0], 20261216, reason)) return false;
    Palette id{g, {}};
    const int stone = id("Stone");
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    Rect(c, 0, c.height - 1, c.width, c.height, stone);
    return true;
}

// The plain world's settled scene: from a stone floor up, three quarters
// of the field in layers of powders and liquids, heaviest at the bottom,
// each with 2 % specks of a neighbouring layer's element; empty above.
// Nearly every particle lies inside a layer, where its visit can change
// nothing; the specks sink or rise slowly through the layers around them.
bool PaintPlainSettled(GameState& g, std::string* reason) {
    Palette id{g, {}};
    const int stone = id("Stone"), pebbles = id("Pebbles"), sand = id("Sand"), dirt = id("Dirt"),
              syrup = id("Syrup"), brine = id("Brine"), water = id("Water"), oil = id("Oil");
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    std::minstd_rand pick(4161);
    struct Layer {
        int rows, element, speck;
    };
    const Layer layers[] = {
        {150, pebbles, sand}, {320, sand, pebbles}, {200, dirt, sand}, {100, syrup, brine},
        {150, brine, water},  {300, water, brine},  {200, oil, water},
    };
    int y = c.height - 1;
    Rect(c, 0, y, c.width, y + 1, stone);
    for (const Layer& layer : layers)
        for (int i = 0; i < layer.rows && y > 0; ++i) {
            --y;
            for (int x = 0; x < c.width; ++x)
                c.at(x, y) = static_cast<uint8_t>(pick() % 50 == 0 ? layer.speck : layer.element);
        }
    return true;
}

// The flooded world's scene, as a player paints a whole field before
// letting it go: from a rock floor up, the bottom third every cell a liquid,
// Bog and the lighter Spirit three to one, each drawn on its own, so that
// Spirit keeps rising through Bog; a third of the top quarter's cells Shot,
// which falls into the pool and turns Spirit into Shot; between them a
// block of Timber lit from below by a row of Cinder, which rises into it,
// spreads, and is quenched by Bog into Vapour that condenses on anything.
// Rows change character from step to step: the shot rains through empty
// rows, then through the pool; the fire climbs.
bool PaintFloodBusy(GameState& g, std::string* reason) {
    Palette id{g, {}};
    const int rock = id("Rock"), bog = id("Bog"), spirit = id("Spirit"), shot = id("Shot"), timber = id("Timber"),
              cinder = id("Cinder");
    if (!id.missing.empty()) {
        *reason = "the world has no element " + id.missing;
        return false;
    }
    const Cells c = PlayfieldCells(g);
    std::minstd_rand pick(31415);
    for (int y = 0; y < c.height / 4; ++y)
        for (int x = 0; x < c.width; ++x)
            if (pick() % 3 == 0) c.at(x, y) = static_cast<uint8_t>(shot);
    for (int y = c.height - c.height / 3; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = static_cast<uint8_t>(pick() % 4 == 0 ? spirit : bog);
    Rect(c, 0, c.height - 8, c.width, c.height, rock);
    // The timber between the shot and the pool, the row of cinder under it.
    const int top = c.height / 4 + 200, bottom = top + 300;
    Rect(c, 700, top, 1300, bottom, timber);
    Rect(c, 700, bottom, 1300, bottom + 1, cinder);
    return true;
}

// Steps a freshly painted scene runs before it is saved: the falling mix
// has spread and the fire has caught, but nothing has settled yet. The
// flooded scene is saved as painted: what it measures is the field
// starting to fall.
const int kWarmUpSteps = 40;
int WarmUpSteps(const std::string& name) { return name == "empty" || name == "flood_busy" ? 0 : kWarmUpSteps; }

}  // namespace

const std::vector<BenchScene>& BenchScenes() {
    static const std::vector<BenchScene> scenes = {
        {"empty", kShippedWorld, 1920, 1905},      {"dense", kShippedWorld, 1920, 1905},
        {"reactions", kShippedWorld, 420, 420},    {"busy", kShippedWorld, 1920, 1905},
        {"plain_busy", kPlainWorld, 1920, 1905},   {"plain_settled", kPlainWorld, 1920, 1905},
        {"flood_busy", kFloodWorld, 1920, 1905},
    };
    return scenes;
}

BenchPaths DefaultBenchPaths() {
    BenchPaths paths;
    paths.world[kShippedWorld] = MORAPLEX_SOURCE_DIR "/world";
    paths.scenes[kShippedWorld] = MORAPLEX_SOURCE_DIR "/bench/scenes";
    paths.world[kPlainWorld] = MORAPLEX_SOURCE_DIR "/bench/plain_world";
    paths.scenes[kPlainWorld] = MORAPLEX_SOURCE_DIR "/bench/plain_world/scenes";
    paths.world[kFloodWorld] = MORAPLEX_SOURCE_DIR "/bench/flood_world";
    paths.scenes[kFloodWorld] = MORAPLEX_SOURCE_DIR "/bench/flood_world/scenes";
    return paths;
}

const BenchScene* FindBenchScene(const std::string& name) {
    for (const BenchScene& s : BenchScenes())
        if (name == s.name) return &s;
    return nullptr;
}

GameState* OpenBenchWorld(const std::string& worldDir, std::string* reason) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) {
        *reason = std::string("SDL could not start: ") + SDL_GetError();
        return nullptr;
    }
    gPlatform.showMessage = PrintMessage;
    InFolder in(worldDir);
    if (!in.entered()) {
        *reason = "cannot enter the world folder " + worldDir + ": " + std::strerror(errno);
        return nullptr;
    }
    GameState* g = NewGameState();
    if (!g || InitGame(*g, 420, 420, "config.cfg") != 0) {
        *reason = "the world in " + worldDir + " could not be read";
        CloseBenchWorld(g);
        return nullptr;
    }
    return g;
}

void CloseBenchWorld(GameState* g) {
    if (!g) return;
    ResetRules(*g);
    if (g->smallFont) TTF_CloseFont(g->smallFont);
    if (g->textFont) TTF_CloseFont(g->textFont);
    FreeHistory(*g);
    FreeStamps(*g);
    std::free(g);
}

bool MakeScene(GameState& g, const std::string& name, std::string* reason) {
    const BenchScene* scene = FindBenchScene(name);
    if (!scene) {
        *reason = "no scene " + name;
        return false;
    }
    if (!SetPlayfieldSize(g, scene->width, scene->height)) {
        *reason = "no playfield";
        return false;
    }
    const Cells c = PlayfieldCells(g);
    for (int y = 0; y < c.height; ++y) std::memset(&c.at(0, y), 0, c.width);
    bool painted = true;
    if (name == "dense") painted = PaintDense(g, reason);
    if (name == "reactions") painted = PaintReactions(g, reason);
    if (name == "busy") painted = PaintBusy(g, reason);
    if (name == "plain_busy") painted = PaintPlainBusy(g, reason);
    if (name == "plain_settled") painted = PaintPlainSettled(g, reason);
    if (name == "flood_busy") painted = PaintFloodBusy(g, reason);
    if (!painted) return false;
    UpdatePresence(g);
    for (int i = 0; i < WarmUpSteps(name); ++i) {
        TickTimers(g);
        SimulationStep(g);
    }
    return true;
}

bool LoadScene(GameState& g, const std::string& path, std::string* reason) {
    DecodedGame ids, colours;
    if (DecodePng(g, path.c_str(), false, &ids, reason) != kLoaded) return false;
    // Mapped by colour the picture must give the same cells as by id, or
    // its ids mean other elements in this world.
    if (DecodePng(g, path.c_str(), true, &colours, reason) != kLoaded) return false;
    if (ids.cells != colours.cells) {
        *reason = path + " was made with another world: remake it with moraplex_bench --write-scenes";
        return false;
    }
    if (LoadGameFile(g, path.c_str(), false) != kLoaded) {
        *reason = "cannot load " + path;
        return false;
    }
    return true;
}

bool WriteScenes(const BenchPaths& paths, const std::string& only) {
    std::string reason;
    bool found = false;
    for (const BenchScene& scene : BenchScenes()) {
        if (!only.empty() && only != scene.name) continue;
        found = true;
        ResetRandom();
        GameState* g = OpenBenchWorld(paths.world[scene.world], &reason);
        if (!g || !MakeScene(*g, scene.name, &reason)) {
            std::fprintf(stderr, "moraplex_bench: scene %s: %s\n", scene.name, reason.c_str());
            CloseBenchWorld(g);
            return false;
        }
        std::string path = paths.scene(scene);
        bool saved = SaveGameFile(*g, path.c_str());
        CloseBenchWorld(g);
        if (!saved) return false;
        std::printf("wrote %s (%d x %d)\n", path.c_str(), scene.width, scene.height);
    }
    if (!found) std::fprintf(stderr, "moraplex_bench: no scene %s\n", only.c_str());
    return found;
}

long CountVisits(const GameState& g) {
    const Cells c = PlayfieldCells(g);
    long n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t e = c.at(x, y);
            n += e != 0 && !g.elementInert[e];
        }
    return n;
}
