#include "tools/game-data/IdleDropCheck.h"

#include "engine/Script.h"
#include "game/minigames/PuzzleEntities.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/GameStats.h"
#include "game/shell/MinigameDefinitions.h"
#include "tools/game-data/GameDataCheck.h"

#include <algorithm>

namespace {

// The names Universe::ApplyEffects treats as words of its own rather than entities.
const char* const kEffectWords[] = {"use", "add_party", "remove_party", "drop", "party"};

std::string Quote(const std::string& text) {
    return GameDataCheck::Quote(text);
}

std::vector<const EntityState*> StatesOf(const SceneEntity& entity) {
    std::vector<const EntityState*> states;
    if (entity.mType == SceneEntity::kTrigger)
        for (const EntityState& state : entity.mTriggerStates)
            states.push_back(&state);
    else
        for (const ObjectState& state : entity.mObjectStates)
            states.push_back(&state);
    return states;
}

// A state the player can act on: seen, not acting by itself, and with something to start.
bool TakesClicks(const EntityState& state) {
    return !state.mHide && !state.mAuto && !state.mInteractions.empty();
}

// The first state of that name as the entity looks its saved state up (an empty name is the
// first state); -1 for none.
int StateIndex(const std::vector<const EntityState*>& states, const std::string& name) {
    if (name.empty()) return states.empty() ? -1 : 0;
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&name](const EntityState* state) { return state->mName == name; });
    return found == states.end() ? -1 : static_cast<int>(found - states.begin());
}

// The state the entity shows once the effects that name it are applied, from the state the
// drop found it in; null when it leaves its scene or no state of it is meant.
const EntityState* StateAfter(const SceneEntity& entity, const EntityState& state,
                              const std::vector<EntityEffect>& effects) {
    const std::vector<const EntityState*> states = StatesOf(entity);
    const auto self = std::find(states.begin(), states.end(), &state);
    if (self == states.end()) return nullptr;
    long long index = self - states.begin();
    for (const EntityEffect& effect : effects) {
        if (effect.mName != entity.Name()) continue;
        if (effect.mState == "next") {
            ++index;
        } else if (effect.mState == "previous") {
            --index;
        } else {
            index = StateIndex(states, effect.mState);
            if (index < 0) return nullptr;
        }
    }
    return index >= 0 && index < static_cast<long long>(states.size()) ? states[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void AddCheckedStates(const std::vector<ScriptCommand>& commands, std::set<std::string>& out) {
    for (const ScriptCommand& command : commands) {
        const auto item = command.mAttributes.find("item");
        if (command.mWord == "check-state" && item != command.mAttributes.end()) out.insert(item->second);
        AddCheckedStates(command.mChildren, out);
    }
}

void AddReason(std::vector<std::string>& reasons, const std::string& reason) {
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
}

} // namespace

IdleDropCheck::IdleDropCheck() {
    for (const char* word : kEffectWords)
        mRead.insert(word);
    for (const std::string& name : GetScriptNames())
        if (const Script* script = FindScript(name); script != nullptr)
            AddCheckedStates(script->mCommands, mRead);
    for (const auto& [name, script] : gMinigameScripts) {
        AddCheckedStates(script.mCommands, mRead);
        // The "done" convention: the puzzle waits for that entity's state.
        if (!script.mCommands.empty()) {
            const auto done = script.mCommands.front().mAttributes.find("done");
            if (done != script.mCommands.front().mAttributes.end()) mRead.insert(done->second);
        }
    }
    for (const PuzzleEntity& fixed : GetPuzzleEntities())
        mRead.insert(fixed.mName);
    // A scene's entry is its scene-state, a minigame's starts it; the puzzles read their own
    // entities' states.
    for (const SceneRecord& scene : gSceneDefinitions)
        mRead.insert(scene.mName);
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        mRead.insert(record.mName);
        for (const SceneEntity& entity : record.mEntities)
            mRead.insert(entity.Name());
    }
    for (const std::string& name : gCharacterNames)
        mCharacters.insert(name);

    // An entity of the scenes is idle when none of its namesakes takes a click in any state
    // and what their states do by themselves stays with them: a dialog, or a script that
    // reads the world and leaves its own state (Wren's advice), which a drop that changes
    // nothing else leaves as it was.
    std::set<std::string> busy;
    std::set<std::string> seen;
    for (const SceneRecord& scene : gSceneDefinitions)
        for (const SceneEntity& entity : scene.mEntities) {
            const std::string& name = entity.Name();
            seen.insert(name);
            for (const EntityState* state : StatesOf(entity)) {
                bool acts = TakesClicks(*state);
                if (!acts && state->mAuto && !state->mInteractions.empty()) {
                    const Interaction& first = state->mInteractions.front();
                    const bool quiet =
                        first.mAction.empty() || (first.mActionType >= 3 && first.mActionType <= 7);
                    acts = !quiet || std::any_of(first.mEffects.begin(), first.mEffects.end(),
                                                 [&name](const EntityEffect& e) { return e.mName != name; });
                }
                if (acts) busy.insert(name);
            }
        }
    for (const std::string& name : seen)
        if (busy.count(name) == 0 && mRead.count(name) == 0) mIdle.insert(name);
}

bool IdleDropCheck::IsIdleEntity(const std::string& name) const {
    return mIdle.count(name) != 0;
}

std::vector<IdleDropCheck::Finding> IdleDropCheck::Check() const {
    std::vector<Finding> out;
    for (const SceneRecord& scene : gSceneDefinitions)
        CheckEntities("properties/scenes.xml", "scene " + Quote(scene.mName), scene.mEntities, out);
    for (const MinigameSceneRecord& record : gMinigameDefinitions)
        CheckEntities("properties/minigames.xml", "minigame " + Quote(record.mName), record.mEntities, out);
    return out;
}

void IdleDropCheck::CheckEntities(const std::string& file, const std::string& owner,
                                  const std::vector<SceneEntity>& entities, std::vector<Finding>& out) const {
    for (const SceneEntity& entity : entities) {
        const std::string name = owner +
                                 (entity.mType == SceneEntity::kTrigger ? ", trigger " : ", object ") +
                                 Quote(entity.Name());
        for (const EntityState* state : StatesOf(entity))
            for (const Interaction& interaction : state->mInteractions) {
                const std::string& item = interaction.mInventory;
                // A party member dropped goes back to the panel whatever the flag says.
                if (item.empty() || !interaction.mUseInventory || mCharacters.count(item) != 0) continue;
                const int type = interaction.mActionType;
                const std::string what = name + ", state " + Quote(state->mName) + ": action-type " +
                                         std::to_string(type) + ": the dropped item " + Quote(item) +
                                         " loses a use, but ";
                if ((type == 1 || type == 2) && !interaction.mAction.empty() && item != "*") {
                    const EntityState* after = StateAfter(entity, *state, interaction.mEffects);
                    const bool asks =
                        after != nullptr &&
                        std::any_of(after->mInteractions.begin(), after->mInteractions.end(),
                                    [&item](const Interaction& next) { return next.mInventory == item; });
                    if (asks)
                        out.push_back({file, what + "a close of the " +
                                                 (type == 1 ? "hidden-object screen " : "minigame ") +
                                                 Quote(interaction.mAction) +
                                                 " by a click or by Back applies no effects, and the state " +
                                                 Quote(after->mName) + " still asks for it"});
                    continue;
                }
                const std::string why = WhyIdle(entity, *state, interaction);
                if (!why.empty()) out.push_back({file, what + "nothing changes: " + why});
            }
    }
}

std::string IdleDropCheck::WhyIdle(const SceneEntity& entity, const EntityState& state,
                                   const Interaction& interaction) const {
    const int type = interaction.mActionType;
    const std::string& action = interaction.mAction;
    const bool plainAction = action.empty() || SceneItem::DialogScript(type) != nullptr;
    // No effect beside a dialog or no action: GameDataCheck reports that drop itself.
    if (plainAction && interaction.mEffects.empty()) return "";
    std::vector<std::string> reasons;
    if (!plainAction) {
        if (type == 0)
            AddReason(reasons, "the exit only leads to " + Quote(action));
        else if (type == 10 && entity.mType == SceneEntity::kTrigger)
            AddReason(reasons, "a keepsake on a trigger shows nothing");
        else
            return "";
    }
    const std::vector<const EntityState*> states = StatesOf(entity);
    const auto self = std::find(states.begin(), states.end(), &state);
    const int own = self == states.end() ? -1 : static_cast<int>(self - states.begin());
    for (const EntityEffect& effect : interaction.mEffects) {
        const bool steps = effect.mState == "next" || effect.mState == "previous";
        if (effect.mName == "drop" && !steps && effect.mState == interaction.mInventory) {
            // The drop lets the item go at its end anyway.
            AddReason(reasons, "\"drop\" lets go of the item just used");
        } else if (IsIdleEntity(effect.mName)) {
            AddReason(reasons, Quote(effect.mName) + " takes no click in any state");
        } else if (effect.mName == entity.Name() && !steps && own >= 0 &&
                   StateIndex(states, effect.mState) == own) {
            AddReason(reasons, Quote(entity.Name()) + " is " + Quote(state.mName) + " already");
        } else {
            return "";
        }
    }
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : "; ") + reason;
    return text;
}
