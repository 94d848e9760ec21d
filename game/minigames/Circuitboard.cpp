/*
 * Deals rotated tiles and follows each colour from its start lamp through matching tile sides to
 * its end lamp. Setup builds tiles and lamps from the script, then shuffles the rotations. A press
 * changes the tile's stored rotation at once and starts the turning script; when that signals, the
 * tile is set exactly on its quarter, the circuits are traced again and a full set of connections
 * finishes the puzzle. One numbering of sides runs through the steps, tile colours, glows and lamp
 * codes: 0 left, 1 up, 2 right, 3 down.
 */
#include "game/minigames/Circuitboard.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "framework/WidgetManager.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/ShuffleGenerator.h"
#include "graphics/Image.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Indexed by side number; rows grow downwards, so up is -1.
constexpr int kStepX[4] = {-1, 0, 1, 0};
constexpr int kStepY[4] = {0, -1, 0, 1};

int Opposite(int side) {
    // Leaving a tile to the right (2) means entering the next one from its left: (2 + 2) % 4 = 0.
    return (side + 2) % 4;
}

bool OnBoard(int col, int row) {
    return col >= 0 && col < Circuitboard::kSide && row >= 0 && row < Circuitboard::kSide;
}

} // namespace

Circuitboard::Circuitboard(const MinigameSceneRecord& definition) : Minigame(definition) {}

void Circuitboard::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_circuitboard", out);
}

int Circuitboard::ColourOf(const std::string& word) {
    if (word == "red") return 0;
    if (word == "green") return 1;
    // Any word other than the two above falls here, so a tile side always has one of three
    // colours.
    return 2;
}

void Circuitboard::Setup() {
    // Read before the first StepScript, because the attribute belongs to the first command.
    Image* glows = Assets::FindImage(GetAttribute("glows")).value_or(nullptr);
    mTiles = {};
    mLamps = {};
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        if (word == "tile")
            MakeTile(glows);
        else if (word == "light")
            MakeLamp();
    }

    // A fresh deal whatever was saved: nine tiles at each rotation.
    mProgress.assign(kTiles, 0);
    // For nine tiles this gives 0, 1, 2, 3, 0, 1, 2, 3, 0, so the mix of rotations is fixed and
    // the shuffle only decides which tile gets which.
    for (int i = 0; i < kTiles; ++i)
        mProgress[static_cast<size_t>(i)] = static_cast<uint32_t>(i % 4);
    RandomShuffle(mProgress);
    for (int i = 0; i < kTiles; ++i) {
        Tile& tile = mTiles[static_cast<size_t>(i)];
        tile.mRotation = static_cast<int>(mProgress[static_cast<size_t>(i)]);
        if (AnimationWidget* widget = tile.mWidget.Get())
            widget->RotateBy(static_cast<float>(tile.mRotation) * kQuarterTurn, 0.0f);
    }
    // Only sets the lamps and glows here; its result is not used, as the finish is reported from
    // OnAnimationSignal.
    Trace();
}

void Circuitboard::MakeTile(Image* glows) {
    const int row = GetAttributeInt("row");
    const int col = GetAttributeInt("col");
    SceneObject* object = FindObject(GetAttribute("name"));
    // The script counts rows and columns from 1.
    if (row < 1 || row > kSide || col < 1 || col > kSide) {
        DebugLogLine(FormatString("circuit board \"%s\": tile \"%s\" at row %d, col %d lies off the board",
                                  GetName().c_str(), GetAttribute("name").c_str(), row, col));
        return;
    }
    AnimationWidget* picture = object != nullptr ? object->GetObjectWidget() : nullptr;
    // Without a picture the place stays as it was; an empty place breaks any circuit that reaches
    // it.
    if (picture == nullptr) return;
    // Row by row: with three tiles a side, row 2, column 3 is index 1 * 3 + 2 = 5.
    Tile& tile = mTiles[static_cast<size_t>((row - 1) * kSide + (col - 1))];
    // A second tile on the same place takes it over.
    if (AnimationWidget* old = tile.mWidget.Get()) old->Remove();
    // Starts from a blank tile so that no rotation, colour or glow of the replaced one stays
    // behind.
    tile = Tile();
    tile.mPresent = true;

    auto* widget = new AnimationWidget("", SceneItem::TruncateToInt(picture->mX),
                                       SceneItem::TruncateToInt(picture->mY), 0);
    widget->SetImage(picture->mImage);
    widget->mMouseVisible = true;
    widget->mHandCursor = true;
    widget->mPixelHitTest = false;
    widget->SetUseTransform(true);
    // The name is copied before the object is removed, since the new widget is registered under
    // it.
    const std::string name = object->GetName();
    object->Remove();
    AddWidget(widget);
    RegisterObject(*this, name, widget);
    tile.mWidget.Set(widget);

    // The order must match the side numbers, because the loop index is stored as the side.
    const char* const sides[4] = {"left", "up", "right", "down"};
    for (int side = 0; side < 4; ++side) {
        const int colour = ColourOf(GetAttribute(sides[side]));
        tile.mColours[static_cast<size_t>(side)] = colour;
        auto* glow = new DynamicWidget(0, 0, glows, 0.0f);
        glow->mMouseVisible = false;
        // Each colour has its own group of frames; even sides (left, right) take the across
        // picture, odd ones the along picture.
        glow->SetFrame(PuzzleCels::kGlowsPerColour * colour +
                       (side % 2 == 0 ? PuzzleCels::kGlowAcross : PuzzleCels::kGlowAlong));
        const int dx = widget->mWidth - glow->mWidth;
        const int dy = widget->mHeight - glow->mHeight;
        // Centres each glow on its edge in the tile's own coordinates. For a tile of 100 by 100
        // and a glow of 40 by 20, dx is 60 and dy 80: left is (0, 40), up (30, 0), right (60, 40),
        // down (30, 80).
        const int places[4][2] = {{0, dy / 2}, {dx / 2, 0}, {dx, dy / 2}, {dx / 2, dy}};
        glow->SetPos(static_cast<float>(places[side][0]), static_cast<float>(places[side][1]));
        widget->AddWidget(glow);
        tile.mGlows[static_cast<size_t>(side)].Set(glow);
    }
}

// A lamp stands outside the board, and its code is the direction from it onto the board. Row 0,
// column 2 in the script lies above the board: it becomes code 3 (down) facing the tile in the top
// row, second column.
void Circuitboard::MakeLamp() {
    SceneObject* object = FindObject(GetAttribute("name"));
    AnimationWidget* picture = object != nullptr ? object->GetObjectWidget() : nullptr;
    if (picture == nullptr) return;
    const bool start = GetAttribute("type") == "start";
    const int colour = ColourOf(GetAttribute("color"));
    // Wide enough for any number the script holds, before the tests below bring it on the board.
    long long row = static_cast<long long>(GetAttributeInt("row")) - 1;
    long long col = static_cast<long long>(GetAttributeInt("col")) - 1;
    int code = 0;
    if (row < 0) {
        code = 3;
        row = 0;
    } else if (row >= kSide) {
        code = 1;
        row = kSide - 1;
    } else if (col < 0) {
        code = 2;
        col = 0;
    } else if (col >= kSide) {
        code = 0;
        col = kSide - 1;
    } else {
        // No side of the board faces it: its circuit stays open.
        DebugLogLine(FormatString("circuit board \"%s\": lamp \"%s\" lies on the board", GetName().c_str(),
                                  GetAttribute("name").c_str()));
        return;
    }
    // A lamp beyond a corner faces the tile nearest to it, from the side the row tests chose.
    row = std::clamp<long long>(row, 0, kSide - 1);
    col = std::clamp<long long>(col, 0, kSide - 1);
    // Start lamps fill the first kCircuits places and end lamps the next, so a circuit's two lamps
    // lie kCircuits apart. A second lamp for the same place replaces the first.
    Lamp& lamp = mLamps[static_cast<size_t>(start ? colour : colour + kCircuits)];
    if (DynamicWidget* old = lamp.mWidget.Get()) old->Remove();
    lamp = Lamp();
    lamp.mPresent = true;
    lamp.mCol = static_cast<int>(col);
    lamp.mRow = static_cast<int>(row);
    lamp.mCode = code;
    auto* widget = new DynamicWidget(SceneItem::TruncateToInt(picture->mX),
                                     SceneItem::TruncateToInt(picture->mY), picture->mImage, 1.0f);
    // A start lamp is lit from the outset; an end lamp stays dark until Trace finds its circuit
    // connected.
    widget->SetFrame(start ? PuzzleCels::kLampLit : PuzzleCels::kLampDark);
    object->Remove();
    AddWidget(widget);
    lamp.mWidget.Set(widget);
}

void Circuitboard::Glow(Tile& tile, int side) {
    if (DynamicWidget* glow = tile.mGlows[static_cast<size_t>(side)].Get()) {
        // After a press ClearGlows has just begun fading everything out, so that fade must stop
        // before this one brings the side back.
        glow->StopAll();
        glow->FadeTo(1.0f, 0.1f, false);
    }
}

void Circuitboard::ClearGlows() {
    for (Tile& tile : mTiles)
        for (const WeakWidget<DynamicWidget>& side : tile.mGlows)
            if (DynamicWidget* glow = side.Get()) glow->FadeTo(0.0f, 0.1f, false);
}

bool Circuitboard::Trace() {
    bool all = true;
    for (int colour = 0; colour < kCircuits; ++colour) {
        // Traced even after another colour has failed, because each circuit has its own lamp and
        // glows to update.
        const bool connected = TraceCircuit(colour);
        mConnected[static_cast<size_t>(colour)] = connected;
        if (DynamicWidget* lamp = mLamps[static_cast<size_t>(colour + kCircuits)].mWidget.Get())
            lamp->CrossFadeToFrame(connected ? PuzzleCels::kLampLit : PuzzleCels::kLampDark, 10.0f);
        all = all && connected;
    }
    return all;
}

bool Circuitboard::TraceCircuit(int colour) {
    const Lamp& start = mLamps[static_cast<size_t>(colour)];
    const Lamp& end = mLamps[static_cast<size_t>(colour + kCircuits)];
    // A missing end lamp is caught further down, where it can never be met. Either way the circuit
    // stays open, and Trace cannot give true.
    if (!start.mPresent) return false;
    int col = start.mCol;
    int row = start.mRow;
    int travel = start.mCode;
    // A walk that meets a (tile, side) it has passed would go round for ever.
    std::set<std::pair<int, int>> passed;
    while (true) {
        const int index = row * kSide + col;
        Tile& tile = mTiles[static_cast<size_t>(index)];
        if (!tile.mPresent) return false;
        AnimationWidget* widget = tile.mWidget.Get();
        // A tile still turning breaks the circuit, so a path through it can close only once it has
        // come to rest.
        if (widget != nullptr && widget->IsMoving()) return false;
        // Turns a side of the board into a side of the tile. Travelling right (2) enters at board
        // side 0; with rotation 1 that is the tile's side 1, the one the script calls "up".
        const int in = (Opposite(travel) + tile.mRotation) % 4;
        if (tile.mColours[static_cast<size_t>(in)] != colour) return false;
        // The entry side is part of the key, so a path may cross one tile twice through different
        // sides without being taken for a loop.
        if (!passed.insert({index, in}).second) return false;
        Glow(tile, in);
        bool connected = false;
        bool onward = false;
        for (int w = 0; w < 4 && !onward; ++w) {
            const int side = (w + tile.mRotation) % 4;
            if (side == in || tile.mColours[static_cast<size_t>(side)] != colour) continue;
            Glow(tile, side);
            travel = w;
            // The end lamp's code points onto the board, so the path must leave against it: a lamp
            // above has code 3 and is met by leaving upwards, as Opposite(1) is 3.
            if (end.mPresent && col == end.mCol && row == end.mRow && Opposite(w) == end.mCode)
                connected = true;
            col += kStepX[w];
            row += kStepY[w];
            if (!OnBoard(col, row)) continue;
            if (connected) return true;
            onward = true;
        }
        // The walk has nowhere further to go and counts only if it met the end lamp on this tile.
        if (!onward) return connected;
    }
}

void Circuitboard::ButtonPress(int id) {
    if (!IsSetupDone() || mState != kMinigamePlaying) return;
    for (int i = 0; i < kTiles; ++i) {
        Tile& tile = mTiles[static_cast<size_t>(i)];
        AnimationWidget* widget = tile.mWidget.Get();
        if (!tile.mPresent || widget == nullptr || !tile.mWidget.Is(id)) continue;
        int button = mManager != nullptr ? mManager->mLastPressedButton : 1;
        // Only the sign of the button matters; it picks the direction of the turn.
        button = button > 0 ? 1 : (button < 0 ? -1 : 0);
        // The added 4 keeps the remainder from going negative: button 1 takes rotation 0 to 3, and
        // button -1 takes 3 to (3 + 4 + 1) % 4 = 0.
        tile.mRotation = (tile.mRotation + 4 - button) % 4;
        if (mProgress.size() == static_cast<size_t>(kTiles))
            mProgress[static_cast<size_t>(i)] = static_cast<uint32_t>(tile.mRotation);
        // Set before the script starts, so the turn runs the way the stored rotation has just
        // gone.
        widget->SetVariableInt("direction", -button);
        widget->RunScriptNamed(PuzzleScripts::kCircuitTileRotate.mScript);
        // Clearing comes before tracing, which then lights only the sides the walks reach.
        ClearGlows();
        Trace();
        return;
    }
}

void Circuitboard::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message != PuzzleScripts::kCircuitTileRotate.mSignal) return;
    // A turn that has ended stands exactly at its quarter, whatever the script did.
    for (Tile& tile : mTiles) {
        AnimationWidget* widget = tile.mWidget.Get();
        if (widget == nullptr || !tile.mWidget.Is(id) || widget->IsMoving()) continue;
        // Turns by what is left between the widget's angle and the stored rotation, so small
        // errors do not add up over many turns.
        widget->RotateBy(static_cast<float>(tile.mRotation) * kQuarterTurn - widget->mAngle, 0.0f);
    }
    // Traced after the tile is set straight. Finishing takes every circuit closed at once, so a
    // turn that joins one colour and parts another does not end the puzzle.
    if (Trace()) OnScriptFinished();
}
