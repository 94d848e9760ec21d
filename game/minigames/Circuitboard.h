#pragma once

// A 6 x 6 board of square tiles (type key "circuitboard"), each with coloured conductor ends on
// its four sides, and six lamps outside it: a start and an end lamp for each of three circuits
// (colour 0 "red", 1 "green", 2 any other word). A click turns a tile a quarter (the left button
// back, the right one on); after every turn the circuits are traced from their start lamps
// through sides of their colour, each side on a path glows and an end lamp lights when its
// circuit reaches it from the tile beside it. All three connected, once a turn has ended
// ("tile-rotated"), solves the puzzle.
//
// The first command names the glow strip ("glows": cel 2c serves the left and right sides of
// colour c, 2c + 1 the up and down sides); "tile" commands ("name", "row" and "col" from 1 to
// 6, "left", "up", "right", "down" colour words) and "light" commands ("name", "type" "start"
// or else an end, "color", "row", "col", outside the board) make the pieces from scene
// objects. Every entry deals afresh: the 36 rotation words are kept up to date but never read
// back. Tiles are named to the minigame's script by their object's name, so a route can click
// them. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/PuzzleCels.h"

#include <array>
#include <vector>

class Circuitboard : public Minigame {
public:
    static constexpr int kSide = 6;
    static constexpr int kTiles = kSide * kSide;
    static constexpr int kCircuits = PuzzleCels::kCircuitColours;
    // Degrees a widget turns for one quarter turn of the orientation rule: a tile turned by r
    // quarters shows its stored side s on world side (s - r) mod 4.
    static constexpr float kQuarterTurn = 90.0f;

    explicit Circuitboard(const MinigameSceneRecord& definition);

    void Setup() override;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    // Every asset whose file lies under "mg_circuitboard".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // "red" 0, "green" 1, anything else 2.
    static int ColourOf(const std::string& word);

    // Traces the three circuits, lighting the glows on their paths and each end lamp by its
    // circuit; true when all three are connected.
    bool Trace();
    void ClearGlows();

    // By index row * 6 + col, from 0.
    bool HasTile(int index) const { return mTiles[static_cast<size_t>(index)].mPresent; }
    int GetRotation(int index) const { return mTiles[static_cast<size_t>(index)].mRotation; }
    AnimationWidget* GetTileWidget(int index) const {
        return mTiles[static_cast<size_t>(index)].mWidget.Get();
    }
    // Side 0 left, 1 up, 2 right, 3 down of the unturned tile.
    DynamicWidget* GetGlow(int index, int side) const {
        return mTiles[static_cast<size_t>(index)].mGlows[static_cast<size_t>(side)].Get();
    }
    // 0 to 2 the start lamps, 3 to 5 the end lamps, by colour.
    DynamicWidget* GetLamp(int index) const { return mLamps[static_cast<size_t>(index)].mWidget.Get(); }
    bool IsConnected(int colour) const { return mConnected[static_cast<size_t>(colour)]; }

private:
    struct Tile {
        bool mPresent = false;
        std::array<int, 4> mColours{};
        int mRotation = 0;
        WeakWidget<AnimationWidget> mWidget;
        std::array<WeakWidget<DynamicWidget>, 4> mGlows;
    };
    struct Lamp {
        bool mPresent = false;
        int mCol = 0;
        int mRow = 0;
        int mCode = 0; // the side code of the step that enters the board from it
        WeakWidget<DynamicWidget> mWidget;
    };

    void MakeTile(Image* glows);
    void MakeLamp();
    bool TraceCircuit(int colour);
    void Glow(Tile& tile, int side);

    std::array<Tile, kTiles> mTiles;
    std::array<Lamp, 2 * kCircuits> mLamps;
    std::array<bool, kCircuits> mConnected{};
};
