#include "engine/AnimationStats.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/LoadingStep.h"

#include <algorithm>

namespace {

void StoreInCache(Script&& script, void*) {
    StoreScript(std::move(script));
}

} // namespace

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
        // Like every file content names, an include stays inside the content folder.
        const std::string& file = GetAttribute("file");
        if (StaysBelowFolder(file))
            mFiles.push_back(file);
        else
            DebugLogLine(
                FormatString("Script library: the include of \"%s\" is skipped, it is not a file of the "
                             "content folder",
                             file.c_str()));
        return;
    }
    if (mCountOnly) {
        if (name == "animation") ++mCount;
        return;
    }
    if (name == "animations") return;
    if (name == "animation") {
        mBuilder.OpenScript(GetAttribute("name"));
        StepLoadingProgress();
        return;
    }
    mBuilder.OpenCommand(name, mElement.mAttributes);
}

void AnimationStats::EndElement(const std::string& name) {
    if (mCountOnly || name == "animations" || name == "include") return;
    mBuilder.Close();
}
