// One thread makes and fills textures while another draws them, compiled programs shade
// the bands of one draw on several threads, a frame of many small draws (filling the
// queue several times, with reads and rewrites in between) comes out the same on any
// number of threads, the render threads keep to their count, and the device's lock keeps
// threads apart, also when one thread kept it (also run under ThreadSanitizer by
// scripts/test.sh).
#include "platform/d3d9/D3D9Mutex.h"
#include "platform/d3d9/D3D9Workers.h"
#include "platform/d3dx9/D3DXShader.h"
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

class D3D9Threads : public D3D9TestDevice {};

TEST_F(D3D9Threads, TheDeviceLockIsHeldByOneThreadAtATimeAndAgainByItsHolder) {
    // Threads that find it held sleep until it is let go; its holder takes it again inside.
    // Now and then it is held long enough that sleepers wake on their own and sleep again.
    D3D9Mutex mutex;
    constexpr int kThreads = 4, kRounds = 20000;
    long long count = 0;
    int inside = 0, most = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::lock_guard<D3D9Mutex> outer(mutex);
                most = std::max(most, ++inside);
                {
                    std::lock_guard<D3D9Mutex> again(mutex);
                    ++count;
                }
                if (r % 64 == 0) std::this_thread::yield(); // others come to wait
                if (r % 5000 == t) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inside;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, static_cast<long long>(kThreads) * kRounds);
    EXPECT_EQ(most, 1);
}

TEST_F(D3D9Threads, TheDeviceLockKeptByAThreadBetweenItsCallsPassesToOthers) {
    // A thread that takes it many times alone keeps it between its calls: others take it
    // over from it while it is inside a call (a long one here) or between two, and after it
    // has ended.
    D3D9Mutex mutex;
    long long count = 0;
    int inside = 0, most = 0;
    std::atomic<bool> lingering{false};
    auto take = [&](int times, bool linger) {
        for (int i = 0; i < times; ++i) {
            std::lock_guard<D3D9Mutex> outer(mutex);
            most = std::max(most, ++inside);
            {
                std::lock_guard<D3D9Mutex> again(mutex);
                ++count;
            }
            if (linger) {
                lingering = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            --inside;
        }
    };
    constexpr int kCycles = 4, kAlone = 3000, kShared = 2000, kOthers = 3;
    for (int c = 0; c < kCycles; ++c) {
        lingering = false;
        std::thread keeper([&] {
            take(kAlone, false);
            take(1, true);
            take(kShared, false);
        });
        std::vector<std::thread> others;
        for (int t = 0; t < kOthers; ++t)
            others.emplace_back([&] {
                while (!lingering)
                    std::this_thread::yield();
                take(kShared, false);
            });
        keeper.join();
        for (std::thread& t : others)
            t.join();
        std::thread([&] { take(kAlone, false); }).join();
        take(1, false);
    }
    EXPECT_EQ(count,
              static_cast<long long>(kCycles) * (kAlone + 1 + kShared + kOthers * kShared + kAlone + 1));
    EXPECT_EQ(most, 1);
}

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

// Programs compiled from HLSL keep their working memory per thread: the bands of a draw
// shared by four threads come out as one thread draws them.
TEST_F(D3D9Threads, CompiledProgramsShadeEveryBandAlike) {
    const char* source =
        "float4 Turn : register(c0); float Gain = 1.5; sampler2D S;\n"
        "struct V { float4 p : POSITION; float4 c : COLOR0; float2 uv : TEXCOORD0; };\n"
        "V VS(V v) { V o = v; float2 q = v.p.xy - 128;\n"
        "  o.p = float4((q.x * Turn.x - q.y * Turn.y) / 128, (q.x * Turn.y + q.y * Turn.x) / -128, 0.5, 1);\n"
        "  return o; }\n"
        "float4 PS(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR {\n"
        "  float4 t = tex2D(S, uv * 3); if (t.r > 0.8) discard;\n"
        "  return saturate(float4(t.rgb * Gain * c.rgb, t.a) + sin(uv.x * 20) * 0.1); }\n";
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    ID3DXConstantTable* table = nullptr;
    for (const char* profile : {"ps_2_0", "vs_2_0"}) {
        ID3DXBuffer* code = nullptr;
        ID3DXConstantTable** keep = profile[0] == 'p' ? &table : nullptr;
        ASSERT_EQ(D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr,
                                    profile[0] == 'p' ? "PS" : "VS", profile, 0, &code, nullptr, keep),
                  D3D_OK);
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        if (profile[0] == 'p')
            ASSERT_EQ(mDevice->CreatePixelShader(words, &ps), D3D_OK);
        else
            ASSERT_EQ(mDevice->CreateVertexShader(words, &vs), D3D_OK);
        code->Release();
    }
    IDirect3DSurface9* target = MakeTarget(256, 256);
    Pixels texels(64 * 64);
    for (std::uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | (i % 64 * 4) << 16 | (i / 64 * 4) << 8 | ((i % 64 ^ i / 64) * 4);
    IDirect3DTexture9* texture = MakeTexture(64, 64, texels);
    auto draw = [&](int threads) {
        D3D9SetRenderThreads(threads);
        Use2D(target);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        mDevice->ColorFill(target, nullptr, 0xFF204060u);
        mDevice->SetTexture(0, texture);
        mDevice->SetPixelShader(ps);
        mDevice->SetVertexShader(vs);
        table->SetDefaults(mDevice);
        const float turn[4] = {0.8f, 0.45f, 0, 0};
        mDevice->SetVertexShaderConstantF(0, turn, 1);
        DrawQuad(32, 32, 224, 224, 0xFFC08040u);
        mDevice->SetPixelShader(nullptr);
        mDevice->SetVertexShader(nullptr);
        mDevice->SetTexture(0, nullptr);
        return Read(target);
    };
    const Pixels one = draw(1);
    EXPECT_EQ(draw(4), one);
    EXPECT_NE(std::count(one.begin(), one.end(), 0xFF204060u), static_cast<std::ptrdiff_t>(one.size()));
    table->Release();
    ps->Release();
    vs->Release();
    texture->Release();
    target->Release();
}

// A frame of many small draws over each other, between a few that cover the target:
// quads, triangles, lines and fills, with textures and blends changing as they go. The
// large draws make the frame worth sharing, so each small one is made by the band (or
// the bands) its rows fall in, in its place among the others.
TEST_F(D3D9Threads, ManySmallDrawsComeOutAsOneThreadMakesThem) {
    constexpr int kWidth = 480, kHeight = 360, kDraws = 900;
    IDirect3DSurface9* target = MakeTarget(kWidth, kHeight);
    IDirect3DTexture9* textures[3];
    for (int k = 0; k < 3; ++k) {
        Pixels texels(32 * 32);
        for (std::uint32_t i = 0; i < texels.size(); ++i) {
            const std::uint32_t a = (i * 7 + static_cast<std::uint32_t>(k) * 90) & 0xFF;
            texels[i] = a << 24 | (a * (i % 32) / 31) << 16 | (a * (i / 32) / 31) << 8 |
                        (a >> static_cast<unsigned>(k));
        }
        textures[k] = MakeTexture(32, 32, texels);
    }
    auto frame = [&](int threads) {
        D3D9SetRenderThreads(threads);
        Use2D(target);
        mDevice->ColorFill(target, nullptr, 0xFF203040u);
        std::uint32_t seed = 12345;
        auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        auto coord = [&](int range) { return static_cast<float>(next() % (range * 4)) / 4.0f - 6.0f; };
        auto color = [&] { // premultiplied
            const std::uint32_t a = next() & 0xFF, rgb = next();
            return a << 24 | ((rgb >> 16 & 0xFF) * a / 255) << 16 | ((rgb >> 8 & 0xFF) * a / 255) << 8 |
                   (rgb & 0xFF) * a / 255;
        };
        for (int i = 0; i < kDraws; ++i) {
            if (i % 90 == 45) {
                mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                mDevice->SetTexture(0, textures[i % 3]);
                DrawQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0x90909090u);
                continue;
            }
            const float x = coord(kWidth), y = coord(kHeight);
            switch (next() % 6) {
            case 0:
            case 1:
                mDevice->SetTexture(0, next() % 4 ? textures[next() % 3] : nullptr);
                DrawQuad(x, y, x + 1 + coord(24), y + 1 + coord(24), color(), 0.1f, 0.2f, 0.9f, 0.7f);
                break;
            case 2: {
                const std::vector<TestVertex> v = {{x, y, 0.5f, color(), 0, 0},
                                                   {x + coord(30), y + coord(12), 0.5f, color(), 1, 0},
                                                   {x + coord(10), y + coord(30), 0.5f, color(), 0, 1}};
                Draw(D3DPT_TRIANGLELIST, v, 1);
                break;
            }
            case 3: {
                const LONG left = static_cast<LONG>(next() % kWidth),
                           top = static_cast<LONG>(next() % kHeight);
                const RECT r{left, top, std::min<LONG>(kWidth, left + 1 + static_cast<LONG>(next() % 20)),
                             std::min<LONG>(kHeight, top + 1 + static_cast<LONG>(next() % 20))};
                mDevice->ColorFill(target, &r, color());
                break;
            }
            case 4: {
                mDevice->SetTexture(0, nullptr);
                const std::vector<TestVertex> v = {{x, y, 0.5f, color(), 0, 0},
                                                   {x + coord(40), y + coord(40), 0.5f, color(), 1, 1}};
                Draw(D3DPT_LINELIST, v, 1);
                break;
            }
            default: { // over, add or no blend
                const int blend = static_cast<int>(next() % 3);
                mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blend < 2);
                mDevice->SetRenderState(D3DRS_DESTBLEND, blend == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
                break;
            }
            }
        }
        mDevice->SetTexture(0, nullptr);
        return Read(target);
    };
    const Pixels one = frame(1);
    for (int threads : {2, 3, 4})
        EXPECT_EQ(frame(threads), one) << threads << " threads";
    EXPECT_GT(std::set<std::uint32_t>(one.begin(), one.end()).size(), 1000u);
    for (IDirect3DTexture9* t : textures)
        t->Release();
    target->Release();
}

TEST_F(D3D9Threads, QueueFillsLocksAndRewrittenTexturesComeOutAsOneThreadMakesThem) {
    // Tens of thousands of small overlapping blended quads fill the queue several times;
    // among them come large ones (made in bands when threads share a queue), a fill, a
    // read of the target, and a texture rewritten twice while draws that read it are
    // queued: once among them, once after a draw of the target into another surface.
    // Draws before a rewrite show its old texels, those after it the new ones.
    constexpr int kWidth = 320, kHeight = 200, kStrip = 16; // the bottom strip: marks only
    constexpr int kSide = 16;
    auto pattern = [](std::uint32_t salt) {
        Pixels p(kSide * kSide);
        for (std::uint32_t i = 0; i < p.size(); ++i)
            p[i] = 0xFF000000u | ((i * 37 + salt) & 0xFF) << 16 | ((i * 11) & 0xFF) << 8 | (salt & 0xFF);
        return p;
    };
    const Pixels before = pattern(3), after = pattern(200), last = pattern(90);
    IDirect3DTexture9* targetTexture =
        MakeTexture(kWidth, kHeight, {}, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(targetTexture->GetSurfaceLevel(0, &target), D3D_OK);
    IDirect3DSurface9* copy = MakeTarget(kWidth / 2, kHeight / 2);
    IDirect3DTexture9* texture = MakeTexture(kSide, kSide, before);
    auto rewrite = [&](const Pixels& texels) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * kSide],
                        kSide * 4);
        texture->UnlockRect(0);
    };
    // The texture at one texel per pixel: its texels exactly, as it is opaque.
    auto mark = [&](int x) {
        DrawQuad(x - 0.5f, kHeight - kSide - 0.5f, x + kSide - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu);
    };
    auto frame = [&](int threads) {
        D3D9SetRenderThreads(threads);
        rewrite(before);
        Use2D(target);
        mDevice->ColorFill(target, nullptr, 0xFF102030u);
        mDevice->ColorFill(copy, nullptr, 0);
        mDevice->SetTexture(0, texture);
        std::uint32_t seed = 777;
        auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        auto small = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const float x = static_cast<float>(next() % (kWidth * 4)) / 4 - 3;
                const float y = static_cast<float>(next() % ((kHeight - kStrip - 6) * 4)) / 4;
                const float w = 1 + static_cast<float>(next() % 5), h = 1 + static_cast<float>(next() % 5);
                const std::uint32_t a = next() & 0xFF;
                const std::uint32_t tint = a << 24 | (a * (next() & 0xFF) / 255) << 16 | (a / 2) << 8 | a / 3;
                const float u = static_cast<float>(next() % 12) / kSide;
                DrawQuad(x, y, x + w, y + h, tint, u, u, u + w / kSide, u + h / kSide);
            }
        };
        small(20000); // more than a queue holds
        mark(0);
        rewrite(after); // read by the queued draws: they are made first
        mark(kSide * 2);
        for (int k = 0; k < 6; ++k) {
            DrawQuad(-0.5f + k * 7, -0.5f, kWidth - 0.5f, kHeight - kStrip - 0.5f, 0x60406080u, 0, 0, 0.7f,
                     0.9f);
            small(40);
            if (k == 3) {
                const RECT r{40, 30, 200, 90};
                mDevice->ColorFill(target, &r, 0x80FF0000u);
            }
        }
        const std::uint32_t between = At(target, 100, 50); // a read in the middle of the queue
        small(20000);
        mark(kSide * 4);
        // The queue reads the texture and writes the target, which the next draw reads.
        Use2D(copy);
        mDevice->SetTexture(0, targetTexture);
        DrawQuad(-0.5f, -0.5f, kWidth / 2 - 0.5f, kHeight / 2 - 0.5f, 0xFFFFFFFFu);
        rewrite(last);
        mDevice->SetTexture(0, texture);
        DrawQuad(-0.5f, -0.5f, kSide - 0.5f, kSide - 0.5f, 0xFFFFFFFFu);
        mDevice->SetTexture(0, nullptr);
        Pixels out = Read(target);
        out.push_back(between);
        const Pixels copied = Read(copy);
        out.insert(out.end(), copied.begin(), copied.end());
        return out;
    };
    const Pixels one = frame(1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::size_t row = static_cast<std::size_t>(kHeight - kSide + y) * kWidth;
            ASSERT_EQ(one[row + x], before[y * kSide + x]) << x << ", " << y;
            ASSERT_EQ(one[row + kSide * 2 + x], after[y * kSide + x]) << x << ", " << y;
            ASSERT_EQ(one[row + kSide * 4 + x], after[y * kSide + x]) << x << ", " << y;
            ASSERT_EQ(one[kWidth * kHeight + 1 + y * (kWidth / 2) + x], last[y * kSide + x])
                << x << ", " << y;
        }
    EXPECT_GT(std::set<std::uint32_t>(one.begin(), one.end()).size(), 1000u);
    for (int threads : {2, 3, 4})
        EXPECT_EQ(frame(threads), one) << threads << " threads";
    texture->Release();
    copy->Release();
    target->Release();
    targetTexture->Release();
}

TEST_F(D3D9Threads, LoweringTheCountLeavesTheThreadsPastItOut) {
    // Bands long enough for every waiting thread to come for one.
    auto threadsOfAJob = [] {
        std::mutex mutex;
        std::set<std::thread::id> seen;
        D3D9Workers::Run(48, [&](int) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        return seen.size();
    };
    D3D9SetRenderThreads(4);
    EXPECT_GE(threadsOfAJob(), 2u);
    for (int count : {2, 1, 3}) {
        D3D9SetRenderThreads(count);
        for (int job = 0; job < 3; ++job)
            EXPECT_LE(threadsOfAJob(), static_cast<std::size_t>(count)) << "count " << count;
    }
}

} // namespace
