#pragma once

// The build bar, the inventory's first child, drawn behind the inventory bar (z-order -1): a
// construction started by a scene action slides it up from "construct-panel-invisible-y" to
// "construct-panel-y" ("construct_slide_in") with the silhouette of the item to build
// (ConstructIcon) and one ConstructButton per component of the item's recipe, centred on the
// place of four. Components received while it is up fly onto their buttons (AddPart counts
// them in the universe and glows); when every one is there, TryConstruct hands out the
// "constructed_item" overlay, the built item flies into the inventory (MakeItemFlight) and
// HidePanel slides the bar away. Its "hide_construct_panel" script says
// "finished-adding-item" when the bar is out of sight, and the silhouette and buttons go.
//
// The item under construction lives in the universe: a game saved during a construction shows
// the bar up at once when the inventory joins the tree. An item without a definition or without
// components shows no buttons and is complete at once; more than four components are laid out
// from further left (one line in the debug log). A second construction while one is up is
// refused (a line in the debug log). When a construction ends, the components it used leave
// the universe's collected counts, so a later recipe starts from nothing. A game saved with
// every component collected but the item not built completes at the bar's first update in the
// HUD panel, with "constructed_item" and the built item's flight, as in play. Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>
#include <vector>

class AnimationWidget;
class ConstructButton;
class ConstructIcon;
class NewInventoryItems;
class OverlayAnimation;
class Universe;

class ConstructPanel : public DynamicWidget {
public:
    static constexpr float kSlideSpeed = 5.0f;

    ConstructPanel();

    void AddedToManager(WidgetManager* manager) override;
    // A saved construction with every component collected starts its completion.
    void Update() override;
    void OnAnimationSignal(int ownerId, const std::string& message) override;

    // False (nothing changes) when another construction is shown.
    bool SetRecipe(const std::string& item, bool immediate);
    // Whether a construction of the item may start: none other is under way.
    static bool Accepts(const std::string& item);
    void AddPart(const std::string& component);
    // The "constructed_item" overlay, not yet in the tree, once every component is collected;
    // else null.
    OverlayAnimation* TryConstruct();
    // The flight of the built item, not yet in the tree; null without a construction.
    NewInventoryItems* MakeItemFlight();
    // Every component of the construction under way is collected and TryConstruct has not
    // handed out its overlay yet: nothing has taken the completion on.
    bool IsAwaitingCompletion() const;
    void HidePanel();
    // The absolute place of the first button of that component.
    bool FindPartPosition(const std::string& component, WidgetPoint* point);

    // What ending a construction does to the saved game: no item under construction, and the
    // recipe's components taken from the collected counts.
    static void EndConstruction(Universe& universe);
    // An item under construction whose every component is collected.
    static bool HasAllComponents(const Universe& universe);
    // The x of the first of n buttons of that width, the place of four starting at x.
    static int FirstButtonX(int x, int n, int width);

    // A construction shows the bar: up, or on its way up (it stands at the shown y then).
    bool IsUp() const;

    const std::vector<ConstructButton*>& GetButtons() const { return mButtons; }
    ConstructIcon* GetIcon() const { return mIcon; }
    AnimationWidget* GetGlow() const { return mGlow; }
    int GetShownY() const { return mShownY; }
    int GetHiddenY() const { return mHiddenY; }

private:
    // The silhouette, the glow and the buttons go.
    void ClearDisplay();

    int mShownY = 0;
    int mHiddenY = 0;
    int mButtonWidth = 0;
    int mButtonY = 0;
    // Children while they are shown.
    ConstructIcon* mIcon = nullptr;
    AnimationWidget* mGlow = nullptr;
    std::vector<ConstructButton*> mButtons;
    // Only the last hide script's word clears the display: one from before a new recipe must
    // not clear the new one.
    WeakWidget<AnimationWidget> mHideScript;
    bool mCompleted = false;     // TryConstruct has handed out its overlay
    bool mCompleteSaved = false; // a saved construction waits for its completion to start
};
