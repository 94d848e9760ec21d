#include "tools/game-data/GameDataCheck.h"

#include "base/Utilities.h"
#include "base/XMLParser.h"
#include "engine/Parser.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameDefinitions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

const char* const kFolder = "properties/";

// The game's data files after the script library, in the order the game reads them.
const char* const kDataFiles[] = {"game.xml",   "hiddenobject.xml", "minigames.xml", "minigame-scripts.xml",
                                  "scenes.xml", "localization.xml"};

// The files whose root "scenes" element counts their "scene" elements for the loading bar.
bool HasSceneCount(const std::string& name) {
    return name == "scenes.xml" || name == "hiddenobject.xml" || name == "minigames.xml";
}

std::string Path(const std::string& name) {
    return kFolder + name;
}

} // namespace

std::string GameDataCheck::Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void GameDataCheck::Report(const std::string& file, const std::string& text) {
    mProblems.push_back(file + ": " + text);
}

void GameDataCheck::CheckFiles() {
    std::error_code error;
    if (!std::filesystem::is_directory(kFolder, error)) {
        Report(kFolder, "the folder is missing");
        for (const char* name : kDataFiles)
            mUnread.insert(name);
        mUnread.insert("animations.xml");
        return;
    }
    // The library's files as the engine follows them: each included file after the one that
    // names it, and a file named again read once.
    std::vector<std::string> library = {"animations.xml"};
    for (size_t i = 0; i < library.size(); ++i) {
        const auto end = library.begin() + static_cast<std::ptrdiff_t>(i);
        // A copy: the list grows while the file is read.
        const std::string name = library[i];
        if (std::find(library.begin(), end, name) == end) CheckFile(name, &library);
    }
    for (const char* name : kDataFiles)
        CheckFile(name, nullptr);
}

void GameDataCheck::CheckFile(const std::string& name, std::vector<std::string>* includes) {
    XMLParser xml;
    if (!xml.OpenFile(Path(name))) {
        Report(Path(name), "the file is missing");
        mUnread.insert(name);
        return;
    }
    XMLElement element;
    bool hasRoot = false;
    bool hasCount = false;
    int count = 0;
    int scenes = 0;
    const auto attribute = [&element](const char* attributeName) -> const std::string* {
        const auto found = element.mAttributes.find(attributeName);
        return found == element.mAttributes.end() ? nullptr : &found->second;
    };
    while (xml.NextElement(&element)) {
        if (element.mType != XMLElement::kStart) continue;
        if (element.mName == "include" && includes != nullptr) {
            // The engine skips an include that leaves the content folder; so does this.
            const std::string* file = attribute("file");
            if (file != nullptr && StaysBelowFolder(*file)) includes->push_back(*file);
        } else if (element.mName == "scenes" && !hasRoot) {
            hasRoot = true;
            const std::string* value = attribute("count");
            hasCount = value != nullptr;
            if (hasCount) count = StrToInt(*value);
        } else if (element.mName == "scene") {
            ++scenes;
        }
    }
    if (xml.HasFailed()) {
        // Its syntax error is the reader's to report, as the game's loading reports it.
        mUnread.insert(name);
        return;
    }
    if (xml.EndedInsideElement()) {
        const std::string& open = xml.GetSection();
        const size_t slash = open.rfind('/');
        Report(Path(name), "the file ends inside the element " +
                               Quote(slash == std::string::npos ? open : open.substr(slash + 1)));
        // The scenes after the cut are missing from the count too: that is the same fault.
        mUnread.insert(name);
        return;
    }
    if (!HasSceneCount(name)) return;
    if (!hasCount && scenes > 0)
        Report(Path(name),
               "\"count\" is missing, and the file holds " + std::to_string(scenes) + " \"scene\" elements");
    else if (hasCount && count != scenes)
        Report(Path(name), "\"count\" is " + std::to_string(count) + ", but the file holds " +
                               std::to_string(scenes) + " \"scene\" elements");
}

void GameDataCheck::CheckReferences() {
    const std::string game = Path("game.xml");
    if (WasRead("game.xml")) {
        for (const auto& [name, item] : gItemDefinitions)
            for (const RecipeComponent& part : item.mRecipe)
                if (FindItemDefinition(part.mName) == nullptr)
                    Report(game,
                           "item " + Quote(name) + ": the recipe part " + Quote(part.mName) + " is no item");
    }

    if (WasRead("game.xml")) {
        for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions)
            for (const HiddenObjectInstance& instance : picture.mInstances)
                if (!instance.mActivationItem.empty() &&
                    FindItemDefinition(instance.mActivationItem) == nullptr)
                    Report(Path("hiddenobject.xml"), "scene-instance " + Quote(instance.mName) +
                                                         ": the activation-item " +
                                                         Quote(instance.mActivationItem) + " is no item");
    }

    const std::string minigames = Path("minigames.xml");
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        const std::string subject = "minigame " + Quote(record.mName);
        if (!IsMinigameType(record.mMinigame))
            Report(minigames, subject + ": " + Quote(record.mMinigame) + " is no minigame type");
        if (WasRead("minigame-scripts.xml") && FindMinigameScript(record.mName) == nullptr)
            Report(minigames, subject + ": minigame-scripts.xml holds no script of its name");
        if (!record.mNextMinigame.empty() && FindMinigameScene(record.mNextMinigame) == nullptr)
            Report(minigames,
                   subject + ": the next-minigame " + Quote(record.mNextMinigame) + " is no minigame");
        CheckEntities(minigames, subject, record.mEntities);
    }

    const std::string scenes = Path("scenes.xml");
    for (const SceneRecord& scene : gSceneDefinitions) {
        const std::string subject = "scene " + Quote(scene.mName);
        for (const SceneStateRecord& state : scene.mStates)
            if (!state.mMinigame.empty() && WasRead("minigames.xml") &&
                FindMinigameScene(state.mMinigame) == nullptr)
                Report(scenes, subject + ", scene-state " + Quote(state.mName) + ": " +
                                   Quote(state.mMinigame) + " is no minigame");
        CheckEntities(scenes, subject, scene.mEntities);
    }
}

void GameDataCheck::CheckEntities(const std::string& file, const std::string& owner,
                                  const std::vector<SceneEntity>& entities) {
    for (const SceneEntity& entity : entities) {
        const std::string subject = owner +
                                    (entity.mType == SceneEntity::kTrigger ? ", trigger " : ", object ") +
                                    Quote(entity.Name());
        const auto check = [&](const EntityState& state) {
            for (const Interaction& interaction : state.mInteractions)
                CheckInteraction(file, subject + ", state " + Quote(state.mName), interaction);
        };
        if (entity.mType == SceneEntity::kTrigger)
            std::for_each(entity.mTriggerStates.begin(), entity.mTriggerStates.end(), check);
        else
            std::for_each(entity.mObjectStates.begin(), entity.mObjectStates.end(), check);
    }
}

void GameDataCheck::CheckInteraction(const std::string& file, const std::string& subject,
                                     const Interaction& interaction) {
    // Without an action text no action type does anything.
    const std::string& action = interaction.mAction;
    if (action.empty()) return;
    const std::string what = subject + ": action-type " + std::to_string(interaction.mActionType) + ": ";
    switch (interaction.mActionType) {
    case 0:
    case 11:
        if (WasRead("scenes.xml") && FindSceneDefinition(action) == nullptr)
            Report(file, what + Quote(action) + " is no scene");
        break;
    case 1:
        if (WasRead("hiddenobject.xml") && FindHiddenObjectScene(action) == nullptr)
            Report(file, what + Quote(action) + " is no hidden-object screen");
        break;
    case 2:
        if (WasRead("minigames.xml") && FindMinigameScene(action) == nullptr)
            Report(file, what + Quote(action) + " is no minigame");
        break;
    case 3:
    case 4:
    case 5:
        // The dialogs name their character by its place in game.xml's list.
        if (WasRead("game.xml") && FindCharacterName(interaction.mCharacter) == nullptr)
            Report(file, what + "the character " + std::to_string(interaction.mCharacter) +
                             " is not one of the " + std::to_string(gCharacterNames.size()) + " of game.xml");
        break;
    default:
        break;
    }
}
