#pragma once

// A find list of a hidden-object screen, as the screen and its picture drive it: the item
// list of a list-based instance (HiddenObjectItemList) or a countdown (HudCountdownList). Main
// thread only.

#include <string>

class HiddenObjectList {
public:
    virtual ~HiddenObjectList() = default;

    // An item of that key was found (its "selected" word ran).
    virtual void ItemFound(const std::string& key) = 0;
    // A found item finished its animation: true when nothing remains.
    virtual bool ItemDone() = 0;
    // Nothing remains.
    virtual bool IsComplete() = 0;
};
