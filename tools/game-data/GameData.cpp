// game-data FOLDER: loads a content folder's game data the way the game does (the script
// library, then "game.xml", "hiddenobject.xml", "minigames.xml", "minigame-scripts.xml",
// "scenes.xml" and the localized texts) and prints every table and the loading bar's share.
// Then it judges the content as the game does not (GameDataCheck): a data file missing or
// cut inside an element, a "count" that differs from the scenes read, a name that leads
// nowhere; each problem is one line on standard error.
// game-data --check FOLDER: loads the folder the same way and prints no tables; besides the
// problems above, it judges every name the game's code asks the content for (the scripts the
// puzzles run with the signals they wait for, the loading transitions' "finish-loading", the
// done entities, the localized texts with the values their formats take, the images of
// assets.xml with the cels the puzzles and the objects' states show), the waits the data can
// leave hanging, and the item drops that take a use and change nothing. Nothing is printed, and
// the exit status is 0, on a good folder. --skip-check-rule NAME (before the folder, as often as
// needed) leaves the named rule's findings out.
// game-data --profiles FILE: reads a profiles file and writes what it read to standard
// output exactly as a save would write it.
// A file that cannot be read as XML is reported with its line on standard error. The exit
// status is 1 when anything was reported; what was read is still printed.

#include "engine/AnimationStats.h"
#include "engine/Localization.h"
#include "engine/Script.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneStats.h"
#include "tools/game-data/GameDataCheck.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

int gFailures = 0;

void Check(const Parser& reader) {
    if (reader.mReportedError.empty()) return;
    std::cerr << reader.mReportedError << "\n";
    ++gFailures;
}

std::string Quote(const std::string& text) {
    return GameDataCheck::Quote(text);
}

std::string NameList(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += " " + Quote(name);
    return out;
}

void PrintAssets(std::ostream& out, const std::string& indent, const AssetTables& tables) {
    out << indent << "images" << NameList(tables.mImages) << "\n";
    out << indent << "sounds" << NameList(tables.mSounds) << "\n";
    out << indent << "voices" << NameList(tables.mVoices) << "\n";
}

std::string Points(const std::vector<IntPoint>& points) {
    std::string out;
    for (const IntPoint& p : points)
        out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
}

std::string Effects(const std::vector<EntityEffect>& effects) {
    std::string out;
    for (const EntityEffect& effect : effects)
        out += " " + Quote(effect.mName) + "=" + Quote(effect.mState);
    return out;
}

void PrintState(std::ostream& out, const EntityState& state) {
    out << " hide=" << state.mHide << " auto=" << state.mAuto << " clickthrough=" << state.mClickthrough
        << " shiny=" << state.mShiny << " transition=" << Quote(state.mTransition)
        << " transition-index=" << state.mTransitionIndex
        << " wait-for-transition=" << state.mWaitForTransition << " sound=" << Quote(state.mSound) << "\n";
    for (const Interaction& i : state.mInteractions) {
        out << "        interaction inventory=" << Quote(i.mInventory) << " action=" << Quote(i.mAction)
            << " action-type=" << i.mActionType << " use-inventory=" << i.mUseInventory
            << " hold-inventory=" << i.mHoldInventory << " cursor=" << i.mCursor
            << " character=" << i.mCharacter << " retain=" << i.mRetain << " blocking=" << i.mBlocking
            << " sound=" << Quote(i.mSound) << " transition=" << Quote(i.mTransition) << "\n";
        if (!i.mEffects.empty()) out << "          effects" << Effects(i.mEffects) << "\n";
    }
}

void PrintEntities(std::ostream& out, const std::vector<SceneEntity>& entities) {
    for (const SceneEntity& e : entities) {
        if (e.mType == SceneEntity::kObject) {
            out << "    object " << Quote(e.mObjectName) << " locked=" << e.mObjectLocked
                << " lock-points=" << e.mObjectLockPoints << " local-changes=" << e.mObjectLocalChanges
                << " visible=" << e.mObjectVisible << " excluded" << NameList(e.mObjectExcluded) << "\n";
            for (const ObjectState& s : e.mObjectStates) {
                out << "      object-state " << Quote(s.mName) << " image=" << Quote(s.mImage)
                    << " animation=" << Quote(s.mAnimation) << " x=" << s.mX << " y=" << s.mY
                    << " angle=" << s.mAngle << " scale=" << s.mScale << " center=" << s.mCenterX << ","
                    << s.mCenterY << " flipped=" << s.mFlipped << " frame=" << s.mFrame
                    << " blend=" << s.mBlend << " trigger=" << s.mTrigger << " points" << Points(s.mPoints)
                    << "\n       ";
                PrintState(out, s);
            }
        } else {
            out << "    trigger " << Quote(e.mTriggerName) << " locked=" << e.mTriggerLocked
                << " lock-points=" << e.mTriggerLockPoints << " visible=" << e.mTriggerVisible << " excluded"
                << NameList(e.mTriggerExcluded) << " polygon" << Points(e.mTriggerPolygon) << "\n";
            for (const EntityState& s : e.mTriggerStates) {
                out << "      trigger-state " << Quote(s.mName);
                PrintState(out, s);
            }
        }
    }
}

void PrintCommands(std::ostream& out, const std::vector<ScriptCommand>& commands, const std::string& indent) {
    for (const ScriptCommand& c : commands) {
        out << indent << c.mWord;
        for (const auto& [name, value] : c.mAttributes)
            out << " " << name << "=" << Quote(value);
        if (!c.mIfText.empty()) out << " [if " << Quote(c.mIfText) << "]";
        if (!c.mUnlessText.empty()) out << " [unless " << Quote(c.mUnlessText) << "]";
        out << "\n";
        PrintCommands(out, c.mChildren, indent + "  ");
    }
}

void PrintTables(std::ostream& out, int total, const int steps[3]) {
    out << "characters\n";
    for (size_t i = 0; i < gCharacterNames.size(); ++i)
        out << "  " << i << " " << Quote(gCharacterNames[i]) << "\n";

    out << "items\n";
    for (const auto& [name, item] : gItemDefinitions) {
        out << "  " << Quote(name) << " x=" << item.mX << " y=" << item.mY << " uses=" << item.mUses;
        if (!item.mRecipe.empty()) {
            out << " recipe";
            for (const RecipeComponent& part : item.mRecipe)
                out << " " << Quote(part.mName) << "*" << part.mCount;
        }
        out << "\n";
    }

    out << "scenes\n";
    for (const SceneRecord& scene : gSceneDefinitions) {
        out << "  scene " << Quote(scene.mName) << "\n";
        for (const SceneStateRecord& state : scene.mStates) {
            out << "    scene-state " << Quote(state.mName) << " background=" << Quote(state.mBackground)
                << " animation=" << Quote(state.mAnimation) << " transition=" << Quote(state.mTransition)
                << " music=" << Quote(state.mMusic) << " minigame=" << Quote(state.mMinigame) << "\n";
            PrintAssets(out, "      preload ", state.mPreload);
        }
        PrintEntities(out, scene.mEntities);
    }

    out << "hidden-object pictures\n";
    for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions) {
        out << "  picture background=" << Quote(picture.mBackground) << " music=" << Quote(picture.mMusic)
            << " frame=" << Quote(picture.mFrame) << "\n";
        PrintAssets(out, "    preload ", picture.mPreload);
        for (const HiddenObjectInstance& i : picture.mInstances) {
            out << "    instance " << i.mIndex << " " << Quote(i.mName)
                << " animation=" << Quote(i.mAnimation) << " list-based=" << i.mListBased
                << " required-for-activation=" << i.mRequiredForActivation
                << " activation-item=" << Quote(i.mActivationItem)
                << " activation-text=" << Quote(i.mActivationText) << " find-count=" << i.mFindCount
                << " find-text=" << Quote(i.mFindText) << "\n";
            if (!i.mEffects.empty()) out << "      effects" << Effects(i.mEffects) << "\n";
        }
        for (const HiddenObjectRecord& o : picture.mObjects) {
            out << "    object " << Quote(o.mName) << " image=" << Quote(o.mImage)
                << " animation=" << Quote(o.mAnimation) << " x=" << o.mX << " y=" << o.mY
                << " angle=" << o.mAngle << " flipped=" << o.mFlipped << " locked=" << o.mLocked
                << " visible=" << o.mVisible << " trigger=" << o.mTrigger << " lock-points=" << o.mLockPoints
                << " part-of-group=" << o.mPartOfGroup << " blend=" << o.mBlend
                << " group=" << Quote(o.mGroup) << " values";
            for (int value : o.mInstanceValues)
                out << " " << value;
            out << " polygon" << Points(o.mPolygon) << "\n";
        }
    }

    out << "minigames\n";
    for (const MinigameSceneRecord& m : gMinigameDefinitions) {
        out << "  minigame " << Quote(m.mName) << " type=" << Quote(m.mMinigame)
            << " background=" << Quote(m.mBackground) << " animation=" << Quote(m.mAnimation)
            << " music=" << Quote(m.mMusic) << " text=" << Quote(m.mText)
            << " next-minigame=" << Quote(m.mNextMinigame) << " x=" << m.mX << " y=" << m.mY
            << " auto-start=" << m.mAutoStart << "\n";
        if (!m.mEffects.empty()) out << "    effects" << Effects(m.mEffects) << "\n";
        PrintAssets(out, "    preload ", m.mPreload);
        PrintEntities(out, m.mEntities);
    }

    out << "minigame scripts\n";
    for (const auto& [name, script] : gMinigameScripts) {
        out << "  script " << Quote(name) << "\n";
        PrintCommands(out, script.mCommands, "    ");
        if (script.mAssets.mCollected) PrintAssets(out, "    resources ", script.mAssets);
    }

    out << "localized texts\n";
    for (const auto& [key, text] : gLocalizedTexts)
        out << "  " << Quote(key) << " " << Quote(text) << "\n";

    out << "loading steps " << total << " (scenes " << steps[0] << ", hidden-object " << steps[1]
        << ", minigames " << steps[2] << ", 4 more)\n";
}

int LoadContent(const std::string& folder, bool checkOnly, const std::vector<std::string>& skipped = {}) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        std::cerr << "game-data: cannot open the folder " << folder << ": " << error.message() << "\n";
        return 2;
    }
    int steps[3] = {};
    const int total = CountGameLoadSteps(steps);
    Check(AnimationStats(false));
    Check(GameStats());
    Check(HiddenObjectStats(false));
    Check(MinigameStats(false));
    Check(MinigameScriptStats());
    Check(SceneStats(false));
    Check(MyLocalization());
    if (!checkOnly) PrintTables(std::cout, total, steps);

    GameDataCheck check;
    for (const std::string& rule : skipped)
        check.SkipRule(rule);
    check.CheckFiles();
    check.CheckReferences();
    if (checkOnly) check.CheckCodeNames();
    for (const std::string& problem : check.Problems())
        std::cerr << problem << "\n";
    gFailures += static_cast<int>(check.Problems().size());
    return gFailures ? 1 : 0;
}

int DumpProfiles(const std::string& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        std::cerr << file << ": the file is missing\n";
        return 1;
    }
    ProfileManager reader{std::filesystem::path(file)};
    std::cout << ProfileManager::FormatProfiles();
    Check(reader);
    return gFailures ? 1 : 0;
}

// game-data --check [--skip-check-rule NAME]... FOLDER; 2 for a word it does not know.
int RunCheck(int argc, char** argv) {
    std::vector<std::string> skipped;
    int at = 2;
    for (; at + 1 < argc && std::string(argv[at]) == "--skip-check-rule"; at += 2) {
        const std::string rule = argv[at + 1];
        const std::vector<std::string>& rules = GameDataCheck::RuleNames();
        if (std::find(rules.begin(), rules.end(), rule) == rules.end()) {
            std::string names;
            for (const std::string& name : rules)
                names += (names.empty() ? "" : ", ") + name;
            std::cerr << "game-data: " << Quote(rule) << " is no check rule (the rules: " << names << ")\n";
            return 2;
        }
        skipped.push_back(rule);
    }
    if (at + 1 != argc || argv[at][0] == '-') return -1;
    return LoadContent(argv[at], true, skipped);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--profiles") return DumpProfiles(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--check") {
        const int status = RunCheck(argc, argv);
        if (status >= 0) return status;
    } else if (argc == 2 && argv[1][0] != '-') {
        return LoadContent(argv[1], false);
    }
    std::cerr << "usage: game-data FOLDER\n       game-data --check [--skip-check-rule NAME]... FOLDER\n"
                 "       game-data --profiles FILE\n";
    return 2;
}
