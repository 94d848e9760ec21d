#pragma once

// Scripts as data: a named tree of commands, each one XML element of the script library
// ("animations.xml") or of a game data file. The process-wide script cache owns every script
// the library defines; a script is never erased or changed while the program runs, so a
// reference or a pointer into it stays valid: a script stored under a name already taken
// replaces the older one in the cache, and the older one is kept (an interpreter may be
// running it). Inserting and looking up take the cache's lock (the start-up screens look
// scripts up on the main thread while the loading thread reads the library); a script's
// commands are written only by its reader, before it enters the cache. A script's own asset
// tables are filled under a lock of their own, so loader threads may collect at once.

#include "engine/Assets.h"

#include <map>
#include <string>
#include <vector>

struct ScriptCommand {
    std::string mWord;                              // the element name
    std::map<std::string, std::string> mAttributes; // all attributes but "if" and "unless"
    std::string mIfText;
    std::string mUnlessText;
    std::vector<ScriptCommand> mChildren;
};

struct Script {
    std::string mName;
    std::string mSecond; // the second text of the record; the readers leave it empty
    std::vector<ScriptCommand> mCommands;
    AssetTables mAssets; // what the commands name, filled by the first collection
};

using ScriptVariables = std::map<std::string, std::string>;

// The cache entry of the name; an absent name is entered with an empty script.
Script& GetScript(const std::string& name);
// The cache entry, or null; never enters anything.
Script* FindScript(const std::string& name);
bool HasScript(const std::string& name);
// Enters the script in place of the entry of its name (the library's rule for a name defined
// twice); the script it replaces stays valid.
Script& StoreScript(Script script);
// Every name in the cache, in byte order.
std::vector<std::string> GetScriptNames();
// Empties the cache, deleting every script (tests and tools, while no script runs).
void ResetScripts();

// Adds the names of the images, sounds and voices the script uses to out. With variables,
// the walk substitutes them and nothing is cached; without, the script's own tables are
// filled at the first call and added to out at every call.
void CollectScriptAssets(Script& script, AssetTables& out, const ScriptVariables& variables = {});
// The same for the library script of that name; nothing when there is none.
void CollectScriptAssetsByName(const std::string& name, AssetTables& out,
                               const ScriptVariables& variables = {});
// The walk over a command list, setting out's collected flag; variables are updated by the
// words that define them.
void CollectScriptAssetsFromCommands(const std::vector<ScriptCommand>& commands, AssetTables& out,
                                     ScriptVariables& variables);

// Set union of each of the three name sets (the collected flag is left alone).
void AddAssetTables(AssetTables& target, const AssetTables& source);
