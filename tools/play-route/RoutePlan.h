#pragma once

// Which of a route's steps are played, in which order, and from which one on they are
// reported: the whole route, or, with --from and --to, the chapters asked for together with
// the steps that bring the game to the first of them.

#include <string>
#include <vector>

class Route;
struct RouteOptions;

struct RoutePlan {
    std::vector<int> mSteps; // indices into the route's steps
    size_t mReportFrom = 0;  // the steps before this one only bring the game there

    // False with what was wrong. continuing: the home holds a game played before.
    static bool Make(const Route& route, const RouteOptions& options, bool continuing, RoutePlan* plan,
                     std::string* error);
};
