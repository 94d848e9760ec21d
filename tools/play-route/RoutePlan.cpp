#include "tools/play-route/RoutePlan.h"

#include "tools/play-route/Route.h"
#include "tools/play-route/RouteOptions.h"

namespace {

std::string ChapterNames(const Route& route) {
    std::string names;
    for (const RouteStep& step : route.mSteps)
        if (step.mWord == RouteStep::Word::kChapter) names += (names.empty() ? "" : ", ") + step.mName;
    return names.empty() ? "none" : names;
}

bool FindChapter(const Route& route, const std::string& name, int* index, std::string* error) {
    *index = route.FindChapter(name);
    if (*index >= 0) return true;
    *error = "the route has no chapter '" + name + "'; its chapters: " + ChapterNames(route);
    return false;
}

} // namespace

bool RoutePlan::Make(const Route& route, const RouteOptions& options, bool continuing, RoutePlan* plan,
                     std::string* error) {
    const int count = static_cast<int>(route.mSteps.size());
    int from = 0, end = count;
    if (!options.mFrom.empty() && !FindChapter(route, options.mFrom, &from, error)) return false;
    if (!options.mTo.empty()) {
        int to = 0;
        if (!FindChapter(route, options.mTo, &to, error)) return false;
        if (to < from) {
            *error = "the chapter '" + options.mTo + "' comes before '" + options.mFrom + "'";
            return false;
        }
        end = to + 1;
        while (end < count && route.mSteps[end].mWord != RouteStep::Word::kChapter)
            ++end;
    }
    plan->mSteps.clear();
    // What brings the game to the chapter: every step before it; or, where it starts in a
    // scene and the home holds a game played before, the road into the game as it is played
    // once the game has a player (the steps after the last restart before the first chapter
    // in a scene, the same as after a restart).
    int roadFrom = 0, roadEnd = from;
    if (from > 0 && continuing && !route.mSteps[from].mScene.empty()) {
        int firstInScene = from;
        for (int i = 0; i < from; ++i) {
            if (route.mSteps[i].mWord == RouteStep::Word::kChapter && !route.mSteps[i].mScene.empty()) {
                firstInScene = i;
                break;
            }
        }
        roadEnd = firstInScene;
        for (int i = 0; i < roadEnd; ++i)
            if (route.mSteps[i].mWord == RouteStep::Word::kRestart) roadFrom = i + 1;
    }
    for (int i = roadFrom; i < roadEnd; ++i)
        plan->mSteps.push_back(i);
    plan->mReportFrom = plan->mSteps.size();
    for (int i = from; i < end; ++i)
        plan->mSteps.push_back(i);
    return true;
}
