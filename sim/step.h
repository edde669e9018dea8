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
