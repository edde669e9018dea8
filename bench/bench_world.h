// The benchmarks' world: the shipped configuration, and the reference scenes
// that the step is timed on. The scenes are saved games in bench/scenes/,
// so the same figures can be rerun with moraplex-sim or in the real game:
//
//   scene       | size        | what it holds
//   ------------+-------------+----------------------------------------------
//   empty       | 1920 x 1905 | nothing: the cost of passing over empty cells
//   dense       | 1920 x 1905 | the lower half settled layers of powders and
//               |             | liquids, a falling mix above them, fire
//               |             | burning through a wooden block held by a torch
//   reactions   | 420 x 420   | every cell an element that reacts with others
//   busy        | 1920 x 1905 | half the cells full, each drawn at random
//               |             | from powders, liquids, gases and elements
//               |             | that react with them: nearly all in motion
//
// Saved games hold element ids, so a scene belongs to the world it was made
// with: after the shipped world's element list changes, remake the scenes
// (moraplex_bench --write-scenes).
#pragma once

#include <string>
#include <vector>

#include "services/game.h"

// The reference scenes, in the order above.
struct BenchScene {
    const char* name;  // file name without ".png"
    int width, height;
};
const std::vector<BenchScene>& BenchScenes();

// OpenBenchWorld: a game started as the real one starts (configuration,
// 420 x 420 playfield, the event "Start") from the world folder `worldDir`.
// Null, with the reason in *reason, when the world cannot be read.
GameState* OpenBenchWorld(const std::string& worldDir, std::string* reason);
// CloseBenchWorld: frees what OpenBenchWorld made.
void CloseBenchWorld(GameState* g);

// MakeScene: paints scene `name` into g (resizing the playfield) and lets it
// run for a few steps, as a player would have. False with the reason when
// the world lacks an element the scene needs.
bool MakeScene(GameState& g, const std::string& name, std::string* reason);

// LoadScene: loads a saved scene as the game's "load" command does. False
// with the reason when the file cannot be read or was made with another
// world (its colours do not match the elements its ids name).
bool LoadScene(GameState& g, const std::string& path, std::string* reason);

// WriteScenes: makes every reference scene, or only the one named `only`
// when it is not empty, and saves it in `dir` as NAME.png. Prints what it
// wrote; false after a failure or when no scene has that name.
bool WriteScenes(const std::string& worldDir, const std::string& dir, const std::string& only = "");

// Particles: the cells a step visits, i.e. those that are neither empty nor
// inert (inert: never moves, never dies, no interaction in the current
// tables) at this moment.
long CountVisits(const GameState& g);
