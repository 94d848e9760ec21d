// The game's data readers over arbitrary bytes. The input is cut at its zero bytes into the
// files of one content folder, in loading order ("animations.xml", "game.xml",
// "hiddenobject.xml", "minigames.xml", "minigame-scripts.xml", "scenes.xml",
// "localization.xml"); every reader then runs as the game runs them, and every minigame's
// resources are collected, follow-up cycles included.
#include "engine/AnimationStats.h"
#include "engine/Localization.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameResources.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/SceneStats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const kFiles[] = {"animations.xml",       "game.xml",   "hiddenobject.xml", "minigames.xml",
                              "minigame-scripts.xml", "scenes.xml", "localization.xml"};

// One scratch content folder per process, the working folder while the readers run.
std::string MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-fuzz-data-" + std::to_string(getpid());
    std::filesystem::create_directories(path + "/properties");
    return path;
}

const std::string& Folder();

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
}

const std::string& Folder() {
    static const std::string folder = MakeFolder();
    // Registered after the folder's name exists, so it runs before the name is destroyed.
    static const bool removed = std::atexit(RemoveFolder) == 0;
    (void)removed;
    return folder;
}

void Clear() {
    gCharacterNames.clear();
    gItemDefinitions.clear();
    ClearScenes();
    ClearHiddenObjectScenes();
    ClearMinigameScenes();
    ClearMinigameScripts();
    gLocalizedTexts.clear();
    ResetScripts();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (const char* name : kFiles) {
        const std::string path = Folder() + "/properties/" + name;
        if (start > input.size()) {
            std::remove(path.c_str());
            continue;
        }
        const size_t end = std::min(input.find('\0', start), input.size());
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(input.data() + start, 1, end - start, file);
        std::fclose(file);
        start = end + 1;
    }

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder());
    Clear();
    (void)CountGameLoadSteps();
    { AnimationStats library(false); }
    { GameStats game; }
    { HiddenObjectStats pictures(false); }
    { MinigameStats minigames(false); }
    { MinigameScriptStats scripts; }
    { SceneStats scenes(false); }
    { MyLocalization texts; }
    for (auto& [name, script] : gMinigameScripts) {
        AssetTables out;
        CollectMinigameResources(script, out);
    }
    for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions)
        for (const HiddenObjectInstance& instance : picture.mInstances)
            if (FindHiddenObjectScene(instance.mName) == nullptr || instance.mScene != &picture)
                __builtin_trap();
    std::filesystem::current_path(previous);
    Clear();
    return 0;
}
