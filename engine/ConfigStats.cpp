#include "engine/ConfigStats.h"

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "graphics/D3DInterface.h"

#include <vector>

ConfigStats::ConfigStats() {
    LoadFile("config.xml");
}

void ConfigStats::StartElement(const std::string& name) {
    if (!gKivoApp) return;
    if (name == "config") {
        if (HasAttribute("version")) ApplyDataVersion(GetAttributeInt("version"));
    } else if (name == "title") {
        gKivoApp->mTitle = GetAttribute("name");
    } else if (name == "cursor") {
        POINT hotSpot;
        hotSpot.x = GetAttributeInt("x");
        hotSpot.y = GetAttributeInt("y");
        gCursorHotSpots[GetAttribute("name")] = hotSpot;
    }
}

void ConfigStats::ApplyDataVersion(int version) {
    KivoAppBase* app = gKivoApp;
    if (version == app->mDataVersion) return;
    const std::string folder = GetDataFolderOverride();
    // Without a settings key the new version could not be kept, and every start would wipe
    // the data again; a folder that is not ours is never touched.
    if (app->mRegistryKey.empty() || !IsOwnDataFolder(folder, app->mCompanyName, app->mProductName)) {
        DebugPrint("Data version %d differs from %d; the data folder '%s' is left as it is\r\n", version,
                   app->mDataVersion, folder.c_str());
        return;
    }
    DeleteFolderTree(folder); // a folder that does not exist yet needs no reset
    app->mDataVersion = version;
    // Stored now rather than at exit: a run that crashes, or a screen saver, which writes no
    // settings, would otherwise delete the data again at the next start.
    app->RegistryWriteInteger("DataVersion", version);
}

bool ConfigStats::IsOwnDataFolder(const std::string& folder, const std::string& companyName,
                                  const std::string& productName) {
    if (companyName.empty() || productName.empty()) return false;
    if (folder.empty() || (folder[0] != '/' && folder[0] != '\\')) return false;
    std::vector<std::string> parts;
    std::string part;
    for (const char c : folder + "/") {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts.push_back(part);
        part.clear();
    }
    return parts.size() >= 3 && parts[parts.size() - 2] == companyName && parts.back() == productName;
}
