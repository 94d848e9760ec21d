#pragma once

// What the in-game host and the action overlays ask of the screens laid over the scenes: the
// hidden-object and minigame screens made for the host to add, the open full screen (a
// hidden-object screen or the map) and the current popup screen, whether the map is open and
// whether a hidden-object scene exists, the two debug codes of the hidden-object screen, and
// the blurred capture of the screen that a popup opens over. The screens install this while
// they exist; until then the stand-in makes no screens, finds none open, and writes one line
// to the debug log per request. Main thread only.

#include <string>

class DynamicWidget;
class Widget;

class GameScreens {
public:
    virtual ~GameScreens() = default;

    // A new screen, not yet in the tree; null for none. A hidden-object screen of the named
    // instance opens from (x, y); a minigame screen shows the named minigame as a popup.
    virtual DynamicWidget* CreateHiddenObjectScreen(const std::string& instance, float x, float y) = 0;
    virtual DynamicWidget* CreateMinigameScreen(const std::string& minigame) = 0;
    // The map screen that the HUD's Map button opens.
    virtual DynamicWidget* CreateMap() = 0;

    // What is open now; null for none. Looked up at every use: screens close by themselves.
    virtual Widget* GetFullScreen() = 0;
    virtual Widget* GetPopupScreen() = 0;
    virtual bool IsMapOpen() = 0;
    virtual Widget* GetHiddenObjectScreen() = 0;
    virtual Widget* GetMapScreen() = 0;
    // The open screen closes as its own close button would have it (nothing for null).
    virtual void CloseScreen(Widget* screen) = 0;
    virtual bool HasHiddenObjectScene() = 0;

    // The open hidden-object screen completes at once, or shows the list of its items;
    // nothing without one.
    virtual void CompleteHiddenObjectScreen() = 0;
    virtual void ShowItemListOverlay() = 0;

    // The blurred capture behind the popup about to open; its close gives that reference back
    // when no popup has taken it (the load was dropped).
    virtual void OpenBlurredBackground() = 0;
    virtual void CloseBlurredBackground() = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameScreens(GameScreens* screens);
// The installed screens, else the stand-in: never null.
GameScreens* GetGameScreens();
