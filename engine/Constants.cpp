/*
 * Fills and reads the tables of tagged constants. The public constructor parses the file straight
 * into the global tables, one locked store at a time, while Reload parses into a Staged copy and
 * swaps it in whole. StartElement serves both and picks its target by mStaged. Asset elements
 * become ids through sAssetIdLookup, so the assets they name must be declared before this file is
 * read.
 */
#include "engine/Constants.h"

#include "base/CriticalSection.h"
#include "engine/Assets.h"

std::map<std::string, int> gIntConstants;
std::map<std::string, float> gRealConstants;
std::map<std::string, Color> gColorConstants;

namespace {

CriticalSection gConstantsLock; // guards the three tables against the loading thread

// The value is worked out before the lock is taken: an asset id lookup takes locks of its own.
template <typename Value>
void Store(std::map<std::string, Value>& table, const std::string& tag, Value value) {
    ScopedLock lock(gConstantsLock);
    table[tag] = value;
}

template <typename Value> Value Lookup(const std::map<std::string, Value>& table, const std::string& tag) {
    // The value is copied out under the lock, so the caller holds nothing that a later Reload
    // could change.
    ScopedLock lock(gConstantsLock);
    const auto found = table.find(tag);
    return found == table.end() ? Value() : found->second;
}

int AssetTablesId(Constants::AssetKind kind, const std::string& name) {
    switch (kind) {
    case Constants::AssetKind::Sound:
        return GetSoundId(name);
    case Constants::AssetKind::Voice:
        return GetVoiceId(name);
    case Constants::AssetKind::Music:
        return GetMusicId(name);
    }
    return Assets::kNoId;
}

} // namespace

struct Constants::Staged {
    bool mRead = false; // an element was read: an empty file is no table
    std::map<std::string, int> mInts;
    std::map<std::string, float> mReals;
    std::map<std::string, Color> mColors;
};

Constants::AssetIdLookup Constants::sAssetIdLookup = AssetTablesId;

Constants::Constants() {
    LoadFile("constants.xml");
}

void Constants::StartElement(const std::string& name) {
    const std::string tag = GetAttribute("tag");
    // Set before the name is looked at, so an element with an unknown name counts as read too.
    if (mStaged) mStaged->mRead = true;
    auto& ints = mStaged ? mStaged->mInts : gIntConstants;
    if (name == "int") {
        Store(ints, tag, GetAttributeInt("value"));
    } else if (name == "real") {
        Store(mStaged ? mStaged->mReals : gRealConstants, tag, GetAttributeFloat("value"));
    } else if (name == "color") {
        Store(mStaged ? mStaged->mColors : gColorConstants, tag,
              Color(GetAttributeInt("red"), GetAttributeInt("green"), GetAttributeInt("blue"),
                    GetAttributeIntDefault("alpha", 255)));
    } else if (name == "sound") {
        Store(ints, tag, AssetId(AssetKind::Sound, GetAttribute("value")));
    } else if (name == "voice") {
        Store(ints, tag, AssetId(AssetKind::Voice, GetAttribute("value")));
    } else if (name == "music") {
        Store(ints, tag, AssetId(AssetKind::Music, GetAttribute("value")));
    }
}

void Constants::Reload() {
    // Declared before the lock below, so the old tables, which the swap leaves in here, are freed
    // after the lock is released.
    Staged staged;
    Constants reader(&staged);
    XMLParser xml;
    xml.OpenFile("properties/constants.xml");
    reader.ParseElements(&xml);
    // Returning here drops the staged values and leaves the tables untouched. A file that breaks
    // off inside an element may have delivered entries already, so having read something is not
    // enough.
    if (xml.HasFailed() || xml.EndedInsideElement() || !staged.mRead) return;
    ScopedLock lock(gConstantsLock);
    gIntConstants.swap(staged.mInts);
    gRealConstants.swap(staged.mReals);
    gColorConstants.swap(staged.mColors);
}

void Constants::SetAssetIdLookup(AssetIdLookup lookup) {
    sAssetIdLookup = lookup ? lookup : AssetTablesId;
}

int Constants::AssetId(AssetKind kind, const std::string& name) {
    return sAssetIdLookup(kind, name);
}

int GetConstantInt(const std::string& tag) {
    return Lookup(gIntConstants, tag);
}

float GetConstantReal(const std::string& tag) {
    return Lookup(gRealConstants, tag);
}
