// BuildRuleTables: the per-element tables the simulation step reads.
//
// Every chance is a threshold out of 32768 compared with a random value, so
// the step itself is nothing but look-ups and comparisons.
#include <cstdlib>

#include "services/services.h"
#include "services/recording.h"
#include "sim/sim.h"

namespace {

// Weights beyond +-kMaxWeight would give a moveChance above Immobile, and such
// a particle would no longer be stopped by a Wall. Only a configuration file
// can give them; they are bounded here so the frame always holds.
int BoundedWeight(int weight) {
    if (weight > kMaxWeight) return kMaxWeight;
    if (weight < -kMaxWeight) return -kMaxWeight;
    return weight;
}

// Spray and slide only ever divide; keep them 0..kMaxFactor.
const int kMaxFactor = 1000000;
int BoundedFactor(int value) {
    if (value < 0) return 0;
    if (value > kMaxFactor) return kMaxFactor;
    return value;
}

}  // namespace

void BuildRuleTables(GameState& g) {
    for (int e = 0; e < kElementCount; ++e) {
        int weight = BoundedWeight(g.elementWeight[e]);
        g.moveWeight[e] = weight * 32800 / 1000;
        if (!g.gravityOn || weight == 0) g.moveWeight[e] = kImmobile;
        g.deathChance[e] = g.deathOn ? g.elementDeathRate[e] : 0;
        // The step divides by both divisors on every fall and flow: a
        // negative spray or slide would make them 0 or negative, a huge one
        // would overflow. Beyond the bound both act alike anyway (the
        // random value they divide stays far below it).
        g.sprayDivisor[e] = BoundedFactor(g.elementSpray[e]) + 1;
        g.flowDivisor[e] = 2 * BoundedFactor(g.elementSlide[e]) + 1;
        g.gravityWeight[e] = g.moveWeight[e] * g.gravityDirection;
        g.moveChance[e] = std::abs(g.moveWeight[e]);
        g.displaceChance[e][0] = 0;
        // Immobile x (spray + 1) overflows; such a particle never moves anyway.
        long long sink = static_cast<long long>(g.sprayDivisor[e]) * g.moveChance[e];
        g.displaceChance[e][255] = sink > 0x7fffffff ? 0x7fffffff : static_cast<int>(sink);
    }

    g.elementGroup[kWall] = g.elementGroup[kVoid] = kNoGroup;
    g.elementName[kWall][0] = 0;
    g.elementName[kVoid][0] = 0;
    g.moveWeight[kWall] = g.moveChance[kWall] = kImmobile;
    g.moveWeight[kVoid] = g.moveChance[kVoid] = 1;
    g.elementDeathRate[kVoid] = 0;
    g.elementDieTo[kVoid] = 0;
    g.buttonPicture[256 + 255] = 0;

    for (int e = 0; e < kElementCount; ++e) {
        for (int n = 1; n <= 254; ++n) {
            long long viscosity = static_cast<long long>(g.elementViscosity[e]) + g.elementViscosity[n];
            // A pair whose viscosities add up to 0 or less has no meaningful
            // quotient: such pairs never displace each other.
            if (viscosity <= 0) {
                g.displaceChance[e][n] = 0;
                continue;
            }
            long long d = 2 * ((static_cast<long long>(g.moveWeight[e]) - g.moveWeight[n]) / viscosity);
            if (d < 0) d = 0;
            if (d > 0x7fffffff) d = 0x7fffffff;
            g.displaceChance[e][n] = static_cast<int>(d);
        }
    }
    SetScreenPalette(g);
    // A recording keeps every change of the rules (the Element Editor's).
    RecordRules(g);
}
