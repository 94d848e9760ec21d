/*
 * Holds the two wind floats and publishes each address once: a function-local static keeps the
 * reference for later calls.
 */
#include "game/shell/SharedWind.h"

#include "engine/ValueReferences.h"

float gSharedWindSpeed = 0.0f;
float gSharedWindAccumulated = 0.0f;

int SharedWindSpeedReference() {
    static const int reference = PublishValueReference(&gSharedWindSpeed);
    return reference;
}

int SharedWindAccumulatedReference() {
    static const int reference = PublishValueReference(&gSharedWindAccumulated);
    return reference;
}
