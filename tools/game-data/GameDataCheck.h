#pragma once

// What the game-data tool finds wrong in a content folder (the working folder): a data file
// of the game that is missing or ends inside an element, a "count" that differs from the
// scenes its file holds, and names in the loaded tables that lead nowhere. Each problem is
// one line: the file, the record it is about, and what is wrong. The game reads the same
// content as it always does and judges none of this; only the tool does.

#include "game/shell/SceneDefinitions.h"

#include <set>
#include <string>
#include <vector>

class GameDataCheck {
public:
    // The files below "properties/": the script library with the files it includes, and
    // the game's data files. Whether the tables are loaded does not matter.
    void CheckFiles();
    // The names the game's tables give one another; after they are loaded (and after
    // CheckFiles, so that a file that could not be read does not make every name that leads
    // into it a problem of its own).
    void CheckReferences();
    // The names the game's code asks the content for, the waits that data can leave hanging,
    // and the item drops that take a use and change nothing (game-data --check); after
    // CheckReferences, whose problems it does not repeat.
    void CheckCodeNames();

    // The rules of CheckCodeNames that can be left out by name, each with its findings marked
    // by the name: a rule lands here while the content still has the faults it finds.
    static const std::vector<std::string>& RuleNames();
    // False, leaving nothing out, for a name that is no rule.
    bool SkipRule(const std::string& name);

    const std::vector<std::string>& Problems() const { return mProblems; }

    // A text in double quotes, with its quotes, backslashes and control bytes escaped, so that
    // it stays on its line.
    static std::string Quote(const std::string& text);

private:
    void Report(const std::string& file, const std::string& text);
    // A finding of a named rule, unless the rule is left out.
    void Report(const std::string& file, const std::string& text, const std::string& rule);
    // Reads one file through; appends the files it includes when asked.
    void CheckFile(const std::string& name, std::vector<std::string>* includes);
    void CheckEntities(const std::string& file, const std::string& owner,
                       const std::vector<SceneEntity>& entities);
    void CheckInteraction(const std::string& file, const std::string& subject,
                          const Interaction& interaction);
    void CheckSoftLocks();
    void CheckPuzzleScripts();
    void CheckPuzzleEntities();
    // The cels the puzzles show of the pictures the data gives them, and the frames the objects'
    // states name, against the images of assets.xml.
    void CheckCels();
    void CheckLoadingTransitions();
    void CheckNamedScripts();
    void CheckNamedEntityScripts(const std::string& file, const std::string& owner,
                                 const std::vector<SceneEntity>& entities);
    void CheckEffects();
    void CheckTexts();
    void CheckIdleDrops();
    // Names leading into the file's table are judged only when it was read whole.
    bool WasRead(const std::string& name) const { return mUnread.count(name) == 0; }

    std::vector<std::string> mProblems;
    std::set<std::string> mUnread;  // files (below "properties/") missing, broken or cut short
    std::set<std::string> mSkipped; // rules left out
};
