/*
 * Slides covers along horizontal rails and reveals the keyhole once all stand at their open ends.
 * A press notes where the cover was, the ticks play one slide sound, and letting go passes the
 * place to Release, which snaps or leaves the cover and keeps its saved word. Setup sends restored
 * places through the same Release, so a reopened board locks its open covers and sets the keyhole
 * again. The solve itself is read from the key's entity state, apart from the covers.
 */
#include "game/minigames/CellarDoor.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/PassiveWidget.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleEntities.h"
#include "game/scenes/DraggableWidget.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kKeyhole = PuzzleEntities::kCellarKeyhole.mName;
const char* const kCellarKey = PuzzleEntities::kCellarKey.mName;
const char* const kSlideSound = "keyhole_cover_slide";
// How far a cover must leave the press's place before it is heard sliding.
constexpr float kSlideSoundDistance = 10.0f;

} // namespace

CellarDoor::CellarDoor(const MinigameSceneRecord& definition) : Minigame(definition) {}

// With startX 300, lock -100 and area 20 the open end is 200: letting go at 219 snaps, at 220 does
// not. With lock 100 the end is 400, and 381 is the first x that snaps. The sum is made in long
// long so that it cannot overflow an int.
bool CellarDoor::SnapsOpen(int x, int startX, int lock, int lockArea) {
    const long long openEnd = static_cast<long long>(startX) + lock;
    if (lock < 0) return openEnd + lockArea > x;
    if (lock > 0) return x > openEnd - lockArea;
    // A cover without travel has no direction to snap in. It still counts as open in Release,
    // because its start is its open end.
    return false;
}

void CellarDoor::Setup() {
    mLockArea = GetAttributeInt("lock-area");
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        if (word != "slider" && word != "frame") continue;
        SceneObject* object = FindObject(GetAttribute("name"));
        if (object == nullptr) {
            DebugLogLine(FormatString("minigame \"%s\": the %s \"%s\" is none of its objects",
                                      GetName().c_str(), word.c_str(), GetAttribute("name").c_str()));
            continue;
        }
        const EntityPicture picture = PictureOf(*object);
        if (word == "frame") {
            auto* frame = new PassiveWidget(0, 0, picture.image, false);
            frame->Move(picture.x, picture.y);
            AddWidget(frame);
            mFrame = frame;
            object->Remove();
            continue;
        }
        Cover cover;
        // The limit keeps the sums with startX small and std::abs away from the one int it cannot
        // negate.
        cover.lock = std::clamp(GetAttributeInt("lock"), -kMaxTravel, kMaxTravel);
        cover.startX = SceneItem::TruncateToInt(picture.x);
        const int y = SceneItem::TruncateToInt(picture.y);
        auto* widget =
            new DraggableWidget(static_cast<float>(cover.startX), static_cast<float>(y), picture.image, -1);
        // It slides along its rail only: x within its travel, y kept.
        widget->mClampLeft = cover.lock < 0 ? cover.startX + cover.lock : cover.startX;
        widget->mClampTop = y;
        // The left bound is the smaller end of the travel and the width its length: startX 300
        // with lock -100 gives 200 and 100.
        widget->mClampWidth = std::abs(cover.lock);
        widget->mClampHeight = 1;
        widget->mDraggable = true;
        AddWidget(widget);
        // Known by its entity's name, as the content and a route name it. Entered directly:
        // a cover is no scripted widget, and it lives as long as the minigame holding it.
        mObjects[object->GetName()] = widget;
        cover.widget = widget;
        mCovers.push_back(cover);
        object->Remove();
    }
    // Done after the loop, since a slider command may follow the frame and would otherwise add its
    // cover above it.
    if (mFrame != nullptr) BringToFront(mFrame);

    // A board of another count of covers is none of this door's.
    const ProgressReader saved(mProgress, mCovers.size());
    MinigameProgress words;
    for (size_t i = 0; i < mCovers.size(); ++i) {
        const Cover& cover = mCovers[i];
        const int openEnd = cover.startX + cover.lock;
        // Saved places are cut to the cover's travel, whose ends swap for a negative lock, hence
        // the min and max. Without a usable save each cover starts closed.
        words.push_back(ProgressReader::FromSigned(
            saved.IsUsable()
                ? saved.Clamped(i, std::min(cover.startX, openEnd), std::max(cover.startX, openEnd))
                : cover.startX));
    }
    // All words must be in place before the first Release, which reads every cover's word to see
    // whether the door is open.
    mProgress = words;
    for (size_t i = 0; i < mCovers.size(); ++i)
        Release(i, static_cast<int32_t>(mProgress[i]));
    RefreshState();
    // Reopened after the key was turned: the report during Setup would be dropped.
    if (IsKeyTurned()) OnSolved();
}

void CellarDoor::Release(size_t index, int x) {
    Cover& cover = mCovers[index];
    DraggableWidget* widget = cover.widget;
    const int openEnd = cover.startX + cover.lock;
    // Not near enough: the cover stays where it was let go and can be dragged again.
    if (!SnapsOpen(x, cover.startX, cover.lock, mLockArea)) {
        widget->MoveTo(static_cast<float>(x), widget->mY, 0, 0, false, 0);
        mProgress[index] = ProgressReader::FromSigned(x);
        return;
    }
    widget->MoveTo(static_cast<float>(openEnd), widget->mY, 0, 0, false, 0);
    widget->mDraggable = false;
    // Set directly: the cover keeps its picture, and only stops taking the mouse.
    widget->mDisabled = true;
    // Written before the loop below, so that this cover counts among the open ones.
    mProgress[index] = ProgressReader::FromSigned(openEnd);
    // The test compares saved words, not widget places, and leaves at the first cover that is not
    // at its open end.
    for (size_t i = 0; i < mCovers.size(); ++i)
        if (static_cast<int32_t>(mProgress[i]) != mCovers[i].startX + mCovers[i].lock) return;
    // The state entry comes before the object's SetState, which is handed no state of its own.
    if (Universe* universe = GetUniverse())
        universe->mEntityStates[kKeyhole] = {PuzzleEntities::kCellarKeyhole.mState, 0};
    if (SceneObject* keyhole = FindObject(kKeyhole)) keyhole->SetState();
}

bool CellarDoor::IsKeyTurned() {
    Universe* universe = GetUniverse();
    if (universe == nullptr) return false;
    // find leaves the table as it is when the key has no entry yet; that reads as not turned.
    const auto entry = universe->mEntityStates.find(kCellarKey);
    return entry != universe->mEntityStates.end() && entry->second.mState == "done";
}

void CellarDoor::RefreshState() {
    Minigame::RefreshState();
    if (IsKeyTurned()) OnScriptFinished();
}

bool CellarDoor::IsSkippable() {
    return false;
}

// Gives -1 for an id that is no cover's, which the mouse handlers use to ignore other widgets.
int CellarDoor::FindCover(int id) const {
    for (size_t i = 0; i < mCovers.size(); ++i)
        if (mCovers[i].widget->mId == id) return static_cast<int>(i);
    return -1;
}

void CellarDoor::ButtonPress(int id) {
    const int cover = FindCover(id);
    if (cover < 0) return;
    // The sound's distance is measured from here for the whole press, not from tick to tick.
    mDragStartX = mCovers[static_cast<size_t>(cover)].widget->mX;
    mSlideSoundDue = true;
}

void CellarDoor::ButtonDownTick(int id) {
    const int cover = FindCover(id);
    if (cover < 0 || !mSlideSoundDue) return;
    // Exactly 10 pixels is still silent. Once past that, the flag drops and the sound plays no
    // more until the next press.
    if (std::fabs(mCovers[static_cast<size_t>(cover)].widget->mX - mDragStartX) <= kSlideSoundDistance)
        return;
    mSlideSoundDue = false;
    PlaySound(kSlideSound);
}

void CellarDoor::PlaySound(const std::string& name) {
    PlaySoundByName(name);
}

void CellarDoor::ButtonDepress(int id) {
    const int cover = FindCover(id);
    // Release clears mDraggable on a snapped cover, so an open one is not released a second time.
    if (cover < 0 || !mCovers[static_cast<size_t>(cover)].widget->mDraggable) return;
    Release(static_cast<size_t>(cover),
            SceneItem::TruncateToInt(mCovers[static_cast<size_t>(cover)].widget->mX));
}

void CellarDoor::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    // Uses the same constant as the playing code, so the sound collected is the sound played.
    out.mSounds.insert(kSlideSound);
}
