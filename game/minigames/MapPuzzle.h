#pragma once

// The torn pieces of a map (type key "map-puzzle") lie scattered over the screen above the HUD
// and are dragged onto their places on a template; a piece let go within "threshold" pixels
// (40 by default) of its place snaps there and stays. Some pieces are missing at first and
// come from the inventory: the right item dropped on the minigame brings its piece in, centred
// on the drop. A trigger shows while only missing pieces are left to place. When every piece
// is placed the "solved" script plays, and its signal "finish" solves the puzzle.
//
// The first command: "solved", "trigger", "threshold", "frame" (an object kept above the
// pieces), "template" (the piece objects' names: a pattern taking the piece number from 1) and
// "pieces"; "missing" commands ("piece", "item") name the pieces that come from items. Pieces
// are named to the minigame's script by their object's name, so a route can drag them. Saved:
// x and y of every piece, then 1 for each missing record still missing. The HUD may offer the
// skip only once no missing piece is pending. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/scenes/Trigger.h"

#include <string>
#include <vector>

class DraggableWidget;

class MapPuzzle : public Minigame {
public:
    // More pieces than this are not made: no minigame shows more.
    static constexpr int kMaxPieces = 64;
    static constexpr int kDefaultThreshold = 40;
    // Draws for a scattered piece's place, while one falls where the piece would snap.
    static constexpr int kScatterDraws = 16;

    explicit MapPuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    bool UseItem(const std::string& item, int x, int y) override;
    // Once no missing piece is pending.
    bool IsSkippable() override;
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;
    void OnWidgetRemoved(int id) override;

    // The solved script's assets, and the four "place_paper" sounds.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // Snaps the piece to its place when (x, y) lies within the threshold of it, else leaves it
    // loose there; true when it snapped.
    bool PlacePiece(int index, int x, int y);
    // The missing record's piece comes in at (x, y); DynamicWidget::kKeepInt keeps a coordinate.
    void SupplyPiece(int record, int x, int y);
    void CheckComplete();

    int PieceCount() const { return static_cast<int>(mPieces.size()); }
    DraggableWidget* GetPiece(int index) const { return mPieces[static_cast<size_t>(index)].mWidget; }
    bool IsPlaced(int index) const { return mPieces[static_cast<size_t>(index)].mPlaced; }
    bool IsHidden(int index) const { return mPieces[static_cast<size_t>(index)].mHidden; }
    int GetPending() const { return mPending; }
    int GetThreshold() const { return mThreshold; }
    Trigger* GetTrigger() const { return mTrigger.Get(); }
    AnimationWidget* GetSolvedAnimation() const { return mSolvedAnimation.Get(); }

private:
    struct Piece {
        DraggableWidget* mWidget = nullptr; // a child of the minigame, forgotten when it goes
        int mTargetX = 0;
        int mTargetY = 0;
        bool mPlaced = false;
        bool mHidden = false;
    };
    struct Missing {
        int mPiece = 0;
        bool mMissing = true;
        std::string mItem;
    };

    int IndexOf(int widgetId) const;
    bool WithinThreshold(const Piece& piece, int x, int y) const;
    // The piece's place kept inside its drag rectangle.
    int ClampX(const Piece& piece, int x) const;
    int ClampY(const Piece& piece, int y) const;

    std::string mSolvedScript;
    WeakWidget<Trigger> mTrigger;
    int mThreshold = kDefaultThreshold;
    std::vector<Piece> mPieces;
    std::vector<Missing> mMissing;
    int mPending = -1;
    WeakWidget<AnimationWidget> mSolvedAnimation;
};
