// The script interpreter's cost per update: 200 animated widgets, each running a looping
// script of ten property tweens (position, depth, angle, scale, opacity, alpha and two clip
// sides) that go out and back over a time of its own, with a wait after each set, as the main
// loop runs them: one fixed update and one smooth update of one step, through the script
// runner's headless application. A case is 1,000 updates; the time shown is per update.

#include "base/MTRand.h"
#include "engine/AnimationWidget.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidgets = 200;
constexpr int kUpdates = 1000;

const char* const kLibrary = R"(<animations>
  <animation name="bench">
    <loop>
      <change id="self" property="x" offset="40" time="t"/>
      <change id="self" property="y" offset="30" time="t" curve="out-quad"/>
      <change id="self" property="z" offset="2" time="t"/>
      <change id="self" property="angle" offset="90" time="t" curve="in-out-sine"/>
      <change id="self" property="scale-x" end="1.5" time="t" curve="out-back"/>
      <change id="self" property="scale-y" end="0.5" time="t"/>
      <change id="self" property="opacity" end="0.2" time="t" curve="in-cubic"/>
      <change id="self" property="alpha" end="0.6" time="t"/>
      <change id="self" property="rel-clip-x2" end="20" time="t"/>
      <change id="self" property="rel-clip-y2" end="20" time="t" curve="out-in-quad"/>
      <wait/>
      <change id="self" property="x,y,z,angle" offset="-40,-30,-2,-90" time="t"/>
      <change id="self" property="scale-x,scale-y,opacity,alpha" end="1" time="t" curve="in-out-quad"/>
      <change id="self" property="rel-clip-x2,rel-clip-y2" end="1000000" time="t"/>
      <wait/>
    </loop>
  </animation>
</animations>)";

void scripts200(benchmark::State& state) {
    ScriptRunner::UseHeadlessEnvironment();
    const std::string start = std::filesystem::current_path().string();
    const std::string folder = "/tmp/brindlewick-bench-scripts-" + std::to_string(getpid());
    std::filesystem::create_directories(folder + "/properties");
    std::ofstream(folder + "/properties/animations.xml") << kLibrary;
    {
        ScriptRunner runner;
        std::string error;
        if (!runner.Load(folder, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        AnimationWidget* root = runner.Start(new AnimationWidget("", 0, 0, 0));
        SeedRandom(1);
        for (int i = 0; i < kWidgets; ++i) {
            auto* widget = new AnimationWidget("bench", RandomInt(1200), RandomInt(700), 0);
            widget->SetVariableInt("t", 10 + RandomInt(40));
            root->AddWidget(widget);
        }
        for (auto _ : state)
            runner.Update();
    }
    std::filesystem::current_path(start);
    std::filesystem::remove_all(folder);
}

BENCHMARK(scripts200)->Iterations(kUpdates)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
