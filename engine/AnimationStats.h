#pragma once

// Reads the script library: "animations.xml" under "properties/" and every file an
// "include" element names, each completely before the next, into the script cache. Every
// "animation" element is one script (a name defined again replaces the earlier commands);
// every other element inside one is a command, its children nested. Text is ignored.
// Count-only reading just counts the "animation" elements, for the loading bar; the full
// reading steps the loading bar (StepLoadingProgress) once per script. An include that names
// a file outside the content folder is skipped with a log line.
//
// Built on the loading thread (and once, counting, on the main thread before it starts).

#include "engine/Parser.h"
#include "engine/ScriptBuilder.h"

#include <string>
#include <vector>

class AnimationStats : public Parser {
public:
    explicit AnimationStats(bool countOnly);

    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;

    bool mCountOnly;
    int mCount = 0;
    std::vector<std::string> mFiles;

private:
    ScriptBuilder mBuilder;
};
