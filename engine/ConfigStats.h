#pragma once

// Reads "config.xml" from "properties/" into the application (gKivoApp): the data version,
// the window title and the cursor hot spots (gCursorHotSpots, which the renderer's cursor
// code reads). Constructed once during start-up, on the main thread, before the window and
// the renderer exist.
//
// A "version" that differs from the stored data version means the content author changed
// the data's format: the data folder (profiles, sound cache) is deleted and the new version
// is stored at once, so the reset happens once. Only the program's own data folder is ever
// deleted.

#include "engine/Parser.h"

#include <string>

class ConfigStats : public Parser {
public:
    ConfigStats();

    void StartElement(const std::string& name) override;

    // The data folder is the program's own: an absolute path whose last two folders are the
    // company and the product, none of them "." or "..". Anything else is never deleted.
    static bool IsOwnDataFolder(const std::string& folder, const std::string& companyName,
                                const std::string& productName);

private:
    void ApplyDataVersion(int version);
};
