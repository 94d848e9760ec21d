#pragma once

// A content folder for one test: the data files go below "properties/" (the extras file
// beside it), the working folder is the content folder while the fixture lives, and the
// game's tables and the script cache start and end empty.

#include "engine/Localization.h"
#include "engine/Script.h"
#include "framework/KivoAppBase.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/SceneDefinitions.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

inline void ClearGameTables() {
    gCharacterNames.clear();
    gItemDefinitions.clear();
    ClearScenes();
    ClearHiddenObjectScenes();
    ClearMinigameScenes();
    ClearMinigameScripts();
    gLocalizedTexts.clear();
    ResetScripts();
}

class GameDataFixture {
public:
    // Names ending in ".xml" go below "properties/" unless they start with '/', which puts
    // them in the content folder itself.
    GameDataFixture(const std::string& test, const std::map<std::string, std::string>& files)
        : mFolder(MakeTestFolder(test)) {
        for (const auto& [name, text] : files) {
            const std::string path = name[0] == '/' ? mFolder + name : mFolder + "/properties/" + name;
            EXPECT_TRUE(WriteTestFile(path, text));
        }
        ClearGameTables();
        mIn = std::make_unique<InFolder>(mFolder);
    }
    ~GameDataFixture() {
        mIn.reset();
        ClearGameTables();
    }

    // Runs the reading with the fatal-error box on standard error, and answers what it showed.
    template <typename Read> std::string Errors(Read read) {
        KivoAppBase app;
        testing::internal::CaptureStderr();
        read();
        return testing::internal::GetCapturedStderr();
    }

    std::string mFolder;

private:
    std::unique_ptr<InFolder> mIn;
};

// How many times the text holds the word.
inline int Occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}
