/*
 * Holds the loaded game data against itself and against the names the code uses, and gathers each
 * mismatch as one line of text in mProblems. CheckFiles reads the XML files raw, judging whether
 * they are there, complete and counted right, and notes in mUnread those it could not read.
 * CheckReferences and CheckCodeNames then walk the global records the game's own loading has
 * filled. They ask WasRead before they call a name missing, so one unreadable file does not bring
 * a report for each name that points into it. That is why CheckFiles has to run first and the
 * records have to be loaded before the other two.
 */
#include "tools/game-data/GameDataCheck.h"

#include "base/Utilities.h"
#include "base/XMLParser.h"
#include "engine/Animator.h"
#include "engine/Localization.h"
#include "engine/Parser.h"
#include "game/effects/LoadingTransition.h"
#include "game/minigames/PuzzleCels.h"
#include "game/minigames/PuzzleEntities.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/GameStats.h"
#include "game/shell/GameTexts.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/SceneMenu.h"
#include "tools/game-data/IdleDropCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// The slash belongs to the value, because Path only puts the file name behind it.
const char* const kFolder = "properties/";

// The drops that take a use and change nothing beyond the plain ones (IdleDropCheck).
const char* const kIdleDrops = "idle-drops";

// The game's data files after the script library, in the order the game reads them.
const char* const kDataFiles[] = {"game.xml",   "hiddenobject.xml", "minigames.xml", "minigame-scripts.xml",
                                  "scenes.xml", "localization.xml"};

// The files whose root "scenes" element counts their "scene" elements for the loading bar.
bool HasSceneCount(const std::string& name) {
    return name == "scenes.xml" || name == "hiddenobject.xml" || name == "minigames.xml";
}

// The result serves both to open the file and as the file's name at the head of a report line.
std::string Path(const std::string& name) {
    return kFolder + name;
}

using CommandTest = std::function<bool(const ScriptCommand&)>;

// Whether a command of the list, or of a library script it calls, passes the test; each called
// script is walked once, so a script that calls itself ends the walk.
bool AnyCommand(const std::vector<ScriptCommand>& commands, const CommandTest& test,
                std::set<std::string>& walked) {
    // Depth first: a command, then its children, then the script it calls. The first command that
    // passes ends the whole walk, so a test that returns false throughout turns this into a plain
    // visit of each command reached, which CheckNamedScripts makes use of.
    for (const ScriptCommand& command : commands) {
        if (test(command)) return true;
        // Children share the set of walked scripts with the outer list, so a script called both
        // inside a block and after it is walked just once.
        if (AnyCommand(command.mChildren, test, walked)) return true;
        const auto called = command.mAttributes.find("animation");
        if (command.mWord != "call" || called == command.mAttributes.end()) continue;
        // The name goes into the set before its script is walked; marking it afterwards would let
        // a loop run forever. The starting list has no name here: if A's commands are passed in, A
        // calls B and B calls A, then A is walked a second time, and the walk ends at its call of
        // B.
        if (!walked.insert(called->second).second) continue;
        // A call of a script the library lacks adds no commands and is not reported from here.
        if (const Script* script = FindScript(called->second); script != nullptr)
            if (AnyCommand(script->mCommands, test, walked)) return true;
    }
    return false;
}

// Each question starts with an empty set. A set kept from an earlier search would hide the scripts
// that search had already been through.
bool AnyCommand(const std::vector<ScriptCommand>& commands, const CommandTest& test) {
    std::set<std::string> walked;
    return AnyCommand(commands, test, walked);
}

// The message is compared exactly as written in the data. A signal sent by a called library script
// counts too, since AnyCommand follows calls.
bool Sends(const std::vector<ScriptCommand>& commands, const std::string& signal) {
    return AnyCommand(commands, [&signal](const ScriptCommand& command) {
        const auto message = command.mAttributes.find("message");
        return command.mWord == "signal" && message != command.mAttributes.end() && message->second == signal;
    });
}

bool HasWord(const std::vector<ScriptCommand>& commands, const std::string& word) {
    return AnyCommand(commands, [&word](const ScriptCommand& command) { return command.mWord == word; });
}

// The words that hold a script until time passes or something happens; a "pause" of a time that
// is no positive number read as written waits too, since a variable may give it one.
bool Waits(const std::vector<ScriptCommand>& commands) {
    return AnyCommand(commands, [](const ScriptCommand& command) {
        static const std::set<std::string> kWaits = {
            "wait",     "wait-for-animations", "persist", "click", "notice-menu",
            "wait-for", "wait-for-animation"};
        if (kWaits.count(command.mWord) != 0) return true;
        if (command.mWord != "pause") return false;
        // A pause without a "time" does not count as waiting. With one, "0.5" waits and "0" does
        // not, while a text that ParseDouble refuses counts as waiting.
        const auto time = command.mAttributes.find("time");
        double seconds = 0;
        return time != command.mAttributes.end() && (!ParseDouble(time->second, &seconds) || seconds > 0);
    });
}

// The library script a name gives, or null for none (an empty entry is none).
const Script* LibraryScript(const std::string& name) {
    // Because an entry without commands comes back as null, the reports that say a script "is not
    // in the library" also cover one that is there but empty.
    const Script* script = FindScript(name);
    return script != nullptr && !script->mCommands.empty() ? script : nullptr;
}

// The value of the attribute on the first command of the minigame's script; empty when either is
// missing.
std::string FirstAttribute(const MinigameScript* script, const std::string& attribute) {
    // Callers can't tell a missing script, a missing attribute and an attribute written empty
    // apart: all three give the empty text.
    if (script == nullptr || script->mCommands.empty()) return "";
    const auto found = script->mCommands.front().mAttributes.find(attribute);
    return found == script->mCommands.front().mAttributes.end() ? "" : found->second;
}

// The commands of the minigame's script that name something through the attribute, each with
// the name: the commands of the word, or only the first command when the word is empty. An empty
// name names nothing.
void ForEachNamed(const MinigameScript* script, const std::string& word, const std::string& attribute,
                  const std::function<void(const ScriptCommand&, const std::string&)>& visit) {
    if (script == nullptr) return;
    // Only the top level of the script is visited. Unlike AnyCommand, this goes neither into
    // children nor into called scripts.
    for (size_t i = 0; i < script->mCommands.size(); ++i) {
        const ScriptCommand& command = script->mCommands[i];
        // With an empty word just index 0 gets past this line; with a word, each command of that
        // word does.
        if (word.empty() ? i != 0 : command.mWord != word) continue;
        const auto named = command.mAttributes.find(attribute);
        if (named != command.mAttributes.end() && !named->second.empty()) visit(command, named->second);
    }
}

// How a report names such a command: its minigame, its word (none for the first) and the attribute.
std::string NamedSubject(const std::string& minigame, const std::string& word, const std::string& attribute) {
    return "minigame " + GameDataCheck::Quote(minigame) + ", " +
           (word.empty() ? std::string() : GameDataCheck::Quote(word) + " ") + "attribute " +
           GameDataCheck::Quote(attribute);
}

// The entity of the minigame's own record of that name, or null.
const SceneEntity* FindEntity(const MinigameSceneRecord& record, const std::string& name) {
    for (const SceneEntity& entity : record.mEntities)
        if (entity.Name() == name) return &entity;
    return nullptr;
}

// The cels of every image assets.xml declares, read as the engine reads its image records (an
// alias shows its image's); a later record of a name replaces an earlier one, as in the game.
struct ImageCels : Parser {
    // The base class calls StartElement while LoadFile runs. That reaches the override below even
    // from a constructor, since both maps and the base already exist by then. Aliases are resolved
    // only after the whole file is read, so an alias may stand before its image. An alias of an
    // unknown image gets no entry and so counts as missing itself.
    ImageCels() {
        LoadFile("assets.xml");
        for (const auto& [alias, image] : mAliases) {
            const auto found = mCels.find(image);
            if (found != mCels.end()) mCels[alias] = found->second;
        }
    }
    void StartElement(const std::string& name) override {
        // A missing "cols" or "rows" counts as 1, so a plain image has 1 cel and one of 4 by 3 has
        // 12. The product is taken as long long so that two large ints do not overflow. A negative
        // product becomes 0, which leaves the image without any valid cel.
        if (name == "image")
            mCels[GetAttribute("name")] =
                std::max(0LL, static_cast<long long>(GetAttributeIntDefault("cols", 1)) *
                                  GetAttributeIntDefault("rows", 1));
        else if (name == "alias" && HasAttribute("image"))
            mAliases[GetAttribute("name")] = GetAttribute("image");
    }

    // The number of cels by name, for images and, once the constructor is done, for resolved
    // aliases as well.
    std::map<std::string, long long> mCels;
    // The image each alias names, kept until the end of the file because the image may come later.
    std::map<std::string, std::string> mAliases;
};

// An item the game can hand over: one of game.xml, or one without a definition (whose button
// shows how many are held) that assets.xml gives an icon.
bool IsItem(const std::string& name) {
    // A defined item needs no look at assets.xml. The first name without a definition makes the
    // static below read that file, once for the whole run; "key" then counts as an item if an
    // image or alias "icon_key" exists.
    if (FindItemDefinition(name) != nullptr) return true;
    static const ImageCels images;
    return images.mCels.count("icon_" + name) != 0;
}

// The types whose minigame leaves for a scene when it ends, never for a next minigame.
bool LeavesForAScene(const std::string& type) {
    return type == "scene-portal" || type == "interpreter" || type == "tornado";
}

// Every effect the game data can apply, with the file and the record it comes from.
struct NamedEffect {
    std::string file;
    std::string subject;
    // Points into the global records and owns nothing, so a list of these is good only as long as
    // those records are not changed or reloaded.
    const EntityEffect* effect;
};

// Appends to the list and leaves what is already in it, so AllEffects can gather from several
// sources into one.
void EntityEffects(const std::string& file, const std::string& owner,
                   const std::vector<SceneEntity>& entities, std::vector<NamedEffect>& out) {
    for (const SceneEntity& entity : entities) {
        const std::string subject = owner +
                                    (entity.mType == SceneEntity::kTrigger ? ", trigger " : ", object ") +
                                    GameDataCheck::Quote(entity.Name());
        // Takes the part that trigger states and object states have in common, so one function
        // serves both lists. The address of the effect is stored, which is why the states must be
        // passed by reference the whole way down.
        const auto add = [&](const EntityState& state) {
            for (const Interaction& interaction : state.mInteractions)
                for (const EntityEffect& effect : interaction.mEffects)
                    out.push_back({file, subject + ", state " + GameDataCheck::Quote(state.mName), &effect});
        };
        // An entity carries a list for each kind of state, and its type tells which one to read.
        if (entity.mType == SceneEntity::kTrigger)
            std::for_each(entity.mTriggerStates.begin(), entity.mTriggerStates.end(), add);
        else
            std::for_each(entity.mObjectStates.begin(), entity.mObjectStates.end(), add);
    }
}

// The list is built anew at each call. A check that searches it for many records takes it once
// before its loop.
std::vector<NamedEffect> AllEffects() {
    std::vector<NamedEffect> out;
    for (const SceneRecord& scene : gSceneDefinitions)
        EntityEffects(Path("scenes.xml"), "scene " + GameDataCheck::Quote(scene.mName), scene.mEntities, out);
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        const std::string subject = "minigame " + GameDataCheck::Quote(record.mName);
        // The record's own effects belong to the minigame as a whole and are applied when it
        // completes; those on its entities are added after them.
        for (const EntityEffect& effect : record.mEffects)
            out.push_back({Path("minigames.xml"), subject, &effect});
        EntityEffects(Path("minigames.xml"), subject, record.mEntities, out);
    }
    for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions)
        for (const HiddenObjectInstance& instance : picture.mInstances)
            for (const EntityEffect& effect : instance.mEffects)
                out.push_back({Path("hiddenobject.xml"),
                               "scene-instance " + GameDataCheck::Quote(instance.mName), &effect});
    return out;
}

} // namespace

// Keeps a problem on one line and makes odd characters visible: a quote gets a backslash, a line
// break becomes \n written out, and a tab becomes \x09.
std::string GameDataCheck::Quote(const std::string& text) {
    std::string out = "\"";
    // The bytes are taken as unsigned so that those of UTF-8 letters, 0x80 and up, pass unchanged.
    // As a signed char they would be negative, fall below 0x20 and come out as hex.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            // Four characters and the closing zero are written, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Problems reported through this form carry no rule name and can't be skipped.
void GameDataCheck::Report(const std::string& file, const std::string& text) {
    mProblems.push_back(file + ": " + text);
}

// Ends the line with the rule's name in brackets, for instance [idle-drops], which is the very
// name SkipRule takes to silence it. The test comes at reporting time, so a rule has to be skipped
// before its check runs.
void GameDataCheck::Report(const std::string& file, const std::string& text, const std::string& rule) {
    if (mSkipped.count(rule) == 0) Report(file, text + " [" + rule + "]");
}

// SkipRule accepts just the names listed here, so a new rule that is to be skippable needs its
// entry.
const std::vector<std::string>& GameDataCheck::RuleNames() {
    static const std::vector<std::string> kNames = {kIdleDrops};
    return kNames;
}

// An unknown name changes nothing and gives false, which lets the caller notice a misspelt rule.
// Skipping the same rule twice does no harm, since the names are kept in a set.
bool GameDataCheck::SkipRule(const std::string& name) {
    const std::vector<std::string>& names = RuleNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    mSkipped.insert(name);
    return true;
}

void GameDataCheck::CheckFiles() {
    std::error_code error;
    // The form with an error code does not throw; a folder that can't be examined counts as
    // missing.
    if (!std::filesystem::is_directory(kFolder, error)) {
        Report(kFolder, "the folder is missing");
        // With all names marked as unread, the later checks keep quiet and the missing folder
        // makes one line instead of one for each file and reference.
        for (const char* name : kDataFiles)
            mUnread.insert(name);
        // The script library is not in kDataFiles, so it has to be marked by itself.
        mUnread.insert("animations.xml");
        return;
    }
    // The library's files as the engine follows them: each included file after the one that
    // names it, and a file named again read once.
    std::vector<std::string> library = {"animations.xml"};
    // Goes by index and asks for the size each round, because CheckFile appends the includes it
    // finds to this same list. A range-based loop would be left with invalid iterators once the
    // list grows.
    for (size_t i = 0; i < library.size(); ++i) {
        // Marks the part of the list already handled. It is taken anew each round, since growth of
        // the list makes old iterators invalid.
        const auto end = library.begin() + static_cast<std::ptrdiff_t>(i);
        // A copy: the list grows while the file is read.
        const std::string name = library[i];
        // Looks for the name among the earlier entries only. For animations.xml, a.xml, b.xml,
        // a.xml the fourth entry is found at the second place and passed over. Files that include
        // each other come to an end the same way.
        if (std::find(library.begin(), end, name) == end) CheckFile(name, &library);
    }
    // Without a list to fill, "include" elements in these files are not followed.
    for (const char* name : kDataFiles)
        CheckFile(name, nullptr);
}

// Judges one file in a fixed order: missing, broken syntax, cut short, wrong count. Each of the
// first three marks the file as unread and returns, so the count is compared only for a file read
// to its end. CheckCels uses this for assets.xml as well. A null list means includes are not
// followed.
void GameDataCheck::CheckFile(const std::string& name, std::vector<std::string>* includes) {
    XMLParser xml;
    if (!xml.OpenFile(Path(name))) {
        Report(Path(name), "the file is missing");
        mUnread.insert(name);
        return;
    }
    XMLElement element;
    // Set by the first "scenes" element, so that only this one supplies the count.
    bool hasRoot = false;
    bool hasCount = false;
    int count = 0;
    int scenes = 0;
    // The pointer leads into the current element's attributes and is good only until the next call
    // of NextElement fills the element again.
    const auto attribute = [&element](const char* attributeName) -> const std::string* {
        const auto found = element.mAttributes.find(attributeName);
        return found == element.mAttributes.end() ? nullptr : &found->second;
    };
    while (xml.NextElement(&element)) {
        // Only opening tags matter here; otherwise a "scene" could be counted at its closing tag
        // too.
        if (element.mType != XMLElement::kStart) continue;
        if (element.mName == "include" && includes != nullptr) {
            // The engine skips an include that leaves the content folder; so does this.
            const std::string* file = attribute("file");
            if (file != nullptr && StaysBelowFolder(*file)) includes->push_back(*file);
        } else if (element.mName == "scenes" && !hasRoot) {
            hasRoot = true;
            const std::string* value = attribute("count");
            // Kept apart from the number, so that a written count of 0 is not taken for a missing
            // one.
            hasCount = value != nullptr;
            if (hasCount) count = StrToInt(*value);
        } else if (element.mName == "scene") {
            ++scenes;
        }
    }
    // Asked before the test for a cut file, so that a file with a syntax error is not reported as
    // ending too early as well.
    if (xml.HasFailed()) {
        // Its syntax error is the reader's to report, as the game's loading reports it.
        mUnread.insert(name);
        return;
    }
    if (xml.EndedInsideElement()) {
        // The section is a path of the open elements. For "scenes/scene/object" the part after the
        // last slash, "object", is the innermost one, and a path without a slash is used whole.
        const std::string& open = xml.GetSection();
        const size_t slash = open.rfind('/');
        Report(Path(name), "the file ends inside the element " +
                               Quote(slash == std::string::npos ? open : open.substr(slash + 1)));
        // The scenes after the cut are missing from the count too: that is the same fault.
        mUnread.insert(name);
        return;
    }
    if (!HasSceneCount(name)) return;
    // A missing count matters only when there are scenes to count: a file with neither is
    // accepted. With a count, any difference is reported, for example a count of 3 over 2 "scene"
    // elements.
    if (!hasCount && scenes > 0)
        Report(Path(name),
               "\"count\" is missing, and the file holds " + std::to_string(scenes) + " \"scene\" elements");
    else if (hasCount && count != scenes)
        Report(Path(name), "\"count\" is " + std::to_string(count) + ", but the file holds " +
                               std::to_string(scenes) + " \"scene\" elements");
}

// Follows the names that one record uses for another. The file asked about in a WasRead test is
// the one that would hold the target, not the one that holds the reference.
void GameDataCheck::CheckReferences() {
    const std::string game = Path("game.xml");
    if (WasRead("game.xml")) {
        for (const auto& [name, item] : gItemDefinitions)
            for (const RecipeComponent& part : item.mRecipe)
                if (!IsItem(part.mName))
                    Report(game,
                           "item " + Quote(name) + ": the recipe part " + Quote(part.mName) + " is no item");
    }

    // The items are defined in game.xml, so that is the file that must have been read, although
    // the problem is reported for hiddenobject.xml.
    if (WasRead("game.xml")) {
        for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions)
            for (const HiddenObjectInstance& instance : picture.mInstances)
                if (!instance.mActivationItem.empty() && !IsItem(instance.mActivationItem))
                    Report(Path("hiddenobject.xml"), "scene-instance " + Quote(instance.mName) +
                                                         ": the activation-item " +
                                                         Quote(instance.mActivationItem) + " is no item");
    }

    const std::string minigames = Path("minigames.xml");
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        const std::string subject = "minigame " + Quote(record.mName);
        // The types come from the code, so this test depends on no other data file.
        if (!IsMinigameType(record.mMinigame))
            Report(minigames, subject + ": " + Quote(record.mMinigame) + " is no minigame type");
        if (WasRead("minigame-scripts.xml") && FindMinigameScript(record.mName) == nullptr)
            Report(minigames, subject + ": minigame-scripts.xml holds no script of its name");
        // No WasRead is needed, since the next minigame is looked up among the same records this
        // one comes from.
        if (!record.mNextMinigame.empty() && FindMinigameScene(record.mNextMinigame) == nullptr)
            Report(minigames,
                   subject + ": the next-minigame " + Quote(record.mNextMinigame) + " is no minigame");
        CheckEntities(minigames, subject, record.mEntities);
    }

    const std::string scenes = Path("scenes.xml");
    for (const SceneRecord& scene : gSceneDefinitions) {
        const std::string subject = "scene " + Quote(scene.mName);
        // A scene-state may have no minigame. One that names a minigame is checked only if
        // minigames.xml was read.
        for (const SceneStateRecord& state : scene.mStates)
            if (!state.mMinigame.empty() && WasRead("minigames.xml") &&
                FindMinigameScene(state.mMinigame) == nullptr)
                Report(scenes, subject + ", scene-state " + Quote(state.mName) + ": " +
                                   Quote(state.mMinigame) + " is no minigame");
        CheckEntities(scenes, subject, scene.mEntities);
    }
}

// Serves scenes and minigames alike; the owner's text becomes the start of each report's subject.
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
    // The action type decides in which table the action text is looked up. For the dialog types it
    // is the character that is checked here, while their text and script are left to
    // CheckNamedEntityScripts.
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
    // Types 7, 8 and 9 name scripts and items and are handled in CheckNamedEntityScripts. For any
    // other type nothing is looked up.
    default:
        break;
    }
}

// The checks do not use each other's results, so their order decides only the order of the lines
// in the report.
void GameDataCheck::CheckCodeNames() {
    CheckSoftLocks();
    CheckPuzzleScripts();
    CheckPuzzleEntities();
    CheckCels();
    CheckLoadingTransitions();
    CheckNamedScripts();
    CheckEffects();
    CheckTexts();
    CheckIdleDrops();
}

void GameDataCheck::CheckIdleDrops() {
    if (!WasRead("scenes.xml") || !WasRead("minigames.xml")) return;
    // Report would drop the findings of a skipped rule anyway; returning here also saves the whole
    // search for them.
    if (mSkipped.count(kIdleDrops) != 0) return;
    for (const IdleDropCheck::Finding& finding : IdleDropCheck().Check())
        Report(finding.mFile, finding.mText, kIdleDrops);
}

// Looks for data that loads without trouble but leaves the player stuck: a next minigame that is
// not reached, a script that never completes, a scene that does not exist, or a finished puzzle
// that returns.
void GameDataCheck::CheckSoftLocks() {
    const std::string minigames = Path("minigames.xml");
    const std::string scripts = Path("minigame-scripts.xml");
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        const std::string subject = "minigame " + Quote(record.mName);
        if (LeavesForAScene(record.mMinigame) && !record.mNextMinigame.empty())
            Report(minigames, subject + ": a " + record.mMinigame +
                                  " leaves for a scene, so its next-minigame " + Quote(record.mNextMinigame) +
                                  " is never shown");
        const MinigameScript* script = FindMinigameScript(record.mName);
        // A minigame without a script is already reported by CheckReferences, so it is passed over
        // here.
        if (script == nullptr) continue;
        // An interpreter that runs through its script as it joins the screen ends before it has
        // started, and then never completes.
        if (record.mMinigame == "interpreter" && !Waits(script->mCommands))
            Report(scripts,
                   subject + ": the interpreter's script never waits, so the minigame never completes");
        // Of the types that leave for a scene, these two have their target read from "next-scene"
        // here.
        if (record.mMinigame != "scene-portal" && record.mMinigame != "interpreter") continue;
        const std::string next = FirstAttribute(script, "next-scene");
        // A missing "next-scene" comes back as the empty text and goes through the same look-up.
        // An interpreter may also name "credits" without there being a scene of that name; a
        // scene-portal may not.
        if (WasRead("scenes.xml") && FindSceneDefinition(next) == nullptr &&
            !(record.mMinigame == "interpreter" && next == "credits"))
            Report(scripts, subject + ": the next-scene " + Quote(next) + " is no scene");
    }

    // A minigame embedded in a scene-state is built again whenever the scene shows that state:
    // unless its completion moves the scene on, the finished puzzle comes back.
    const std::string scenes = Path("scenes.xml");
    for (const SceneRecord& scene : gSceneDefinitions)
        for (const SceneStateRecord& state : scene.mStates) {
            // The result for an empty name is not used, because the next line tests the name
            // first. An unknown minigame is left to CheckReferences.
            const MinigameSceneRecord* embedded = FindMinigameScene(state.mMinigame);
            if (state.mMinigame.empty() || embedded == nullptr) continue;
            // Both conditions must hold for one effect. In scene "hall" with state "puzzle", an
            // effect that sets "hall" to "open" moves on; one that sets "hall" to "puzzle" again,
            // or that sets some other scene, does not.
            const bool movesOn = std::any_of(
                embedded->mEffects.begin(), embedded->mEffects.end(), [&](const EntityEffect& effect) {
                    return effect.mName == scene.mName && effect.mState != state.mName;
                });
            if (!movesOn)
                Report(scenes, "scene " + Quote(scene.mName) + ", scene-state " + Quote(state.mName) +
                                   ": the embedded minigame " + Quote(state.mMinigame) +
                                   " keeps the scene-state when it completes");
        }
}

void GameDataCheck::CheckPuzzleScripts() {
    if (!WasRead("animations.xml")) return;
    const std::string library = Path("animations.xml");
    const std::string scripts = Path("minigame-scripts.xml");
    // An empty signal asks only that the script exists. With a signal, the script or one it calls
    // has to send it, or the puzzle would wait without end.
    const auto check = [&](const std::string& file, const std::string& subject, const std::string& name,
                           const std::string& signal) {
        const Script* script = LibraryScript(name);
        if (script == nullptr)
            Report(file, subject + ": the script " + Quote(name) + " is not in the library");
        else if (!signal.empty() && !Sends(script->mCommands, signal))
            Report(file, subject + ": the script " + Quote(name) + " never sends " + Quote(signal) +
                             ", which the puzzle waits for");
    };
    // An entry gives its script in one of two ways: as a fixed name in the code, or through a word
    // and attribute in the minigame's own script. An entry without a type stands for the
    // cross-fade to a next minigame.
    for (const PuzzleScript& entry : GetPuzzleScripts()) {
        const std::string type = entry.mType;
        const std::string fixed = entry.mScript;
        for (const MinigameSceneRecord& record : gMinigameDefinitions) {
            // The cross-fade runs only where a next minigame is reached (the soft-lock check
            // reports the others).
            const bool uses = type.empty()
                                  ? !record.mNextMinigame.empty() && !LeavesForAScene(record.mMinigame)
                                  : record.mMinigame == type;
            if (!uses) continue;
            const std::string subject = "minigame " + Quote(record.mName);
            // A fixed name is looked up only once some minigame uses it, and the report then names
            // the first such minigame. The problem is put down to the library file, since no
            // script in the data holds the name.
            if (!fixed.empty()) {
                // A name the code gives is one script for every minigame of the type: one line.
                check(library, subject, fixed, entry.mSignal);
                break;
            }
            // A minigame without a script gives a null pointer here, which ForEachNamed takes as
            // nothing to visit.
            ForEachNamed(FindMinigameScript(record.mName), entry.mWord, entry.mAttribute,
                         [&](const ScriptCommand&, const std::string& name) {
                             check(scripts, NamedSubject(record.mName, entry.mWord, entry.mAttribute), name,
                                   entry.mSignal);
                         });
        }
    }

    // The "done" convention: such a puzzle completes only once game data sets its entity to
    // "done".
    const std::vector<NamedEffect> effects = AllEffects();
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        const std::string done = FirstAttribute(FindMinigameScript(record.mName), "done");
        if (done.empty()) continue;
        // An effect from anywhere in the data will do, be it a scene's, another minigame's or a
        // hidden-object picture's, as long as it names this entity and the state "done".
        const bool set = std::any_of(effects.begin(), effects.end(), [&done](const NamedEffect& named) {
            return named.effect->mName == done && named.effect->mState == "done";
        });
        if (!set)
            Report(scripts, "minigame " + Quote(record.mName) + ": no effect sets its done entity " +
                                Quote(done) + " to \"done\"");
    }
}

// Works in two parts: first the entities that the code expects for a type of puzzle, then those
// the minigames' scripts name themselves.
void GameDataCheck::CheckPuzzleEntities() {
    const std::string minigames = Path("minigames.xml");
    const std::vector<NamedEffect> effects = AllEffects();
    for (const PuzzleEntity& fixed : GetPuzzleEntities())
        for (const MinigameSceneRecord& record : gMinigameDefinitions) {
            if (record.mMinigame != fixed.mType) continue;
            const std::string subject = "minigame " + Quote(record.mName) + ": ";
            const std::string name = fixed.mName;
            const std::string state = fixed.mState;
            // Only an entity marked as the puzzle's own is looked for in its record. A missing
            // entity is reported once, without a second line about its state.
            if (fixed.mOwn) {
                const SceneEntity* entity = FindEntity(record, name);
                if (entity == nullptr) {
                    Report(minigames,
                           subject + "the " + record.mMinigame + " needs its entity " + Quote(name));
                } else if (!state.empty()) {
                    const auto& states = entity->mObjectStates;
                    // Only an object's states are searched, so a trigger of the right name still
                    // gets the report about the missing state.
                    const bool has = entity->mType == SceneEntity::kObject &&
                                     std::any_of(states.begin(), states.end(),
                                                 [&state](const ObjectState& s) { return s.mName == state; });
                    if (!has)
                        Report(minigames, subject + "the entity " + Quote(name) + " has no state " +
                                              Quote(state) + ", which the " + record.mMinigame + " sets");
                }
            }
            // Independent of the test above: an entity that need not be in this record may still
            // have to be set to "done" by some effect.
            if (fixed.mSetDone &&
                std::none_of(effects.begin(), effects.end(), [&name](const NamedEffect& named) {
                    return named.effect->mName == name && named.effect->mState == "done";
                }))
                Report(minigames, subject + "no effect sets " + Quote(name) + " to \"done\", so the " +
                                      record.mMinigame + " never completes");
        }

    // The puzzles take the entities their commands name ("name") from their own record; a
    // name it lacks leaves that part out.
    const std::string scripts = Path("minigame-scripts.xml");
    // With these words the attribute "name" refers to something other than an entity, so it is not
    // looked up in the record.
    static const std::set<std::string> kNotEntities = {"minigame", "sound", "voice",
                                                       "signal",   "music", "scene-music"};
    for (const MinigameSceneRecord& record : gMinigameDefinitions) {
        if (LeavesForAScene(record.mMinigame) || record.mMinigame == "inv-puzzle") continue;
        const MinigameScript* script = FindMinigameScript(record.mName);
        if (script == nullptr) continue;
        for (const ScriptCommand& command : script->mCommands) {
            const auto name = command.mAttributes.find("name");
            if (name == command.mAttributes.end() || kNotEntities.count(command.mWord) != 0) continue;
            // For some pairs of type and word the "name" is a label. Both have to match, so the
            // same word in another type of minigame is still checked as an entity.
            const auto labels = GetPuzzleLabelWords();
            if (std::any_of(labels.begin(), labels.end(), [&](const PuzzleLabelWord& label) {
                    return record.mMinigame == label.mType && command.mWord == label.mWord;
                }))
                continue;
            if (FindEntity(record, name->second) == nullptr)
                Report(scripts, "minigame " + Quote(record.mName) + ", " + Quote(command.mWord) + " " +
                                    Quote(name->second) + ": the minigame has no entity of that name");
        }
    }
}

void GameDataCheck::CheckCels() {
    // Missing or cut short; its syntax errors are the engine reader's, in the loading's own words.
    CheckFile("assets.xml", nullptr);
    // This reads assets.xml a second time, now through the engine's parser, which supplies the cel
    // counts and the text of a syntax error.
    const ImageCels images;
    // Has to stand before the return below. On a syntax error CheckFile marks the file as unread
    // without reporting it, so this line is the one that tells of it. The text is added as it is,
    // with no file name put before it.
    if (!images.mReportedError.empty()) mProblems.push_back(images.mReportedError);
    if (!WasRead("assets.xml")) return;
    const auto check = [&](const std::string& file, const std::string& subject, const std::string& image,
                           long long cel, const std::string& shower) {
        const auto found = images.mCels.find(image);
        const std::string shows = ", but " + shower + " shows its cel " + std::to_string(cel);
        // Cels are numbered from 0: an image with 12 cels has 0 to 11, so showing cel 12 is
        // reported. An image that is not in the map is reported as missing instead.
        if (found == images.mCels.end())
            Report(file, subject + ": the image " + Quote(image) + " is not in assets.xml" + shows);
        else if (cel < 0 || cel >= found->second)
            Report(file, subject + ": the image " + Quote(image) + " has " + std::to_string(found->second) +
                             (found->second == 1 ? " cel" : " cels") + shows);
    };

    // The pictures the puzzles show cels of. Objects that share an image (a network's nodes) make
    // one line of it for their minigame.
    std::set<std::string> checked;
    for (const PuzzleCel& entry : GetPuzzleCels())
        for (const MinigameSceneRecord& record : gMinigameDefinitions) {
            if (record.mMinigame != entry.mType) continue;
            const std::string shower = "the " + record.mMinigame;
            ForEachNamed(
                FindMinigameScript(record.mName), entry.mWord, entry.mAttribute,
                [&](const ScriptCommand& command, const std::string& name) {
                    // An entry may limit itself to certain commands through this function; without
                    // one, each command visited counts.
                    if (entry.mShows != nullptr && !entry.mShows(command)) return;
                    // The command's own attribute, where it has one, decides the last cel shown;
                    // otherwise the fixed number of the entry applies. Only this highest cel is
                    // checked.
                    const auto count = command.mAttributes.find(entry.mLastCelAttribute);
                    const long long last =
                        count == command.mAttributes.end() ? entry.mLastCel : ReadScriptInt(count->second);
                    // The attribute names either an image, which is checked directly, or an
                    // object, whose states then lead to the images.
                    if (entry.mNamesImage) {
                        check(Path("minigame-scripts.xml"),
                              NamedSubject(record.mName, entry.mWord, entry.mAttribute), name, last, shower);
                        return;
                    }
                    const SceneEntity* entity = FindEntity(record, name);
                    // Without an object of that name there are no states and so no images to
                    // measure here.
                    if (entity == nullptr || entity->mType != SceneEntity::kObject) return;
                    // The key joins minigame, image and last cel, with line breaks between them so
                    // that different parts can't run together into the same text. Two nodes that
                    // show "node" up to cel 3 give one check, while a third that goes up to cel 5
                    // gives another. Only the first object and state with a given key appears in
                    // the report.
                    for (const ObjectState& state : entity->mObjectStates)
                        if (!state.mImage.empty() &&
                            checked.insert(record.mName + '\n' + state.mImage + '\n' + std::to_string(last))
                                .second)
                            check(Path("minigames.xml"),
                                  "minigame " + Quote(record.mName) + ", object " + Quote(name) + ", state " +
                                      Quote(state.mName),
                                  state.mImage, last, shower);
                });
        }

    // The frame an object's state names (SceneObject shows it as the state begins).
    const auto frames = [&](const std::string& file, const std::string& owner,
                            const std::vector<SceneEntity>& entities) {
        for (const SceneEntity& entity : entities) {
            if (entity.mType != SceneEntity::kObject) continue;
            // A state with frame 0 is passed over, as is one without an image.
            for (const ObjectState& state : entity.mObjectStates)
                if (state.mFrame != 0 && !state.mImage.empty())
                    check(file, owner + ", object " + Quote(entity.Name()) + ", state " + Quote(state.mName),
                          state.mImage, state.mFrame, "the state");
        }
    };
    for (const SceneRecord& scene : gSceneDefinitions)
        frames(Path("scenes.xml"), "scene " + Quote(scene.mName), scene.mEntities);
    for (const MinigameSceneRecord& record : gMinigameDefinitions)
        frames(Path("minigames.xml"), "minigame " + Quote(record.mName), record.mEntities);
}

// A loading transition must exist and must contain the word that brings up what was loaded. The
// word may also stand in a script the transition calls, since HasWord follows calls.
void GameDataCheck::CheckLoadingTransitions() {
    if (!WasRead("animations.xml")) return;
    // The host's own two, which stand in for a transition the library lacks.
    for (const char* name : {SceneMenu::kSceneTransition, SceneMenu::kPopupTransition}) {
        const Script* script = LibraryScript(name);
        if (script == nullptr)
            Report(Path("animations.xml"),
                   "the loading transition " + Quote(name) + " is not in the library");
        else if (!HasWord(script->mCommands, LoadingTransition::kBuildWord))
            Report(Path("animations.xml"), "the loading transition " + Quote(name) +
                                               " has no \"finish-loading\", so what it loads is never shown");
    }
    const auto check = [&](const std::string& file, const std::string& subject, const std::string& name) {
        // Naming no transition is allowed, so an empty name is no problem.
        if (name.empty()) return;
        const Script* script = LibraryScript(name);
        if (script == nullptr)
            Report(file, subject + ": the transition " + Quote(name) + " is not in the library");
        else if (!HasWord(script->mCommands, LoadingTransition::kBuildWord))
            Report(file, subject + ": the transition " + Quote(name) +
                             " has no \"finish-loading\", so the scene it loads is never shown");
    };
    for (const SceneRecord& scene : gSceneDefinitions)
        for (const SceneEntity& entity : scene.mEntities) {
            const std::string owner = "scene " + Quote(scene.mName) +
                                      (entity.mType == SceneEntity::kTrigger ? ", trigger " : ", object ") +
                                      Quote(entity.Name());
            const auto states = [&](const EntityState& state) {
                // Only interactions of action-type 0 that name a scene are held to this rule. For
                // other types, CheckNamedEntityScripts checks the transition of the state, not
                // that of the interaction.
                for (const Interaction& interaction : state.mInteractions)
                    if (interaction.mActionType == 0 && !interaction.mAction.empty())
                        check(Path("scenes.xml"), owner + ", state " + Quote(state.mName),
                              interaction.mTransition);
            };
            if (entity.mType == SceneEntity::kTrigger)
                std::for_each(entity.mTriggerStates.begin(), entity.mTriggerStates.end(), states);
            else
                std::for_each(entity.mObjectStates.begin(), entity.mObjectStates.end(), states);
        }
    // These two types take their transition from the first command of their script. A minigame
    // without a script gives an empty name, which the check ignores.
    for (const MinigameSceneRecord& record : gMinigameDefinitions)
        if (record.mMinigame == "scene-portal" || record.mMinigame == "interpreter")
            check(Path("minigame-scripts.xml"), "minigame " + Quote(record.mName),
                  FirstAttribute(FindMinigameScript(record.mName), "transition"));
}

// Asks only whether each named script exists in the library, not what it contains; an empty name
// means that none is wanted.
void GameDataCheck::CheckNamedScripts() {
    const auto script = [&](const std::string& file, const std::string& subject, const char* what,
                            const std::string& name) {
        if (!name.empty() && LibraryScript(name) == nullptr)
            Report(file, subject + ": the " + what + " " + Quote(name) + " is not in the library");
    };
    if (WasRead("animations.xml")) {
        for (const SceneRecord& scene : gSceneDefinitions)
            for (const SceneStateRecord& state : scene.mStates) {
                const std::string subject =
                    "scene " + Quote(scene.mName) + ", scene-state " + Quote(state.mName);
                script(Path("scenes.xml"), subject, "animation", state.mAnimation);
                script(Path("scenes.xml"), subject, "transition", state.mTransition);
                script(Path("scenes.xml"), subject, "music", state.mMusic);
            }
        for (const MinigameSceneRecord& record : gMinigameDefinitions) {
            const std::string subject = "minigame " + Quote(record.mName);
            script(Path("minigames.xml"), subject, "animation", record.mAnimation);
            script(Path("minigames.xml"), subject, "music", record.mMusic);
            const MinigameScript* own = FindMinigameScript(record.mName);
            // Only an interpreter's script is searched for music it names itself.
            if (record.mMinigame != "interpreter" || own == nullptr) continue;
            // Used as a visit and not as a search: the test returns false for each command so that
            // the walk goes on to the end, and the result is not needed. This also reaches
            // commands in nested blocks and in called library scripts.
            AnyCommand(own->mCommands, [&](const ScriptCommand& command) {
                const auto name = command.mAttributes.find("name");
                if (command.mWord == "scene-music" && name != command.mAttributes.end())
                    script(Path("minigame-scripts.xml"), subject, "music", name->second);
                return false;
            });
        }
        // A picture is named in the report by its background, its instances and objects by their
        // own names.
        for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions) {
            const std::string subject = "picture " + Quote(picture.mBackground);
            script(Path("hiddenobject.xml"), subject, "music", picture.mMusic);
            for (const HiddenObjectInstance& instance : picture.mInstances)
                script(Path("hiddenobject.xml"), "scene-instance " + Quote(instance.mName), "animation",
                       instance.mAnimation);
            for (const HiddenObjectRecord& object : picture.mObjects)
                script(Path("hiddenobject.xml"), subject + ", object " + Quote(object.mName), "animation",
                       object.mAnimation);
        }
    }
    // Stands outside the test for the library because the entities also name texts and items,
    // which can be checked without it. The called method tests for each file itself.
    for (const SceneRecord& scene : gSceneDefinitions)
        CheckNamedEntityScripts(Path("scenes.xml"), "scene " + Quote(scene.mName), scene.mEntities);
    for (const MinigameSceneRecord& record : gMinigameDefinitions)
        CheckNamedEntityScripts(Path("minigames.xml"), "minigame " + Quote(record.mName), record.mEntities);
}

void GameDataCheck::CheckNamedEntityScripts(const std::string& file, const std::string& owner,
                                            const std::vector<SceneEntity>& entities) {
    // The three files are asked about separately, so that one that could not be read silences only
    // the checks that depend on it.
    const bool library = WasRead("animations.xml");
    const bool texts = WasRead("localization.xml");
    const bool items = WasRead("game.xml");
    for (const SceneEntity& entity : entities) {
        const std::string name = owner +
                                 (entity.mType == SceneEntity::kTrigger ? ", trigger " : ", object ") +
                                 Quote(entity.Name());
        // Holds what triggers and objects share: the state's transition and its interactions. What
        // only object states have is checked in the loop at the end.
        const auto check = [&](const EntityState& state) {
            const std::string subject = name + ", state " + Quote(state.mName);
            if (library && !state.mTransition.empty() && LibraryScript(state.mTransition) == nullptr)
                Report(file,
                       subject + ": the transition " + Quote(state.mTransition) + " is not in the library");
            for (const Interaction& interaction : state.mInteractions) {
                const std::string& action = interaction.mAction;
                const std::string what =
                    subject + ": action-type " + std::to_string(interaction.mActionType) + ": ";
                const int type = interaction.mActionType;
                // A dialog, or no action at all, changes nothing by itself: a drop that takes a use
                // of the item for it leaves the player short of the item for good. A party member
                // dropped goes back to the panel, whatever the flag says.
                if (!interaction.mInventory.empty() && interaction.mUseInventory &&
                    interaction.mEffects.empty() &&
                    std::find(gCharacterNames.begin(), gCharacterNames.end(), interaction.mInventory) ==
                        gCharacterNames.end() &&
                    (action.empty() || SceneItem::DialogScript(type) != nullptr))
                    Report(file, what + "the dropped item " + Quote(interaction.mInventory) +
                                     " loses a use, but nothing changes");
                // Comes after the test of the dropped item, because that one also covers
                // interactions without an action.
                if (action.empty()) continue;
                // DialogScript gives null for a type that is no dialog. A dialog needs two things,
                // its script in the library and the action as the key of a localized text, and the
                // lack of each is reported by itself.
                if (const char* dialog = SceneItem::DialogScript(type)) {
                    if (library && LibraryScript(dialog) == nullptr)
                        Report(file, what + "the dialog " + Quote(dialog) + " is not in the library");
                    if (texts && gLocalizedTexts.count(action) == 0)
                        Report(file, what + "the localized text " + Quote(action) + " is missing");
                } else if (type == 7 && library && LibraryScript(action) == nullptr) {
                    Report(file, what + "the script " + Quote(action) + " is not in the library");
                } else if ((type == 8 || type == 9) && items) {
                    // Type 8 holds a list, so each item in it is checked and reported alone; type
                    // 9 holds one name, which is taken whole.
                    const std::vector<std::string> names =
                        type == 8 ? SceneItem::SplitItemList(action) : std::vector<std::string>{action};
                    for (const std::string& item : names)
                        if (!IsItem(item))
                            Report(file, what + Quote(item) + " is no item of game.xml nor has an icon");
                }
            }
        };
        if (entity.mType == SceneEntity::kTrigger) {
            std::for_each(entity.mTriggerStates.begin(), entity.mTriggerStates.end(), check);
            continue;
        }
        // Object states have an animation besides the common part, so they are walked here by
        // their full type before being passed on to the shared check.
        for (const ObjectState& state : entity.mObjectStates) {
            if (library && !state.mAnimation.empty() && LibraryScript(state.mAnimation) == nullptr)
                Report(file, name + ", state " + Quote(state.mName) + ": the animation " +
                                 Quote(state.mAnimation) + " is not in the library");
            check(state);
        }
    }
}

void GameDataCheck::CheckEffects() {
    if (!WasRead("scenes.xml")) return;
    // A scene's saved state names its scene-state; a name none of them has shows the first.
    for (const NamedEffect& named : AllEffects()) {
        // An effect can also name an entity. A name that is no scene is passed over here, as its
        // state has nothing to do with scene-states.
        const SceneRecord* scene = FindSceneDefinition(named.effect->mName);
        if (scene == nullptr) continue;
        // For a scene with the states "dark" and "lit", an effect that sets it to "open" is
        // reported.
        const bool known =
            std::any_of(scene->mStates.begin(), scene->mStates.end(),
                        [&](const SceneStateRecord& state) { return state.mName == named.effect->mState; });
        if (!known)
            Report(named.file, named.subject + ": the effect sets the scene " + Quote(scene->mName) + " to " +
                                   Quote(named.effect->mState) + ", none of its scene-states");
    }
}

namespace {
const std::string kTornadoWavePrefix = "mg_tornado_wave";
}

void GameDataCheck::CheckTexts() {
    if (!WasRead("localization.xml")) return;
    const std::string texts = Path("localization.xml");
    // values: one letter per value the code formats the text with ('d' an integer, 's' a text).
    const auto check = [&](const std::string& file, const std::string& subject, const std::string& key,
                           const std::string& values) {
        // A missing text ends the check for that key, as there is no template to try the values
        // on.
        const auto found = gLocalizedTexts.find(key);
        if (found == gLocalizedTexts.end()) {
            Report(file, subject + "the localized text " + Quote(key) + " is missing");
            return;
        }
        std::vector<FormatArg> args;
        for (char kind : values)
            args.push_back(kind == 'd' ? FormatArg(7) : FormatArg("\x01"));
        // FormatChecked gives a refused template back as it is; a formatted one with a
        // conversion differs from it, since no value above reads like a conversion.
        const std::string& format = found->second;
        // A text without a percent sign comes back unchanged because there is nothing to fill in.
        // Without this test it would look like a refused template and be reported wrongly.
        const bool converts = !values.empty() && format.find('%') != std::string::npos;
        if (converts && FormatChecked(format, args) == format)
            Report(texts, subject + "the localized text " + Quote(key) +
                              " is shown unformatted with the values " + Quote(values) +
                              " the code gives it");
    };
    // These keys come from the code and belong to no record, so the subject is empty and the line
    // starts with the message itself.
    for (const GameText& text : GetGameTexts())
        check(texts, "", text.mKey, text.mValues);
    // A minigame's text is shown without values, so the only question is whether it exists.
    for (const MinigameSceneRecord& record : gMinigameDefinitions)
        if (!record.mText.empty())
            check(Path("minigames.xml"), "minigame " + Quote(record.mName) + ": ", record.mText, "");
    for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions)
        for (const HiddenObjectInstance& instance : picture.mInstances) {
            const std::string subject = "scene-instance " + Quote(instance.mName) + ": ";
            const std::string file = Path("hiddenobject.xml");
            // The tornado lays its waves out from these instances and shows texts of its own
            // for them, the wave's count and its last catch.
            if (instance.mName.rfind(kTornadoWavePrefix, 0) == 0) {
                // What follows the prefix is the wave's part of both keys: "mg_tornado_wave2"
                // leads to "tornado_wave2_find_text", which is given values, and
                // "tornado_wave2a_find_text", which is given none. The search above starts and
                // ends at position 0, so the prefix counts only at the start of the name.
                const std::string wave = instance.mName.substr(kTornadoWavePrefix.size());
                check(file, subject, "tornado_wave" + wave + "_find_text", GameTexts::kFindTextValues);
                check(file, subject, "tornado_wave" + wave + "a_find_text", "");
                continue;
            }
            // An instance without a list shows a single text of its own, formatted with the same
            // values as a wave's text.
            if (!instance.mListBased) {
                check(file, subject, instance.mFindText, GameTexts::kFindTextValues);
                continue;
            }
            // Each entry of its find list is the text of the object's key.
            std::set<std::string> keys;
            // Objects may share a key, which is then checked once per instance. The test for being
            // listed has to come before the insert: otherwise an object that is not listed could
            // claim the key and hide a listed one that shares it. The set is new for each
            // instance, so a text missing in two of them is reported for both.
            for (const HiddenObjectRecord& object : picture.mObjects)
                if (MayBeListed(HiddenObjectValue(object, instance)) &&
                    keys.insert(HiddenObjectKey(object)).second)
                    check(file, subject, HiddenObjectKey(object), "");
        }
}
