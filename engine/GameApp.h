#pragma once

// The engine's application, the base of the game's: the company and settings identity, the
// sound player and a second music interface for voices, the start-up road (logo, the two
// splash screens, the game's title screen with its loading bar), the engine's data tables
// loaded on the loading thread, the pause count that follows the window's focus, the menus
// in the tree with the one active modal menu, the blend shaders of draw modes 3 and 4, and
// the save folder. The game fills in the virtual operations after the base's.
//
// It installs every seam the layers below leave for it (loading steps, the voice interface,
// the font sheets' source, the buttons' tables, the pause query, the notice menu) in its
// constructor and takes them out again in its destructor.
//
// Main thread only, except LoadResources (the loading thread) and StepLoadingProgress (any
// thread that reads the tables).

#include "engine/ScriptServices.h"
#include "framework/KivoAppBase.h"

#include <atomic>
#include <list>
#include <map>
#include <string>

class Board;
class ButtonWidget;
class Image;
class Menu;
class ShaderProgram;
class SoundPlayer;
class TitleScreen;
class Widget;

// The script words reach the application through its ScriptServices side.
class GameApp : public KivoAppBase, public ScriptServices {
public:
    // The two typed debug codes (eight lower-case letters each, chosen by the build).
    static const char* const kQuitWithoutSavingCode;
    static const char* const kReloadConstantsCode;

    GameApp(const std::string& productName, const std::string& version, int width, int height);
    ~GameApp() override;

    // KivoAppBase.
    void UpdateFrames() override;
    void LoadingThreadCompleted() override;
    void LoadingThreadProc() override;
    void WriteToRegistry() override;
    void ReadFromRegistry() override;
    void Init() override;
    // Reads "config.xml" during the base's start-up.
    void ReadConfigHook() override;
    void PostRendererInitHook() override;
    // Before the window is made: the first pass's pictures and the splashes start decoding on
    // threads of their own.
    void PreDisplayHook() override;
    // The integer is the repeat guard in updates, not a pan.
    void PlaySamplePan(int id, int minUpdates) override;
    void Mute(bool automatic) override;
    void Unmute(bool automatic) override;
    void GotFocus() override;
    void LostFocus() override;

    // The game's hooks, in slot order.
    virtual int CountLoadSteps() { return 0; }
    // Forgets the title screen and releases the "intro" assets; the game then makes its board.
    virtual void CreateBoard();
    void PauseMusic() override;
    void ResumeMusic() override;
    // The game's standard buttons; none here.
    ButtonWidget* CreateButton(int x, int y, const std::string& label) override;
    virtual ButtonWidget* CreateCenteredButton(int x, int y, const std::string& label);
    // What to show when a menu opens: the menu itself here, a transition around it in the game.
    virtual Widget* CreateScreenTransition(Menu* menu);
    virtual void HandleTypedCode(const std::string& code);
    // The system values of the script word "lookup"; the empty text for other names.
    std::string GetScriptVariable(const std::string& name) override;
    virtual TitleScreen* CreateTitleScreen() = 0;

    // Adds the menu (or the transition that shows it) as a dialog under its widget id.
    void ShowMenu(Widget* menu);
    void RegisterMenu(Menu* menu);
    void UnregisterMenu(Menu* menu);
    void SetActiveModalMenu(Menu* menu);
    void QueueMenusForClosing();
    void CloseQueuedMenus();
    // One loading step done. Any thread: the title screen is redrawn by the next update.
    void StepLoadingProgress();
    std::string GetSaveFolder();
    void PlayVoice(int id) override;
    void SetVoiceVolume(double volume);
    double GetVoiceVolume() const { return mVoiceVolume; }
    void PlaySoundById(int id, int minUpdates) override;
    void StartSoundLoop(int id) override;
    void StopSoundLoop(int id) override;
    std::string GetPlayerName() override { return mPlayerName; }
    // Called by the logo and splash screens when they close.
    void ShowNextSplash();
    void ChangePauseCount(bool pause);
    // Loading thread: the engine's tables; the game's override loads its data afterwards.
    virtual void LoadResources();
    // Draw modes 3 and 4 from the programs "overlay" and "softlight", after every renderer start.
    void RebuildBlendShaders();

    // Fields.
    SoundPlayer* mSoundPlayer = nullptr;       // owned
    MusicInterface* mVoiceInterface = nullptr; // owned; may be made by the game before Init
    std::string mPlayerName;
    bool mLoggingEnabled = false;
    bool mSaveOnExit = true;
    std::map<int, ShaderProgram*> mBlendShaders; // owned
    bool mShowLogo = true;
    bool mPauseOnFocusLoss = true;
    int mPauseCount = 0;
    std::string mSaveFolder;
    Board* mBoard = nullptr; // not owned: the widget tree owns it
    int mSplashCounter = 0;
    TitleScreen* mTitleScreen = nullptr; // not owned
    bool mLoadingComplete = false; // the loading thread has finished (the base's mLoadingDone counts steps)
    std::list<Menu*> mRegisteredMenus; // not owned; in the order they joined the tree
    std::list<Menu*> mClosingMenus;    // not owned
    Menu* mActiveModalMenu = nullptr;  // not owned
    double mVoiceVolume = 0.85;

private:
    void DeleteBlendShaders();

    // Set by loading steps on the loading thread; the next update redraws the title screen.
    std::atomic<bool> mLoadingStepped{false};
};

// The process's engine application; set by the constructor, cleared by the destructor.
extern GameApp* gGameApp;

// The named sound once, through the application's sample player; nothing without one.
void PlaySoundByName(const std::string& name);
// Every pixel grey, its alpha kept: (77 red + 151 green + 28 blue) >> 8.
void MakeImageGrey(Image* image);
