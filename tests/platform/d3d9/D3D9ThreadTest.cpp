// One thread makes and fills textures while another draws them (also run under
// ThreadSanitizer by scripts/test.sh).
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

class D3D9Threads : public D3D9TestDevice {};

TEST_F(D3D9Threads, LoaderThreadFillsTexturesWhileTheMainThreadDraws) {
    constexpr int kTextures = 12;
    constexpr int kSide = 128;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<IDirect3DTexture9*, std::uint32_t>> queue;
    std::atomic<int> failures{0};
    IDirect3DDevice9* device = mDevice;
    // A texture the loader could not make is queued as null, so the drawing side never
    // waits for it.
    auto give = [&](IDirect3DTexture9* t, std::uint32_t color) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.emplace_back(t, color);
        ready.notify_one();
    };
    std::thread loader([&] {
        for (int i = 0; i < kTextures; ++i) {
            IDirect3DTexture9* t = nullptr;
            if (device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr) !=
                D3D_OK) {
                ++failures;
                give(nullptr, 0);
                continue;
            }
            const std::uint32_t color = 0xFF000000u | static_cast<std::uint32_t>(i * 0x10203);
            D3DLOCKED_RECT locked;
            if (t->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD) != D3D_OK) {
                ++failures;
                t->Release();
                give(nullptr, 0);
                continue;
            }
            for (int y = 0; y < kSide; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                             y * locked.Pitch);
                for (int x = 0; x < kSide; ++x)
                    row[x] = color;
            }
            t->UnlockRect(0);
            give(t, color);
        }
    });
    // Large enough for the render threads to share each draw.
    IDirect3DSurface9* target = MakeTarget(256, 256);
    Use2D(target);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (int i = 0; i < kTextures; ++i) {
        std::pair<IDirect3DTexture9*, std::uint32_t> next;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return !queue.empty(); });
            next = queue.front();
            queue.pop_front();
        }
        if (!next.first) continue;
        mDevice->SetTexture(0, next.first);
        next.first->Release(); // the device keeps its own reference while bound
        DrawQuad(-0.5f, -0.5f, 255.5f, 255.5f, 0xFFFFFFFFu);
        EXPECT_EQ(At(target, 200, 100), next.second);
        EXPECT_EQ(At(target, 3, 250), next.second);
    }
    loader.join();
    EXPECT_EQ(failures, 0);
    mDevice->SetTexture(0, nullptr);
    for (auto& entry : queue)
        if (entry.first) entry.first->Release();
    target->Release();
}

} // namespace
