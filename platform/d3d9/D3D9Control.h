#pragma once
// What the software device offers beyond Direct3D 9: the adapters it reports (from SDL's
// displays, or a model set by tests), the window layer's hook that turns a window handle
// into the SDL window frames are shown in, the window's real size, the number of threads
// that share large draws,
// device loss on demand and counters of what a device did.

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

// One adapter as the device reports it.
struct D3D9Adapter {
    D3DDISPLAYMODE currentMode{};           // always of format X8R8G8B8
    bool currentModeFails = false;          // GetAdapterDisplayMode answers D3DERR_NOTAVAILABLE
    std::vector<D3DDISPLAYMODE> modes;      // what EnumAdapterModes lists for X8R8G8B8, in this order
    std::vector<D3DFORMAT> displayFormats;  // display and back-buffer formats CheckDeviceType accepts
    std::vector<D3DFORMAT> resourceFormats; // surface and texture formats (A8R8G8B8, X8R8G8B8 at most)
    D3DCAPS9 caps{};
};

// The software device's own adapter: caps with 8 blend stages, textures up to 4096 x 4096
// of any size and aspect, hardware transform, shader versions 2.0; one 1280 x 720 mode at
// 60 Hz. Tests start from it and change what they need.
D3D9Adapter D3D9DefaultAdapter();

// Replaces the adapters made from SDL's displays for every Direct3D object created
// afterwards; an empty list goes back to SDL's displays. Without displays (no video
// driver), the default adapter is used.
void D3D9SetAdapters(std::vector<D3D9Adapter> adapters);

// Maps a window handle to the SDL window frames are shown in; the window layer's
// GetSdlWindow unless replaced here (null: back to it). A handle without an SDL window
// (or no handle) presents into memory only.
void D3D9SetWindowResolver(SDL_Window* (*resolver)(HWND window));

// The size a window really has on the screen, in pixels, as the presenter sees it: the
// window layer's GetWindowSystemSize, which differs from SDL's when a full-screen request was
// not granted; the window then shows a part of that size of what SDL draws (the top left of
// the software renderer's, the bottom left of OpenGL's). Replaced here for tests (null: back
// to it). A query that answers false leaves SDL's size.
void D3D9SetDrawableSizeQuery(bool (*query)(SDL_Window* window, int* width, int* height));

// Threads that share one large draw, each taking a band of rows. 0: one per processor
// core, at most 4; 1: every draw on the calling thread. Pixels do not depend on it.
void D3D9SetRenderThreads(int count);
int D3D9GetRenderThreads();

// The device is lost from now on: Present and TestCooperativeLevel answer
// D3DERR_DEVICELOST, draws and clears do nothing; copies and read-backs still work, so
// pixels can be saved. A new device works again.
// False when the pointer is not a device of ours.
bool D3D9LoseDevice(IDirect3DDevice9* device);

struct D3D9DeviceStats {
    std::uint64_t renderStateChanges = 0;  // SetRenderState calls that changed a value
    std::uint64_t stageStateChanges = 0;   // SetTextureStageState calls that changed a value
    std::uint64_t samplerStateChanges = 0; // SetSamplerState calls that changed a value
    std::uint64_t transformChanges = 0;    // SetTransform calls
    std::uint64_t textureChanges = 0;      // SetTexture calls
    std::uint64_t renderTargetChanges = 0; // SetRenderTarget calls
    std::uint64_t drawCalls = 0;           // successful DrawPrimitiveUP and DrawIndexedPrimitiveUP
    std::uint64_t primitives = 0;          // primitives those calls were given
    std::uint64_t clears = 0;
    std::uint64_t presents = 0; // successful Present calls
};

bool D3D9GetDeviceStats(IDirect3DDevice9* device, D3D9DeviceStats* stats);

// When the frame of the device's last Present is, or was, on the display, in microseconds of
// the monotonic clock: later than the return of Present while the frame waits in the queue
// for its refresh. False when the pointer is not a device of ours or nothing was presented.
bool D3D9GetLastFrameShown(IDirect3DDevice9* device, std::int64_t* monotonicUs);
