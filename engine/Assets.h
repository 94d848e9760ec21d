#pragma once

// Reads "assets.xml" from "properties/" into the process-wide asset tables: images, sound
// effects, voices and music by asset name, plus image and sound aliases. The "intro" and
// "persistent" groups load in the first pass (main thread, for the start-up screens) while
// the "game" group is only counted for the loading bar; the second pass (loading thread)
// loads "game" and resolves the aliases. "game" images, sounds and voices inside a folder
// declared "dynamic" are only recorded, and are loaded and released per scene by
// LoadAssetSet and LoadAssetsAdditive (scene loader threads).
//
// Ids: sounds, voices and music each count up from 1 in the order their elements are read
// (a deferred sound or voice takes its id when recorded). Id 0 is never given to an asset,
// so the 0 that a lookup of an undeclared name answers plays nothing. A failed load enters
// null or -1.
//
// Every table access goes through one lock, but no image, sound or music is created or
// released while it is held, so lookups from the main thread never wait for a load.
// An asset file that is absolute or climbs out with ".." is never opened: it reads as a
// failed load.

#include "engine/Parser.h"

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Image;
class MusicInterface;

// An image as declared: file is path + "/" + name, without an extension.
struct ImageRecord {
    std::string mFile;
    std::string mName;
    int mColumns = 1;
    int mRows = 1;
    unsigned int mFlags = 0; // the image flag bits
    bool mPremultiply = true;
    int mOffsetX = 0;
    int mOffsetY = 0;
};

// A sound or voice as declared, with the id it is loaded under.
struct SoundRecord {
    std::string mFile;
    int mId = 0;
};

// The asset names one script (or scene, or puzzle) needs loaded.
struct AssetTables {
    bool mCollected = false;
    std::set<std::string> mImages;
    std::set<std::string> mSounds;
    std::set<std::string> mVoices;
};

class Assets : public Parser {
public:
    static constexpr int kNoId = 0; // what a lookup of an undeclared sound, voice or music gives

    explicit Assets(bool firstPass);

    void StartElement(const std::string& name) override;

    // The application's image loader for the record, named after the asset and with its draw
    // offset; null when the file cannot be loaded.
    static Image* CreateImage(const ImageRecord& record);
    // images[name], loaded from the whole file (plain, one cel) when it is absent or null. The
    // font descriptor reader loads its layer images through this, with the file it resolved
    // (extension included) as the name, so two fonts sharing a sheet share one image.
    static Image* GetImageFile(const std::string& file, const std::string& name);
    // GetImageFile(path + "/" + name, name).
    static Image* GetImage(const std::string& path, const std::string& name);
    // The record's id when the sound manager loads the file, else -1.
    static int LoadSound(const SoundRecord& record);
    // The voice interface loads file + ".ogg", failing that file + ".wav"; the id or -1.
    static int LoadVoice(const SoundRecord& record);

    // A deferred asset that is not loaded now. An entry a lookup made (null, or kNoId) does
    // not count as loaded.
    static bool IsDeferredImage(const std::string& name);
    static bool IsDeferredSound(const std::string& name);
    static bool IsDeferredVoice(const std::string& name);

    // The files of the images the first pass loads ("intro" and "persistent"), in file order,
    // read from "assets.xml" without loading anything or reporting its faults (the first pass
    // reports them): what may be decoded ahead of it.
    static std::vector<std::string> FirstPassImageFiles();

    // images[name] without entering a missing name.
    static std::optional<Image*> FindImage(const std::string& name);
    // The deferred record, or an empty one.
    static ImageRecord GetImageRecord(const std::string& name);

    // Loads the deferred assets the tables name and releases the loaded deferred ones they do
    // not; nothing when setName is not empty and was the last set loaded completely. Checked
    // after every name, abort stops the loading (not the releasing) and forgets the set name.
    static void LoadAssetSet(const std::string& setName, const AssetTables& tables,
                             const std::atomic<bool>& abort);
    // Loads the deferred assets the tables name; releases nothing.
    static void LoadAssetsAdditive(const AssetTables& tables, const std::atomic<bool>& abort);
    // Adds the name of every deferred asset whose file contains the text.
    static void CollectAssetsByPath(const std::string& text, AssetTables& out);
    static std::string GetCurrentSetName();

    // Once the start-up screens are done: releases the "intro" group. An alias of a released
    // image reads null afterwards.
    static void ReleaseIntro();
    // At shut-down: releases every loaded asset once (aliases share); the deferred records stay.
    static void ReleaseAll();
    // Empties every table, the deferred records included, and restarts the ids (tests).
    static void ResetTables();

    // Where voices are loaded: the application's second music interface, null while there is
    // none (every voice then fails to load).
    using VoiceInterfaceSource = MusicInterface* (*)();
    static void SetVoiceInterfaceSource(VoiceInterfaceSource source);
    static MusicInterface* GetVoiceInterface();

    bool mFirstPass;
    int mCount = 0; // "game" assets seen in the first pass
    std::vector<std::string> mDynamicFolders;
    int mCurrentGroup = 0; // 0 intro, 1 persistent, 2 game

private:
    void LoadElement(const std::string& element, const std::string& name, const std::string& file);
    bool IsInDynamicFolder(const std::string& file) const;
    ImageRecord ReadImageRecord(const std::string& name, const std::string& file) const;
    static void ResolveAliases();
};

// images[name]; an undeclared name is entered with null.
Image* GetImageByName(const std::string& name);
// sounds[name]; an undeclared name is entered with Assets::kNoId.
int GetSoundId(const std::string& name);
// The voice's or music's id; Assets::kNoId for an undeclared name (nothing is entered).
int GetVoiceId(const std::string& name);
int GetMusicId(const std::string& name);
