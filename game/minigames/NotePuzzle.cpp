/*
 * Turns the scene's script into a melody to be struck back on buttons, one wave at a time. Setup
 * fills mWaves and mKeys, and BuildWave lays out the current wave. ButtonPress counts the right
 * notes; once the count is full, the next "on" signal starts the playback and sets mCountdown,
 * which Update runs down before it builds the next wave or finishes. mCurrentWave counts from 1
 * while mWaves is indexed from 0, and a bell's index in mKeys fixes its row and sounds.
 */
#include "game/minigames/NotePuzzle.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "engine/PassiveWidget.h"
#include "framework/ButtonWidget.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {

// More waves than any melody needs: a "waves" beyond it is a fault of the data, not memory to
// take.
constexpr int kMaxWaves = 1000;

Image* ImageNamed(const std::string& name) {
    return Assets::FindImage(name).value_or(nullptr);
}

const SceneEntity* FindEntity(const std::vector<SceneEntity>& entities, const std::string& name) {
    for (const SceneEntity& entity : entities)
        if (entity.mType == SceneEntity::kObject && entity.Name() == name) return &entity;
    return nullptr;
}

Image* StateImage(const SceneEntity* entity, const char* state) {
    if (entity == nullptr) return nullptr;
    for (const ObjectState& objectState : entity->mObjectStates)
        if (objectState.mName == state) return ImageNamed(objectState.mImage);
    return nullptr;
}

} // namespace

NotePuzzle::NotePuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

// Buttons still alive hold this puzzle as their removal listener; they are detached so that none
// reports to it once its members are gone.
NotePuzzle::~NotePuzzle() {
    for (NoteKey& key : mKeys)
        if (key.mButton != nullptr) key.mButton->DetachRemovalListener();
}

void NotePuzzle::Setup() {
    // Sized before any note is read, since the range check below relies on it; -3 gives no waves
    // and 5000 gives 1000.
    mWaves.assign(static_cast<size_t>(std::clamp(GetAttributeInt("waves"), 0, kMaxWaves)), {});
    mRows = GetAttributeInt("notes");
    mSpeed = GetAttributeInt("speed");
    mPlayScript = GetAttribute("play");
    mMoveScript = GetAttribute("move");
    mOnScript = GetAttribute(PuzzleScripts::kNoteOn.mAttribute);
    mOffScript = GetAttribute("off");

    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        const std::string name = GetAttribute("name");
        if (word == "note") {
            const int wave = GetAttributeInt("wave");
            if (wave >= 1 && wave <= static_cast<int>(mWaves.size()))
                mWaves[static_cast<size_t>(wave - 1)].push_back({wave, name, {}, {}});
            continue;
        }
        SceneObject* entity = FindObject(name);
        AnimationWidget* visual = entity != nullptr ? entity->GetObjectWidget() : nullptr;
        if (word == "staff") {
            if (visual == nullptr) continue;
            if (AnimationWidget* old = mStaff.Get()) old->Remove();
            mStaffRect = entity->GetLocalRect();
            auto* staff = new AnimationWidget("", SceneItem::TruncateToInt(visual->mX),
                                              SceneItem::TruncateToInt(visual->mY), 0);
            staff->SetImage(visual->mImage);
            Clip(staff);
            AddWidget(staff);
            mStaff.Set(staff);
            entity->Remove();
        } else if (word == "key") {
            NoteKey key{GetAttribute("note"), GetAttribute("on"), GetAttribute("off"), nullptr};
            if (visual != nullptr) {
                const SceneEntity* record = FindEntity(mDefinition->mEntities, name);
                key.mButton = ButtonWidget::ButtonWidgetWithImages(
                    "", SceneItem::TruncateToInt(visual->mX), SceneItem::TruncateToInt(visual->mY),
                    StateImage(record, "off"), StateImage(record, "on"), nullptr, nullptr);
                key.mButton->mListener = this;
                // mButton is a plain pointer, so the puzzle must hear of the button's removal;
                // OnWidgetRemoved then sets it to null.
                RemovalListener::Attach(key.mButton);
                AddWidget(key.mButton);
                key.mButton->mX = visual->mX;
                key.mButton->mY = visual->mY;
                entity->Remove();
            }
            // Added even without a button, because later bells are counted by index: if the second
            // of three has no entity, the third still plays sound 3.
            mKeys.push_back(key);
        } else if (word == "image") {
            if (visual == nullptr) continue;
            AddWidget(new PassiveWidget(SceneItem::TruncateToInt(visual->mX),
                                        SceneItem::TruncateToInt(visual->mY), visual->mImage, false));
        }
    }

    // A note no bell plays could never be struck, and its wave would never end.
    for (std::vector<StaffNote>& notes : mWaves)
        std::erase_if(notes, [this](const StaffNote& note) {
            // Checked once the script is read to its end, as a note may come before the command of
            // its bell.
            const int key = KeyIndex(note.mNote);
            return key < 0 || mKeys[static_cast<size_t>(key)].mButton == nullptr;
        });

    mCurrentWave = 1;
    if (!mWaves.empty()) BuildWave(1);
}

// With two bells of one note the first gives the row, pictures and sounds, but ButtonPress
// compares notes, so either bell counts as right.
int NotePuzzle::KeyIndex(const std::string& note) const {
    for (size_t i = 0; i < mKeys.size(); ++i)
        if (mKeys[i].mNote == note) return static_cast<int>(i);
    return -1;
}

std::vector<StaffNote>* NotePuzzle::CurrentNotes() {
    if (mCurrentWave < 1 || mCurrentWave > static_cast<int>(mWaves.size())) return nullptr;
    return &mWaves[static_cast<size_t>(mCurrentWave - 1)];
}

// Only the top and bottom edges are limited, so notes placed below the staff stay hidden until
// they slide in.
void NotePuzzle::Clip(AnimationWidget* widget) const {
    widget->SetClip(DynamicWidget::kKeepInt, mStaffRect.y, DynamicWidget::kKeepInt,
                    mStaffRect.y + mStaffRect.height, false);
}

void NotePuzzle::BuildWave(int wave) {
    mCurrentWave = wave;
    mNotesPlayed = 0;
    std::vector<StaffNote>* notes = CurrentNotes();
    if (notes == nullptr) return;
    const int count = static_cast<int>(notes->size());
    const float sx = static_cast<float>(mStaffRect.x), sy = static_cast<float>(mStaffRect.y);
    const float sw = static_cast<float>(mStaffRect.width), sh = static_cast<float>(mStaffRect.height);
    // Rows below 0 would divide by nothing or turn the staff over.
    const float rowHeight = sh / static_cast<float>(std::max(mRows + 1, 1));
    for (int k = 0; k < count; ++k) {
        StaffNote& note = (*notes)[static_cast<size_t>(k)];
        const int key = KeyIndex(note.mNote);
        if (key < 0) continue;
        const NoteKey& bell = mKeys[static_cast<size_t>(key)];
        // Equal columns, each note in the middle of its own: 4 notes on a staff at x 100, 400
        // wide, are centred at 150, 250, 350 and 450.
        const float cx = (static_cast<float>(k) + 0.5f) * (sw / static_cast<float>(count)) + sx;
        // The first bell has the lowest row. With 7 rows, y 50 and height 160 a row is 20 high:
        // bell 0 lies at 190, bell 6 at 70. Later waves start two staff heights further down, here
        // 320.
        const float cy = static_cast<float>(mRows - key) * rowHeight + sy + (wave > 1 ? 2.0f * sh : 0.0f);
        auto place = [&](AnimationWidget* widget) {
            widget->MoveTo(cx - static_cast<float>(widget->mWidth) / 2.0f,
                           cy - static_cast<float>(widget->mHeight) / 2.0f, DynamicWidget::kKeep, 0.0f, 0.0f,
                           0.0f, false, 0.0f);
            Clip(widget);
            AddWidget(widget);
        };
        auto* staff = new AnimationWidget("", 0, 0, 0);
        staff->SetImage(ImageNamed(bell.mOff));
        staff->mMouseVisible = false;
        place(staff);
        auto* play = new AnimationWidget("", 0, 0, 0);
        play->SetVariable("sfx", FormatString("keyboard_note_%d", key + 1));
        play->SetVariable("bell", FormatString("bell_placed_%d", key + 1));
        play->SetImage(ImageNamed(bell.mOn));
        play->mMouseVisible = false;
        place(play);
        play->SetVisible(false);
        note.mStaff.Set(staff);
        note.mPlay.Set(play);
    }
    // Brings the notes up by the distance they were placed below, and the staff picture with them;
    // wave 1 is already in place.
    if (wave > 1) MoveNotes(0, -2 * mStaffRect.height, true);
    // A wave without notes has nothing to wait for: it moves on after its pause.
    if (count == 0) mCountdown = std::max(mSpeed, 1);
}

void NotePuzzle::Slide(AnimationWidget* widget, int dx, int dy) {
    if (widget == nullptr) return;
    widget->SetVariable("dx", FormatString("%d", dx));
    widget->SetVariable("dy", FormatString("%d", dy));
    widget->RunScriptNamed(mMoveScript);
}

void NotePuzzle::MoveNotes(int dx, int dy, bool withStaff) {
    if (std::vector<StaffNote>* notes = CurrentNotes())
        for (StaffNote& note : *notes) {
            Slide(note.mStaff.Get(), dx, dy);
            Slide(note.mPlay.Get(), dx, dy);
        }
    if (withStaff) Slide(mStaff.Get(), dx, dy);
}

// Presses are ignored during a playback and while a full wave waits for its signal; the count test
// also keeps the index below within the notes.
void NotePuzzle::ButtonPress(int id) {
    std::vector<StaffNote>* notes = CurrentNotes();
    if (mState != kMinigamePlaying || notes == nullptr || mCountdown > 0 ||
        mNotesPlayed >= static_cast<int>(notes->size()))
        return;
    for (const NoteKey& key : mKeys) {
        if (key.mButton == nullptr || key.mButton->mId != id) continue;
        StaffNote& next = (*notes)[static_cast<size_t>(mNotesPlayed)];
        if (key.mNote == next.mNote) {
            // Counted first: the script may signal at once.
            ++mNotesPlayed;
            if (AnimationWidget* play = next.mPlay.Get()) play->RunScriptNamed(mOnScript);
            return;
        }
        // After 3 right notes of 5 a wrong bell brings the count back to 0, and the "off" script
        // runs on all 5, struck or not.
        mNotesPlayed = 0;
        for (StaffNote& note : *notes)
            if (AnimationWidget* play = note.mPlay.Get()) play->RunScriptNamed(mOffScript);
        PlaySoundByName("general_invalid_click");
        return;
    }
}

// Only a full count starts the playback: with 4 notes, a signal at a count of 3 does nothing. The
// sender's id is not compared.
void NotePuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    std::vector<StaffNote>* notes = CurrentNotes();
    if (message != PuzzleScripts::kNoteOn.mSignal || mState != kMinigamePlaying || notes == nullptr ||
        notes->empty() || mNotesPlayed < static_cast<int>(notes->size()))
        return;
    const int count = static_cast<int>(notes->size());
    for (int k = 0; k < count; ++k)
        if (AnimationWidget* play = (*notes)[static_cast<size_t>(k)].mPlay.Get()) {
            // At a speed of 30 three notes wait 30, 60 and 90, and the countdown of 120 leaves one
            // more step after the last.
            play->SetVariable("wait-time", FormatString("%d", (k + 1) * mSpeed));
            play->RunScriptNamed(mPlayScript);
        }
    // At least one update, or the playback would never end.
    mCountdown = std::max((count + 1) * mSpeed, 1);
    // With the count back at 0, a late signal from the same wave cannot start the playback again.
    mNotesPlayed = 0;
}

void NotePuzzle::Update() {
    Minigame::Update();
    // The decrement stands last, so a pause or another state does not use up the countdown; only
    // the update that reaches 0 goes on.
    if (IsPaused() || mState != kMinigamePlaying || mCountdown <= 0 || --mCountdown > 0) return;
    if (mCurrentWave >= static_cast<int>(mWaves.size())) {
        OnScriptFinished();
        return;
    }
    // The old notes must leave while mCurrentWave still names them. The staff stays out of this
    // move, as BuildWave slides it once with the new notes.
    MoveNotes(0, -2 * mStaffRect.height, false);
    BuildWave(mCurrentWave + 1);
}

void NotePuzzle::OnWidgetRemoved(int id) {
    for (NoteKey& key : mKeys)
        if (key.mButton != nullptr && key.mButton->mId == id) key.mButton = nullptr;
    Minigame::OnWidgetRemoved(id);
}

void NotePuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_gate", out);
    Assets::CollectAssetsByPath("mg_bells", out);
}
