/*
 * Builds the pouring board from scene objects, swapping them for its own widgets, and turns clicks
 * into pours. A click runs through ButtonPress and Select; the second bucket chosen leads to
 * Transfer, which changes both fills and starts both animations. Each bucket reports back through
 * ClearSelection and its own goal check, which calls Open once the board is right. A button's id
 * is the key to both the button and its bucket. Completion is separate from opening: it waits for
 * the entity named in mDone.
 */
#include "game/minigames/BucketPuzzle.h"

#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "game/minigames/Bucket.h"
#include "game/minigames/BucketButton.h"
#include "game/minigames/ProgressReader.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {

const char* const kDone = "done";

// The picture a scene object shows now; null for none.
AnimationWidget* PictureOf(SceneObject* object) {
    return object != nullptr ? object->GetObjectWidget() : nullptr;
}

// Gives null for a name the table lacks, so a missing picture does not stop the setup.
Image* TableImage(const std::string& name) {
    return Assets::FindImage(name).value_or(nullptr);
}

Bucket::Part PartOf(const AnimationWidget* picture) {
    return {SceneItem::TruncateToInt(picture->mX), SceneItem::TruncateToInt(picture->mY), picture->mImage};
}

void MakeInert(Widget* widget) {
    widget->mMouseVisible = false;
    widget->mHandCursor = false;
}

} // namespace

BucketPuzzle::BucketPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void BucketPuzzle::Setup() {
    // These attributes sit on the first command, so they are read before StepScript moves on.
    // AddBucket also needs mButtonGlowImage to be set already.
    if (SceneObject* reset = FindObject(GetAttribute("reset"))) {
        if (AnimationWidget* picture = PictureOf(reset)) {
            mResetButton = ButtonWidget::ButtonWidgetWithImages(
                "Reset", SceneItem::TruncateToInt(picture->mX), SceneItem::TruncateToInt(picture->mY),
                TableImage("ButtonUp"), nullptr, TableImage("ButtonOver"), TableImage("ButtonDisabled"));
            AddWidget(mResetButton);
            // Puts back the picture's exact x, fraction included, while y stays where the button's
            // own setup left it.
            mResetButton->Move(picture->mX, mResetButton->mY);
            RemovalListener::Attach(mResetButton);
            reset->Remove();
        }
    }
    mDone = GetAttribute("done");
    mButtonGlowImage = TableImage(GetAttribute("button-glow"));
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        if (word == "image")
            AddImage();
        else if (word == "bucket")
            AddBucket();
        else if (word == "door")
            AddDoor();
    }
    const std::vector<Bucket*> buckets = GetBuckets();
    // Saved words are matched to buckets by position. If they are not usable, each bucket keeps
    // the initial fill its constructor gave it.
    const ProgressReader saved(mProgress, buckets.size());
    if (saved.IsUsable())
        for (size_t i = 0; i < buckets.size(); ++i)
            buckets[i]->SetFill(saved.Clamped(i, 0, buckets[i]->GetCapacity()));
    // A loop of its own: CheckGoal may ask about the whole board, so every fill must be restored
    // before the first check.
    for (Bucket* bucket : buckets) {
        bucket->ShowFill();
        bucket->CheckGoal();
    }
    // A report now would be dropped: a door already done on re-entry completes this way.
    if (IsDone()) OnSolved();
}

void BucketPuzzle::AddImage() {
    // Unlike a bucket's parts, the named object stays in the scene; only a copy of its picture is
    // added.
    AnimationWidget* picture = PictureOf(FindObject(GetAttribute("name")));
    if (picture == nullptr) return;
    auto* copy = new DynamicWidget(SceneItem::TruncateToInt(picture->mX),
                                   SceneItem::TruncateToInt(picture->mY), picture->mImage, 1.0f);
    copy->mMouseVisible = true;
    AddWidget(copy);
}

// Checks everything before it creates or removes anything, so a command with a missing picture, a
// repeated object or a bad capacity adds no bucket and leaves its scene objects alone.
void BucketPuzzle::AddBucket() {
    SceneObject* objects[5];
    AnimationWidget* pictures[5];
    const char* const names[5] = {"button", "fill", "numbers", "glow", "select"};
    for (int i = 0; i < 5; ++i) {
        objects[i] = FindObject(GetAttribute(names[i]));
        pictures[i] = PictureOf(objects[i]);
        if (pictures[i] == nullptr) return;
    }
    // Five names for one object would make one widget stand for several parts.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (objects[i] == objects[j]) return;
    const int capacity = GetAttributeInt("capacity");
    // Also guards the division by capacity below.
    if (capacity < 1) return;
    AnimationWidget* buttonPicture = pictures[0];
    mButtonImage = buttonPicture->mImage;
    const int x = SceneItem::TruncateToInt(buttonPicture->mX);
    const int y = SceneItem::TruncateToInt(buttonPicture->mY);
    const Rect area = objects[0]->GetLocalRect();
    // The click area is made relative to the button's place: a button at (300, 200) with the
    // rectangle (290, 210, 80, 60) gets (-10, 10, 80, 60).
    auto* button = new BucketButton(x, y, mButtonImage, mButtonGlowImage,
                                    Rect(area.x - x, area.y - y, area.width, area.height));
    // The constructor took whole numbers; this restores the fraction that truncation dropped.
    button->Move(buttonPicture->mX, buttonPicture->mY);
    // Whole pixels per unit: a height of 120 with capacity 5 gives 24, and a remainder is dropped.
    const int unitHeight = objects[1]->GetLocalRect().height / capacity;
    auto* bucket =
        new Bucket(PartOf(pictures[1]), PartOf(pictures[2]), PartOf(pictures[3]), PartOf(pictures[4]),
                   capacity, GetAttributeInt("goal"), GetAttributeInt("initial"), unitHeight);
    // Only now may the objects go, since their pictures, places and rectangles were read above.
    for (SceneObject* object : objects)
        object->Remove();
    AddWidget(bucket);
    AddWidget(button);
    // mButtons holds plain pointers, so the removal report is what lets OnWidgetRemoved drop an
    // entry before it dangles.
    RemovalListener::Attach(button);
    mBuckets[button->mId].Set(bucket);
    mButtons[button->mId] = button;
}

void BucketPuzzle::AddDoor() {
    AnimationWidget* picture = PictureOf(FindObject(GetAttribute("name")));
    if (picture == nullptr) return;
    Door door;
    door.animation = GetAttribute("animation");
    // The door's object stays in the scene, and Open later runs the animation on this very
    // picture.
    door.picture.Set(picture);
    mDoors.push_back(door);
}

void BucketPuzzle::ButtonPress(int id) {
    // Presses during setup are dropped, because the maps and fills are not complete yet.
    if (!IsSetupDone()) return;
    if (mResetButton != nullptr && id == mResetButton->mId) {
        Reset();
        return;
    }
    if (mBuckets.count(id) != 0 && mButtons.count(id) != 0) Select(id);
}

// With nothing selected, the click picks the source. On the source again it cancels, and on
// another bucket it picks the target and pours.
void BucketPuzzle::Select(int buttonId) {
    const auto bucketEntry = mBuckets.find(buttonId);
    const auto buttonEntry = mButtons.find(buttonId);
    if (bucketEntry == mBuckets.end() || buttonEntry == mButtons.end()) return;
    Bucket* bucket = bucketEntry->second.Get();
    if (bucket == nullptr) return;
    Bucket* first = mFirstSelected.Get();
    if (first == nullptr) {
        mFirstSelected.Set(bucket);
        bucket->SetSelected(true);
        buttonEntry->second->mUpImage = mButtonGlowImage;
        buttonEntry->second->MarkDirty();
        return;
    }
    // The target stays set until ClearSelection, so it doubles as the mark of a running pour and
    // further bucket clicks do nothing.
    if (mSecondSelected.Get() != nullptr) return;
    if (first->mId == bucket->mId) {
        ClearSelection();
        return;
    }
    mSecondSelected.Set(bucket);
    bucket->SetSelected(true);
    buttonEntry->second->mUpImage = mButtonGlowImage;
    buttonEntry->second->MarkDirty();
    Transfer();
}

void BucketPuzzle::Transfer() {
    Bucket* from = mFirstSelected.Get();
    Bucket* to = mSecondSelected.Get();
    if (from == nullptr || to == nullptr) return;
    // The smaller of what the source holds and what the target has room for. A source of 5 and a
    // target holding 3 of 4 move 1, leaving 4 and 4. An amount of 0 still runs both animations,
    // whose signal then clears the selection.
    const int amount = std::max(0, std::min(from->GetFill(), to->GetCapacity() - to->GetFill()));
    // Both fills change before either animation starts: a script may report at once, and the
    // goal check then reads both.
    from->SetFill(from->GetFill() - amount);
    to->SetFill(to->GetFill() + amount);
    from->ShowFill();
    to->ShowFill();
}

void BucketPuzzle::ClearSelection() {
    Bucket* first = mFirstSelected.Get();
    Bucket* second = mSecondSelected.Get();
    // Both references are emptied before the buckets are told, so the puzzle already counts as
    // having no selection. With nothing selected, only the button pictures are put back.
    mFirstSelected.Reset();
    mSecondSelected.Reset();
    if (first != nullptr) first->SetSelected(false);
    if (second != nullptr) second->SetSelected(false);
    for (const auto& [id, button] : mButtons) {
        button->mUpImage = mButtonImage;
        button->MarkDirty();
    }
}

void BucketPuzzle::Reset() {
    // Dropping the selection first also ends the block a running pour puts on clicks, so the next
    // click picks a new source.
    ClearSelection();
    for (Bucket* bucket : GetBuckets()) {
        bucket->SetFill(bucket->GetInitial());
        bucket->ShowFill();
        bucket->CheckGoal();
    }
}

bool BucketPuzzle::AllAtGoal() const {
    for (const auto& [id, entry] : mBuckets) {
        const Bucket* bucket = entry.Get();
        // A bucket that is gone does not hold the others back, and a board without buckets counts
        // as at its goal.
        if (bucket != nullptr && !bucket->IsAtGoal()) return false;
    }
    return true;
}

void BucketPuzzle::Open() {
    // Both buckets of the last pour check their goal, so this runs twice and the doors start
    // again from the beginning the second time, as the puzzle always has.
    ++mOpenCount;
    for (Door& door : mDoors)
        if (AnimationWidget* picture = door.picture.Get()) picture->RunScriptNamed(door.animation);
    for (const auto& [id, button] : mButtons)
        MakeInert(button);
    for (Bucket* bucket : GetBuckets())
        MakeInert(bucket);
    // With the buttons inert and this one disabled, the opened board can no longer be changed by
    // clicks.
    if (mResetButton != nullptr) mResetButton->SetDisabled(true);
    // Completes at once if the entity was already done before the doors opened.
    RefreshState();
}

void BucketPuzzle::RefreshState() {
    Minigame::RefreshState();
    if (IsDone()) OnScriptFinished();
}

bool BucketPuzzle::IsDone() {
    Universe* universe = GetUniverse();
    // A puzzle that names no "done" entity is never done by this test.
    if (universe == nullptr || mDone.empty()) return false;
    // Looked up with find, so that asking does not create an entry for the entity.
    const auto entry = universe->mEntityStates.find(mDone);
    return entry != universe->mEntityStates.end() && entry->second.mState == kDone;
}

void BucketPuzzle::SaveProgress() {
    // Writes the fills in the order Setup reads them back. A fill changes before its animation
    // starts, so saving during a pour stores the result, not the picture's halfway state.
    mProgress.clear();
    for (Bucket* bucket : GetBuckets())
        mProgress.push_back(static_cast<uint32_t>(bucket->GetFill()));
}

void BucketPuzzle::OnWidgetRemoved(int id) {
    Minigame::OnWidgetRemoved(id);
    // Runs for any removed widget that reports here; erasing an id the maps do not hold changes
    // nothing.
    if (mResetButton != nullptr && mResetButton->mId == id) mResetButton = nullptr;
    mButtons.erase(id);
    mBuckets.erase(id);
}

std::vector<Bucket*> BucketPuzzle::GetBuckets() const {
    std::vector<Bucket*> buckets;
    // The map runs by ascending button id, which gives saving and restoring the same order.
    for (const auto& [id, entry] : mBuckets)
        if (Bucket* bucket = entry.Get()) buckets.push_back(bucket);
    return buckets;
}

BucketButton* BucketPuzzle::GetButton(size_t index) const {
    if (index >= mButtons.size()) return nullptr;
    // Map iterators advance one step at a time, hence the bounds check before walking to the
    // index.
    return std::next(mButtons.begin(), static_cast<long>(index))->second;
}
