#include "tools/play-route/ScreenKinds.h"

#include "engine/ConfirmMenu.h"
#include "engine/DistributorScreen.h"
#include "engine/GameApp.h"
#include "engine/LogoScreen.h"
#include "engine/TitleScreen.h"
#include "engine/Transition.h"
#include "game/effects/BlurredBackground.h"
#include "game/effects/LoadingTransition.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/scenes/Hud.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/MinigameScreen.h"
#include "game/scenes/Scene.h"
#include "game/shell/ChooseDifficultyMenu.h"
#include "game/shell/CreditsMenu.h"
#include "game/shell/MainMenu.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSelectMenu.h"
#include "game/shell/SceneMenu.h"
#include "graphics/Image.h"

#include <functional>
#include <initializer_list>

namespace {

// The host's children, the HUD's and its panel's.
void VisitHostWidgets(const WidgetContainer* host, const std::function<void(const Widget*)>& visit) {
    for (const Widget* child : host->mChildren) {
        visit(child);
        if (!dynamic_cast<const Hud*>(child)) continue;
        for (const Widget* control : child->mChildren) {
            visit(control);
            // The overlays that fly items in stand in the HUD's panel.
            if (dynamic_cast<const HudPanel*>(control))
                for (const Widget* flight : control->mChildren)
                    visit(flight);
        }
    }
}

template <class Screen> bool Shows(GameApp* app) {
    return dynamic_cast<Screen*>(app->mActiveModalMenu) != nullptr;
}

// The start-up road's two splash screens, told apart by their pictures.
template <bool First> bool ShowsSplash(GameApp* app) {
    auto* splash = dynamic_cast<DistributorScreen*>(app->mActiveModalMenu);
    return splash && (splash->mSplash && splash->mSplash->mFileName == "splash") == First;
}

// An overlay of the in-game host running one of the scripts.
bool HostRuns(GameApp* app, std::initializer_list<const char*> scripts) {
    const SceneMenu* host = SceneMenu::GetSceneMenu();
    if (!host || host != app->mActiveModalMenu) return false;
    bool runs = false;
    VisitHostWidgets(host, [&](const Widget* widget) {
        const auto* animation = dynamic_cast<const AnimationWidget*>(widget);
        if (!animation || !animation->mScript || animation->IsFinished()) return;
        for (const char* script : scripts)
            if (animation->mScript->mName == script) runs = true;
    });
    return runs;
}

// A screen of the in-game host that is in the tree and not closing.
template <class Screen> bool ShowsHostScreen(Screen* screen) {
    return screen && screen->mParent && screen->mVisible && !screen->IsClosing() && !screen->IsClosed();
}

bool ShowsLoading(GameApp* app) {
    const SceneMenu* host = SceneMenu::GetSceneMenu();
    if (!host || host != app->mActiveModalMenu) return false;
    for (const Widget* child : host->mChildren)
        if (dynamic_cast<const LoadingTransition*>(child)) return true;
    return false;
}

} // namespace

const std::vector<ScreenKind>& ScreenKinds() {
    static const std::vector<ScreenKind> sKinds = {
        {"confirm", Shows<ConfirmMenu>},
        // A notice with one button ("no_windowed_mode", ...).
        {"notice", Shows<NoticeMenu>},
        {"options", Shows<OptionsMenu>},
        {"player-select", Shows<PlayerSelectMenu>},
        // One screen giving way to the next.
        {"transition", Shows<Transition>},
        {"chooser", Shows<ChooseDifficultyMenu>},
        {"credits", Shows<CreditsMenu>},
        {"main-menu", Shows<MainMenu>},
        // The in-game host loading what comes next, behind its transition.
        {"loading", ShowsLoading},
        // A hint of the HUD's hint button over play.
        {"hint",
         [](GameApp* app) {
             return HostRuns(app, {"scene_hint", "map_hint", "minigame_hint", "hog_hint_refilled",
                                   "hog_hint_refilling_generic"});
         }},
        // The answer to an inventory item dropped where nothing takes it.
        {"wrong-item", [](GameApp* app) { return HostRuns(app, {"random_error"}); }},
        // A dialog at the top: Wren's advice from her portrait, or a character's word from the top.
        {"advice", [](GameApp* app) { return HostRuns(app, {"character_topdialog"}); }},
        // Items flying into the bar or onto the construction panel, a construction starting or
        // completing.
        {"items-flying",
         [](GameApp* app) {
             return HostRuns(app, {"new_inventory_items", "start_construct_item", "constructed_item"});
         }},
        // A hidden-object screen, and a minigame popup over the blurred scene.
        {"hidden-object", [](GameApp*) { return ShowsHostScreen(HiddenObjectScreen::GetCurrent()); }},
        {"popup", [](GameApp*) { return ShowsHostScreen(MinigameScreen::GetCurrent()); }},
        // The scene blurred behind a popup (or a blur that no popup has given back).
        {"blurred", [](GameApp*) { return BlurredBackground::GetOpen() != nullptr; }},
        // A scene of play (a menu's backdrop is never the current scene).
        {"scene", [](GameApp*) { return Scene::GetCurrentScene() != nullptr; }},
        {"title", Shows<TitleScreen>},
        {"splash", ShowsSplash<true>},
        {"splash2", ShowsSplash<false>},
        {"logo", Shows<LogoScreen>},
    };
    return sKinds;
}

const ScreenKind* FindScreenKind(const std::string& name) {
    for (const ScreenKind& kind : ScreenKinds())
        if (name == kind.mName) return &kind;
    return nullptr;
}

std::string ScreenKindNames() {
    std::string names;
    for (const ScreenKind& kind : ScreenKinds())
        names += (names.empty() ? "" : ", ") + std::string(kind.mName);
    return names;
}

std::string CurrentScreenKind(GameApp* app) {
    for (const ScreenKind& kind : ScreenKinds())
        if (kind.mShowing(app)) return kind.mName;
    return "none";
}

const void* CurrentScreen(GameApp* app) {
    return app->mActiveModalMenu;
}

std::string CurrentSceneName(GameApp*) {
    const Scene* scene = Scene::GetCurrentScene();
    return scene ? scene->GetDefinition().mName : "";
}
