#include "tools/play-route/TargetKinds.h"

#include "engine/Animator.h"
#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "framework/Checkbox.h"
#include "framework/Slider.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Tornado.h"
#include "game/scenes/CharacterSelect.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/HiddenObjectItem.h"
#include "game/scenes/HiddenObjectItemList.h"
#include "game/scenes/HiddenObjectListItem.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/scenes/Hud.h"
#include "game/scenes/HudButton.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventoryButton.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/Map.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/SkipButton.h"
#include "game/scenes/Trigger.h"
#include "game/scenes/Vellumizer.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSelectMenu.h"
#include "game/shell/ProfileNameWidget.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

Map* OpenMap() {
    Map* map = Map::GetCurrent();
    return map && map->mManager && map->mVisible && !map->IsClosing() && !map->IsClosed() ? map : nullptr;
}

void VisitFromTheTop(WidgetContainer* container, const std::function<void(Widget*)>& visit) {
    for (auto it = container->mChildren.rbegin(); it != container->mChildren.rend(); ++it) {
        Widget* widget = *it;
        if (!widget->mVisible) continue;
        VisitFromTheTop(widget, visit);
        visit(widget);
    }
}

namespace {

bool IsWithin(const Widget* widget, const WidgetContainer* ancestor) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (at == ancestor) return true;
    return false;
}

// The target's own points are those its hit test takes; a hit on it or a child of it reaches it.
TargetArea AreaOf(Widget* widget, Rect box, const WidgetContainer* reached) {
    TargetArea area;
    area.mWidget = widget;
    area.mBox = box;
    area.mOwn = [widget](float x, float y) { return widget->IsPointVisible(x, y); };
    area.mReaches = [reached](const Widget* hit) { return IsWithin(hit, reached); };
    return area;
}

TargetArea AreaOf(Widget* widget) {
    return AreaOf(widget, Rect{0, 0, widget->mWidth, widget->mHeight}, widget);
}

// Every script's buttons and named objects on the screen, by name, the topmost first. A
// script's tables may name widgets that are gone or elsewhere: only those the walk reached
// are taken, and only as they stand in the tree now.
std::vector<std::pair<std::string, Widget*>> ScriptObjects(GameApp* app) {
    std::vector<Widget*> order;
    VisitFromTheTop(app->mWidgetManager, [&](Widget* widget) { order.push_back(widget); });
    const std::set<const Widget*> live(order.begin(), order.end());
    std::vector<std::pair<std::string, Widget*>> named;
    std::map<const Widget*, std::vector<std::string>> namesOf;
    for (Widget* widget : order) {
        auto* script = dynamic_cast<Animator*>(widget);
        if (!script) continue;
        for (const auto& [name, event] : script->mButtonsByName)
            if (live.count(event.mButton)) namesOf[event.mButton].push_back(name);
        // Every script knows its own widget as "self": not a name the content gives.
        for (const auto& [name, object] : script->mObjects)
            if (name != "self" && live.count(object)) namesOf[object].push_back(name);
    }
    for (Widget* widget : order) {
        auto names = namesOf.find(widget);
        if (names == namesOf.end()) continue;
        for (const std::string& name : names->second)
            named.emplace_back(name, widget);
    }
    return named;
}

TargetSpot ClickablePoint(GameApp* app, Widget* widget);

// At its centre, else (a piece lying partly under another) at a point of its own a click reaches.
TargetSpot FindScriptObject(GameApp* app, const std::string& name) {
    TargetSpot first;
    for (const auto& [objectName, widget] : ScriptObjects(app)) {
        if (objectName != name) continue;
        const TargetSpot spot = ClickablePoint(app, widget);
        if (spot.mClickable) return spot;
        if (!first.mFound) first = spot;
    }
    return first;
}

std::vector<std::string> ScriptObjectNames(GameApp* app) {
    std::set<std::string> names;
    for (const auto& entry : ScriptObjects(app))
        names.insert(entry.first);
    return {names.begin(), names.end()};
}

// The entities of the scene and the minigame shown, in their creation order.
std::vector<SceneItem*> Entities() {
    std::vector<SceneItem*> items;
    GenericScene* const scenes[] = {Scene::GetCurrentScene(), GetCurrentMinigame()};
    for (GenericScene* scene : scenes) {
        if (!scene || !SceneItem::IsInLiveTree(scene)) continue;
        items.insert(items.end(), scene->GetObjects().begin(), scene->GetObjects().end());
        items.insert(items.end(), scene->GetTriggers().begin(), scene->GetTriggers().end());
    }
    return items;
}

// What a click at the point reaches. An item or a party member held in hand covers the
// screen and drops on what lies under it: that is looked up as the drop does, with the held
// one out of the way.
Widget* WidgetUnder(GameApp* app, float x, float y) {
    Widget* held = InventorySurface::GetCurrent();
    if (!held) held = CharacterSurface::GetCurrent();
    const bool shown = held && held->mVisible;
    if (shown) held->mVisible = false;
    Widget* under = app->mWidgetManager->GetWidgetAt(x, y, nullptr, nullptr);
    if (shown) held->mVisible = true;
    return under;
}

// A point of the entity's own (its image's or its polygon's) that a click reaches, in game
// coordinates: its centre when that is one, else the first of a grid over its box.
TargetSpot FindEntity(GameApp* app, const std::string& name) {
    constexpr int kGrid = 8;
    TargetSpot first;
    for (SceneItem* item : Entities()) {
        if (item->GetName() != name || !item->mVisible || !item->mMouseVisible) continue;
        // Whether a click at the point of the entity reaches it, and what it reaches instead.
        const auto reaches = [&](float x, float y, WidgetPoint* at, Widget** other) {
            *at = item->LocalToAbsolute(x, y);
            *other = WidgetUnder(app, at->x, at->y);
            return *other && IsWithin(*other, item) && item->IsPointVisible(x, y);
        };
        const WidgetPoint centre = item->GetCenter();
        TargetSpot spot;
        spot.mFound = true;
        spot.mArea = AreaOf(item, item->GetLocalRect(), item);
        WidgetPoint at;
        Widget* covering = nullptr;
        bool clickable = reaches(centre.x, centre.y, &at, &covering);
        spot.mX = at.x;
        spot.mY = at.y;
        const Rect box = item->GetLocalRect();
        for (int gy = 0; !clickable && gy < kGrid; ++gy)
            for (int gx = 0; !clickable && gx < kGrid; ++gx) {
                const float x =
                    static_cast<float>(box.x) + (static_cast<float>(gx) + 0.5f) * box.width / kGrid;
                const float y =
                    static_cast<float>(box.y) + (static_cast<float>(gy) + 0.5f) * box.height / kGrid;
                if (!item->IsPointVisible(x, y)) continue;
                WidgetPoint point;
                Widget* other = nullptr;
                if (!reaches(x, y, &point, &other)) continue;
                spot.mX = point.x;
                spot.mY = point.y;
                clickable = true;
            }
        spot.mClickable = clickable;
        if (clickable) return spot;
        spot.mCovered = covering && !IsWithin(covering, item) ? ClassName(covering) : "nothing";
        if (!first.mFound) first = spot;
    }
    return first;
}

std::vector<std::string> EntityNames(GameApp*) {
    std::set<std::string> names;
    for (const SceneItem* item : Entities())
        if (item->mVisible && item->mMouseVisible) names.insert(item->GetName());
    return {names.begin(), names.end()};
}

// The controls the options dialog and the player select make themselves, by name: the
// sliders and boxes by their type ("music", "full-screen", ...), the player rows and their OK
// buttons by their number from the top ("row-1", "ok-1"), and "back" and "delete". The
// newest such menu counts.
std::vector<std::pair<std::string, Widget*>> MenuControls(GameApp* app) {
    std::vector<std::pair<std::string, Widget*>> controls;
    auto add = [&](const std::string& name, Widget* widget) {
        if (widget && widget->mVisible && widget->mManager) controls.emplace_back(name, widget);
    };
    for (auto it = app->mRegisteredMenus.rbegin(); it != app->mRegisteredMenus.rend(); ++it) {
        if (auto* options = dynamic_cast<OptionsMenu*>(*it)) {
            add("music", options->mMusicSlider);
            add("sound", options->mSoundSlider);
            add("voice", options->mVoiceSlider);
            add("mouse-speed", options->mMouseSpeedSlider);
            add("custom-cursors", options->mCustomCursorsBox);
            add("full-screen", options->mFullScreenBox);
            add("stretch-screen", options->mStretchBox);
            return controls;
        }
        if (auto* players = dynamic_cast<PlayerSelectMenu*>(*it)) {
            for (int i = 0; i < PlayerSelectMenu::kRows; ++i) {
                add("row-" + std::to_string(i + 1), players->mRows[static_cast<size_t>(i)]);
                add("ok-" + std::to_string(i + 1), players->mOkButtons[static_cast<size_t>(i)]);
            }
            add("back", players->mBackButton);
            add("delete", players->mDeleteButton);
            return controls;
        }
    }
    return controls;
}

TargetSpot FindMenuControl(GameApp* app, const std::string& name) {
    TargetSpot spot;
    for (const auto& [controlName, widget] : MenuControls(app)) {
        if (controlName != name) continue;
        const WidgetPoint centre = widget->LocalToAbsolute(static_cast<float>(widget->mWidth) / 2,
                                                           static_cast<float>(widget->mHeight) / 2);
        spot.mFound = true;
        spot.mX = centre.x;
        spot.mY = centre.y;
        spot.mArea = AreaOf(widget);
        Widget* hit = app->mWidgetManager->GetWidgetAt(centre.x, centre.y, nullptr, nullptr);
        spot.mClickable = hit && IsWithin(hit, widget);
        if (!spot.mClickable) spot.mCovered = hit ? ClassName(hit) : "nothing";
        break;
    }
    return spot;
}

std::vector<std::string> MenuControlNames(GameApp* app) {
    std::set<std::string> names;
    for (const auto& entry : MenuControls(app))
        names.insert(entry.first);
    return {names.begin(), names.end()};
}

// A point of the widget that a click reaches and that the widget itself counts as its own (its
// centre when that is one, else the first of a grid over it), in game coordinates.
TargetSpot ClickablePoint(GameApp* app, Widget* widget) {
    constexpr int kGrid = 8;
    TargetSpot spot;
    spot.mFound = true;
    spot.mArea = AreaOf(widget);
    Widget* covering = nullptr;
    const auto reaches = [&](float x, float y) {
        const WidgetPoint at = widget->LocalToAbsolute(x, y);
        Widget* hit = app->mWidgetManager->GetWidgetAt(at.x, at.y, nullptr, nullptr);
        if (!hit || !IsWithin(hit, widget) || !widget->IsPointVisible(x, y)) {
            if (!covering) covering = hit;
            return false;
        }
        spot.mX = at.x;
        spot.mY = at.y;
        return true;
    };
    const float width = static_cast<float>(widget->mWidth);
    const float height = static_cast<float>(widget->mHeight);
    spot.mClickable = reaches(width / 2, height / 2);
    for (int gy = 0; !spot.mClickable && gy < kGrid; ++gy)
        for (int gx = 0; !spot.mClickable && gx < kGrid; ++gx)
            spot.mClickable = reaches((static_cast<float>(gx) + 0.5f) * width / kGrid,
                                      (static_cast<float>(gy) + 0.5f) * height / kGrid);
    const WidgetPoint centre = widget->LocalToAbsolute(width / 2, height / 2);
    if (!spot.mClickable) {
        spot.mX = centre.x;
        spot.mY = centre.y;
        spot.mCovered = covering ? ClassName(covering) : "nothing";
    }
    spot.mFromCentreX = spot.mX - centre.x;
    spot.mFromCentreY = spot.mY - centre.y;
    return spot;
}

// The objects of the open hidden-object picture not found yet, by their names in the data.
std::vector<HiddenObjectItem*> PictureItems() {
    std::vector<HiddenObjectItem*> items;
    HiddenObjectScene* scene = HiddenObjectScene::GetCurrent();
    if (!scene || !SceneItem::IsInLiveTree(scene)) return items;
    for (HiddenObjectItem* item : scene->GetItems())
        if (item->mParent && item->mVisible && !item->IsFound()) items.push_back(item);
    return items;
}

TargetSpot FindPictureItem(GameApp* app, const std::string& name) {
    for (HiddenObjectItem* item : PictureItems())
        if (item->GetName() == name) return ClickablePoint(app, item);
    return {};
}

std::vector<std::string> PictureItemNames(GameApp*) {
    std::set<std::string> names;
    for (const HiddenObjectItem* item : PictureItems())
        names.insert(item->GetName());
    return {names.begin(), names.end()};
}

// The rows of the open hidden-object screen's find list, by their keys.
std::vector<std::pair<std::string, Widget*>> FindListRows() {
    std::vector<std::pair<std::string, Widget*>> rows;
    HiddenObjectScreen* screen = HiddenObjectScreen::GetCurrent();
    auto* list = screen ? dynamic_cast<HiddenObjectItemList*>(screen->GetFindList()) : nullptr;
    if (!list || !list->mManager) return rows;
    for (const HiddenObjectItemList::Row& row : list->GetRows())
        if (HiddenObjectListItem* widget = row.mWidget.Get(); widget && widget->mManager && widget->mVisible)
            rows.emplace_back(row.mKey, widget);
    return rows;
}

TargetSpot FindRow(GameApp* app, const std::string& key) {
    for (const auto& [rowKey, widget] : FindListRows())
        if (rowKey == key) return ClickablePoint(app, widget);
    return {};
}

std::vector<std::string> RowNames(GameApp*) {
    std::vector<std::string> names;
    for (const auto& entry : FindListRows())
        names.push_back(entry.first);
    return names;
}

// What flies in the tornado's wave now and takes a click, by its name in the hidden-object data.
std::vector<TornadoObject*> Fliers() {
    std::vector<TornadoObject*> fliers;
    auto* tornado = dynamic_cast<Tornado*>(GetCurrentMinigame());
    if (!tornado || !SceneItem::IsInLiveTree(tornado)) return fliers;
    for (TornadoObject* object : tornado->GetObjects())
        if (object->mVisible && object->mMouseVisible) fliers.push_back(object);
    return fliers;
}

TargetSpot FindFlier(GameApp* app, const std::string& name) {
    for (TornadoObject* object : Fliers())
        if (object->GetName() == name) return ClickablePoint(app, object);
    return {};
}

std::vector<std::string> FlierNames(GameApp*) {
    std::set<std::string> names;
    for (const TornadoObject* object : Fliers())
        names.insert(object->GetName());
    return {names.begin(), names.end()};
}

// A widget's centre as the spot, and whether a click there reaches it.
TargetSpot SpotOf(GameApp* app, Widget* widget) {
    TargetSpot spot;
    if (!widget || !widget->mManager) return spot;
    for (const WidgetContainer* at = widget; at; at = at->mParent) {
        const auto* shown = dynamic_cast<const Widget*>(at);
        if (shown && !shown->mVisible) return spot;
    }
    const WidgetPoint centre = widget->LocalToAbsolute(static_cast<float>(widget->mWidth) / 2,
                                                       static_cast<float>(widget->mHeight) / 2);
    spot.mFound = true;
    spot.mX = centre.x;
    spot.mY = centre.y;
    spot.mArea = AreaOf(widget);
    Widget* hit = app->mWidgetManager->GetWidgetAt(centre.x, centre.y, nullptr, nullptr);
    spot.mClickable = hit && IsWithin(hit, widget);
    if (!spot.mClickable) spot.mCovered = hit ? ClassName(hit) : "nothing";
    return spot;
}

// The HUD's own controls by name: "hint", "map", "back", "menu", "skip", and the inventory's
// page arrows "left" and "right"; those shown now.
std::vector<std::pair<std::string, Widget*>> HudControls() {
    std::vector<std::pair<std::string, Widget*>> controls;
    if (Hud* hud = Hud::GetCurrent()) {
        controls.emplace_back("hint", hud->GetHintButton());
        controls.emplace_back("map", hud->GetMap());
        controls.emplace_back("back", hud->GetBack());
        controls.emplace_back("menu", hud->GetMenu());
        controls.emplace_back("skip", hud->GetSkipButton());
    }
    if (Inventory* inventory = Inventory::GetCurrent()) {
        controls.emplace_back("left", inventory->GetLeftArrow());
        controls.emplace_back("right", inventory->GetRightArrow());
    }
    return controls;
}

TargetSpot FindHudControl(GameApp* app, const std::string& name) {
    for (const auto& [controlName, widget] : HudControls()) {
        if (controlName != name) continue;
        // A round button's frame reaches down the screen; its picture is the inner button's.
        auto* round = dynamic_cast<HudButton*>(widget);
        if (!round) return SpotOf(app, widget);
        Widget* inner = round->GetInnerButton();
        TargetSpot spot = SpotOf(app, inner);
        if (spot.mFound) spot.mArea = AreaOf(inner, Rect{0, 0, inner->mWidth, inner->mHeight}, round);
        if (spot.mFound && !spot.mClickable) {
            Widget* hit = app->mWidgetManager->GetWidgetAt(spot.mX, spot.mY, nullptr, nullptr);
            spot.mClickable = hit && IsWithin(hit, round);
            spot.mCovered = spot.mClickable ? "" : spot.mCovered;
        }
        return spot;
    }
    return {};
}

std::vector<std::string> HudControlNames(GameApp* app) {
    std::set<std::string> names;
    for (const auto& [name, widget] : HudControls())
        if (SpotOf(app, widget).mFound) names.insert(name);
    return {names.begin(), names.end()};
}

// An inventory item by its name, on the bar's page shown now.
TargetSpot FindItem(GameApp* app, const std::string& name) {
    Inventory* inventory = Inventory::GetCurrent();
    return inventory ? SpotOf(app, inventory->FindButton(name)) : TargetSpot{};
}

std::vector<std::string> ItemNames(GameApp* app) {
    std::set<std::string> names;
    if (Inventory* inventory = Inventory::GetCurrent())
        for (InventoryButton* button : inventory->GetButtons())
            if (SpotOf(app, button).mFound) names.insert(button->GetItem());
    return {names.begin(), names.end()};
}

// Every widget below the container, shown or not.
void CollectDescendants(const WidgetContainer* container, std::set<const Widget*>* into) {
    for (const Widget* child : container->mChildren) {
        into->insert(child);
        CollectDescendants(child, into);
    }
}

// The pieces of the minigame shown by the names they go by (their entities'), shown or still
// hidden, as the minigame holds them now.
std::vector<std::pair<std::string, Widget*>> MinigamePlaces() {
    std::vector<std::pair<std::string, Widget*>> places;
    Minigame* minigame = GetCurrentMinigame();
    if (!minigame || !SceneItem::IsInLiveTree(minigame)) return places;
    std::set<const Widget*> below;
    CollectDescendants(minigame, &below);
    for (const auto& [name, widget] : minigame->mObjects)
        if (name != "self" && below.count(widget)) places.emplace_back(name, widget);
    return places;
}

bool IsShown(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* shown = dynamic_cast<const Widget*>(at); shown && !shown->mVisible) return false;
    return true;
}

// A place of the minigame shown by its piece's name. A piece that shows and takes clicks is
// clicked at a point of its own that a click reaches (its centre, else the first of a grid
// over it: a ring round another has its centre on that one); one still hidden (a gem's empty
// setting, a socket), or one the minigame hit-tests itself (a lamp), at its centre, where a
// drop lands, which a click must carry to the minigame. An item held is out of the way, as it
// is when it drops.
TargetSpot FindPlace(GameApp* app, const std::string& name) {
    constexpr int kGrid = 8;
    TargetSpot spot;
    Minigame* minigame = GetCurrentMinigame();
    for (const auto& place : MinigamePlaces()) {
        if (place.first != name) continue;
        const auto& widget = place.second;
        const float width = static_cast<float>(widget->mWidth);
        const float height = static_cast<float>(widget->mHeight);
        const bool shown = IsShown(widget) && widget->mMouseVisible;
        Widget* covering = nullptr;
        const auto reaches = [&](float x, float y) {
            const WidgetPoint at = widget->LocalToAbsolute(x, y);
            Widget* hit = WidgetUnder(app, at.x, at.y);
            const bool ok = shown ? hit && IsWithin(hit, widget) && widget->IsPointVisible(x, y)
                                  : hit && IsWithin(hit, minigame);
            if (!ok) {
                if (!covering) covering = hit;
                return false;
            }
            spot.mX = at.x;
            spot.mY = at.y;
            return true;
        };
        spot.mFound = true;
        spot.mArea = AreaOf(widget, Rect{0, 0, widget->mWidth, widget->mHeight},
                            shown ? static_cast<WidgetContainer*>(widget) : minigame);
        spot.mClickable = reaches(width / 2, height / 2);
        for (int gy = 0; shown && !spot.mClickable && gy < kGrid; ++gy)
            for (int gx = 0; !spot.mClickable && gx < kGrid; ++gx)
                spot.mClickable = reaches((static_cast<float>(gx) + 0.5f) * width / kGrid,
                                          (static_cast<float>(gy) + 0.5f) * height / kGrid);
        if (!spot.mClickable) {
            const WidgetPoint centre = widget->LocalToAbsolute(width / 2, height / 2);
            spot.mX = centre.x;
            spot.mY = centre.y;
            spot.mCovered = covering ? ClassName(covering) : "nothing";
        }
        break;
    }
    return spot;
}

std::vector<std::string> PlaceNames(GameApp*) {
    std::set<std::string> names;
    for (const auto& entry : MinigamePlaces())
        names.insert(entry.first);
    return {names.begin(), names.end()};
}

// A party member's portrait on the HUD's party panel, while it shows.
TargetSpot FindPortrait(GameApp* app, const std::string& name) {
    Hud* hud = Hud::GetCurrent();
    CharacterSelect* party = hud ? hud->GetParty() : nullptr;
    return party ? SpotOf(app, party->GetPortrait(name)) : TargetSpot{};
}

std::vector<std::string> PortraitNames(GameApp* app) {
    std::vector<std::string> names;
    Hud* hud = Hud::GetCurrent();
    if (CharacterSelect* party = hud ? hud->GetParty() : nullptr)
        for (const auto& [name, portrait] : party->GetPortraits())
            if (SpotOf(app, portrait).mFound) names.push_back(name);
    return names;
}

// The visited places of the open map, by their scene names, at their badges' points.
// How far a visited place's badge reaches about its point on the map.
constexpr float kBadgeRadius = 40.0f;

TargetSpot FindLocation(GameApp* app, const std::string& name) {
    TargetSpot spot;
    Map* map = OpenMap();
    if (!map) return spot;
    for (const Map::Location& place : map->GetLocations()) {
        if (place.mName != name) continue;
        const WidgetPoint point =
            map->LocalToAbsolute(static_cast<float>(place.mX), static_cast<float>(place.mY));
        spot.mFound = true;
        spot.mX = point.x;
        spot.mY = point.y;
        spot.mArea.mWidget = map;
        spot.mArea.mBox = Rect{0, 0, map->mWidth, map->mHeight};
        // The place is its badge: a disc about the point the map draws it at.
        spot.mArea.mOwn = [&place](float x, float y) {
            const float dx = x - static_cast<float>(place.mX), dy = y - static_cast<float>(place.mY);
            return dx * dx + dy * dy <= kBadgeRadius * kBadgeRadius;
        };
        spot.mArea.mReaches = [map](const Widget* hit) { return hit == map; };
        Widget* hit = app->mWidgetManager->GetWidgetAt(point.x, point.y, nullptr, nullptr);
        // The badges let clicks through to the map, which does nothing with them.
        spot.mClickable = hit == map;
        if (!spot.mClickable) spot.mCovered = hit ? ClassName(hit) : "nothing";
        return spot;
    }
    return spot;
}

std::vector<std::string> LocationNames(GameApp*) {
    std::set<std::string> names;
    if (const Map* map = OpenMap())
        for (const Map::Location& place : map->GetLocations())
            names.insert(place.mName);
    return {names.begin(), names.end()};
}

} // namespace

TargetSpot WidgetSpot(GameApp* app, Widget* widget) {
    return ClickablePoint(app, widget);
}

const std::vector<TargetKind>& TargetKinds() {
    static const std::vector<TargetKind> sKinds = {
        // A script object's name: its buttons, links and rows.
        {"button", "buttons", FindScriptObject, ScriptObjectNames},
        // A control the options dialog or the player select made itself.
        {"control", "controls", FindMenuControl, MenuControlNames},
        // An object or trigger of the scene or minigame shown, by its name in the game data.
        {"entity", "entities", FindEntity, EntityNames},
        // What flies in the tornado's wave and takes a click, by its name in the data.
        {"flier", "fliers", FindFlier, FlierNames},
        // A control of the HUD: "hint", "map", "back", "menu", "skip", the page arrows "left"
        // and "right".
        {"hud", "HUD controls", FindHudControl, HudControlNames},
        // An inventory item by name, on the page of the bar shown.
        {"item", "items", FindItem, ItemNames},
        // A visited place of the open map, by its scene's name.
        {"location", "locations", FindLocation, LocationNames},
        // An object of the open hidden-object picture not found yet, by its name in the data.
        {"object", "objects", FindPictureItem, PictureItemNames},
        // A party member's portrait, by name ("wren", "thistle", "cogwell", "bruin").
        {"party", "party members", FindPortrait, PortraitNames},
        // A row of the open hidden-object screen's find list, by its key (a name or a group).
        {"row", "rows", FindRow, RowNames},
        // A piece of the minigame shown, by its entity's name, shown or still hidden: where a
        // drop on it lands.
        {"place", "places", FindPlace, PlaceNames},
    };
    return sKinds;
}

const TargetKind* FindTargetKind(const std::string& name) {
    for (const TargetKind& kind : TargetKinds())
        if (name == kind.mName) return &kind;
    return nullptr;
}

std::string TargetKindNames() {
    std::string names;
    for (const TargetKind& kind : TargetKinds())
        names += (names.empty() ? "" : ", ") + std::string(kind.mName);
    return names;
}

std::string ClassName(const Widget* widget) {
    const char* raw = typeid(*widget).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : raw;
}
