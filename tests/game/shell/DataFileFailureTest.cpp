// What every game-data reader does with a missing file and with a malformed one.
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/SceneStats.h"
#include "tests/game/shell/GameDataFixture.h"

#include <functional>

namespace {

// Constructing a stats object does the whole read and the results stay in globals, so the row's
// last function can still inspect them once that object is gone.
struct Reader {
    const char* file; // below "properties/", or beside it with a leading '/'
    std::function<void()> read;
    // A file whose second element is read and whose third line breaks the XML.
    const char* malformed;
    std::function<bool()> keptTheFirstPart;
};

const Reader kReaders[] = {
    {"game.xml", [] { GameStats stats; },
     "<game><character name=\"a\"/>\n<x>\n</y>\n<character name=\"b\"/></game>",
     [] { return gCharacterNames == std::vector<std::string>{"a"}; }},
    {"scenes.xml", [] { SceneStats stats(false); },
     "<scenes><scene name=\"a\"/>\n<x>\n</y>\n<scene name=\"b\"/></scenes>",
     [] { return gSceneDefinitions.size() == 1 && FindSceneDefinition("a"); }},
    {"hiddenobject.xml", [] { HiddenObjectStats stats(false); },
     "<scenes><scene background=\"a\"><scene-instance name=\"i\"/>\n<x>\n</y>\n<scene/></scenes>",
     [] { return gHiddenObjectDefinitions.size() == 1 && FindHiddenObjectScene("i"); }},
    {"minigames.xml", [] { MinigameStats stats(false); },
     "<scenes><scene name=\"a\"/>\n<x>\n</y>\n<scene name=\"b\"/></scenes>",
     [] { return gMinigameDefinitions.size() == 1 && FindMinigameScene("a"); }},
    {"minigame-scripts.xml", [] { MinigameScriptStats stats; },
     "<minigames><minigame name=\"a\"><c/>\n<x>\n</y>\n<minigame name=\"b\"/></minigames>",
     [] { return gMinigameScripts.size() == 1 && FindMinigameScript("a")->mCommands.size() == 3; }},
    {"localization.xml", [] { MyLocalization texts; },
     "<l><id tag=\"a\" value=\"A\"/>\n<x>\n</y>\n<id tag=\"b\"/></l>",
     [] { return gLocalizedTexts.count("a") && !gLocalizedTexts.count("b"); }},
    {"/localization-extras.xml", [] { MyLocalization texts; },
     "<l><id tag=\"a\" value=\"A\"/>\n<x>\n</y>\n<id tag=\"b\"/></l>",
     [] { return gLocalizedTexts.count("a") && !gLocalizedTexts.count("b"); }},
};

} // namespace

TEST(GameDataFiles, AMissingFileIsSilentAndAMalformedOneIsReportedOnceWithItsLineKeepingWhatCameBefore) {
    for (const Reader& reader : kReaders) {
        {
            // No files are listed, so the reader finds none. The braces end this fixture before
            // the next one is built.
            GameDataFixture data("data-file-missing", {});
            EXPECT_EQ(data.Errors(reader.read), "") << reader.file;
        }
        GameDataFixture data("data-file-malformed", {{reader.file, reader.malformed}});
        // The leading slash is dropped from the expected path: "/localization-extras.xml" gives
        // "localization-extras.xml", while "game.xml" gives "properties/game.xml".
        const std::string path =
            reader.file[0] == '/' ? std::string(reader.file + 1) : std::string("properties/") + reader.file;
        // Comparing the whole text also catches a second report, which would make the string
        // longer.
        EXPECT_EQ(data.Errors(reader.read),
                  "FATAL ERROR: End 'y' Doesn't Match Start 'x' on Line 3 in File '" + path + "'\n")
            << reader.file;
        EXPECT_TRUE(reader.keptTheFirstPart()) << reader.file;
    }
}
