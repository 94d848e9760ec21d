#pragma once

// Reads "constants.xml" from "properties/" into the process-wide constant tables: integers,
// reals and colours by tag, and the ids of sounds, voices and music named by asset name
// (kept with the integers). Every element carries "tag"; a tag given again keeps the later
// value, and elements of other names are ignored.
//
// Constructed on the loading thread. Reload reads the file again in place of the tables'
// contents (a tag taken out of the file is gone). Entries are values and live until the
// program ends or the next reload.
// The main thread looks constants up while the loading thread is still filling the tables
// (button fades, the logging switch), so every entry is written, and every lookup made,
// under the tables' lock; the globals themselves are for single-threaded tests only.

#include "engine/Parser.h"
#include "graphics/Color.h"

#include <map>
#include <string>

extern std::map<std::string, int> gIntConstants;
extern std::map<std::string, float> gRealConstants;
extern std::map<std::string, Color> gColorConstants;

class Constants : public Parser {
public:
    Constants();

    void StartElement(const std::string& name) override;

    // Main thread. The tables change at once and completely, so no lookup sees half a file; a
    // file that cannot be read whole (missing, empty, malformed: reported as usual) keeps them
    // as they are.
    static void Reload();

    // Where "sound", "voice" and "music" elements find the id of the asset they name: the
    // asset tables, unless a test puts its own lookup here (null restores the tables). The
    // answer for a name that was never declared is 0.
    enum class AssetKind { Sound, Voice, Music };
    using AssetIdLookup = int (*)(AssetKind kind, const std::string& name);
    static void SetAssetIdLookup(AssetIdLookup lookup);

private:
    struct Staged;
    // Reads nothing: Reload parses into the staged tables.
    explicit Constants(Staged* staged) : mStaged(staged) {}

    static int AssetId(AssetKind kind, const std::string& name);

    Staged* mStaged = nullptr; // not owned; null: the entries go straight into the tables

    static AssetIdLookup sAssetIdLookup;
};

// The constant under the tag, or 0 for a tag never declared. A lookup never enters the tag,
// so it never writes to a table the loading thread may be filling; any thread may call it.
int GetConstantInt(const std::string& tag);
float GetConstantReal(const std::string& tag);
