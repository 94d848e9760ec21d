/*
 * Puts font text on disk through the shared test helpers.
 */
#include "tests/graphics/FontTestSupport.h"

#include "tests/support/TestEnv.h"

std::string WriteFontFile(const std::string& text, const std::string& folder, const std::string& name) {
    static int counter = 0;
    // Calls without a folder ask for font1, then font2; a given folder leaves the counter alone.
    const std::string dir = folder.empty() ? MakeTestFolder("font" + std::to_string(++counter)) : folder;
    const std::string path = dir + "/" + name;
    WriteTestFile(path, text);
    return path;
}
