#pragma once

// The drops that take a use of the item and leave the game as it was, beyond the plain ones
// (no effect, and a dialog or no action) that GameDataCheck reports itself: a drop whose
// effects change nothing (the entity set to the state it is in, the release of the item just
// used, or an entity set that takes no click in any state and acts on nothing but itself, as
// Wren's advice), joined by an action that changes nothing either (none, a dialog, an exit,
// a keepsake on a trigger); and a drop that opens a hidden-object screen or a minigame popup
// while the entity's state still asks for the item, since a close by a click or by Back
// applies no effects and the item is gone. Read from the loaded tables; one line a drop.

#include "game/shell/SceneDefinitions.h"

#include <set>
#include <string>
#include <vector>

class IdleDropCheck {
public:
    struct Finding {
        std::string mFile;
        std::string mText;
    };

    // Gathers from the loaded tables the names whose state something else reads.
    IdleDropCheck();

    // The entities of the scenes and of the minigames, each drop judged in its state.
    std::vector<Finding> Check() const;

private:
    void CheckEntities(const std::string& file, const std::string& owner,
                       const std::vector<SceneEntity>& entities, std::vector<Finding>& out) const;
    // Why the drop changes nothing, or empty when it changes something.
    std::string WhyIdle(const SceneEntity& entity, const EntityState& state,
                        const Interaction& interaction) const;
    // Whether setting the name changes nothing anyone acts on or reads.
    bool IsIdleEntity(const std::string& name) const;

    std::set<std::string> mRead;       // names a script, a puzzle or a scene-state reads
    std::set<std::string> mIdle;       // entities that take no click and act only on themselves
    std::set<std::string> mCharacters; // a party member dropped takes no use
};
