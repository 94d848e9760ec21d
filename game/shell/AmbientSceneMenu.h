#pragma once

// A front-end menu that is all script (the main menu, the credits, the player select), shown
// through the screen transition and never freezing: its script may put a live scene behind it
// (the word "scene"), open the difficulty chooser and wait for it ("choose-difficulty"), and
// its buttons are links that this class follows: "play", "options", "credits", "quit",
// "player-select-link", "mainmenu" and "url". Main thread only.

#include "engine/InterpreterMenu.h"

#include <string>

class AmbientSceneMenu : public InterpreterMenu {
public:
    explicit AmbientSceneMenu(const std::string& scriptName);
    ~AmbientSceneMenu() override;

    int HandleScriptCommand(const ScriptCommand& command) override;
    // The links. A link that leaves this menu for another closes it only once the other is
    // shown; where nothing could be shown it stays.
    void HandleButtonAction(const std::string& action, const std::string& parameter, int object) override;

    // How many ambient menus hold a backdrop scene, which points into the scene tables.
    static int LiveBackdrops();

private:
    void AddBackdrop(const std::string& sceneName);
    void ChooseDifficulty();
    void Play();

    bool mHasBackdrop = false;
};
