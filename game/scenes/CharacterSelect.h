#pragma once

// The party panel, the HUD's last child: a portrait button for each of "wren", "thistle",
// "cogwell" and "bruin" at the constants "<name>-x", "<name>-y", by the member's party state in
// the current universe (0 or absent: hidden; 1: in the party, pressable; 2: away, drawn with
// its "_off" pictures and a tooltip "<name>_tooltip" on hover). Pressing Wren opens her advice
// ("character_topdialog", its "text" the universe's state of "wren_tip"), with the scene's
// cleared badge down until it closes; pressing another member picks them up (CharacterSurface)
// to use on a scene entity or the current minigame. A member joining glows
// ("character_glow") and plays "added_<name>".
//
// It installs itself as the game's party (GameParty) while it exists: the effects "add_party",
// "remove_party", "party" (shown or hidden: the whole panel neither updated, drawn nor given
// the mouse) and "drop" reach it so. The universe's entity "party" in the state "hide" hides
// it from the start. A name without a portrait changes the universe's state only. Main thread
// only.

#include "engine/PassiveWidget.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/WeakWidget.h"

#include <map>
#include <string>

class AnimationWidget;
class ButtonWidget;

class CharacterSelect : public PassiveWidget, public GameParty {
public:
    // Fixed: the game's four party members, in the order their portraits are made.
    static constexpr const char* kNames[] = {"wren", "thistle", "cogwell", "bruin"};
    static constexpr const char* kAdviser = "wren";

    CharacterSelect();
    ~CharacterSelect() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonPress(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void OnAnimationDone(int ownerId) override;

    void RefreshPortrait(const std::string& name);

    // GameParty.
    void AddPartyMember(const std::string& name) override;
    void RemovePartyMember(const std::string& name) override;
    // The effect "party": all of the panel's flags off, or back.
    void SetPanelVisible(bool visible) override;
    bool IsHoldingCharacter(const std::string& name) override;
    void ReleaseHeldCharacter() override;
    Widget* GetPortrait(const std::string& name) override;

    const std::map<std::string, ButtonWidget*>& GetPortraits() const { return mPortraits; }
    AnimationWidget* GetTooltip() const;
    AnimationWidget* GetDialog() const;

private:
    static int PartyState(const std::string& name);
    // The name of the portrait with that widget id; empty for none.
    std::string NameOf(int id) const;

    std::map<std::string, ButtonWidget*> mPortraits; // children
    // Their scripts end them.
    WeakWidget<AnimationWidget> mTooltip;
    WeakWidget<AnimationWidget> mDialog;
};
