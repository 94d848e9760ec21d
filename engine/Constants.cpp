#include "engine/Constants.h"

#include "engine/Assets.h"

std::map<std::string, int> gIntConstants;
std::map<std::string, float> gRealConstants;
std::map<std::string, Color> gColorConstants;

namespace {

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

Constants::AssetIdLookup Constants::sAssetIdLookup = AssetTablesId;

Constants::Constants() {
    LoadFile("constants.xml");
}

void Constants::StartElement(const std::string& name) {
    const std::string tag = GetAttribute("tag");
    if (name == "int") {
        gIntConstants[tag] = GetAttributeInt("value");
    } else if (name == "real") {
        gRealConstants[tag] = GetAttributeFloat("value");
    } else if (name == "color") {
        gColorConstants[tag] = Color(GetAttributeInt("red"), GetAttributeInt("green"),
                                     GetAttributeInt("blue"), GetAttributeIntDefault("alpha", 255));
    } else if (name == "sound") {
        gIntConstants[tag] = AssetId(AssetKind::Sound, GetAttribute("value"));
    } else if (name == "voice") {
        gIntConstants[tag] = AssetId(AssetKind::Voice, GetAttribute("value"));
    } else if (name == "music") {
        gIntConstants[tag] = AssetId(AssetKind::Music, GetAttribute("value"));
    }
}

void Constants::SetAssetIdLookup(AssetIdLookup lookup) {
    sAssetIdLookup = lookup ? lookup : AssetTablesId;
}

int Constants::AssetId(AssetKind kind, const std::string& name) {
    return sAssetIdLookup(kind, name);
}

int GetConstantInt(const std::string& tag) {
    return gIntConstants[tag];
}

float GetConstantReal(const std::string& tag) {
    return gRealConstants[tag];
}
