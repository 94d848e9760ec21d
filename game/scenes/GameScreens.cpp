#include "game/scenes/GameScreens.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoScreens : public GameScreens {
public:
    DynamicWidget* CreateHiddenObjectScreen(const std::string& instance, float, float) override {
        DebugLogLine(FormatString("no screens: hidden-object screen \"%s\" not made", instance.c_str()));
        return nullptr;
    }
    DynamicWidget* CreateMinigameScreen(const std::string& minigame) override {
        DebugLogLine(FormatString("no screens: minigame screen \"%s\" not made", minigame.c_str()));
        return nullptr;
    }
    DynamicWidget* CreateMap() override {
        DebugLogLine("no screens: the map not made");
        return nullptr;
    }
    Widget* GetFullScreen() override { return nullptr; }
    Widget* GetPopupScreen() override { return nullptr; }
    bool IsMapOpen() override { return false; }
    Widget* GetHiddenObjectScreen() override { return nullptr; }
    Widget* GetMapScreen() override { return nullptr; }
    void CloseScreen(Widget* screen) override {
        if (screen != nullptr) DebugLogLine("no screens: no screen to close");
    }
    bool HasHiddenObjectScene() override { return false; }
    void CompleteHiddenObjectScreen() override {
        DebugLogLine("no screens: no hidden-object screen to complete");
    }
    void ShowItemListOverlay() override { DebugLogLine("no screens: no hidden-object screen to list"); }
    void OpenBlurredBackground() override { DebugLogLine("no screens: no blurred background opened"); }
    void CloseBlurredBackground() override {}
};

NoScreens gStandIn;
GameScreens* gInstalled = nullptr;

} // namespace

// The pointer is stored as it is: whoever installs screens puts null back before destroying them,
// or GetGameScreens would hand out a dangling pointer.
void SetGameScreens(GameScreens* screens) {
    gInstalled = screens;
}

GameScreens* GetGameScreens() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
