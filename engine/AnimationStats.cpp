#include "engine/AnimationStats.h"

#include <algorithm>

namespace {

AnimationStats::LoadingStepHook gLoadingStep = nullptr;

void StoreInCache(Script&& script, void*) {
    StoreScript(std::move(script));
}

} // namespace

void AnimationStats::SetLoadingStepHook(LoadingStepHook hook) {
    gLoadingStep = hook;
}

AnimationStats::AnimationStats(bool countOnly) : mCountOnly(countOnly), mBuilder(&StoreInCache, nullptr) {
    mFiles.push_back("animations.xml");
    // The list grows while it is read. A file named again is read once: an include cycle
    // would otherwise never end.
    for (size_t i = 0; i < mFiles.size(); ++i) {
        const auto end = mFiles.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::find(mFiles.begin(), end, mFiles[i]) != end) continue;
        LoadFile(mFiles[i]);
        // A file cut short or broken leaves elements open: what was read of them stays.
        mBuilder.CloseAll();
    }
}

void AnimationStats::StartElement(const std::string& name) {
    if (name == "include") {
        mFiles.push_back(GetAttribute("file"));
        return;
    }
    if (mCountOnly) {
        if (name == "animation") ++mCount;
        return;
    }
    if (name == "animations") return;
    if (name == "animation") {
        mBuilder.OpenScript(GetAttribute("name"));
        if (gLoadingStep) gLoadingStep();
        return;
    }
    mBuilder.OpenCommand(name, mElement.mAttributes);
}

void AnimationStats::EndElement(const std::string& name) {
    if (mCountOnly || name == "animations" || name == "include") return;
    mBuilder.Close();
}
