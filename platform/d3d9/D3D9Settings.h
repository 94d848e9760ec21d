#pragma once
// Process-wide settings of the software device (set through D3D9Control.h and
// D3D9ShaderHook.h), read by every device.

#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/D3D9ShaderHook.h"

#include <memory>
#include <vector>

namespace D3D9Settings {
// The adapters for a new Direct3D object: the model set by tests, else SDL's displays.
std::vector<D3D9Adapter> Adapters();
SDL_Window* ResolveWindow(HWND window);
// The window's real size (D3D9SetDrawableSizeQuery, else the window layer's
// GetWindowSystemSize); false: SDL's size holds.
bool DrawableSize(SDL_Window* window, int* width, int* height);
int RenderThreads(); // resolved: at least 1
D3D9ShaderLoader ShaderLoader();
} // namespace D3D9Settings
