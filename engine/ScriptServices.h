#pragma once

// What the script words need of the engine application: its sound player (effects with
// their repeat guard, shared looping sounds), its voices and its music pause, the button
// factory of the game's menus, its answers for system values and the player's name. The
// engine application installs itself here; until then, and for the headless script runner,
// the runner installs RunnerScriptServices. With nothing installed the words that need these
// do nothing. Sound ids count from 1 (0 plays nothing); voice and music ids come from
// GetVoiceId and GetMusicId. Main thread only.

#include <memory>
#include <string>

class ButtonWidget;
class KivoAppBase;
class SoundPlayer;
struct ButtonTables;

class ScriptServices {
public:
    virtual ~ScriptServices() = default;

    // Plays the sound once unless it was started within the last delay updates.
    virtual void PlaySoundById(int id, int delay) = 0;
    // One more or one fewer reference to the sound's loop; the last one stops it.
    virtual void StartSoundLoop(int id) = 0;
    virtual void StopSoundLoop(int id) = 0;
    // The voice once, from its start.
    virtual void PlayVoice(int id) = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    // A button of type "menu"; null when the application makes none.
    virtual ButtonWidget* CreateButton(int x, int y, const std::string& label) = 0;
    // The application's answer for a system value name; empty for a name it does not know.
    virtual std::string GetScriptVariable(const std::string& name) = 0;
    virtual std::string GetPlayerName() = 0;
};

// Null uninstalls. Not owned.
void SetScriptServices(ScriptServices* services);
ScriptServices* GetScriptServices();

// The engine's tables as the buttons' lookups: images, sounds and fonts by asset name, the
// constants and the localized texts, none of which enters a missing name.
ButtonTables EngineButtonTables();

// The services over a bare application: a sound player of its own on the application's sound
// manager, voices through the asset tables' voice interface, the application's music
// interface, no menu buttons, no system values, and a player name that can be set.
class RunnerScriptServices : public ScriptServices {
public:
    explicit RunnerScriptServices(KivoAppBase* app);
    ~RunnerScriptServices() override;

    // Once per application update: the sound player's repeat guard counts updates.
    void Update();

    void PlaySoundById(int id, int delay) override;
    void StartSoundLoop(int id) override;
    void StopSoundLoop(int id) override;
    void PlayVoice(int id) override;
    void PauseMusic() override;
    void ResumeMusic() override;
    ButtonWidget* CreateButton(int x, int y, const std::string& label) override;
    std::string GetScriptVariable(const std::string& name) override;
    std::string GetPlayerName() override;

    std::string mPlayerName;

private:
    KivoAppBase* mApp; // not owned
    std::unique_ptr<SoundPlayer> mSoundPlayer;
};
