/*
 * Feeds the elements of the script file to a ScriptBuilder, which is given a store function that
 * puts a script into the global table under its name.
 */
#include "game/shell/MinigameScriptStats.h"

#include "game/shell/MinigameDefinitions.h"

namespace {

void StoreMinigameScript(Script&& script, void*) {
    const std::string name = script.mName;
    // A later script of the same name replaces the earlier one.
    gMinigameScripts[name] = std::move(script);
}

} // namespace

MinigameScriptStats::MinigameScriptStats() : mBuilder(&StoreMinigameScript, nullptr) {
    LoadFile("minigame-scripts.xml");
    // A file cut short leaves elements open: what was read of them stays.
    mBuilder.CloseAll();
}

void MinigameScriptStats::StartElement(const std::string& name) {
    if (name == "minigames") return;
    if (name == "minigame") {
        Script& script = mBuilder.OpenScript(GetAttribute("name"));
        ScriptCommand& first = script.mCommands.emplace_back();
        first.mWord = "minigame";
        first.mAttributes = mElement.mAttributes;
        first.mAttributes.erase("/");
        return;
    }
    mBuilder.OpenCommand(name, mElement.mAttributes);
}

void MinigameScriptStats::EndElement(const std::string& name) {
    if (name == "minigames") return;
    // Each element but the outer "minigames" opened a script or a command in StartElement, so one
    // Close answers it here.
    mBuilder.Close();
}

void MinigameScriptStats::Text(const std::string& text) {
    if (ScriptCommand* command = mBuilder.EnclosingCommand()) command->mAttributes["block"] = text;
}
