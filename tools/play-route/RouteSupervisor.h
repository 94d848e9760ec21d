#pragma once

// The route player's own process: it plays each session of the game in a process of its own
// (the first, and one more after each "restart"), with the same folders, and watches it: a
// session that crashes is reported with its signal and the step it was on, one that stops
// answering is stopped. At the end it prints the frame times and writes the tour.
//
// Exit statuses: 0 the route's last step held; 1 a step failed, or the game ended before the
// route did; 2 the route or the options are wrong (nothing was played); 3 the game crashed
// or stopped answering.

#include "tools/play-route/Route.h"
#include "tools/play-route/RouteOptions.h"
#include "tools/play-route/RoutePlan.h"

#include <string>
#include <vector>

class RouteSupervisor {
public:
    RouteSupervisor(const Route& route, const RouteOptions& options,
                    std::vector<std::string> programArguments)
        : mRoute(route), mOptions(options), mProgramArguments(std::move(programArguments)) {}

    int Run();

private:
    // With --resume: the prologue and the route from the chapter the home's save starts, in
    // resumed; false with the exit status when it cannot be (the message is out).
    bool MakeResumePlan(Route* resumed, RoutePlan* plan, int* code);

    const Route& mRoute;
    const RouteOptions& mOptions;
    std::vector<std::string> mProgramArguments; // the game's command line, the program first
};
