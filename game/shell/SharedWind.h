#pragma once

// The wind all rain layers share: the sideways speed factor and the sum of its absolute value
// over every wind step. The rain drives both (main thread); scripts bind animated properties
// to them through value references, which the application hands out as "wind-speed-ptr" and
// "wind-accum-ptr".

extern float gSharedWindSpeed;
extern float gSharedWindAccumulated;

// The value references of the two floats, entered on first use and never withdrawn: the
// floats live as long as the process.
int SharedWindSpeedReference();
int SharedWindAccumulatedReference();
