/*
 * Turns sixteen scene entities into clickable tiles and keeps their turns in mProgress, which is
 * both the model and the save. Setup replaces the entities, takes or deals the turns and rotates
 * the widgets to match. ButtonPress changes a word and starts the turn script, whose signal makes
 * OnAnimationSignal check for the win. mTiles and mProgress share one index, so their order must
 * stay the same.
 */
#include "game/minigames/TilePuzzle.h"

#include "base/Utilities.h"
#include "framework/WidgetManager.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/ShuffleGenerator.h"

TilePuzzle::TilePuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void TilePuzzle::Setup() {
    for (int m = 1; m <= 4; ++m)
        for (int n = 1; n <= 4; ++n) {
            // Row order from zero: m = 2, n = 3 gives 1 * 4 + 2 = 6.
            const int index = (m - 1) * 4 + (n - 1);
            SceneObject* entity = FindObject(FormatString("mg_tile_%d_%d", m, n));
            AnimationWidget* visual = entity != nullptr ? entity->GetObjectWidget() : nullptr;
            if (visual == nullptr) continue;
            auto* tile = new AnimationWidget("", SceneItem::TruncateToInt(visual->mX),
                                             SceneItem::TruncateToInt(visual->mY), 0);
            tile->SetImage(visual->mImage);
            // Only after the position and image have been copied, since visual belongs to the
            // entity.
            entity->Remove();
            tile->mMouseVisible = true;
            tile->mHandCursor = true;
            AddWidget(tile);
            mTiles[static_cast<size_t>(index)].Set(tile);
        }

    // The words come from the profile: another length deals afresh, and every word is a turn.
    const ProgressReader saved(mProgress, kTiles);
    MinigameProgress turns(kTiles);
    if (saved.IsUsable()) {
        for (size_t i = 0; i < kTiles; ++i)
            turns[i] = static_cast<uint32_t>(saved.Wrapped(i, 4));
    } else {
        for (size_t i = 0; i < kTiles; ++i)
            turns[i] = static_cast<uint32_t>(i % 4);
        RandomShuffle(turns);
    }
    // A tile without a widget cannot be turned: it stands upright, so it never blocks the win.
    for (size_t i = 0; i < kTiles; ++i)
        if (mTiles[i].Get() == nullptr) turns[i] = 0;
    mProgress = turns;
    for (size_t i = 0; i < kTiles; ++i)
        if (AnimationWidget* tile = mTiles[i].Get())
            tile->RotateBy(static_cast<float>(turns[i]) * 90.0f, 0.0f);
}

void TilePuzzle::ButtonPress(int id) {
    // Without a full set of words there is no turn to change, so the click is dropped.
    if (mProgress.size() != kTiles) return;
    for (size_t i = 0; i < kTiles; ++i) {
        AnimationWidget* tile = mTiles[i].Get();
        if (tile == nullptr || !mTiles[i].Is(id)) continue;
        const int button = mManager != nullptr ? mManager->mLastPressedButton : 1;
        // A tile clicked while it still turns stands at its turn first, so that the new quarter
        // starts from there and the tile ends square.
        if (tile->IsMoving()) {
            tile->StopAll();
            tile->mAngle = static_cast<float>(mProgress[i]) * 90.0f;
            // The angle was written directly, so the transform has to be marked for rebuilding.
            tile->mTransformDirty = true;
        }
        // The model first: the turn script may signal at once.
        mProgress[i] = static_cast<uint32_t>(((static_cast<int>(mProgress[i]) - button) % 4 + 4) % 4);
        tile->SetVariableInt("direction", -button);
        tile->RunScriptNamed(kRotateScript);
        return;
    }
}

void TilePuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message != PuzzleScripts::kTileRotate.mSignal || mState != kMinigamePlaying || !IsSolved()) return;
    // The words are ahead of the pictures, so the board can be solved while another tile still
    // turns. That tile's own signal brings the check back here.
    for (const WeakWidget<AnimationWidget>& tile : mTiles)
        if (AnimationWidget* widget = tile.Get(); widget != nullptr && widget->IsMoving()) return;
    // Takes the mouse away before the end is reported, so no further click can turn a tile of the
    // solved board.
    mFlagsRemoveMask |= kWidgetFlagMouse;
    OnScriptFinished();
}

bool TilePuzzle::IsSolved() const {
    // An empty board would pass the loop below as solved.
    if (mProgress.size() != kTiles) return false;
    for (uint32_t turn : mProgress)
        if (turn != 0) return false;
    return true;
}

AnimationWidget* TilePuzzle::GetTile(int index) const {
    return index >= 0 && index < kTiles ? mTiles[static_cast<size_t>(index)].Get() : nullptr;
}

int TilePuzzle::GetTurn(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mProgress.size() ? static_cast<int>(mProgress[index])
                                                                       : 0;
}

void TilePuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    CollectScriptAssetsByName(kRotateScript, out);
}
