#pragma once

// How an object of a hidden-object picture takes part in one of the picture's screens (its
// value for that scene-instance), and the key under which the find list names it. Shared by
// the picker, the picture, its items and the find lists.
//
// Values: 1 a candidate for the find list (when not picked it is scenery), 2 always listed,
// 3 always listed and given to the inventory when the screen completes, 4 not placed at all,
// 5 placed but never clickable, anything else placed scenery (it takes clicks, is never
// listed). An object with no value for the instance (fewer "object-instance" elements than its
// picture has instances) reads 0: scenery.

#include "game/shell/HiddenObjectStats.h"

#include <string>

enum : int {
    kHogScenery = 0,
    kHogCandidate = 1,
    kHogListed = 2,
    kHogAwarded = 3,
    kHogAbsent = 4,
    kHogDecoration = 5,
};

int HiddenObjectValue(const HiddenObjectRecord& object, int instanceIndex);
inline int HiddenObjectValue(const HiddenObjectRecord& object, const HiddenObjectInstance& instance) {
    return HiddenObjectValue(object, instance.mIndex);
}
// Listed (2, 3), or a candidate that may be (1).
inline bool MayBeListed(int value) {
    return value == kHogCandidate || value == kHogListed || value == kHogAwarded;
}
// The group when the object is part of one, else its name: all objects of one key are one
// entry of the find list.
const std::string& HiddenObjectKey(const HiddenObjectRecord& object);
// The first object of the picture with that name, or null.
const HiddenObjectRecord* FindHiddenObject(const HiddenObjectSceneRecord& picture, const std::string& name);
