#include "tools/play-route/PointCheck.h"

#include "base/Utilities.h"
#include "engine/Animator.h"
#include "engine/DynamicWidget.h"
#include "engine/GameApp.h"
#include "engine/OverlayAnimation.h"
#include "engine/PassiveWidget.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Rune.h"
#include "game/minigames/RuneSurface.h"
#include "game/scenes/CharacterSelect.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/GenericScene.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/scenes/Hud.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventoryButton.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/MinigameScreen.h"
#include "game/scenes/Scene.h"
#include "game/scenes/Screen.h"
#include "tools/play-route/ScreenKinds.h"
#include "tools/play-route/TargetKinds.h"
#include "tools/play-route/WidgetPictures.h"

#include <functional>
#include <vector>

namespace {

void VisitShown(WidgetContainer* container, const std::function<void(Widget*)>& visit) {
    for (Widget* widget : container->mChildren) {
        if (!widget->mVisible) continue;
        visit(widget);
        VisitShown(widget, visit);
    }
}

bool IsWithin(const WidgetContainer* widget, const WidgetContainer* ancestor) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (at == ancestor) return true;
    return false;
}

// What the player holds goes with the hand and drops on what lies under it: out of the way,
// as for the drop, while the hit test runs.
class OutOfTheWay {
public:
    OutOfTheWay(GameApp* app, Widget* carried) {
        std::vector<Widget*> away = {carried, InventorySurface::GetCurrent(), CharacterSurface::GetCurrent()};
        VisitShown(app->mWidgetManager, [&](Widget* widget) {
            if (dynamic_cast<RuneSurface*>(widget)) away.push_back(widget);
        });
        for (Widget* widget : away) {
            if (!widget) continue;
            mHidden.emplace_back(widget, widget->mVisible);
            widget->mVisible = false;
        }
    }
    ~OutOfTheWay() {
        for (auto it = mHidden.rbegin(); it != mHidden.rend(); ++it)
            it->first->mVisible = it->second;
    }
    OutOfTheWay(const OutOfTheWay&) = delete;
    OutOfTheWay& operator=(const OutOfTheWay&) = delete;

private:
    std::vector<std::pair<Widget*, bool>> mHidden;
};

bool Transparent(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(at);
            dynamic && !(dynamic->mOpacity > 0.0f))
            return true;
    return false;
}

// The screen play shows, whose own widgets a point is meant for; null when it shows none (a
// menu, a text screen, a transition).
Widget* ShownScreen(GameApp* app, std::string* kind) {
    *kind = CurrentScreenKind(app);
    if (*kind == "scene") return Scene::GetCurrentScene();
    if (*kind == "popup") return MinigameScreen::GetCurrent();
    if (*kind == "hidden-object") return HiddenObjectScreen::GetCurrent();
    return nullptr;
}

std::string ScriptOf(const Widget* widget) {
    const auto* script = dynamic_cast<const Animator*>(widget);
    return script && script->mScript ? " '" + script->mScript->mName + "'" : "";
}

// The widget met, and what holds it up to the part named.
std::string Met(const Widget* met, const Widget* part) {
    if (met == part) {
        const auto* holder = dynamic_cast<const Widget*>(part->mParent);
        return ClassName(part) + ScriptOf(part) + (holder ? " in " + ClassName(holder) : std::string());
    }
    std::string what = ClassName(met);
    if (const auto* button = dynamic_cast<const InventoryButton*>(met))
        what += " '" + button->GetItem() + "'";
    return what + " in " + ClassName(part) + ScriptOf(part);
}

std::string TextsBox(const Widget* met, const Widget* box) {
    const auto* script = dynamic_cast<const Animator*>(box);
    std::string text = script->mTexts.front().mText;
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    for (char& c : text)
        if (c == '\n') c = ' ';
    return "a text's box (" + Met(met, box) + ", \"" + text + "\")";
}

// What the widget met at the point belongs to, when that is not the screen shown's: empty for
// the screen's own and for what is none of the kinds the rule names. A hit on a panel itself
// counts where its picture is opaque; a picture seen (picture) is opaque there already.
std::string Classify(const Widget* met, const Widget* shown, const std::string& kind, bool picture,
                     float localX, float localY) {
    const Widget* box = nullptr; // a text's box met on the way up
    const auto part = [&](const Widget* panel, const char* name) -> std::string {
        if (box) return TextsBox(met, box);
        if (!picture && met == panel && !WidgetPictureOpaqueAt(panel, localX, localY)) return "";
        return std::string(name) + " (" + (picture ? "its picture: " : "") + Met(met, panel) + ")";
    };
    for (const WidgetContainer* at = met; at; at = at->mParent) {
        const auto* widget = dynamic_cast<const Widget*>(at);
        if (!widget) break;
        // An overlay that takes every press is the point's: a dialog clicked away. One that
        // lets the hand through (a remark) is a box over what the point is for.
        if (dynamic_cast<const OverlayAnimation*>(widget) && (!picture || widget->mMouseVisible)) return "";
        if (dynamic_cast<const Inventory*>(widget)) return part(widget, "the inventory bar");
        if (dynamic_cast<const ConstructPanel*>(widget)) return part(widget, "the build panel");
        if (dynamic_cast<const CharacterSelect*>(widget)) return part(widget, "the HUD's party panel");
        if (dynamic_cast<const HudPanel*>(widget)) return part(widget, "the HUD's panel");
        if (dynamic_cast<const Hud*>(widget)) return part(widget, "the HUD");
        const bool scene =
            dynamic_cast<const GenericScene*>(widget) || dynamic_cast<const HiddenObjectScene*>(widget);
        if (scene || dynamic_cast<const Screen*>(widget)) {
            // A scene's or a minigame's own scripts may show texts: they are its own.
            if (box && !scene) return TextsBox(met, box);
            if (picture || IsWithin(widget, shown)) return "";
            return "another screen than the " + kind + " shown (" + Met(met, widget) + ")";
        }
        if (const auto* script = dynamic_cast<const Animator*>(widget);
            script && !box && !script->mTexts.empty())
            box = widget;
    }
    return box ? TextsBox(met, box) : "";
}

// The topmost widget drawn from the screen shown up whose picture is opaque at the point: what
// the player sees there, whether or not it takes the mouse.
const Widget* SeenFrom(const Widget* shown, float x, float y) {
    const WidgetContainer* host = shown->mParent;
    if (!host) return nullptr;
    const Widget* seen = nullptr;
    bool reached = false;
    const auto consider = [&](Widget* widget) {
        if (Transparent(widget)) return;
        const WidgetPoint local = widget->AbsoluteToLocal(x, y);
        if (WidgetPictureOpaqueAt(widget, local.x, local.y)) seen = widget;
    };
    for (Widget* layer : host->mChildren) {
        reached = reached || layer == shown;
        if (!reached || !layer->mVisible) continue;
        consider(layer);
        VisitShown(layer, consider);
    }
    return seen;
}

} // namespace

Widget* PointCheck::TakenAt(GameApp* app, float x, float y) {
    Widget* taken = nullptr;
    {
        const OutOfTheWay held(app, nullptr);
        taken = app->mWidgetManager->GetWidgetAt(x, y, nullptr, nullptr);
    }
    // A board, a screen or a panel stays where it is: only a piece goes with the hand.
    if (dynamic_cast<const GenericScene*>(taken) || dynamic_cast<const HiddenObjectScene*>(taken) ||
        dynamic_cast<const Screen*>(taken) || dynamic_cast<const OverlayAnimation*>(taken) ||
        dynamic_cast<const Hud*>(taken) || dynamic_cast<const HudPanel*>(taken) ||
        dynamic_cast<const Inventory*>(taken) || dynamic_cast<const ConstructPanel*>(taken))
        return nullptr;
    return taken;
}

std::string PointCheck::Lands(GameApp* app, float x, float y, Widget* carried) {
    std::string kind;
    Widget* shown = ShownScreen(app, &kind);
    if (!shown) return "";
    const OutOfTheWay held(app, carried);
    float hitX = 0, hitY = 0;
    Widget* hit = app->mWidgetManager->GetWidgetAt(x, y, &hitX, &hitY);
    for (const WidgetContainer* at = hit; at; at = at->mParent)
        if (dynamic_cast<const OverlayAnimation*>(at)) return "";
    // What the player sees at the point first, whether or not it takes the hand: a bar's
    // picture over a panel hidden behind it is the bar.
    if (const Widget* seen = SeenFrom(shown, x, y)) {
        const std::string lands = Classify(seen, shown, kind, true, 0, 0);
        if (!lands.empty()) return lands;
    }
    return hit ? Classify(hit, shown, kind, false, hitX, hitY) : "";
}
