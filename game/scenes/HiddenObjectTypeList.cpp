/*
 * Counts the picture's objects that the instance may list, that its progress does list and that
 * are not selected yet, and hands the number to the countdown base.
 */
#include "game/scenes/HiddenObjectTypeList.h"

#include "game/scenes/HiddenObjectValues.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"

#include <set>

HiddenObjectTypeList::HiddenObjectTypeList(const HiddenObjectInstance& instance)
    : HudCountdownList(instance.mFindText) {
    // Used when there is no universe: it lists no names, so the count comes out as 0.
    HogProgress none;
    const HogProgress& progress =
        gCurrentUniverse != nullptr ? gCurrentUniverse->HogProgress(instance.mName) : none;
    const std::set<std::string> listed(progress.mListed.begin(), progress.mListed.end());
    int count = 0;
    if (instance.mScene != nullptr) {
        for (const HiddenObjectRecord& object : instance.mScene->mObjects)
            if (MayBeListed(HiddenObjectValue(object, instance)) && listed.count(object.mName) != 0 &&
                progress.mSelected.count(object.mName) == 0)
                ++count;
    }
    SetCount(count);
}
