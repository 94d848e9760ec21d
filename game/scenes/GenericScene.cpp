/*
 * Turns a list of scene entities into child widgets and keeps them in step with the states saved
 * in the universe. BuildEntities fills the object and trigger lists together with two indexes over
 * the states, which OffersItems later compares with the universe instead of walking the
 * definitions. Entering the widget manager starts the first refresh; leaving it finishes the
 * entities' actions before the base class does its part. BeginRefresh and EndRefresh bracket each
 * refresh, and nested refreshes of the same scene share their counters.
 */
#include "game/scenes/GenericScene.h"

#include "engine/DebugLog.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/Universe.h"

#include <algorithm>

namespace {

// Entries are compared as Widget pointers, so no cast down to Item is needed; a widget that is not
// in the list changes nothing.
template <typename Item> void EraseFirst(std::vector<Item*>& list, Widget* widget) {
    const auto found = std::find(list.begin(), list.end(), widget);
    if (found != list.end()) list.erase(found);
}

// Each entry by index, over a list that may lose entries meanwhile: an entry that removed
// itself has been erased, so the same index holds the next one.
template <typename Item> void RefreshAll(const std::vector<Item*>& list) {
    for (size_t i = 0; i < list.size();) {
        Item* item = list[i];
        const bool removed = item->SetState();
        // The index stays only when another entry has moved into the slot: with A, B, C and B gone
        // at index 1, C is next at 1. If the item is still in its slot, the index moves on even
        // after a true answer, or the loop would not end.
        if (!removed || i >= list.size() || list[i] == item) ++i;
    }
}

// Files one entity's states under their names, and its interactions of action type 8 under their
// whole action text. Two such interactions with the same text in one state make two equal entries,
// which costs OffersItems no more than a repeated check.
template <typename State>
void IndexStates(const std::string& entity, const std::vector<State>& states,
                 std::map<std::string, std::vector<std::pair<std::string, int>>>& offers,
                 std::map<std::string, int>& indices) {
    for (size_t i = 0; i < states.size(); ++i) {
        const int index = static_cast<int>(i);
        for (const Interaction& interaction : states[i].mInteractions)
            if (interaction.mActionType == 8) offers[interaction.mAction].emplace_back(entity, index);
        // Of states with the same name, the last one's index stays.
        indices[states[i].mName] = index;
    }
}

} // namespace

GenericScene::GenericScene() : AnimationWidget("", 0, 0, 0) {}

GenericScene::~GenericScene() = default;

void GenericScene::BuildEntities(const std::vector<SceneEntity>& entities, bool inScene) {
    for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
        const SceneEntity& entity = *it;
        std::map<std::string, int>& indices = mStateIndices[entity.Name()];
        // Entered before IndexStates runs, so a state that is itself unnamed replaces this 0 with
        // its own index.
        indices[""] = 0;
        if (entity.mType == SceneEntity::kObject) {
            IndexStates(entity.Name(), entity.mObjectStates, mItemOffers, indices);
            auto* object = new SceneObject(entity, inScene);
            mSceneObjects.push_back(object);
            AddWidget(object);
        } else if (entity.mType == SceneEntity::kTrigger) {
            IndexStates(entity.Name(), entity.mTriggerStates, mItemOffers, indices);
            auto* trigger = new Trigger(entity, this, inScene);
            mTriggers.push_back(trigger);
            AddWidget(trigger);
        }
    }
}

// The outermost call clears the counters. A nested one is let in while the depth is below 32 and
// no more than 64 nested refreshes have been counted, so the 65th is refused; the log line comes
// once per outermost refresh. Call EndRefresh after a true answer and not after a false one, or
// the depth would drift.
bool GenericScene::BeginRefresh() {
    if (mRefreshDepth == 0) {
        mNestedRefreshes = 0;
        mLoopReported = false;
    } else if (mRefreshDepth >= kMaxRefreshDepth || ++mNestedRefreshes > kMaxNestedRefreshes) {
        if (!mLoopReported)
            DebugLogLine("a scene's refreshes start each other without end (auto states that lead into each "
                         "other?): the rest are skipped");
        mLoopReported = true;
        return false;
    }
    ++mRefreshDepth;
    return true;
}

void GenericScene::RefreshState() {
    if (!BeginRefresh()) return;
    RefreshAll(mTriggers);
    RefreshAll(mSceneObjects);
    EndRefresh();
}

Universe* GenericScene::GetUniverse() {
    return gCurrentUniverse;
}

bool GenericScene::OffersItems(const std::string& action) {
    const auto offers = mItemOffers.find(action);
    if (offers == mItemOffers.end()) return false;
    Universe* universe = GetUniverse();
    for (const auto& [entity, stateIndex] : offers->second) {
        EntityStateEntry entry;
        if (universe != nullptr) entry = universe->mEntityStates[entity];
        const auto indices = mStateIndices.find(entity);
        if (indices == mStateIndices.end()) continue;
        // A saved state name that this entity does not have matches nothing.
        const auto found = indices->second.find(entry.mState);
        if (found != indices->second.end() &&
            static_cast<long long>(found->second) + entry.mOffset == static_cast<long long>(stateIndex))
            return true;
    }
    return false;
}

void GenericScene::AddedToManager(WidgetManager* manager) {
    AnimationWidget::AddedToManager(manager);
    RefreshState();
}

void GenericScene::RemovedFromManager(WidgetManager* manager) {
    // Copies are walked, here and for the objects, because finishing an action may remove widgets,
    // and RemoveWidget would then erase from the member list under the loop.
    const std::vector<Trigger*> triggers = mTriggers;
    for (Trigger* trigger : triggers)
        trigger->FinishOnRemoval();
    const std::vector<SceneObject*> objects = mSceneObjects;
    for (SceneObject* object : objects)
        object->FinishOnRemoval();
    AnimationWidget::RemovedFromManager(manager);
}

void GenericScene::RemoveWidget(Widget* widget) {
    AnimationWidget::RemoveWidget(widget);
    // The base removal has already run, so from here on the pointer is compared and not
    // dereferenced.
    const auto object = std::find(mSceneObjects.begin(), mSceneObjects.end(), widget);
    if (object != mSceneObjects.end())
        mSceneObjects.erase(object);
    else
        EraseFirst(mTriggers, widget);
}

// An id that names no entity registers nothing, yet the word returns 2 just as when one is found.
// Among entities of the same name the first in creation order is taken.
int GenericScene::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord == "scene-object") {
        const std::string id = GetAttribute("id");
        for (SceneObject* object : mSceneObjects) {
            if (object->GetName() != id) continue;
            RegisterObject(*this, id, object);
            // An object "door" thus also gives "door-object"; if it has no such widget, the null
            // takes out an entry left under that name.
            RegisterObject(*this, id + "-object", object->GetObjectWidget());
            break;
        }
        return 2;
    }
    if (command.mWord == "scene-trigger") {
        const std::string id = GetAttribute("id");
        for (Trigger* trigger : mTriggers) {
            if (trigger->GetName() != id) continue;
            RegisterObject(*this, id, trigger);
            break;
        }
        return 2;
    }
    return AnimationWidget::HandleScriptCommand(command);
}

void GenericScene::OnAnimationSignal(int, const std::string& message) {
    GetGameHud()->HandleScriptEvent(message);
}

// Both tables change together, so a name taken out leaves no borrowed record behind. The widget
// has to be alive at the call, as its mId is read.
void GenericScene::RegisterObject(Animator& animator, const std::string& name, DynamicWidget* widget) {
    if (widget == nullptr) {
        const auto entry = animator.mObjects.find(name);
        if (entry != animator.mObjects.end()) animator.mObjects.erase(entry);
        animator.mBorrowedObjects.erase(name);
        return;
    }
    animator.mObjects[name] = widget;
    animator.mBorrowedObjects[name] = {widget, widget->mId};
}
