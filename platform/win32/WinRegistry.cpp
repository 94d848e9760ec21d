// The registry functions over RegistryStore files.

#include "platform/win32/RegistryStore.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReg.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kFileName = "settings.reg";

struct KeyObject {
    std::string mFolder;
};

// The values of a key file while handles to it are open. Changes are kept here and written
// in one atomic replacement when the last handle closes, so a batch of values costs one
// write of the file rather than one per value.
struct OpenFile {
    std::vector<RegistryStore::Value> mValues;
    int mHandles = 0;
    bool mDirty = false;
};

std::mutex gMutex; // guards gOpen; one writer at a time within the process
std::map<std::string, OpenFile> gOpen;
std::mutex gKeysMutex;
std::set<KeyObject*> gKeys; // open keys, so that a stale or made-up handle is refused

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The existing entry of the folder whose name matches ignoring case, else the name itself.
std::string MatchComponent(const std::string& folder, const std::string& name) {
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) == 0) return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return name;
    std::string result = name;
    while (dirent* entry = readdir(dir)) {
        if (EqualNoCase(entry->d_name, name)) {
            result = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return result;
}

KeyObject* AsKey(HKEY key) {
    auto* object = reinterpret_cast<KeyObject*>(key);
    std::lock_guard<std::mutex> lock(gKeysMutex);
    return gKeys.count(object) ? object : nullptr;
}

std::string FileOf(const std::string& folder) {
    return folder + "/" + kFileName;
}

// Under gMutex. The first handle reads the file (another process may have written since
// the last one closed); a key made new starts empty and is written when its last handle
// closes.
HKEY NewKey(const std::string& folder, bool created) {
    OpenFile& open = gOpen[FileOf(folder)];
    if (open.mHandles++ == 0) {
        RegistryStore::RemoveStaleTemporaries(FileOf(folder));
        RegistryStore::Load(FileOf(folder), &open.mValues);
        open.mDirty = created;
    }
    auto* key = new KeyObject();
    key->mFolder = folder;
    std::lock_guard<std::mutex> lock(gKeysMutex);
    gKeys.insert(key);
    return reinterpret_cast<HKEY>(key);
}

// Under gMutex: the cached values of an open key.
OpenFile& Opened(const KeyObject* key) {
    return gOpen[FileOf(key->mFolder)];
}

// The folder of a key; false for a root we do not keep or a path that would leave the
// settings folder.
bool KeyFolder(HKEY root, const char* subKey, std::string* folder) {
    std::string base;
    if (root == HKEY_CURRENT_USER) {
        base = ConfigHomeFolder();
    } else if (KeyObject* parent = AsKey(root)) {
        base = parent->mFolder;
    } else {
        return false;
    }
    std::vector<std::string> parts;
    std::string text = subKey ? subKey : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find('/') != std::string::npos) return false;
        parts.push_back(part);
    }
    if (root == HKEY_CURRENT_USER && !parts.empty() && EqualNoCase(parts.front(), "SOFTWARE"))
        parts.erase(parts.begin());
    std::string path = base;
    for (const std::string& part : parts)
        path += "/" + MatchComponent(path, part);
    *folder = path;
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string folder;
    if (!KeyFolder(root, subKey, &folder)) return ERROR_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> lock(gMutex);
    const auto open = gOpen.find(FileOf(folder));
    if ((open == gOpen.end() || open->second.mHandles == 0) && !FileExists(FileOf(folder)))
        return ERROR_FILE_NOT_FOUND;
    *result = NewKey(folder, false);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string folder;
    if (!KeyFolder(root, subKey, &folder)) return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(gMutex);
    const auto open = gOpen.find(FileOf(folder));
    const bool existed = (open != gOpen.end() && open->second.mHandles > 0) || FileExists(FileOf(folder));
    *result = NewKey(folder, !existed);
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// The flush: the last handle of a key writes what changed. A failed write is reported once
// by the store; the values are lost, never half written.
LONG RegCloseKey(HKEY key) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> lock(gKeysMutex);
        gKeys.erase(object);
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const std::string file = FileOf(object->mFolder);
        OpenFile& open = gOpen[file];
        if (--open.mHandles <= 0) {
            if (open.mDirty) RegistryStore::Save(file, open.mValues);
            gOpen.erase(file);
        }
    }
    delete object;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    RegistryStore::Value value;
    value.mName = valueName ? valueName : "";
    value.mType = type;
    if (size) value.mData.assign(data, data + size);
    std::lock_guard<std::mutex> lock(gMutex);
    OpenFile& open = Opened(object);
    if (RegistryStore::Value* existing = RegistryStore::Find(open.mValues, value.mName)) {
        // The settings are written whole at every save, mostly as they were: a value as it
        // is leaves the file alone, and its flush to the disk unmade.
        if (existing->mName == value.mName && existing->mType == value.mType &&
            existing->mData == value.mData)
            return ERROR_SUCCESS;
        *existing = value;
    } else {
        open.mValues.push_back(value);
    }
    open.mDirty = true;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    RegistryStore::Value* value = RegistryStore::Find(Opened(object).mValues, valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->mType;
    DWORD needed = static_cast<DWORD>(value->mData.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, value->mData.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenFile& open = Opened(object);
    std::string name = valueName ? valueName : "";
    for (auto it = open.mValues.begin(); it != open.mValues.end(); ++it) {
        if (EqualNoCase(it->mName, name)) {
            open.mValues.erase(it);
            open.mDirty = true;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}
