#pragma once

// What the effects of interactions ask of the party panel: members joining and leaving, the
// panel shown or hidden, and the party member the player holds; what action scripts ask of
// it: a member's portrait. The party panel (CharacterSelect) installs itself while it exists.
// Without one (no HUD: a test, the screen saver) the fallback keeps the membership in the
// current universe (1 in the party, 2 gone from it), as the universe alone would, holds no one
// and has no portraits. Main thread only.

#include <string>

class Widget;

class GameParty {
public:
    virtual ~GameParty() = default;
    virtual void AddPartyMember(const std::string& name) = 0;
    virtual void RemovePartyMember(const std::string& name) = 0;
    virtual void SetPanelVisible(bool visible) = 0;
    virtual bool IsHoldingCharacter(const std::string& name) = 0;
    virtual void ReleaseHeldCharacter() = 0;
    // The portrait button of that member; null for none. Looked up at every use.
    virtual Widget* GetPortrait(const std::string& name) = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameParty(GameParty* party);
// The installed panel, else the stand-in: never null.
GameParty* GetGameParty();
