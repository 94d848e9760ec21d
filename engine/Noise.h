#pragma once

// One-dimensional gradient noise over 256 lattice points, and the small vector helpers that
// go with it. The tables are process-wide, filled from the global random generator by
// InitNoiseTables during the engine application's initialisation, or by the first noise wave
// made before that; main thread only.

constexpr int kNoiseTableSize = 256;
constexpr int kNoiseTableExtent = 2 * kNoiseTableSize + 2;

// A permutation of 0..255 and gradients in [-1, 1); entry 256 + i repeats entry i.
extern int gNoisePermutation[kNoiseTableExtent];
extern float gNoiseGradient[kNoiseTableExtent];

void InitNoiseTables();
// InitNoiseTables unless the tables have been filled already.
void InitNoiseTablesOnce();

// 0 at every whole number, smooth in between. Any x is safe: the lattice index wraps.
float Noise1(double x);

// Divide the components by the vector's length; a zero vector is left as it is.
void NormalizeVector2(float* v);
void NormalizeVector3(float* v);
