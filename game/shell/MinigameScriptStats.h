#pragma once

// Reads "minigame-scripts.xml" from "properties/" into gMinigameScripts.
//   <minigames><minigame name="" ...><child if="" unless="" ...>text</child>...</minigame>
// A script's first command is "minigame" with every attribute of its element ("if" and
// "unless" included): the puzzles read their parameters from it. Each child element is a
// command with "if" and "unless" moved to its conditions; text becomes the attribute "block"
// of the command around it. The table is not emptied first.

#include "engine/Parser.h"
#include "engine/ScriptBuilder.h"

class MinigameScriptStats : public Parser {
public:
    MinigameScriptStats();

    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;
    void Text(const std::string& text) override;

private:
    ScriptBuilder mBuilder;
};
