#include "engine/Script.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

namespace {

std::mutex gScriptLock;
// Every script lives on the heap and keeps its address; one that a later definition replaces
// is kept aside, since an interpreter may be running it.
std::map<std::string, std::unique_ptr<Script>>& Cache() {
    static std::map<std::string, std::unique_ptr<Script>> cache;
    return cache;
}
std::vector<std::unique_ptr<Script>>& Replaced() {
    static std::vector<std::unique_ptr<Script>> replaced;
    return replaced;
}

// Guards the scripts' own asset tables: the loader threads may collect one script at once.
std::mutex gAssetsLock;

// The scripts the current walk is inside of, each with the variables it was entered with: a
// script that reaches itself again with the same variables (through "call", "play" or
// "overlay") would otherwise be walked without end, and walking it again adds no new name.
struct WalkStep {
    const Script* mScript;
    const ScriptVariables* mVariables;
};
thread_local std::vector<WalkStep> tWalkPath;

class WalkGuard {
public:
    WalkGuard(const Script* script, const ScriptVariables* variables) {
        tWalkPath.push_back({script, variables});
    }
    ~WalkGuard() { tWalkPath.pop_back(); }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
};

// Variables that change at every turn of a cycle are stopped by the depth.
constexpr size_t kMaxWalkDepth = 64;

// The lowest place on the walk path at which the guard cut the walk below it (a script met
// again there), or -1 when the depth cut it: a walk is whole when every cut inside it met a
// script at or below its own place, whose names that walk collects anyway. Only a whole walk
// is kept as a script's own table.
constexpr int kNoCut = std::numeric_limits<int>::max();
thread_local int tLowestCut = kNoCut;

bool IsOnWalkPath(const Script* script, const ScriptVariables& variables) {
    if (tWalkPath.size() >= kMaxWalkDepth) {
        tLowestCut = -1;
        return true;
    }
    for (size_t i = 0; i < tWalkPath.size(); ++i) {
        if (tWalkPath[i].mScript == script && *tWalkPath[i].mVariables == variables) {
            tLowestCut = std::min(tLowestCut, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

const std::string& Resolve(const ScriptVariables& variables, const std::string& text) {
    const auto found = variables.find(text);
    return found == variables.end() ? text : found->second;
}

const std::string& AttributeText(const ScriptCommand& command, const char* name) {
    static const std::string kEmpty;
    const auto found = command.mAttributes.find(name);
    return found == command.mAttributes.end() ? kEmpty : found->second;
}

bool Has(const ScriptCommand& command, const char* name) {
    return command.mAttributes.count(name) != 0;
}

// The attributes but the excluded ones, resolved: the variables a "play" or an "overlay"
// hands to the script it starts.
ScriptVariables PassedVariables(const ScriptCommand& command, const ScriptVariables& variables,
                                std::initializer_list<const char*> excluded) {
    ScriptVariables passed;
    for (const auto& [name, value] : command.mAttributes) {
        bool skip = false;
        for (const char* word : excluded)
            skip = skip || name == word;
        if (!skip) passed[name] = Resolve(variables, value);
    }
    return passed;
}

void CollectNamed(const std::string& name, AssetTables& out, const ScriptVariables& variables) {
    if (Script* script = FindScript(name)) CollectScriptAssets(*script, out, variables);
}

void CollectCommand(const ScriptCommand& command, AssetTables& out, ScriptVariables& variables) {
    const std::string& word = command.mWord;
    if (word == "define") {
        for (const auto& [name, value] : command.mAttributes)
            variables[name] = Resolve(variables, value);
    } else if (word == "call" && Has(command, "animation")) {
        for (const auto& [name, value] : command.mAttributes)
            if (name != "animation") variables[name] = Resolve(variables, value);
        CollectNamed(Resolve(variables, AttributeText(command, "animation")), out, variables);
    } else if (word == "play" && Has(command, "animation")) {
        const ScriptVariables passed =
            PassedVariables(command, variables, {"id", "animation", "x", "y", "depth", "same-layer"});
        CollectNamed(Resolve(variables, AttributeText(command, "animation")), out, passed);
    } else if (word == "overlay" && Has(command, "animation")) {
        const ScriptVariables passed = PassedVariables(command, variables, {"id", "animation"});
        CollectNamed(Resolve(variables, AttributeText(command, "animation")), out, passed);
    } else if (word == "add" && Has(command, "button") && Has(command, "type")) {
        const std::string& type = Resolve(variables, AttributeText(command, "type"));
        for (const char* state : {"Up", "Over", "Down", "Disabled"})
            out.mImages.insert(type + state);
    } else if (Has(command, "image") &&
               Assets::IsDeferredImage(Resolve(variables, AttributeText(command, "image")))) {
        out.mImages.insert(Resolve(variables, AttributeText(command, "image")));
    } else if (word == "sound" || word == "start-soundloop") {
        out.mSounds.insert(Resolve(variables, AttributeText(command, "name")));
    } else if (word == "voice") {
        out.mVoices.insert(Resolve(variables, AttributeText(command, "name")));
    }
    if (!command.mChildren.empty()) CollectScriptAssetsFromCommands(command.mChildren, out, variables);
}

} // namespace

Script& GetScript(const std::string& name) {
    std::lock_guard<std::mutex> lock(gScriptLock);
    std::unique_ptr<Script>& entry = Cache()[name];
    if (!entry) {
        entry = std::make_unique<Script>();
        entry->mName = name;
    }
    return *entry;
}

Script* FindScript(const std::string& name) {
    std::lock_guard<std::mutex> lock(gScriptLock);
    const auto found = Cache().find(name);
    return found == Cache().end() ? nullptr : found->second.get();
}

bool HasScript(const std::string& name) {
    return FindScript(name) != nullptr;
}

Script& StoreScript(Script script) {
    auto stored = std::make_unique<Script>(std::move(script));
    std::lock_guard<std::mutex> lock(gScriptLock);
    std::unique_ptr<Script>& entry = Cache()[stored->mName];
    if (entry) Replaced().push_back(std::move(entry));
    entry = std::move(stored);
    return *entry;
}

void ResetScripts() {
    std::lock_guard<std::mutex> lock(gScriptLock);
    Cache().clear();
    Replaced().clear();
}

std::vector<std::string> GetScriptNames() {
    std::lock_guard<std::mutex> lock(gScriptLock);
    std::vector<std::string> names;
    names.reserve(Cache().size());
    for (const auto& [name, script] : Cache())
        names.push_back(name);
    return names;
}

void AddAssetTables(AssetTables& target, const AssetTables& source) {
    target.mImages.insert(source.mImages.begin(), source.mImages.end());
    target.mSounds.insert(source.mSounds.begin(), source.mSounds.end());
    target.mVoices.insert(source.mVoices.begin(), source.mVoices.end());
}

void CollectScriptAssetsFromCommands(const std::vector<ScriptCommand>& commands, AssetTables& out,
                                     ScriptVariables& variables) {
    out.mCollected = true;
    for (const ScriptCommand& command : commands)
        CollectCommand(command, out, variables);
}

void CollectScriptAssets(Script& script, AssetTables& out, const ScriptVariables& variables) {
    if (!variables.empty()) {
        if (IsOnWalkPath(&script, variables)) return;
        WalkGuard guard(&script, &variables);
        ScriptVariables walkVariables = variables;
        CollectScriptAssetsFromCommands(script.mCommands, out, walkVariables);
        return;
    }
    static const ScriptVariables kNone;
    AssetTables own;
    {
        std::lock_guard<std::mutex> lock(gAssetsLock);
        if (script.mAssets.mCollected) own = script.mAssets;
    }
    bool whole = true;
    if (!own.mCollected && !IsOnWalkPath(&script, kNone)) {
        // Walked outside the lock: the walk collects the scripts it reaches in turn.
        const int place = static_cast<int>(tWalkPath.size());
        const int outerCut = tLowestCut;
        tLowestCut = kNoCut;
        {
            WalkGuard guard(&script, &kNone);
            ScriptVariables none;
            CollectScriptAssetsFromCommands(script.mCommands, own, none);
        }
        whole = tLowestCut >= place;
        tLowestCut = std::min(outerCut, tLowestCut);
        if (whole) {
            std::lock_guard<std::mutex> lock(gAssetsLock);
            if (!script.mAssets.mCollected) script.mAssets = own;
        }
    }
    // A table cut short is handed on, but not kept: a walk from elsewhere collects it whole.
    if (&out != &script.mAssets || !whole) AddAssetTables(out, own);
}

void CollectScriptAssetsByName(const std::string& name, AssetTables& out, const ScriptVariables& variables) {
    CollectNamed(name, out, variables);
}
