/*
 * Tells whether a route's condition holds in the running game, and what is there instead. Each row
 * of a table joins a name and a number of words to three functions: a check of the words, a test
 * against the game, and a phrase for what was found. StepReader finds the row and runs the check
 * while the route is read. The tests rely on that: they index the words and convert numbers
 * without checking again, so what a check lets through must suit its test.
 */
#include "tools/play-route/RouteConditions.h"

#include "game/minigames/ThroneDoor.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/Universe.h"
#include "tools/play-route/ReadingConditions.h"
#include "tools/play-route/ScreenKinds.h"
#include "tools/play-route/TargetKinds.h"

#include <algorithm>

namespace {

// CheckCount writes this number out in its message as well, so the two have to change together.
constexpr int kMostUpdates = 10000000;

std::string Listed(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string CheckScreen(const std::vector<std::string>& words) {
    if (FindScreenKind(words[0])) return "";
    return "a screen kind (" + ScreenKindNames() + "), not '" + words[0] + "'";
}

bool ScreenShows(GameApp* app, const std::vector<std::string>& words, int) {
    return CurrentScreenKind(app) == words[0];
}

std::string ScreenInstead(GameApp* app, const std::vector<std::string>&) {
    return "the screen is " + CurrentScreenKind(app);
}

// Lets any name through, since the names are known only to the running game. A misspelt scene or
// button therefore reads well and shows up later as a condition that does not hold.
std::string CheckName(const std::vector<std::string>&) {
    return "";
}

bool SceneShows(GameApp* app, const std::vector<std::string>& words, int) {
    return CurrentSceneName(app) == words[0];
}

std::string SceneInstead(GameApp* app, const std::vector<std::string>&) {
    const std::string scene = CurrentSceneName(app);
    return scene.empty() ? "the game shows no scene" : "the game shows the scene '" + scene + "'";
}

bool ButtonThere(GameApp* app, const std::vector<std::string>& words, int) {
    // The kind is used without a null test, so "button" must stay a known target kind; the same
    // goes for "entity" and "item" below.
    const std::vector<std::string> names = FindTargetKind("button")->mList(app);
    return std::find(names.begin(), names.end(), words[0]) != names.end();
}

std::string ButtonsInstead(GameApp* app, const std::vector<std::string>&) {
    return "the buttons there are: " + Listed(FindTargetKind("button")->mList(app));
}

bool EntityClickable(GameApp* app, const std::vector<std::string>& words, int) {
    const TargetSpot spot = FindTargetKind("entity")->mFind(app, words[0]);
    // Finding the entity is not enough: one that is there but covered fails, and EntitiesInstead
    // then names what the click would reach.
    return spot.mFound && spot.mClickable;
}

std::string EntitiesInstead(GameApp* app, const std::vector<std::string>& words) {
    const TargetSpot spot = FindTargetKind("entity")->mFind(app, words[0]);
    if (spot.mFound) return "a click on it reaches " + spot.mCovered;
    return "the entities there are: " + Listed(FindTargetKind("entity")->mList(app));
}

// The state a scene or an entity shows: the shown scene's scene-state, an entity's of the
// shown scene, else what the saved game holds for the name ("" when it holds nothing).
std::string StateOf(const std::string& name) {
    // What is shown goes before what is saved, and the scene's own name before its objects and
    // triggers. An object or trigger without a current state is passed over, so the search can
    // still end at the saved states.
    if (const Scene* scene = Scene::GetCurrentScene()) {
        if (scene->GetDefinition().mName == name && scene->GetCurrentState())
            return scene->GetCurrentState()->mName;
        for (const SceneObject* object : scene->GetObjects())
            if (object->GetName() == name && object->GetCurrentState())
                return object->GetCurrentState()->mName;
        for (const Trigger* trigger : scene->GetTriggers())
            if (trigger->GetName() == name && trigger->GetCurrentState())
                return trigger->GetCurrentState()->mName;
    }
    if (!gCurrentUniverse) return "";
    const auto entry = gCurrentUniverse->mEntityStates.find(name);
    return entry == gCurrentUniverse->mEntityStates.end() ? "" : entry->second.mState;
}

bool StateIs(GameApp*, const std::vector<std::string>& words, int) {
    // An unknown name gives "", which matches no route's word, since Words yields no empty ones.
    return StateOf(words[0]) == words[1];
}

std::string StateInstead(GameApp*, const std::vector<std::string>& words) {
    return "'" + words[0] + "' is in the state '" + StateOf(words[0]) + "'";
}

std::string CheckCount(const std::vector<std::string>& words) {
    const std::string& word = words[0];
    // At most eight digits keep stoi within an int, and only then is the range tested: "10000000"
    // passes, while "0" and "10000001" are refused. A sign is not a digit, so "-5" is refused
    // here.
    if (!word.empty() && word.size() <= 8 && std::all_of(word.begin(), word.end(), ::isdigit)) {
        const int count = std::stoi(word);
        if (count > 0 && count <= kMostUpdates) return "";
    }
    return "a number of updates from 1 to 10000000, not '" + word + "'";
}

bool UpdatesPassed(GameApp*, const std::vector<std::string>& words, int updates) {
    // The other tests defined here leave the count of updates unnamed, as they look just at the
    // present moment.
    return updates >= std::stoi(words[0]);
}

// Empty, because a count not yet reached has nothing in the game to show instead.
std::string UpdatesInstead(GameApp*, const std::vector<std::string>&) {
    return "";
}

// The item held, else the party member held, or "nothing".
std::string HeldItem() {
    const InventorySurface* surface = InventorySurface::GetCurrent();
    // A surface with an empty item name counts as holding no item, so the party member is asked
    // next.
    if (surface && !surface->GetItem().empty()) return surface->GetItem();
    const CharacterSurface* member = CharacterSurface::GetCurrent();
    return member ? member->GetName() : "nothing";
}

bool HeldIs(GameApp*, const std::vector<std::string>& words, int) {
    // "nothing" is compared like any name, so "expect held nothing" tests for an empty hand.
    return HeldItem() == words[0];
}

std::string HeldInstead(GameApp*, const std::vector<std::string>&) {
    return "the player holds " + HeldItem();
}

std::string CheckItemCount(const std::vector<std::string>& words) {
    // Only the second word is checked; the first is the item's name, which UsesOf looks up later.
    // Four digits at most keep the stoi in UsesAre in range.
    const std::string& word = words[1];
    if (!word.empty() && word.size() <= 4 && std::all_of(word.begin(), word.end(), ::isdigit)) return "";
    return "a count of uses from 0 to 9999, not '" + word + "'";
}

int UsesOf(const std::string& item) {
    // No universe and an item that is not in the inventory both count as 0, so "inventory Key 0"
    // holds in either case.
    if (!gCurrentUniverse) return 0;
    const auto found = gCurrentUniverse->mInventory.find(item);
    return found == gCurrentUniverse->mInventory.end() ? 0 : found->second;
}

bool UsesAre(GameApp*, const std::vector<std::string>& words, int) {
    return UsesOf(words[0]) == std::stoi(words[1]);
}

std::string UsesInstead(GameApp*, const std::vector<std::string>& words) {
    return "the inventory holds " + std::to_string(UsesOf(words[0])) + " of '" + words[0] + "'";
}

std::string CheckPage(const std::vector<std::string>& words) {
    const std::string& word = words[0];
    if (!word.empty() && word.size() <= 4 && std::all_of(word.begin(), word.end(), ::isdigit)) return "";
    return "a page of the inventory from 1, not '" + word + "'";
}

// The inventory's page shown, counted from 1; 0 without an inventory.
int PageShown() {
    const Inventory* inventory = Inventory::GetCurrent();
    // GetPage counts from 0, so its page 2 is page 3 in a route.
    return inventory ? inventory->GetPage() + 1 : 0;
}

bool PageIs(GameApp*, const std::vector<std::string>& words, int) {
    return PageShown() == std::stoi(words[0]);
}

std::string PageInstead(GameApp*, const std::vector<std::string>&) {
    const Inventory* inventory = Inventory::GetCurrent();
    if (!inventory) return "there is no inventory";
    return "the inventory shows page " + std::to_string(PageShown()) + " of " +
           std::to_string(inventory->GetPageCount());
}

// The item's button is on the bar's page shown.
bool ItemShown(GameApp* app, const std::vector<std::string>& words, int) {
    // Asks only whether the button is found and, unlike "entity", not whether a click would reach
    // it.
    return FindTargetKind("item")->mFind(app, words[0]).mFound;
}

std::string ItemInstead(GameApp* app, const std::vector<std::string>&) {
    // The page comes first because the item may lie on another one. PageInstead does not use its
    // words, so an empty list will do.
    return PageInstead(app, {}) + ", with the items " + Listed(FindTargetKind("item")->mList(app));
}

std::string CheckRing(const std::vector<std::string>& words) {
    const std::string& word = words[1];
    // A single digit below kRingPositions. The message has its 5 written out, so it must follow
    // any change of that constant.
    if (word.size() == 1 && word[0] >= '0' && word[0] < '0' + ThroneDoor::kRingPositions) return "";
    return "a ring's position from 0 to 5, not '" + word + "'";
}

// The position (0 to 5) of the last door's ring of that entity's name, or -1.
int RingPosition(const std::string& name) {
    // Null both without a minigame and when the current one is of another type.
    auto* door = dynamic_cast<ThroneDoor*>(GetCurrentMinigame());
    if (!door) return -1;
    // The name leads to an object of the door, and the ring is the one whose widget is that same
    // object. A name that belongs to some other object of the door ends at -1 too.
    const auto named = door->mObjects.find(name);
    if (named == door->mObjects.end()) return -1;
    for (const ThroneRing& ring : door->GetRings())
        if (ring.mWidget.Get() == named->second) return ring.mPosition;
    return -1;
}

bool RingAt(GameApp*, const std::vector<std::string>& words, int) {
    // CheckRing lets only positions from 0 up through, so the -1 for a missing ring never matches.
    return RingPosition(words[0]) == std::stoi(words[1]);
}

std::string RingInstead(GameApp*, const std::vector<std::string>& words) {
    const int position = RingPosition(words[0]);
    if (position < 0) return "there is no ring '" + words[0] + "' of a last door";
    return "the ring '" + words[0] + "' stands at " + std::to_string(position);
}

} // namespace

const std::vector<RouteCondition>& RouteConditions() {
    // Built at the first call and constant afterwards, so the pointers FindRouteCondition hands
    // out stay valid. The order of the rows is the order in which messages list the names. Only
    // "updates" is for "wait" alone; "expect" and "until" refuse it.
    static const std::vector<RouteCondition> sConditions = {
        {"screen", 1, false, CheckScreen, ScreenShows, ScreenInstead, false},
        {"scene", 1, false, CheckName, SceneShows, SceneInstead, false},
        {"button", 1, false, CheckName, ButtonThere, ButtonsInstead, false},
        // An entity of the scene shown that a click reaches; a scene's or an entity's state.
        {"entity", 1, false, CheckName, EntityClickable, EntitiesInstead, false},
        {"state", 2, false, CheckName, StateIs, StateInstead, false},
        {"updates", 1, true, CheckCount, UpdatesPassed, UpdatesInstead, true},
        // The inventory item in the player's hand ("nothing" for none), an item's uses held,
        // and the inventory's page shown (from 1).
        {"held", 1, false, CheckName, HeldIs, HeldInstead, false},
        {"inventory", 2, false, CheckItemCount, UsesAre, UsesInstead, false},
        {"page", 1, false, CheckPage, PageIs, PageInstead, false},
        // An inventory item on the bar's page shown; a ring of the last door at a position.
        {"item", 1, false, CheckName, ItemShown, ItemInstead, false},
        {"ring", 2, false, CheckRing, RingAt, RingInstead, false},
        // What a player reads: a text on the screen by its localized key or its words; a place
        // of the open map cleared, or with a badge of the legend's.
        {"text", kSomeWords, false, CheckText, TextShown, TextInstead, false},
        {"location", kSomeWords, false, CheckLocation, LocationIs, LocationInstead, false},
    };
    return sConditions;
}

const RouteCondition* FindRouteCondition(const std::string& name) {
    // Names are compared exactly, case included, and the first match wins, so each row needs a
    // name of its own.
    for (const RouteCondition& condition : RouteConditions())
        if (name == condition.mName) return &condition;
    return nullptr;
}

std::string RouteConditionNames() {
    std::string names;
    // Lists the wait-only condition too, unlike StepReader's list for "expect".
    for (const RouteCondition& condition : RouteConditions())
        names += (names.empty() ? "" : ", ") + std::string(condition.mName);
    return names;
}
