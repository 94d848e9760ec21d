#pragma once

// The note puzzle (type key "note-puzzle"): a melody game. The staff shows the notes of the
// current wave from left to right, each on the row of its bell; the player strikes the bells in
// the notes' order, and a wrong bell starts the wave again. Once the whole wave is played
// (the last note's "on" script signals "note-played") its melody plays back, and after it the
// next wave slides in from below; after the last wave the puzzle is solved. Nothing is saved: a
// puzzle entered again starts at wave 1.
//
// The first command: "waves", "notes" (the rows), "speed" (updates per note of the playback)
// and the scripts "play", "move" (by "dx", "dy"), "on" and "off". Then "note" (name: a bell's
// note, wave), "staff" (the entity whose rectangle clips the notes), "key" (name, note, on, off:
// a bell, its button pictured by the entity's states "off" and "on") and "image". A note of a
// wave outside the waves is left out, and so is one no bell can play; a wave left with no note
// moves on by itself. Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/NoteKey.h"
#include "game/minigames/StaffNote.h"
#include "graphics/Rect.h"

#include <string>
#include <vector>

class NotePuzzle : public Minigame {
public:
    explicit NotePuzzle(const MinigameSceneRecord& definition);
    ~NotePuzzle() override;

    void Setup() override;
    // Then the countdown of a playback.
    void Update() override;
    using Minigame::ButtonPress;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;
    void OnWidgetRemoved(int id) override;

    // The bells' pictures.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    const std::vector<NoteKey>& GetKeys() const { return mKeys; }
    const std::vector<std::vector<StaffNote>>& GetWaves() const { return mWaves; }
    int GetCurrentWave() const { return mCurrentWave; }
    // The notes of the current wave played right so far.
    int GetNotesPlayed() const { return mNotesPlayed; }
    int GetCountdown() const { return mCountdown; }
    AnimationWidget* GetStaff() const { return mStaff.Get(); }
    const Rect& GetStaffRect() const { return mStaffRect; }

private:
    // The first bell of that note; -1 for none.
    int KeyIndex(const std::string& note) const;
    void BuildWave(int wave);
    void MoveNotes(int dx, int dy, bool withStaff);
    void Slide(AnimationWidget* widget, int dx, int dy);
    void Clip(AnimationWidget* widget) const;
    std::vector<StaffNote>* CurrentNotes();

    std::vector<NoteKey> mKeys;
    std::vector<std::vector<StaffNote>> mWaves;
    Rect mStaffRect;
    WeakWidget<AnimationWidget> mStaff;
    int mCurrentWave = 1;
    int mNotesPlayed = 0;
    int mCountdown = 0;
    int mRows = 0;
    int mSpeed = 0;
    std::string mPlayScript;
    std::string mMoveScript;
    std::string mOnScript;
    std::string mOffScript;
};
