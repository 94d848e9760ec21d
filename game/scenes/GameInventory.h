#pragma once

// What the scenes ask of the inventory: gifts of items and constructions started by scene
// actions, and, for the effects of interactions, one use of an item and the item the player
// holds; what action scripts ask of it: an item's button and where an item's icon lands. The
// inventory installs itself while it exists. Until then the stand-in does what the saved game
// alone can: gifts go into the current universe at once, counted as the inventory counts them
// (the giver is gone for good once its action ends, so they must not be lost), and count as a
// flight of new items begun and ended, a use takes one from the universe's count, and nothing
// is held; a construction is refused (logged); there are no buttons, and every icon lands at
// (0, 0). Main thread only.

#include "framework/WidgetContainer.h"

#include <string>
#include <vector>

class AnimationWidget;
class Widget;

// How many overlays that fly received items in (NewInventoryItems) have begun and ended since
// an action script last set the count back to 0.
extern int gNewInventoryItemsStarted;
extern int gNewInventoryItemsFinished;

class GameInventory {
public:
    virtual ~GameInventory() = default;

    // Gives the items (names in order, repeats counting again) from the point (x, y): the
    // overlay that flies them in, already in the tree, or null when they were added at once.
    virtual AnimationWidget* GiveItems(const std::vector<std::string>& items, float x, float y,
                                       bool fromHiddenObjectScreen) = 0;
    // Starts building the item from the point: the overlay that does it (in the tree), or null
    // when the start is refused (another item is being built, or there is no panel to build
    // on). A refused start starts nothing, and the action that asked for it changes nothing.
    virtual AnimationWidget* StartConstruct(const std::string& item, float x, float y) = 0;
    // One use of the item is spent (the effect "use").
    virtual void RemoveItem(const std::string& item) = 0;
    virtual bool IsHoldingItem(const std::string& item) = 0;
    virtual void ReleaseHeldItem() = 0;

    // The first button showing the item; null for none. Looked up at every use: a button may
    // go at any time.
    virtual Widget* FindButton(const std::string& item) = 0;
    // The absolute point where the item's icon lands in the bar (that of a new kind when no
    // button shows it yet).
    virtual WidgetPoint GetItemPosition(const std::string& item) = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameInventory(GameInventory* inventory);
// The installed inventory, else the stand-in: never null.
GameInventory* GetGameInventory();
