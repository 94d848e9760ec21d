/*
 * Lets numbered tiles be dragged into slots until every group of slots works out to the number in
 * the result slot. Setup builds tiles, slots and doors from the script, then replays a saved
 * board. A press takes a tile out of its slot, a release drops it, and after either UpdateGlows
 * works out the groups again. Once all slots are lit, Solve runs the door scripts and freezes the
 * tiles; completion is reported separately, when the entity named by mDone is in state "done".
 * Slots and groups hold indices into mTiles and mSlots, so neither vector may be reordered.
 */
#include "game/minigames/EquationPuzzle.h"

#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "game/minigames/ProgressReader.h"
#include "game/scenes/DraggableWidget.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {

const char* const kDone = "done";
const char* const kPlaceSound = "place_small";
const char* const kSolveSound = "pry_tile_with_chisel_v2";
constexpr float kGlowSpeed = 0.05f;

AnimationWidget* PictureOf(SceneObject* object) {
    return object != nullptr ? object->GetObjectWidget() : nullptr;
}

// Strictly: rectangles that only touch do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    // With a at x 0 and 10 wide, b at x 10 fails on 10 < 10, while b at x 9 passes.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

EquationPuzzle::EquationPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void EquationPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mSounds.insert(kPlaceSound);
    out.mSounds.insert(kSolveSound);
}

void EquationPuzzle::Setup() {
    // Read before StepScript moves on from the command the puzzle starts at.
    mDone = GetAttribute("done");
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        if (word == "tile")
            AddTile();
        else if (word == "slot")
            AddSlot();
        else if (word == "door")
            AddDoor();
    }
    // Waits until all commands are read, because the saved words are matched to the full list of
    // tiles and dropped onto the finished slots.
    if (!mProgress.empty()) RestoreProgress();
    // A report now would be dropped: a door already done on re-entry completes this way.
    if (IsDone()) OnSolved();
}

void EquationPuzzle::AddTile() {
    SceneObject* object = FindObject(GetAttribute("name"));
    AnimationWidget* picture = PictureOf(object);
    if (picture == nullptr) return;
    const int x = SceneItem::TruncateToInt(picture->mX);
    const int y = SceneItem::TruncateToInt(picture->mY);
    auto* widget = new DraggableWidget(static_cast<float>(x), static_cast<float>(y), picture->mImage, -1);
    // Anywhere on the screen, in the puzzle's coordinates.
    const WidgetPoint at = GetAbsolutePosition();
    const int screenWidth = gKivoApp != nullptr ? gKivoApp->mWidth : mWidth;
    const int screenHeight = gKivoApp != nullptr ? gKivoApp->mHeight : mHeight;
    // Clamps are relative to the puzzle: with the puzzle at x 100 the left limit is -100, and a
    // tile 60 wide on a screen of 800 gets a range of 740.
    widget->mClampLeft = -SceneItem::TruncateToInt(at.x);
    widget->mClampTop = -SceneItem::TruncateToInt(at.y);
    widget->mClampWidth = screenWidth - widget->mWidth;
    widget->mClampHeight = std::max(screenHeight - widget->mHeight, 0);
    widget->mDraggable = true;
    widget->mHandCursor = true;
    AddWidget(widget);
    // The tile keeps a raw pointer to its widget, which OnWidgetRemoved clears when the widget
    // goes.
    RemovalListener::Attach(widget);
    // The widget replaces the scene object, so this comes after its position and image have been
    // read.
    object->Remove();
    Tile tile;
    tile.number = GetAttributeInt("number");
    tile.homeX = x;
    tile.homeY = y;
    tile.widget = widget;
    mTiles.push_back(tile);
}

void EquationPuzzle::AddSlot() {
    SceneObject* object = FindObject(GetAttribute("glow"));
    AnimationWidget* picture = PictureOf(object);
    if (picture == nullptr) return;
    const ObjectState* state = object->GetObjectState();
    auto* glow =
        new AnimationWidget(state != nullptr ? state->mAnimation : std::string(),
                            SceneItem::TruncateToInt(picture->mX), SceneItem::TruncateToInt(picture->mY), 0);
    glow->SetImage(picture->mImage);
    glow->mMouseVisible = false;
    glow->FadeTo(0.0f, 0.0f, false);
    // Stopped before it joins: joining runs a script that is not at its end, and a first
    // command that lights it would leave an empty slot glowing.
    glow->Finish();
    AddWidget(glow);
    Slot slot;
    // The slot's catching area is the object's rectangle, not the glow picture's, and must be read
    // before the object is removed.
    slot.rect = object->GetLocalRect();
    slot.operation = GetAttribute("operation");
    slot.glow.Set(glow);
    object->Remove();
    const int index = static_cast<int>(mSlots.size());
    mSlots.push_back(slot);
    const std::string group = GetAttribute("group");
    // A script needs exactly one result slot: a later one takes over the result group, and the
    // earlier would stay in mSlots unlit, so AllLit could not become true.
    if (slot.operation == "result") {
        mResultGroup.name = group;
        mResultGroup.slots = {index};
    } else {
        // The first slot naming a group creates it; slots are then worked in the order of their
        // commands.
        Group& entry = mGroups[group];
        entry.name = group;
        entry.slots.push_back(index);
    }
}

void EquationPuzzle::AddDoor() {
    AnimationWidget* picture = PictureOf(FindObject(GetAttribute("name")));
    if (picture == nullptr) return;
    Door door;
    // Unlike tiles and slots, a door keeps its scene object and plays its script on that object's
    // own picture.
    door.picture.Set(picture);
    door.animation = GetAttribute("animation");
    mDoors.push_back(door);
}

// Works strictly from left to right, without precedence: tiles 3, 4 and 2 in slots with no
// operation, "add" and "multiply" give (3 + 4) * 2 = 14. One empty slot leaves the whole group
// without a value.
uint32_t EquationPuzzle::GroupValue(const Group& group) const {
    if (group.slots.empty()) return kNoValue;
    // Worked in unsigned words, which wrap as the game's numbers always have; "no value" is
    // a number like any other here.
    uint32_t value = kNoValue;
    for (const int index : group.slots) {
        if (index < 0 || static_cast<size_t>(index) >= mSlots.size()) return kNoValue;
        const Slot& slot = mSlots[static_cast<size_t>(index)];
        if (slot.tile < 0 || static_cast<size_t>(slot.tile) >= mTiles.size()) return kNoValue;
        const uint32_t number = static_cast<uint32_t>(mTiles[static_cast<size_t>(slot.tile)].number);
        if (slot.operation == "multiply")
            value *= number;
        else if (slot.operation == "add")
            value += number;
        else
            value = number;
    }
    return value;
}

void EquationPuzzle::SetGroupLit(Group& group, bool lit) {
    for (const int index : group.slots) {
        if (index < 0 || static_cast<size_t>(index) >= mSlots.size()) continue;
        Slot& slot = mSlots[static_cast<size_t>(index)];
        // The slots of a group change together: one already so means all are.
        if (slot.lit == lit) return;
        slot.lit = lit;
        AnimationWidget* glow = slot.glow.Get();
        if (glow == nullptr) continue;
        // Whatever the glow was playing is ended first, so that the new fade starts alone; only
        // lighting starts its animation again.
        glow->Finish();
        glow->StopAll();
        glow->RemoveAllOscillations(true);
        if (lit) glow->Restart();
        glow->FadeTo(lit ? 1.0f : 0.0f, kGlowSpeed, false);
    }
}

// The result slot lights as soon as it holds a tile with a value. While it has none, the other
// groups stay dark even if they are filled in.
void EquationPuzzle::UpdateGlows() {
    const uint32_t result = GroupValue(mResultGroup);
    SetGroupLit(mResultGroup, result != kNoValue);
    for (auto& [name, group] : mGroups) {
        const uint32_t value = GroupValue(group);
        SetGroupLit(group, value != kNoValue && value == result);
    }
}

// Also true when there are no slots at all, which is why Solve checks for a result slot itself.
bool EquationPuzzle::AllLit() const {
    return std::all_of(mSlots.begin(), mSlots.end(), [](const Slot& slot) { return slot.lit; });
}

void EquationPuzzle::Unassign(int tile) {
    if (tile < 0 || static_cast<size_t>(tile) >= mTiles.size()) return;
    for (Slot& slot : mSlots)
        if (slot.tile == tile) slot.tile = -1;
}

// Puts the tile in the first free slot it overlaps, in command order and not by largest overlap. A
// filled slot is passed over, so its tile is not displaced, and with no free slot the tile travels
// home.
void EquationPuzzle::Drop(int tile, int x, int y) {
    if (tile < 0 || static_cast<size_t>(tile) >= mTiles.size()) return;
    DraggableWidget* widget = mTiles[static_cast<size_t>(tile)].widget;
    if (widget == nullptr) return;
    widget->MoveTo(static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, false, 0.0f);
    // The tile's own slot must be free before the search, or a tile dropped back where it was
    // would be turned away.
    Unassign(tile);
    const Rect at(x, y, widget->mWidth, widget->mHeight);
    for (Slot& slot : mSlots) {
        if (slot.tile >= 0 || !Overlap(at, slot.rect)) continue;
        slot.tile = tile;
        widget->MoveTo(static_cast<float>(slot.rect.x), static_cast<float>(slot.rect.y), 0.0f, 0.0f, false,
                       0.0f);
        return;
    }
    const Tile& home = mTiles[static_cast<size_t>(tile)];
    widget->MoveTo(static_cast<float>(home.homeX), static_cast<float>(home.homeY), 0.0f, 0.0f, false,
                   kHomeSpeed);
}

// An index returned here always has a live widget, which lets ButtonPress and ButtonDepress use it
// unchecked; other widgets' ids give -1.
int EquationPuzzle::TileIndex(int widgetId) const {
    for (size_t i = 0; i < mTiles.size(); ++i)
        if (mTiles[i].widget != nullptr && mTiles[i].widget->mId == widgetId) return static_cast<int>(i);
    return -1;
}

void EquationPuzzle::ButtonPress(int id) {
    const int tile = TileIndex(id);
    if (tile < 0) return;
    DraggableWidget* widget = mTiles[static_cast<size_t>(tile)].widget;
    BringToFront(widget);
    // A tile caught on its way home stays in the hand.
    widget->MoveTo(widget->mX, widget->mY, 0.0f, 0.0f, false, 0.0f);
    // Freed on the press, so the group goes dark while the tile is held.
    Unassign(tile);
    UpdateGlows();
}

void EquationPuzzle::ButtonDepress(int id) {
    const int tile = TileIndex(id);
    if (tile < 0) return;
    PlaySoundByName(kPlaceSound);
    const DraggableWidget* widget = mTiles[static_cast<size_t>(tile)].widget;
    Drop(tile, SceneItem::TruncateToInt(widget->mX), SceneItem::TruncateToInt(widget->mY));
    UpdateGlows();
    if (AllLit()) Solve();
}

// Reached from a release or from a restored board, so a board saved with all slots lit plays the
// sound and door scripts again on entry.
void EquationPuzzle::Solve() {
    if (mResultGroup.slots.empty()) return;
    PlaySoundByName(kSolveSound);
    for (Door& door : mDoors)
        if (AnimationWidget* picture = door.picture.Get()) picture->RunScriptNamed(door.animation);
    const int resultIndex = mResultGroup.slots.front();
    if (resultIndex >= 0 && static_cast<size_t>(resultIndex) < mSlots.size()) {
        Slot& slot = mSlots[static_cast<size_t>(resultIndex)];
        if (AnimationWidget* glow = slot.glow.Get()) glow->SetVisible(false);
        if (slot.tile >= 0 && static_cast<size_t>(slot.tile) < mTiles.size())
            if (DraggableWidget* widget = mTiles[static_cast<size_t>(slot.tile)].widget)
                widget->SetVisible(false);
    }
    // With the mouse passing through them, the tiles can't be lifted again and the solved board
    // stays as it is.
    for (Tile& tile : mTiles) {
        if (tile.widget == nullptr) continue;
        tile.widget->mMouseVisible = false;
        tile.widget->mDraggable = false;
        tile.widget->mHandCursor = false;
    }
}

void EquationPuzzle::RestoreProgress() {
    // Two words for each tile, x then y; if they can't be used, the tiles stay at home.
    const ProgressReader saved(mProgress, mTiles.size() * 2);
    if (saved.IsUsable()) {
        for (size_t i = 0; i < mTiles.size(); ++i) {
            const DraggableWidget* widget = mTiles[i].widget;
            if (widget == nullptr) continue;
            // Within the screen the tile may be dragged over, so a wild word cannot send it
            // on a flight home that never ends.
            const int x = saved.Clamped(2 * i, widget->mClampLeft,
                                        widget->mClampLeft + std::max(widget->mClampWidth, 1) - 1);
            const int y = saved.Clamped(2 * i + 1, widget->mClampTop,
                                        widget->mClampTop + std::max(widget->mClampHeight, 1) - 1);
            // Slots are not saved: dropping each tile at its old place finds its slot again. Glows
            // wait until all tiles are down.
            Drop(static_cast<int>(i), x, y);
        }
    }
    UpdateGlows();
    if (AllLit()) Solve();
    RefreshState();
}

void EquationPuzzle::RefreshState() {
    Minigame::RefreshState();
    if (IsDone()) OnScriptFinished();
}

// An empty name, or an entity with no recorded state, counts as not done.
bool EquationPuzzle::IsDone() {
    Universe* universe = GetUniverse();
    if (universe == nullptr || mDone.empty()) return false;
    const auto entry = universe->mEntityStates.find(mDone);
    return entry != universe->mEntityStates.end() && entry->second.mState == kDone;
}

void EquationPuzzle::SaveProgress() {
    mProgress.clear();
    for (const Tile& tile : mTiles) {
        // A tile whose widget is gone still writes its home position, keeping the word count and
        // the order that RestoreProgress relies on.
        const int x = tile.widget != nullptr ? SceneItem::TruncateToInt(tile.widget->mX) : tile.homeX;
        const int y = tile.widget != nullptr ? SceneItem::TruncateToInt(tile.widget->mY) : tile.homeY;
        mProgress.push_back(ProgressReader::FromSigned(x));
        mProgress.push_back(ProgressReader::FromSigned(y));
    }
}

// Reads the widget's id through the stored pointer, so the notice must come while the widget still
// exists.
void EquationPuzzle::OnWidgetRemoved(int id) {
    Minigame::OnWidgetRemoved(id);
    for (Tile& tile : mTiles)
        if (tile.widget != nullptr && tile.widget->mId == id) tile.widget = nullptr;
}
