// The registry functions over RegistryStore files.

#include "platform/win32/RegistryStore.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReg.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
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

std::mutex gMutex; // one writer at a time within the process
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

HKEY NewKey(const std::string& folder) {
    auto* key = new KeyObject();
    key->mFolder = folder;
    std::lock_guard<std::mutex> lock(gKeysMutex);
    gKeys.insert(key);
    return reinterpret_cast<HKEY>(key);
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
    if (!FileExists(folder + "/" + kFileName)) return ERROR_FILE_NOT_FOUND;
    *result = NewKey(folder);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string folder;
    if (!KeyFolder(root, subKey, &folder)) return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(gMutex);
    std::string file = folder + "/" + kFileName;
    bool existed = FileExists(file);
    if (!existed && !RegistryStore::Save(file, {})) return ERROR_ACCESS_DENIED;
    *result = NewKey(folder);
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> lock(gKeysMutex);
        gKeys.erase(object);
    }
    delete object;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    std::string file = object->mFolder + "/" + kFileName;
    // Read again first: another key handle, or another process, may have written since.
    std::vector<RegistryStore::Value> values;
    RegistryStore::Load(file, &values);
    RegistryStore::Value value;
    value.mName = valueName ? valueName : "";
    value.mType = type;
    if (size) value.mData.assign(data, data + size);
    if (RegistryStore::Value* existing = RegistryStore::Find(values, value.mName))
        *existing = value;
    else
        values.push_back(value);
    return RegistryStore::Save(file, values) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    KeyObject* object = AsKey(key);
    if (!object) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::vector<RegistryStore::Value> values;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        RegistryStore::Load(object->mFolder + "/" + kFileName, &values);
    }
    RegistryStore::Value* value = RegistryStore::Find(values, valueName ? valueName : "");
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
    std::string file = object->mFolder + "/" + kFileName;
    std::vector<RegistryStore::Value> values;
    RegistryStore::Load(file, &values);
    std::string name = valueName ? valueName : "";
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (EqualNoCase(it->mName, name)) {
            values.erase(it);
            return RegistryStore::Save(file, values) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}
