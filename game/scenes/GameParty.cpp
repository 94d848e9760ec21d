#include "game/scenes/GameParty.h"

#include "engine/DebugLog.h"
#include "game/shell/Universe.h"

namespace {

class NoParty : public GameParty {
public:
    void AddPartyMember(const std::string& name) override {
        // Overwrites whatever was stored, so adding twice is harmless and a removed member returns
        // to 1.
        if (gCurrentUniverse != nullptr) gCurrentUniverse->mParty[name] = 1;
    }
    void RemovePartyMember(const std::string& name) override {
        // Removal stores 2 under the name instead of erasing the entry, even for a name never
        // added.
        if (gCurrentUniverse != nullptr) gCurrentUniverse->mParty[name] = 2;
    }
    void SetPanelVisible(bool visible) override {
        DebugLogLine(visible ? "no party panel to show" : "no party panel to hide");
    }
    bool IsHoldingCharacter(const std::string&) override { return false; }
    void ReleaseHeldCharacter() override {}
    Widget* GetPortrait(const std::string&) override { return nullptr; }
};

NoParty gStandIn;
GameParty* gInstalled = nullptr;

} // namespace

void SetGameParty(GameParty* party) {
    gInstalled = party;
}

GameParty* GetGameParty() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
