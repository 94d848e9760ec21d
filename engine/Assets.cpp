/*
 * Loads images, sounds, voices and music listed in an XML file and keeps them by name in one set
 * of tables shared by the whole process. The list is parsed in two passes: the first loads
 * everything outside the game group and counts the game elements, the second loads those and
 * resolves aliases. Game assets in dynamic folders are only recorded, then loaded and released in
 * named sets. The tables have one lock, which is dropped while an asset is loaded or freed; a
 * second lock, taken before it, keeps set operations apart.
 */
#include "engine/Assets.h"

#include "base/Utilities.h"
#include "base/XMLParser.h"
#include "engine/LoadingStep.h"
#include "framework/KivoAppBase.h"
#include "graphics/Image.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

#include <map>
#include <mutex>

namespace {

// State shared by both passes and all threads; the lock guards every other field. A deferred
// record stays in its table after loading, so the asset can be released and loaded again. The
// loaded sets hold only names brought in through DeferredKind, which is what separates them from
// assets that stay across set changes.
struct Tables {
    std::mutex mLock;
    std::map<std::string, Image*> mImages; // owned; aliases share their target's image
    std::map<std::string, int> mSounds;
    std::map<std::string, int> mVoices;
    std::map<std::string, int> mMusic;
    std::map<std::string, std::string> mImageAliases;
    std::map<std::string, std::string> mSoundAliases;
    std::map<std::string, ImageRecord> mDeferredImages;
    std::map<std::string, SoundRecord> mDeferredSounds;
    std::map<std::string, SoundRecord> mDeferredVoices;
    std::set<std::string> mLoadedImages;
    std::set<std::string> mLoadedSounds;
    std::set<std::string> mLoadedVoices;
    std::string mCurrentSet;
    std::vector<std::string> mIntroImages;
    std::vector<std::string> mIntroSounds;
    // A running count per kind: a repeated name or a released intro sound never makes two
    // assets share an id.
    int mNextSoundId = 1;
    int mNextVoiceId = 1;
    int mNextMusicId = 1;
};

// Built on first use, so it is ready whenever static initialization or a thread first asks.
// Callers take mLock themselves.
Tables& gTables() {
    static Tables tables;
    return tables;
}

using Lock = std::lock_guard<std::mutex>;

// The two loader threads may ask for sets at once; one set operation runs at a time.
std::mutex gSetLock;

Assets::VoiceInterfaceSource gVoiceSource = nullptr;

SoundManager* GetSoundManager() {
    return gKivoApp ? gKivoApp->mSoundManager : nullptr;
}
MusicInterface* GetMusicInterface() {
    return gKivoApp ? gKivoApp->mMusicInterface : nullptr;
}

// Content names its files; none may reach outside the data folder or the pack.
bool IsSafeAssetFile(const std::string& file) {
    return StaysBelowFolder(file);
}

// Failed loads are stored as -1, so negative ids are skipped here instead of at each caller.
void ReleaseSoundId(int id) {
    if (id < 0) return;
    if (SoundManager* manager = GetSoundManager()) manager->ReleaseSound(id);
}

void UnloadVoiceId(int id) {
    if (id < 0) return;
    if (MusicInterface* voices = Assets::GetVoiceInterface()) voices->UnloadMusic(id);
}

// One kind of deferred asset: its tables and how to load, test and release a value.
template <class Record, class Value> struct DeferredKind {
    std::map<std::string, Value> Tables::*mTable;
    std::map<std::string, Record> Tables::*mDeferred;
    std::set<std::string> Tables::*mLoaded;
    Value (*mLoad)(const Record&);
    void (*mRelease)(Value);
    Value mNotLoaded; // what an entry made by a lookup holds

    // Under the tables' lock.
    bool IsDeferred(Tables& t, const std::string& name) const {
        // A name counts as deferred only while it has a record and no loaded value. An entry that
        // exists but holds mNotLoaded still counts, so an image lookup that came too early does
        // not block the later load.
        if (!(t.*mDeferred).count(name)) return false;
        auto it = (t.*mTable).find(name);
        return it == (t.*mTable).end() || it->second == mNotLoaded;
    }

    // Loads each name that is deferred and not loaded; false when abort stopped it.
    bool LoadNames(const std::set<std::string>& names, std::set<std::string>* unwanted,
                   const std::atomic<bool>& abort) const {
        // With unwanted given, names that are already loaded are struck from it, and what remains
        // is what the caller should release. With null, nothing is struck and names are only
        // added.
        Tables& t = gTables();
        if (abort) return false;
        for (const std::string& name : names) {
            // Filled under the lock and used after it: the copy lets the slow load run without
            // holding up other threads' lookups.
            std::optional<Record> record;
            {
                Lock lock(t.mLock);
                if (unwanted && unwanted->erase(name)) {
                    // still wanted: stays loaded
                } else if (IsDeferred(t, name)) {
                    record = (t.*mDeferred)[name];
                }
            }
            if (record) {
                const Value value = mLoad(*record);
                Lock lock(t.mLock);
                (t.*mTable)[name] = value;
                (t.*mLoaded).insert(name);
            }
            // Checked after each asset, so an abort waits for at most the one being loaded. What
            // has been loaded by then stays in the tables.
            if (abort) return false;
        }
        return true;
    }

    // Removes the entry under the lock first and frees the asset afterwards, so a lookup made in
    // between finds no entry instead of a freed asset. The record in the deferred table is kept.
    void ReleaseNames(const std::set<std::string>& names) const {
        Tables& t = gTables();
        for (const std::string& name : names) {
            std::optional<Value> value;
            {
                Lock lock(t.mLock);
                (t.*mLoaded).erase(name);
                auto it = (t.*mTable).find(name);
                if (it == (t.*mTable).end()) continue;
                value = it->second;
                (t.*mTable).erase(it);
            }
            mRelease(*value);
        }
    }

    // Returns a copy, which the caller may then whittle down without the lock.
    std::set<std::string> LoadedNames() const {
        Tables& t = gTables();
        Lock lock(t.mLock);
        return t.*mLoaded;
    }
};

void DeleteImage(Image* image) {
    delete image;
}

// The initializers follow the field order of DeferredKind: table, records, loaded names, load,
// release, and the value that stands for not loaded.
const DeferredKind<ImageRecord, Image*> kImageKind{
    &Tables::mImages, &Tables::mDeferredImages, &Tables::mLoadedImages, Assets::CreateImage, DeleteImage,
    nullptr};
const DeferredKind<SoundRecord, int> kSoundKind{&Tables::mSounds,       &Tables::mDeferredSounds,
                                                &Tables::mLoadedSounds, Assets::LoadSound,
                                                ReleaseSoundId,         Assets::kNoId};
const DeferredKind<SoundRecord, int> kVoiceKind{&Tables::mVoices,       &Tables::mDeferredVoices,
                                                &Tables::mLoadedVoices, Assets::LoadVoice,
                                                UnloadVoiceId,          Assets::kNoId};

// Takes the lock itself, so it must not be called with mLock held: std::mutex is not recursive.
// The id is used up even if the load then fails.
int TakeId(int Tables::*counter) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    return (t.*counter)++;
}

} // namespace

// Aliases wait for the second pass, because only then have the game elements that they may point
// to been read. Those met in the first pass are still in the shared tables.
Assets::Assets(bool firstPass) : mFirstPass(firstPass) {
    LoadFile("assets.xml");
    if (!mFirstPass) ResolveAliases();
}

// Lists the image files the first pass would load, without loading them. It follows the group
// elements as StartElement does: anything before the first group element counts as outside the
// game group.
std::vector<std::string> Assets::FirstPassImageFiles() {
    XMLParser xml;
    xml.OpenFile("properties/assets.xml");
    std::vector<std::string> files;
    if (xml.HasFailed()) return files;
    XMLElement element;
    bool game = false;
    while (xml.NextElement(&element)) {
        if (element.mType != XMLElement::kStart) continue;
        if (element.mName == "intro" || element.mName == "persistent" || element.mName == "game") {
            game = element.mName == "game";
            continue;
        }
        if (game || element.mName != "image") continue;
        const std::string file = element.mAttributes["path"] + "/" + element.mAttributes["name"];
        if (IsSafeAssetFile(file)) files.push_back(file);
    }
    return files;
}

// Decides for each element, by pass and group, whether it is recorded, counted, loaded or skipped.
// In the first pass, elements outside the game group are loaded and game elements counted; in the
// second it is the other way round, with one progress step for each element counted before.
void Assets::StartElement(const std::string& element) {
    if (element == "assets") return;
    if (element == "intro" || element == "persistent" || element == "game") {
        mCurrentGroup = element == "intro" ? 0 : element == "persistent" ? 1 : 2;
        return;
    }
    if (element == "dynamic") {
        // Folders are collected as they are met, so a dynamic element must precede the assets it
        // covers.
        mDynamicFolders.push_back(GetAttribute("path"));
        return;
    }
    const bool game = mCurrentGroup == 2;
    const std::string name = GetAttribute("name");
    const std::string file = GetAttribute("path") + "/" + name;
    // Comes before the counting below, so deferred assets are in neither the count nor the
    // progress steps. Aliases and music are not deferred, whatever their folder.
    if (game && (element == "image" || element == "sound" || element == "voice") && IsInDynamicFolder(file)) {
        // Recording waits for the second pass, so each element is recorded, and its id taken,
        // once.
        if (mFirstPass) return;
        Tables& t = gTables();
        Lock lock(t.mLock);
        if (element == "image") {
            t.mDeferredImages[name] = ReadImageRecord(name, file);
        } else if (element == "sound") {
            // The id is fixed when the record is made, so a sound that is released and loaded
            // again gets the same id.
            t.mDeferredSounds[name] = SoundRecord{file, t.mNextSoundId++};
        } else {
            t.mDeferredVoices[name] = SoundRecord{file, t.mNextVoiceId++};
        }
        return;
    }
    if (mFirstPass && game) {
        ++mCount;
        return;
    }
    // These were loaded in the first pass and remain in the shared tables.
    if (!mFirstPass && !game) return;
    LoadElement(element, name, file);
    if (!mFirstPass) StepLoadingProgress();
}

// Each branch does its loading first and takes the lock only to enter the result. Image and sound
// names from the intro group are also noted, for ReleaseIntro.
void Assets::LoadElement(const std::string& element, const std::string& name, const std::string& file) {
    Tables& t = gTables();
    const bool intro = mCurrentGroup == 0;
    if (element == "image") {
        Image* image = CreateImage(ReadImageRecord(name, file));
        Lock lock(t.mLock);
        t.mImages[name] = image;
        if (intro) t.mIntroImages.push_back(name);
    } else if (element == "alias") {
        // Only the names are stored; ResolveAliases turns them into entries, so an alias may come
        // before its target.
        Lock lock(t.mLock);
        if (HasAttribute("image")) {
            t.mImageAliases[name] = GetAttribute("image");
        } else if (HasAttribute("sound")) {
            t.mSoundAliases[name] = GetAttribute("sound");
        }
    } else if (element == "sound" || element == "voice") {
        const bool sound = element == "sound";
        // Sounds and voices draw from separate counters, as they go to different interfaces; the
        // same number may occur in both.
        const SoundRecord record{file, TakeId(sound ? &Tables::mNextSoundId : &Tables::mNextVoiceId)};
        const int id = sound ? LoadSound(record) : LoadVoice(record);
        Lock lock(t.mLock);
        (sound ? t.mSounds : t.mVoices)[name] = id;
        if (sound && intro) t.mIntroSounds.push_back(name);
    } else if (element == "music") {
        const int id = TakeId(&Tables::mNextMusicId);
        const std::string musicFile = file + ".ogg";
        MusicInterface* music = GetMusicInterface();
        const bool loaded = music && IsSafeAssetFile(musicFile) && music->LoadMusic(id, musicFile);
        Lock lock(t.mLock);
        // A failed load still gets an entry, holding -1.
        t.mMusic[name] = loaded ? id : -1;
    }
}

// Matches the folder text anywhere in the path, not only at its start: "fx" would also match
// "images/sfx/boom".
bool Assets::IsInDynamicFolder(const std::string& file) const {
    for (const std::string& folder : mDynamicFolders)
        if (file.find(folder) != std::string::npos) return true;
    return false;
}

// Reads the attributes of the element being parsed, so it must be called while that element is
// current.
ImageRecord Assets::ReadImageRecord(const std::string& name, const std::string& file) const {
    ImageRecord record;
    record.mFile = file;
    record.mName = name;
    record.mColumns = GetAttributeIntDefault("cols", 1);
    record.mRows = GetAttributeIntDefault("rows", 1);
    record.mOffsetX = GetAttributeIntDefault("offset-x", 0);
    record.mOffsetY = GetAttributeIntDefault("offset-y", 0);
    record.mPremultiply = GetAttributeBoolDefault("premultiply", true);
    // "singleframe" is tested first because it includes the flag that "minsubdivide" sets; with
    // both present, both flags are on.
    if (GetAttributeBoolDefault("singleframe", false)) {
        record.mFlags = kImageFlagMinimalSubdivision | kImageFlagRunLengthCels;
    } else if (GetAttributeBoolDefault("minsubdivide", false)) {
        record.mFlags = kImageFlagMinimalSubdivision;
    }
    return record;
}

void Assets::ResolveAliases() {
    Tables& t = gTables();
    Lock lock(t.mLock);
    // Copies the pointer, so the alias and its target share one image. Code that frees images must
    // count it once.
    for (const auto& [alias, target] : t.mImageAliases) {
        Image* image = t.mImages[target];
        t.mImages[alias] = image;
    }
    for (const auto& [alias, target] : t.mSoundAliases) {
        const int id = t.mSounds[target];
        t.mSounds[alias] = id;
    }
}

// Returns null when there is no app, the path is refused or the image cannot be had. Otherwise the
// image is the caller's to store or delete.
Image* Assets::CreateImage(const ImageRecord& record) {
    if (!gKivoApp || !IsSafeAssetFile(record.mFile)) return nullptr;
    Image* image =
        gKivoApp->GetImage(record.mFile, record.mPremultiply, record.mColumns, record.mRows, record.mFlags);
    if (!image) return nullptr;
    image->mName = record.mName;
    if (record.mOffsetX != 0 || record.mOffsetY != 0) {
        image->mHasDrawOffset = true;
        image->mDrawOffsetX = static_cast<float>(record.mOffsetX);
        image->mDrawOffsetY = static_cast<float>(record.mOffsetY);
    }
    return image;
}

// The name alone is the key and the path serves only for loading: once "icon" is in the table,
// asking for it under another path returns the same image.
Image* Assets::GetImage(const std::string& path, const std::string& name) {
    return GetImageFile(path + "/" + name, name);
}

// Returns the stored image or loads it on demand, with default settings in place of those of a
// deferred record. Such images do not enter mLoadedImages, so a change of set does not release
// them.
Image* Assets::GetImageFile(const std::string& file, const std::string& name) {
    Tables& t = gTables();
    {
        Lock lock(t.mLock);
        auto it = t.mImages.find(name);
        if (it != t.mImages.end() && it->second) return it->second;
    }
    ImageRecord record;
    record.mFile = file;
    record.mName = name;
    Image* image = CreateImage(record);
    Image* loser = nullptr;
    {
        Lock lock(t.mLock);
        // The slot is looked at again because the lock was dropped during the load. If two threads
        // loaded the same name, the first one stored is kept and both get that pointer.
        Image*& slot = t.mImages[name];
        if (slot) {
            loser = image; // another thread loaded it meanwhile
        } else {
            slot = image;
        }
        image = slot;
    }
    // Usually null, and deleting null does nothing.
    delete loser;
    return image;
}

int Assets::LoadSound(const SoundRecord& record) {
    SoundManager* manager = GetSoundManager();
    if (!manager || !IsSafeAssetFile(record.mFile)) return -1;
    return manager->LoadSound(record.mId, record.mFile) ? record.mId : -1;
}

int Assets::LoadVoice(const SoundRecord& record) {
    // Voices are played through a music interface of their own. The ".ogg" file is tried first and
    // ".wav" only if that fails, both under the same id.
    MusicInterface* voices = GetVoiceInterface();
    if (!voices || !IsSafeAssetFile(record.mFile)) return -1;
    if (voices->LoadMusic(record.mId, record.mFile + ".ogg")) return record.mId;
    if (voices->LoadMusic(record.mId, record.mFile + ".wav")) return record.mId;
    return -1;
}

bool Assets::IsDeferredImage(const std::string& name) {
    Lock lock(gTables().mLock);
    return kImageKind.IsDeferred(gTables(), name);
}

bool Assets::IsDeferredSound(const std::string& name) {
    Lock lock(gTables().mLock);
    return kSoundKind.IsDeferred(gTables(), name);
}

bool Assets::IsDeferredVoice(const std::string& name) {
    Lock lock(gTables().mLock);
    return kVoiceKind.IsDeferred(gTables(), name);
}

// Tells two cases apart: no value means the name is unknown, while a null pointer means it has an
// entry but no image. Unlike GetImageByName, it adds nothing to the table.
std::optional<Image*> Assets::FindImage(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    auto it = t.mImages.find(name);
    if (it == t.mImages.end()) return std::nullopt;
    return it->second;
}

// Gives a default record when the name was never deferred.
ImageRecord Assets::GetImageRecord(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    auto it = t.mDeferredImages.find(name);
    return it == t.mDeferredImages.end() ? ImageRecord{} : it->second;
}

void Assets::LoadAssetSet(const std::string& setName, const AssetTables& tables,
                          const std::atomic<bool>& abort) {
    std::lock_guard<std::mutex> serial(gSetLock);
    Tables& t = gTables();
    {
        Lock lock(t.mLock);
        // Asking again for the current set does nothing. An empty name is never taken as current,
        // so such a request always runs.
        if (!setName.empty() && setName == t.mCurrentSet) return;
    }
    // Each kind starts with everything loaded as unwanted. With a and b loaded and b and c asked
    // for, b is struck off, c is loaded, and a is left over for ReleaseNames. New assets load
    // before old ones go, so for a time both are in memory.
    std::set<std::string> unwanted = kImageKind.LoadedNames();
    kImageKind.LoadNames(tables.mImages, &unwanted, abort);
    kImageKind.ReleaseNames(unwanted);
    unwanted = kSoundKind.LoadedNames();
    kSoundKind.LoadNames(tables.mSounds, &unwanted, abort);
    kSoundKind.ReleaseNames(unwanted);
    unwanted = kVoiceKind.LoadedNames();
    kVoiceKind.LoadNames(tables.mVoices, &unwanted, abort);
    kVoiceKind.ReleaseNames(unwanted);
    Lock lock(t.mLock);
    // After an abort no set is current, so a repeated request for the same name is not skipped.
    t.mCurrentSet = abort ? std::string() : setName;
}

// Nothing is released and the current set's name stays. The names do join the loaded ones, so the
// next change of set releases those it does not list. An abort in one kind stops the kinds after
// it.
void Assets::LoadAssetsAdditive(const AssetTables& tables, const std::atomic<bool>& abort) {
    std::lock_guard<std::mutex> serial(gSetLock);
    if (kImageKind.LoadNames(tables.mImages, nullptr, abort) &&
        kSoundKind.LoadNames(tables.mSounds, nullptr, abort))
        kVoiceKind.LoadNames(tables.mVoices, nullptr, abort);
}

// Adds to what out already holds. Only deferred assets are searched, by a piece of their path and
// name, and whether they are loaded makes no difference.
void Assets::CollectAssetsByPath(const std::string& text, AssetTables& out) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    for (const auto& [name, record] : t.mDeferredImages)
        if (record.mFile.find(text) != std::string::npos) out.mImages.insert(name);
    for (const auto& [name, record] : t.mDeferredSounds)
        if (record.mFile.find(text) != std::string::npos) out.mSounds.insert(name);
    for (const auto& [name, record] : t.mDeferredVoices)
        if (record.mFile.find(text) != std::string::npos) out.mVoices.insert(name);
}

std::string Assets::GetCurrentSetName() {
    Lock lock(gTables().mLock);
    return gTables().mCurrentSet;
}

// Takes the intro images and sounds out of the tables under the lock, then frees them after it.
// Intro voices and music are not tracked and stay.
void Assets::ReleaseIntro() {
    Tables& t = gTables();
    std::set<Image*> images;
    std::vector<int> sounds;
    {
        Lock lock(t.mLock);
        for (const std::string& name : t.mIntroImages) {
            auto it = t.mImages.find(name);
            // A name listed twice has already been erased by its first turn.
            if (it == t.mImages.end()) continue;
            if (it->second) images.insert(it->second);
            t.mImages.erase(it);
        }
        // An alias copied the pointer: it must not outlive the image.
        for (const auto& [alias, target] : t.mImageAliases) {
            auto it = t.mImages.find(alias);
            if (it != t.mImages.end() && images.count(it->second)) it->second = nullptr;
        }
        for (const std::string& name : t.mIntroSounds) {
            auto it = t.mSounds.find(name);
            if (it == t.mSounds.end()) continue;
            sounds.push_back(it->second);
            t.mSounds.erase(it);
        }
        t.mIntroImages.clear();
        t.mIntroSounds.clear();
    }
    for (Image* image : images)
        delete image;
    for (int id : sounds)
        ReleaseSoundId(id);
}

// Empties the tables of loaded assets but keeps the deferred records and the id counters, so sets
// can be loaded again afterwards. The sets gather each pointer or id once, however many names
// shared it.
void Assets::ReleaseAll() {
    Tables& t = gTables();
    std::set<Image*> images;
    std::set<int> sounds;
    std::set<int> voices;
    std::set<int> music;
    {
        Lock lock(t.mLock);
        for (const auto& [alias, target] : t.mImageAliases)
            t.mImages.erase(alias);
        t.mImageAliases.clear();
        for (const auto& [name, image] : t.mImages)
            if (image) images.insert(image);
        t.mImages.clear();
        for (const auto& [alias, target] : t.mSoundAliases)
            t.mSounds.erase(alias);
        t.mSoundAliases.clear();
        for (const auto& [name, id] : t.mSounds)
            sounds.insert(id);
        t.mSounds.clear();
        for (const auto& [name, id] : t.mVoices)
            voices.insert(id);
        t.mVoices.clear();
        for (const auto& [name, id] : t.mMusic)
            music.insert(id);
        t.mMusic.clear();
        // Nothing is loaded any more, so no set is either.
        t.mLoadedImages.clear();
        t.mLoadedSounds.clear();
        t.mLoadedVoices.clear();
        t.mCurrentSet.clear();
        t.mIntroImages.clear();
        t.mIntroSounds.clear();
    }
    for (Image* image : images)
        delete image;
    for (int id : sounds)
        if (id != kNoId) ReleaseSoundId(id);
    for (int id : voices)
        if (id != kNoId) UnloadVoiceId(id);
    MusicInterface* musicInterface = GetMusicInterface();
    for (int id : music)
        if (id > kNoId && musicInterface) musicInterface->UnloadMusic(id);
}

void Assets::ResetTables() {
    // Runs before the lock is taken, because it takes the same lock itself.
    ReleaseAll();
    Tables& t = gTables();
    Lock lock(t.mLock);
    t.mDeferredImages.clear();
    t.mDeferredSounds.clear();
    t.mDeferredVoices.clear();
    // Counting can start over because the loaded ids were released and the records that kept ids
    // were cleared just above.
    t.mNextSoundId = 1;
    t.mNextVoiceId = 1;
    t.mNextMusicId = 1;
}

// Must be set before voices are loaded: without a source, LoadVoice finds no interface and returns
// -1.
void Assets::SetVoiceInterfaceSource(VoiceInterfaceSource source) {
    gVoiceSource = source;
}

MusicInterface* Assets::GetVoiceInterface() {
    // The source is called afresh each time and no pointer is kept here.
    return gVoiceSource ? gVoiceSource() : nullptr;
}

Image* GetImageByName(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    // An unknown name gets a null entry, the same value kImageKind uses for not loaded, so a
    // deferred image asked for too early can still be loaded later.
    return t.mImages[name];
}

int GetSoundId(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    return t.mSounds[name];
}

// Searches without inserting, so unknown names leave the table as it was and give kNoId.
// GetMusicId works the same way.
int GetVoiceId(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    auto it = t.mVoices.find(name);
    return it == t.mVoices.end() ? Assets::kNoId : it->second;
}

int GetMusicId(const std::string& name) {
    Tables& t = gTables();
    Lock lock(t.mLock);
    auto it = t.mMusic.find(name);
    return it == t.mMusic.end() ? Assets::kNoId : it->second;
}
