#pragma once
// State a device shares with the resources it made: its one lock, its capabilities and
// formats. Resources hold it by shared pointer, so they stay usable (locks, descriptions)
// even when the device went first.

#include "platform/d3d9/D3D9Mutex.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <memory>
#include <vector>

class D3D9Renderer;

struct D3D9Core {
    D3D9Mutex mutex;                    // every device and resource call holds it
    IDirect3DDevice9* device = nullptr; // while the device lives; under the mutex
    D3D9Renderer* renderer = nullptr;   // the device's, while it lives; under the mutex
    // Surfaces locked now: while none is, nothing a draw reads or writes can be.
    std::atomic<int> lockedSurfaces{0};
    D3DCAPS9 caps{};
    std::vector<D3DFORMAT> resourceFormats;

    bool SupportsFormat(D3DFORMAT format) const {
        for (D3DFORMAT f : resourceFormats)
            if (f == format) return true;
        return false;
    }
};
