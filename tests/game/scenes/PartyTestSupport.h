#pragma once

// Shared by the construction panel's and the party panel's tests: the HUD tests' fixture with
// the panel's and the portraits' pictures and layout, recipes of one to five components, and
// scripts that fly items in a few updates, so that every step of a flight can be reached by
// counting updates.

#include "game/scenes/CharacterSelect.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/ConstructButton.h"
#include "game/scenes/ConstructIcon.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/NewInventoryItems.h"
#include "game/scenes/StartConstructItem.h"
#include "tests/game/scenes/HudTestSupport.h"

#include <string>

namespace partytest {

// A flight: two updates per item before it is handed over and one after, then the check of the
// construction.
const char* const kPartyLibrary = R"(
<animation name='new_inventory_items'><show-inventory/><loop><next-item/><if cond='done'><break/></if>
  <load-item-page/><pause time='2'/><add-item/><pause time='1'/></loop><check-construct/><pause time='1'/>
  <unshow-inventory/></animation>
<animation name='start_construct_item'><start-construct/><pause time='1'/></animation>
<animation name='constructed_item'><pause time='3'/></animation>
<animation name='hide_construct_panel'><pause time='2'/><signal message='finished-adding-item'/></animation>
<animation name='construct_icon_highlight'><persist/></animation>
<animation name='construct_button_tooltip'><persist/></animation>
<animation name='construct_button_tooltip_done'><pause time='1'/></animation>
<animation name='character_glow'><pause time='2'/></animation>
<animation name='added_thistle'><pause time='2'/></animation>
<animation name='cogwell_tooltip'><persist/></animation>
<animation name='character_tooltip_done'><pause time='1'/></animation>
<animation name='character_topdialog'><pause time='4'/></animation>
<animation name='scene_clear'><persist/></animation>
<animation name='scene_clear_gone'><pause time='1'/></animation>
)";

// The panel in the inventory's coordinates; the portraits on the screen, 60 x 60 each.
const char* const kPartyConstants = R"(
<int tag='construct-panel-x' value='300'/><int tag='construct-panel-y' value='-90'/>
<int tag='construct-panel-invisible-y' value='10'/><int tag='construct-button-x' value='20'/>
<int tag='construct-button-y' value='5'/><int tag='construct-button-width' value='100'/>
<int tag='construct-checkmark-x' value='80'/><int tag='construct-checkmark-y' value='60'/>
<int tag='construct-silhouette-x' value='0'/><int tag='construct-silhouette-y' value='0'/>
<int tag='wren-x' value='1000'/><int tag='wren-y' value='400'/>
<int tag='thistle-x' value='1100'/><int tag='thistle-y' value='400'/>
<int tag='cogwell-x' value='1000'/><int tag='cogwell-y' value='500'/>
<int tag='bruin-x' value='1100'/><int tag='bruin-y' value='500'/>
<int tag='character-cursor-x' value='-10'/><int tag='character-cursor-y' value='-10'/>
)";

// "lamp" as in the sample game; kits of one to five components; "ghost" names components
// without icons or definitions; "nothing" has no recipe.
const char* const kPartyGame = R"(
<inventory name='lamp'><construct name='oil_can' count='2'/><construct name='wick'/></inventory>
<inventory name='kit1'><construct name='rope'/></inventory>
<inventory name='kit2'><construct name='rope'/><construct name='wick'/></inventory>
<inventory name='kit3'><construct name='rope'/><construct name='wick'/><construct name='lens'/></inventory>
<inventory name='kit4'><construct name='rope'/><construct name='wick'/><construct name='lens'/>
  <construct name='magnifier'/></inventory>
<inventory name='kit5'><construct name='rope'/><construct name='wick'/><construct name='lens'/>
  <construct name='magnifier'/><construct name='keeper_key'/></inventory>
<inventory name='ghost'><construct name='phantom' count='2'/></inventory>
)";

class PartyFixture : public hudtest::HudFixture {
protected:
    void StartParty(const std::string& library = "", const std::string& game = "") {
        AddImage("UI_build_bar", 500, 100, 0xFF101040u);
        AddImage("itemFound", 10, 10, 0xFF00FF00u);
        AddImage("itemPulse", 100, 80, 0x80FFFF00u);
        AddImage("silhouette_lamp", 60, 60, 0xFF000000u);
        for (const char* name : {"wren", "thistle", "cogwell", "bruin"})
            for (const char* off : {"", "_off"})
                for (const char* state : {"Up", "Over", "Down"})
                    AddImage(std::string(name) + off + state, 60, 60, off[0] ? 0xFF404040u : 0xFFC08040u);
        AddImage("cursor_thistle", 20, 20, 0xFFFFFFFFu);
        AddSound("construct_slide_in");
        Start(kPartyGame + game, "", std::string(hudtest::kHudConstants) + kPartyConstants,
              std::string(hudtest::kHudLibrary) + kPartyLibrary + library);
    }

    ConstructPanel* Panel() const { return Bar()->GetConstructPanel(); }
    CharacterSelect* Party() const { return TheHud()->GetParty(); }
    // A flight of the items from (0, 0), in the HUD panel as the inventory adds it.
    NewInventoryItems* Fly(const std::vector<std::string>& items) {
        return dynamic_cast<NewInventoryItems*>(Bar()->GiveItems(items, 0, 0, false));
    }
    int Held(const std::string& item) const {
        const auto found = mUniverse.mInventory.find(item);
        return found != mUniverse.mInventory.end() ? found->second : 0;
    }
    int Collected(const std::string& item) const {
        const auto found = mUniverse.mConstructs.find(item);
        return found != mUniverse.mConstructs.end() ? found->second : 0;
    }
};

} // namespace partytest
