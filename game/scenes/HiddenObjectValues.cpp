/*
 * Answers lookups on the picture's records: an object's value for one screen, its find-list key,
 * and an object by name.
 */
#include "game/scenes/HiddenObjectValues.h"

int HiddenObjectValue(const HiddenObjectRecord& object, int instanceIndex) {
    // With two values stored, indexes 0 and 1 are read; -1 or 2 gives scenery.
    if (instanceIndex < 0 || static_cast<size_t>(instanceIndex) >= object.mInstanceValues.size())
        return kHogScenery;
    return object.mInstanceValues[static_cast<size_t>(instanceIndex)];
}

const std::string& HiddenObjectKey(const HiddenObjectRecord& object) {
    // The reference points into the record, so it lasts no longer than the record does.
    return object.mPartOfGroup ? object.mGroup : object.mName;
}

const HiddenObjectRecord* FindHiddenObject(const HiddenObjectSceneRecord& picture, const std::string& name) {
    for (const HiddenObjectRecord& object : picture.mObjects)
        if (object.mName == name) return &object;
    return nullptr;
}
