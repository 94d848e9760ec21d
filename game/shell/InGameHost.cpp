#include "game/shell/InGameHost.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoInGameHost : public InGameHost {
public:
    Menu* MakeSceneMenu() override {
        DebugLogLine("no in-game host: the game cannot be entered");
        return nullptr;
    }
    bool Exists() override { return false; }
    void PauseMusic() override {}
    void ResumeMusic() override {}
    void LoadScene(const std::string& scene, const std::string& transition) override {
        DebugLogLine(FormatString("no in-game host: scene \"%s\" (transition \"%s\") not loaded",
                                  scene.c_str(), transition.c_str()));
    }
    void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float, float) override {
        DebugLogLine(FormatString("no in-game host: screen %d \"%s\" not opened", mode, name.c_str()));
    }
    void OpenPopupMinigame(int mode, const std::string& name, float, float) override {
        DebugLogLine(FormatString("no in-game host: popup %d \"%s\" not opened", mode, name.c_str()));
    }
    void PlayMusic(const std::string& track) override {
        DebugLogLine(FormatString("no in-game host: music \"%s\" not played", track.c_str()));
    }
};

NoInGameHost gStandIn;
InGameHost* gInstalled = nullptr;

} // namespace

void SetInGameHost(InGameHost* host) {
    gInstalled = host;
}

InGameHost* GetInGameHost() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
