#pragma once

// The eight profile slots and "profiles.xml" in the save folder, which holds them all, the
// selected slot and the two screen-saver settings. The file is read once, on the loading
// thread, before the main thread uses any profile; every other operation runs on the main
// thread.
//
// Saving never loses what is on the disk: the text goes to "profiles.xml.tmp" beside the
// file, is flushed to the disk and renamed over the old file, so a crash or a full disk
// leaves either the old file or the new one. A file that could not be read completely is
// kept as "profiles.xml.bad" (or ".bad.2", ... beside an older copy) before the first save
// replaces it. Slot folders are "<save folder>/<index>"; a player's name never enters a path.

#include "engine/Parser.h"
#include "game/shell/PlayerState.h"

#include <filesystem>
#include <string>
#include <vector>

struct ProfileSlot {
    std::string mName; // empty for a free slot
    PlayerState mState;
    bool operator==(const ProfileSlot&) const = default;
};

struct ProfileTable {
    int mSelected = -1; // -1 for none
    std::vector<ProfileSlot> mSlots;
    std::string mScreensaverScene; // only the file sets these two
    bool mScreensaverMusic = true;
    bool operator==(const ProfileTable&) const = default;
};

extern ProfileTable gProfileTable;

// What the profiles need of the application. The game application installs its own; the
// default reads the framework's screen-saver flag and registry, has no save folder (so it
// never writes or deletes anything) and keeps the player's name to itself.
class ProfileHost {
public:
    virtual ~ProfileHost() = default;
    virtual bool IsScreenSaver();
    // The application's settings, written before the profiles.
    virtual void WriteSettings();
    // The application's player name follows the selected slot.
    virtual void SetPlayerName(const std::string& name);
    // The per-user data folder; only an absolute one is ever written to or deleted in.
    virtual std::filesystem::path GetSaveFolder();
    // Asked once per run when a damaged profiles file cannot be kept aside, so that no save
    // of this run can replace it: the player is to be told that progress is not saved. The
    // default writes one log line.
    virtual void OnSavingImpossible();

    std::string mPlayerName;
};

class ProfileManager : public Parser {
public:
    static constexpr int kSlotCount = 8;

    // Reads ProfilesPath() into the slots (made 8 long) and selects the slot the file names.
    ProfileManager();
    // The same from another file (the data tool, tests).
    explicit ProfileManager(const std::filesystem::path& file);

    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;

    static void SetHost(ProfileHost* host); // null restores the default
    static ProfileHost* GetHost();

    static std::filesystem::path ProfilesPath();
    // "<save folder>/<index>", created; empty for an index outside 0..7, and (with a log
    // line) when the save folder is not an absolute path.
    static std::filesystem::path ProfileFolder(int index);
    // The selected slot's state; null when the selection names no slot.
    static PlayerState* CurrentPlayerState();
    static void SelectProfile(int index);
    // A different name starts a new profile in the slot (its folder deleted, its state
    // fresh); the empty name frees it. The same name changes nothing.
    static void RenameProfile(int index, const std::string& name);
    static void RenameProfileChecked(int index, const std::string& name);
    // The first free slot, or the last one when all are named: selected and named.
    static void UseFirstEmptySlot(const std::string& name);
    // Empties the slot list; the current state and universe become none.
    static void ClearProfiles();

    // Writes the file, unless there are no slots, the program runs as a screen saver or the
    // current universe is at "main_menu" (all true). False, logged, when it could not: the
    // old file is then as it was.
    static bool Save();
    // The whole text of the file.
    static std::string FormatProfiles();
    // Replaces the file with the text through the temporary file beside it.
    static bool WriteProfilesFile(const std::filesystem::path& path, const std::string& text);

private:
    void Read(const std::filesystem::path& file);
    static bool KeepDamagedCopy();
    static void DeleteProfileFolder(int index);

    int mProfileCounter = -1;
    int mUniverseCounter = -1;
    ProfileSlot* mSlot = nullptr;
    Universe* mUniverse = nullptr;
    ::HogProgress* mHog = nullptr;
    // The section of a universe beyond the second while it is read: all of it is ignored.
    std::string mIgnoredUniverse;
};
