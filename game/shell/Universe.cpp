/*
 * Changes the saved play-through by applying lists of effects, and writes it out as XML. For
 * inventory and party, ApplyEffects goes through the registered EffectTargets when there is one
 * and otherwise edits the maps directly; entity states go straight into their map in both cases.
 * The inventory is kept twice, as counts and as an order list, and the two have to change
 * together.
 */
#include "game/shell/Universe.h"

#include "game/shell/EffectTargets.h"
#include "game/shell/ProfileXmlWriter.h"

#include <algorithm>

Universe* gCurrentUniverse = nullptr;

namespace {
EffectTargets* gEffectTargets = nullptr;
}

void SetEffectTargets(EffectTargets* targets) {
    // Only the pointer is kept, so a target has to be replaced or set to null here before it is
    // destroyed.
    gEffectTargets = targets;
}

EffectTargets* GetEffectTargets() {
    return gEffectTargets;
}

void Universe::Reset() {
    *this = Universe();
}

HogProgress& Universe::HogProgress(const std::string& name) {
    return mHogs[name];
}

void Universe::TakeInventoryUse(const std::string& item) {
    // An item that is not held is entered as 0 by this lookup, comes out as -1 and is erased
    // below, so no trace of it stays. A count of 3 becomes 2; a count of 1 ends in the erase.
    const int count = mInventory[item] - 1;
    if (count >= 1) {
        mInventory[item] = count;
        return;
    }
    mInventory.erase(item);
    const auto found = std::find(mInventoryOrder.begin(), mInventoryOrder.end(), item);
    if (found != mInventoryOrder.end()) mInventoryOrder.erase(found);
}

void Universe::ApplyEffects(const std::vector<EntityEffect>& effects, bool refresh) {
    EffectTargets* targets = gEffectTargets;
    // By index, the length read again each time, as an effect may add to the list.
    for (size_t i = 0; i < effects.size(); ++i) {
        // A copy, because an effect that adds to the list can move its elements while this one is
        // still in use.
        const EntityEffect effect = effects[i];
        // The order of the tests matters: the names "use", "add_party" and "remove_party" win over
        // the states "next" and "previous", which win over the name "drop". An effect named "drop"
        // with state "next" therefore moves an offset.
        if (effect.mName == "use") {
            if (targets)
                targets->RemoveInventoryItem(effect.mState);
            else
                TakeInventoryUse(effect.mState);
        } else if (effect.mName == "add_party") {
            if (targets)
                targets->AddPartyMember(effect.mState);
            else
                mParty[effect.mState] = 1;
        } else if (effect.mName == "remove_party") {
            if (targets)
                targets->RemovePartyMember(effect.mState);
            else
                mParty[effect.mState] = 2;
        } else if (effect.mState == "next") {
            // An entity without an entry gets one with an empty state, so its first "next" gives
            // offset 1 from the first state.
            ++mEntityStates[effect.mName].mOffset;
        } else if (effect.mState == "previous") {
            --mEntityStates[effect.mName].mOffset;
        } else if (effect.mName == "drop") {
            if (!targets) continue;
            if (targets->IsHoldingItem(effect.mState))
                targets->ReleaseHeldItem();
            else if (targets->IsHoldingCharacter(effect.mState))
                targets->ReleaseHeldCharacter();
        } else {
            // Naming a state discards earlier steps: "open" with offset 2 becomes "closed" with
            // offset 0.
            mEntityStates[effect.mName] = {effect.mState, 0};
            if (effect.mName == "party" && targets) {
                if (effect.mState == "show") targets->SetPartyPanelVisible(true);
                if (effect.mState == "hide") targets->SetPartyPanelVisible(false);
            }
        }
    }
    // Done once after the loop, so the scene is refreshed with the whole list applied.
    if (refresh && targets && targets->HasCurrentScene() && !targets->IsShuttingDown())
        targets->RefreshCurrentScene();
}

void Universe::ToXml(std::string& out) const {
    ProfileXmlWriter xml(out);
    xml.Open("universe");
    xml.Text("scene", mScene);
    xml.Text("constructing", mConstructing);
    xml.Int("hints-used", mHintsUsed);
    xml.Int("hours", mHours);
    xml.Int("minutes", mMinutes);
    xml.Int("centiseconds", mCentiseconds);
    xml.Flag("beat", mBeat);
    xml.EndStart();
    for (const std::string& minigame : mSkipped) {
        xml.Open("skipped");
        xml.Text("minigame", minigame);
        xml.EndEmpty();
    }
    // The order list drives the output: a name found only in mInventory is not written, and one
    // found only in the list gets count 0.
    for (const std::string& item : mInventoryOrder) {
        const auto count = mInventory.find(item);
        xml.Open("inventory");
        xml.Text("name", item);
        xml.Int("count", count == mInventory.end() ? 0 : count->second);
        xml.EndEmpty();
    }
    for (const auto& [name, count] : mConstructs) {
        xml.Open("construct");
        xml.Text("name", name);
        xml.Int("count", count);
        xml.EndEmpty();
    }
    for (const auto& [name, entry] : mEntityStates) {
        xml.Open("entity-state");
        xml.Text("name", name);
        xml.Text("state", entry.mState);
        xml.Int("offset", entry.mOffset);
        xml.EndEmpty();
    }
    for (const std::string& scene : mMapScenes) {
        xml.Open("map");
        xml.Text("scene", scene);
        xml.EndEmpty();
    }
    for (const auto& [name, progress] : mHogs) {
        xml.Open("hog");
        xml.Text("name", name);
        xml.Flag("started", progress.mStarted);
        // A hog has child elements, so its start tag ends here and Close ends the element; the
        // childless ones use EndEmpty.
        xml.EndStart();
        for (const std::string& item : progress.mListed) {
            xml.Open("listed");
            xml.Text("name", item);
            xml.EndEmpty();
        }
        for (const std::string& item : progress.mSelected) {
            xml.Open("selected");
            xml.Text("name", item);
            xml.EndEmpty();
        }
        xml.Close("hog");
    }
    for (const auto& [name, words] : mMinigames) {
        xml.Open("minigame");
        xml.Text("name", name);
        xml.HexWords("state", words);
        xml.EndEmpty();
    }
    for (const auto& [name, state] : mParty) {
        xml.Open("party");
        xml.Text("name", name);
        xml.Int("state", state);
        xml.EndEmpty();
    }
    for (const std::string& scene : mCleared) {
        xml.Open("cleared");
        xml.Text("scene", scene);
        xml.EndEmpty();
    }
    xml.Close("universe");
}
