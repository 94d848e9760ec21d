// play-route: plays the game headless from a route of player steps (see the README).

#include "game/shell/GameProgram.h"
#include "tools/play-route/Route.h"
#include "tools/play-route/RouteOptions.h"
#include "tools/play-route/RouteSupervisor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The crash reporter starts this program again to write its report: that is the game's.
    if (argc > 1 && std::strcmp(argv[1], "-crashreport") == 0) return RunGameProgram(argc, argv, nullptr);

    RouteOptions options;
    std::string message;
    if (!ReadRouteOptions(argc, argv, &options, &message)) {
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    Route route;
    std::string error;
    if (!route.Load(options.mRoute, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> program = {argv[0], "-changedir=" + options.mGame};
    program.insert(program.end(), options.mGameSwitches.begin(), options.mGameSwitches.end());
    return RouteSupervisor(route, options, program).Run();
}
