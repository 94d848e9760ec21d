// A change of scene by the in-game host, between two scenes whose preload sets each hold 40
// full-screen pictures (PNG, 1280 x 720, in a folder loaded per scene): the loader thread
// decodes the new set and releases the old while the main thread goes on with frames at 60 a
// second (the fixed updates a frame owes, one smooth update, the draw and the present, then a
// sleep to the next frame), as the main loop does behind a loading transition.
//
// scene_change_40: one whole change, from the request until the transition has gone. Counters:
//   request_ms       the request itself (the picture of the old screen and its texture);
//   loader_ms        the loader thread's time, from the request until it has finished (its
//                    pictures' textures made);
//   longest_frame_ms the longest main-thread frame while the loader runs (the bound: 20 ms);
//   idle_frame_ms    the longest of 60 frames without a load after each change, to compare;
//   build_frame_ms   the frame that builds the new scene (without the profile save), and
//   build_update_ms  its part before the draw (the new scene's pictures go to the device in
//                    the draw);
//   first_draw_ms    the longest frame after it.
//
// profile_save_disk, profile_save_tmpfs: the synced save of a filled profile table that every
// scene construction makes (ProfileManager::Save: temporary file, fsync, rename, fsync of the
// folder), with the save folder on the disk (/var/tmp) or on /dev/shm.
// profile_save_settings_disk: the same save on the disk with the application's settings written
// first, as the game's own save does (the settings as they were: the game changes them seldom).

#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/effects/LoadingTransition.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneMenu.h"
#include "game/shell/SceneStats.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 40;
constexpr float kStepsPerFrame = 100.0f / 60.0f;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A picture that compresses as a painted one does: smooth gradients and a few shapes.
bool WritePicture(const std::string& path, int seed) {
    ImageData data;
    if (!data.Create(1280, 720)) return false;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const int dx = x - (200 + seed * 23) % 1280, dy = y - (100 + seed * 41) % 720;
            const bool disc = dx * dx + dy * dy < 140 * 140;
            const auto r = static_cast<std::uint32_t>((x * 200 / 1280 + seed * 5) & 0xFF);
            const auto g = static_cast<std::uint32_t>((y * 180 / 720 + (disc ? 60 : 0)) & 0xFF);
            const auto b = static_cast<std::uint32_t>(((x + y) / 9 + seed) & 0xFF);
            data.Bits()[y * 1280 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return WritePngImage(path, data);
}

class LoadingBench {
public:
    LoadingBench() {
        const char* tmp = std::getenv("TMPDIR");
        mFolder = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-bench-loading-" +
                  std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/properties");
        std::filesystem::create_directories(mFolder + "/images/rooms");
        std::string assets = "<assets><game><dynamic path=\"images/rooms\"/>";
        std::string scenes = "<scenes count=\"2\">";
        mOk = true;
        for (const char* scene : {"a", "b"}) {
            scenes += std::string("<scene name=\"") + scene + "\"><scene-state name=\"s\" background=\"" +
                      scene + "0\"/>";
            for (int i = 0; i < kPictures; ++i) {
                const std::string name = scene + std::to_string(i);
                mOk =
                    mOk && WritePicture(mFolder + "/images/rooms/" + name + ".png", i + (*scene - 'a') * 50);
                assets += "<image name=\"" + name + "\" path=\"images/rooms\"/>";
                // The objects stand where they draw little: the background covers the screen.
                if (i > 0)
                    scenes += "<object name=\"o" + std::to_string(i) +
                              "\"><object-state name=\"s\" image=\"" + name + "\" x=\"" +
                              std::to_string(1270 - i) + "\" y=\"710\"/></object>";
            }
            scenes += "</scene>";
        }
        Write("properties/assets.xml", assets + "</game></assets>");
        Write("properties/scenes.xml", scenes + "</scenes>");
        Write("properties/animations.xml",
              "<animations><animation name=\"scene_transition\"><finish-loading/>"
              "<change id=\"screenshot\" property=\"opacity\" end=\"0\" time=\"30\"/><wait/>"
              "</animation></animations>");
        mRunner = std::make_unique<ScriptRunner>();
        mOk = mOk && mRunner->Load(mFolder, nullptr) && mRunner->App()->mRenderer != nullptr;
        if (!mOk) return;
        { SceneStats stats(false); }
        gCurrentUniverse = &mUniverse;
        mManager = mRunner->App()->mWidgetManager;
        mManager->mScreenImage = mRunner->App()->mRenderer->GetScreenImage();
        mHost = new SceneMenu();
        mManager->AddWidget(mHost);
        mHost->SetActive(true); // as the application's active menu is
        Change("a");
    }
    ~LoadingBench() {
        mRunner.reset();
        gCurrentUniverse = nullptr;
        ClearScenes();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream out(mFolder + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // One frame of the main loop; its length, and in mLastUpdate the part before the draw.
    Clock::duration Frame() {
        const auto start = Clock::now();
        mOwedSteps += kStepsPerFrame;
        while (mOwedSteps >= 1.0f) {
            mManager->UpdateFrame();
            mOwedSteps -= 1.0f;
        }
        mManager->UpdateFrameSmooth(kStepsPerFrame);
        mRunner->App()->FlushDeferredDeletes();
        mLastUpdate = Clock::now() - start;
        mManager->MarkDirty();
        mManager->DrawScreen();
        mRunner->App()->mRenderer->Present();
        return Clock::now() - start;
    }
    bool HasTransition() const {
        for (const Widget* child : mHost->mChildren)
            if (dynamic_cast<const LoadingTransition*>(child) != nullptr) return true;
        return false;
    }
    // Frames without a load, paced as the others; the longest.
    Clock::duration IdleFrames(int count) {
        Clock::duration longest{};
        auto next = Clock::now() + kFramePeriod;
        for (int i = 0; i < count; ++i) {
            longest = std::max(longest, Frame());
            std::this_thread::sleep_until(next);
            next += kFramePeriod;
        }
        return longest;
    }

    // The scene, from the request until the transition has gone, frames paced at 60 a second.
    void Change(const std::string& scene) {
        mLongestLoading = mBuildFrame = mBuildUpdate = mFirstDraw = Clock::duration::zero();
        const auto requested = Clock::now();
        mHost->LoadScene(scene, "");
        mRequest = Clock::now() - requested;
        auto next = requested + kFramePeriod;
        bool built = false;
        for (int frame = 0; frame < 600; ++frame) {
            const bool loading = mHost->IsLoading();
            const bool wasBuilt = mHost->GetScene() != nullptr;
            const Clock::duration length = Frame();
            if (loading) mLongestLoading = std::max(mLongestLoading, length);
            if (!wasBuilt && mHost->GetScene() != nullptr) {
                mBuildFrame = length;
                mBuildUpdate = mLastUpdate;
                built = true;
            } else if (built) {
                mFirstDraw = std::max(mFirstDraw, length);
            }
            if (built && !HasTransition()) break;
            // Until the next frame the loader's end is watched to the millisecond.
            while (Clock::now() < next) {
                if (mHost->IsLoading()) mLoaderEnd = Clock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (mHost->IsLoading()) mLoaderEnd = Clock::now();
            next += kFramePeriod;
        }
        mLoader = mLoaderEnd - requested;
    }

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
    WidgetManager* mManager = nullptr;
    SceneMenu* mHost = nullptr; // the widget tree's
    Universe mUniverse;
    bool mOk = false;
    float mOwedSteps = 0.0f;
    Clock::time_point mLoaderEnd;
    Clock::duration mLastUpdate{};
    Clock::duration mRequest{}, mLoader{}, mLongestLoading{}, mBuildFrame{}, mBuildUpdate{}, mFirstDraw{};
};

void SceneChange40(benchmark::State& state) {
    LoadingBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the pictures, the scenes or the renderer did not start");
        return;
    }
    double request = 0, loader = 0, longest = 0, build = 0, buildUpdate = 0, firstDraw = 0, idle = 0;
    int changes = 0;
    for (auto _ : state) {
        bench.Change(changes % 2 == 0 ? "b" : "a");
        ++changes;
        request = std::max(request, Ms(bench.mRequest));
        loader += Ms(bench.mLoader);
        longest = std::max(longest, Ms(bench.mLongestLoading));
        build = std::max(build, Ms(bench.mBuildFrame));
        buildUpdate = std::max(buildUpdate, Ms(bench.mBuildUpdate));
        firstDraw = std::max(firstDraw, Ms(bench.mFirstDraw));
        state.PauseTiming();
        idle = std::max(idle, Ms(bench.IdleFrames(60)));
        state.ResumeTiming();
    }
    state.counters["request_ms"] = request;
    state.counters["loader_ms"] = loader / changes;
    state.counters["longest_frame_ms"] = longest;
    state.counters["idle_frame_ms"] = idle;
    state.counters["build_frame_ms"] = build;
    state.counters["build_update_ms"] = buildUpdate;
    state.counters["first_draw_ms"] = firstDraw;
}

BENCHMARK(SceneChange40)->Name("scene_change_40")->Unit(benchmark::kMillisecond)->Iterations(10);

class SaveHost : public ProfileHost {
public:
    explicit SaveHost(std::filesystem::path folder) : mFolder(std::move(folder)) {}
    std::filesystem::path GetSaveFolder() override { return mFolder; }
    void WriteSettings() override {}
    std::filesystem::path mFolder;
};

// Eight slots with a play-through each that has seen a good part of the game.
void FillProfiles() {
    gProfileTable = ProfileTable();
    gProfileTable.mSlots.assign(ProfileManager::kSlotCount, ProfileSlot());
    for (int s = 0; s < ProfileManager::kSlotCount; ++s) {
        ProfileSlot& slot = gProfileTable.mSlots[static_cast<size_t>(s)];
        slot.mName = "Player" + std::to_string(s);
        Universe& universe = slot.mState.mUniverses[0];
        universe.mScene = "harbour";
        for (int e = 0; e < 120; ++e)
            universe.mEntityStates["entity_" + std::to_string(e)] = {"state_" + std::to_string(e % 4), 0};
        for (int i = 0; i < 12; ++i) {
            universe.mInventory["item_" + std::to_string(i)] = 1 + i % 3;
            universe.mInventoryOrder.push_back("item_" + std::to_string(i));
        }
    }
    ProfileManager::SelectProfile(0);
}

void ProfileSave(benchmark::State& state, const std::string& base) {
    const std::filesystem::path folder = base + "/brindlewick-bench-save-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    SaveHost host(folder);
    ProfileManager::SetHost(&host);
    FillProfiles();
    for (auto _ : state) {
        if (!ProfileManager::Save()) {
            state.SkipWithError("the profiles could not be saved");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(ProfileManager::FormatProfiles().size());
    ProfileManager::ClearProfiles();
    gProfileTable = ProfileTable();
    ProfileManager::SetHost(nullptr);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The game's host as far as a save asks it: the save folder, and the application's settings.
class SettingsSaveHost : public ProfileHost {
public:
    explicit SettingsSaveHost(std::filesystem::path folder) : mFolder(std::move(folder)) {}
    std::filesystem::path GetSaveFolder() override { return mFolder; }
    std::filesystem::path mFolder;
};

void ProfileSaveWithSettings(benchmark::State& state) {
    const std::filesystem::path folder = "/var/tmp/brindlewick-bench-settings-" + std::to_string(getpid());
    std::filesystem::create_directories(folder / "config");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    {
        KivoAppBase app;
        app.mRegistryKey = "BenchCo\\Save";
        app.ReadFromRegistry();
        SettingsSaveHost host(folder);
        ProfileManager::SetHost(&host);
        FillProfiles();
        for (auto _ : state) {
            if (!ProfileManager::Save()) {
                state.SkipWithError("the profiles could not be saved");
                break;
            }
        }
        ProfileManager::ClearProfiles();
        gProfileTable = ProfileTable();
        ProfileManager::SetHost(nullptr);
    }
    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

BENCHMARK(ProfileSaveWithSettings)
    ->Name("profile_save_settings_disk")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(ProfileSave, disk, std::string("/var/tmp"))
    ->Name("profile_save_disk")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK_CAPTURE(ProfileSave, tmpfs, std::string("/dev/shm"))
    ->Name("profile_save_tmpfs")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

BENCHMARK_MAIN();
