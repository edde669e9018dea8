// The row scan of the simulation step, as tests and benchmarks see it.
// Internal to sim/ and its tests; the game only calls SimulationStep.
#pragma once

// How the row scan reads the cells to find the next one worth a visit.
// Every kind visits the same cells in the same order; they differ only in
// how many cells one instruction tests.
enum StepScan : int {
    kStepScanAuto = 0,    // the widest the processor supports (the default)
    kStepScanNarrow = 1,  // 16 cells at a time (SSE2, every x86-64); one at a time elsewhere
    kStepScanWide = 2,    // 32 cells at a time (AVX2)
};

// SetStepScan: makes every following SimulationStep scan rows that way.
// Returns false, changing nothing, when the processor cannot run it.
bool SetStepScan(StepScan scan);

// StepScanInUse: the kind the next step will use (never kStepScanAuto).
StepScan StepScanInUse();

// How a visit decides what a particle does (whether it dies, falls, sinks
// or flows sideways). Every kind takes the same draws and gives the same
// results; they differ only in speed, each on its own kind of scene.
enum StepDecide : int {
    kStepDecideAuto = 0,      // block by block, from how full each block of 64 cells is (the default)
    kStepDecideBranches = 1,  // by branches: fastest where outcomes repeat (settled layers, heaps)
    kStepDecideSelects = 2,   // by selects and tables: fastest where outcomes are coin flips
                              // (a mix of grains, drops and bubbles in the air)
};

// SetStepDecide: makes every following SimulationStep decide that way.
// Returns false, changing nothing, for a value that names no kind.
bool SetStepDecide(StepDecide decide);

// StepDecideInUse: the kind set last (kStepDecideAuto unless one was forced).
StepDecide StepDecideInUse();
