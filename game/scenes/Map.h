#pragma once

// The map screen the HUD's Map button opens over the scene: the picture of the first
// scene-state of the scene "map", and on every location of it that the player has visited
// (an object entity of "map" named after a scene, placed by its first object-state's x and y)
// a badge that tells what waits there: "map_marker_cleared" (the scene is cleared),
// "map_marker_hog" (a hidden-object screen can be opened there), "map_marker_goal" (a minigame,
// a gift or an item to use still changes something) or "map_marker_idle"; the current
// location gets "map_location_marker" besides, and "map_legend" lies over all. It is worked out
// once, from the current universe, when the map is made.
//
// The map only informs: a click on it does nothing (the ways between the places are the
// scenes' own). While the map is up the HUD panel and the party panel are hidden.
//
// What the data lacks is left out: without a scene "map" or its scene-state the map has no
// picture, an entity without an object-state has no point and gets no badge, and a state that
// names no state of its list (also by its offset) counts as no state.
//
// The open map is the screens' (ScreenService::GetMap) from its joining to its leaving. Main
// thread only.

#include "game/scenes/FullScreen.h"

#include <string>
#include <vector>

class Map : public FullScreen {
public:
    // One visited location on the map.
    struct Location {
        std::string mName;
        int mX = 0;
        int mY = 0;
        std::string mBadge; // the badge's script
        bool mCurrent = false;
    };

    Map();

    // The map in the tree now; null for none.
    static Map* GetCurrent();

    // The badge script of that location scene in the current universe (not whether it is
    // visited).
    static std::string ChooseBadge(const SceneRecord& location);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Close() override;

    // In the order they were laid out (the last entity of "map" first).
    const std::vector<Location>& GetLocations() const { return mLocations; }

private:
    // The picture and the badges of the scene "map".
    void Lay(const SceneRecord& map);
    static void ShowPanels(bool shown);

    std::vector<Location> mLocations;
};
