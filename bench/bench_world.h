// The benchmarks' worlds and the reference scenes that the step is timed
// on. Three worlds: the shipped one (world/, its scenes in bench/scenes/);
// a plain one of the benchmark's own (bench/plain_world/, its scenes in
// bench/plain_world/scenes/): powders, liquids and gases with two reacting
// pairs, as in a modder's first world, where most particles never have a
// partner beside them; and a flooded one (bench/flood_world/, its scene in
// bench/flood_world/scenes/): slow heavy liquids filling the bottom third
// and stirring, a heavy powder raining into them, fire and vapour. The
// scenes are saved games, so the same figures can be rerun with
// moraplex-sim or in the real game:
//
//   scene          | world   | size        | what it holds
//   ---------------+---------+-------------+--------------------------------
//   empty          | shipped | 1920 x 1905 | nothing: the cost of passing
//                  |         |             | over empty cells
//   dense          | shipped | 1920 x 1905 | the lower half settled layers of
//                  |         |             | powders and liquids, a falling
//                  |         |             | mix above them, fire burning
//                  |         |             | through a wooden block held by
//                  |         |             | a torch
//   reactions      | shipped | 420 x 420   | every cell an element that
//                  |         |             | reacts with others
//   busy           | shipped | 1920 x 1905 | half the cells full, each drawn
//                  |         |             | at random from powders, liquids,
//                  |         |             | gases and elements that react
//                  |         |             | with them: nearly all in motion
//   plain_busy     | plain   | 1920 x 1905 | half the cells full, drawn at
//                  |         |             | random from all its powders,
//                  |         |             | liquids and gases
//   plain_settled  | plain   | 1920 x 1905 | three quarters of the field
//                  |         |             | settled layers of powders and
//                  |         |             | liquids with specks of others
//   flood_busy     | flooded | 1920 x 1905 | the bottom third a full mix of
//                  |         |             | two liquids, shot scattered over
//                  |         |             | the top quarter, burning timber
//                  |         |             | between them; saved as painted,
//                  |         |             | so it starts to fall when loaded
//
// Saved games hold element ids, so a scene belongs to the world it was made
// with: after a world's element list changes, remake its scenes
// (moraplex_bench --write-scenes).
#pragma once

#include <string>
#include <vector>

#include "services/game.h"

enum BenchWorld { kShippedWorld, kPlainWorld, kFloodWorld, kBenchWorlds };

// The reference scenes, in the order above.
struct BenchScene {
    const char* name;  // file name without ".png", unique over both worlds
    BenchWorld world;  // the world it is made with and runs in
    int width, height;
};
const std::vector<BenchScene>& BenchScenes();

// Where each world's folder and scenes are: by default the source tree's.
struct BenchPaths {
    std::string world[kBenchWorlds];   // by BenchWorld: the world folder
    std::string scenes[kBenchWorlds];  // by BenchWorld: the folder of its scenes
    std::string scene(const BenchScene& s) const { return scenes[s.world] + "/" + s.name + ".png"; }
};
BenchPaths DefaultBenchPaths();
// FindBenchScene: the scene called `name`, or null.
const BenchScene* FindBenchScene(const std::string& name);

// OpenBenchWorld: a game started as the real one starts (configuration,
// 420 x 420 playfield, the event "Start") from the world folder `worldDir`.
// Null, with the reason in *reason, when the world cannot be read.
GameState* OpenBenchWorld(const std::string& worldDir, std::string* reason);
// CloseBenchWorld: frees what OpenBenchWorld made.
void CloseBenchWorld(GameState* g);

// MakeScene: paints scene `name` into g, a game of the scene's world
// (resizing the playfield), and lets it run for a few steps, as a player
// would have. False with the reason when the world lacks an element the
// scene needs.
bool MakeScene(GameState& g, const std::string& name, std::string* reason);

// LoadScene: loads a saved scene as the game's "load" command does. False
// with the reason when the file cannot be read or was made with another
// world (its colours do not match the elements its ids name).
bool LoadScene(GameState& g, const std::string& path, std::string* reason);

// WriteScenes: makes every reference scene, or only the one named `only`
// when it is not empty, in its world, and saves it in that world's scenes
// folder as NAME.png. Prints what it wrote; false after a failure or when no
// scene has that name.
bool WriteScenes(const BenchPaths& paths, const std::string& only = "");

// Particles: the cells a step visits, i.e. those that are neither empty nor
// inert (inert: never moves, never dies, no interaction in the current
// tables) at this moment.
long CountVisits(const GameState& g);
