#pragma once

// What the renderer, the images and the fonts need of the application that owns them. The
// application implements it and is the current host from its construction to its
// destruction, so the graphics code never reaches the application's own class.

#include "platform/win32/WinTypes.h"

#include <string>

class D3DInterface;
class Image;
class Rect;

class GraphicsHost {
public:
    virtual ~GraphicsHost() = default;

    // The renderer once it is made, else null; read by images and fonts on any thread.
    virtual D3DInterface* GetRenderer() = 0;
    // Every image registers here from its constructor and destructor, on any thread.
    virtual void AddImage(Image* image) = 0;
    virtual void RemoveImage(Image* image) = 0;
    // Shows the fatal error box of a broken font descriptor.
    virtual void ShowFatalError(const std::string& text) = 0;
    // Records a failed Direct3D call in the settings ("Test3D\\RuntimeError").
    virtual bool RegistryWriteString(const std::string& valueName, const std::string& value) = 0;

    // The logical screen the renderer maps into the window or the display.
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
    virtual HWND GetMainWindow() = 0;
    // Nothing is drawn into the screen image while the window is minimised.
    virtual bool IsMinimized() = 0;
    // The display's refresh rate was unknown or out of range when the device was made.
    virtual void SetVSyncBroken(bool broken) = 0;
    // Where the logical screen lands in the back buffer, for mapping mouse positions.
    virtual void SetMouseScaling(const Rect& source, const Rect& dest) = 0;
};

// The process's host: the application sets it at construction and clears it at destruction.
extern GraphicsHost* gGraphicsHost;
