#pragma once

// The equation puzzle (type key "equation-puzzle"): number tiles dragged into slots that form
// small equations. Slots belong to groups; a group's value is worked out from the numbers in
// its slots, left to right, by each slot's operation ("add", "multiply", anything else
// assigns), in 32-bit words that wrap. The last slot whose operation is "result" holds the
// result. The result slot glows once it holds a tile; a group glows when its value equals the
// result. With every slot glowing the result tile is pried out, the doors open and the tiles
// go inert; the minigame completes once the entity named by "done" is "done", which the game
// data sets. A skip completes at once.
//
// Script: the first command's "done"; then "tile" ("name": the object it replaces, "number"),
// "slot" ("glow": the object whose rectangle is the slot and whose picture its glow,
// "operation", "group") and "door" ("name", "animation"). The saved board is the x and y of
// every tile, in tile order. Sounds: "place_small" when a tile is let go,
// "pry_tile_with_chisel_v2" when solved. Main thread only.

#include "engine/Script.h"
#include "game/minigames/Minigame.h"
#include "game/scenes/WeakWidget.h"
#include "graphics/Rect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DraggableWidget;

class EquationPuzzle : public Minigame {
public:
    // A group evaluates to this when it has no value.
    static constexpr uint32_t kNoValue = 0x10000000u;
    static constexpr float kHomeSpeed = 25.0f;

    struct Tile {
        int number = 0;
        int homeX = 0;
        int homeY = 0;
        DraggableWidget* widget = nullptr; // a child; null once it has gone
    };
    struct Slot {
        Rect rect; // in the puzzle's coordinates
        bool lit = false;
        std::string operation;
        WeakWidget<AnimationWidget> glow;
        int tile = -1; // the index of the tile lying in it
    };
    struct Group {
        std::string name;
        std::vector<int> slots; // in script order
    };
    struct Door {
        WeakWidget<AnimationWidget> picture;
        std::string animation;
    };

    explicit EquationPuzzle(const MinigameSceneRecord& definition);

    // Then, with "done" done, solved.
    void RefreshState() override;
    void Setup() override;
    void SaveProgress() override;
    using Minigame::ButtonPress;
    // A tile is picked up: to the front and out of its slot.
    void ButtonPress(int id) override;
    // A tile is let go: into the first free slot it overlaps, else home.
    void ButtonDepress(int id) override;
    void OnWidgetRemoved(int id) override;

    // kNoValue for a group with an empty slot, or without slots.
    uint32_t GroupValue(const Group& group) const;
    void UpdateGlows();
    bool AllLit() const;
    // The tile jumps to (x, y) and leaves its slot, then takes a free slot there or flies home.
    void Drop(int tile, int x, int y);
    void Unassign(int tile);
    // The result pried out, the doors opened, the tiles inert; nothing without a result slot.
    void Solve();

    const std::vector<Tile>& GetTiles() const { return mTiles; }
    const std::vector<Slot>& GetSlots() const { return mSlots; }
    const std::map<std::string, Group>& GetGroups() const { return mGroups; }
    const Group& GetResultGroup() const { return mResultGroup; }
    const std::vector<Door>& GetDoors() const { return mDoors; }
    int TileIndex(int widgetId) const;

    // The sounds the puzzle plays.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

private:
    void AddTile();
    void AddSlot();
    void AddDoor();
    void RestoreProgress();
    void SetGroupLit(Group& group, bool lit);
    bool IsDone();

    std::vector<Tile> mTiles;
    std::vector<Slot> mSlots;
    std::map<std::string, Group> mGroups; // by name, in byte order
    Group mResultGroup;
    std::vector<Door> mDoors;
    std::string mDone;
};
