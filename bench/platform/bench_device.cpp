// The software device against a peer doing the same work: memcpy for the full-screen
// copy the renderer makes at every present, pixman for premultiplied sprites blended at
// integer positions and for scaled and rotated bilinear sprites. Each case is a pair
// "<case>/ours" and "<case>/peer"; the "_mt" cases let the device use two threads. The
// ratios ours / peer are printed after the run.
#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXShader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define BW_HAVE_PIXMAN 1
#endif
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kSprite = 128;
constexpr int kSprites = 200, kRotated = 50, kImages = 8;

struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

struct Placement {
    int x, y;
    float angle, scale;
};

std::vector<Placement> Placements(int count, std::uint32_t seed) {
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i) {
        auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        const int x = static_cast<int>(next() % (kWidth - kSprite));
        const int y = static_cast<int>(next() % (kHeight - kSprite));
        const float angle = static_cast<float>(next() % 628) / 100.0f;
        const float scale = 1.0f + static_cast<float>(next() % 100) / 100.0f;
        out.push_back({x, y, angle, scale});
    }
    return out;
}

// A premultiplied round sprite: opaque inside, a soft rim, transparent corners.
std::vector<std::uint32_t> SpritePixels(int index) {
    std::vector<std::uint32_t> p(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const double d = std::hypot(x + 0.5 - kSprite / 2.0, y + 0.5 - kSprite / 2.0);
            const double a = std::clamp((kSprite / 2.0 - d) / 8.0, 0.0, 1.0);
            const auto alpha = static_cast<std::uint32_t>(a * 255 + 0.5);
            const std::uint32_t r = (x * 2 + index * 30) & 0xFF, g = (y * 2) & 0xFF,
                                b = (x + y + index * 50) & 0xFF;
            p[y * kSprite + x] =
                (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
        }
    return p;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m.m[i][j] += a.m[i][k] * b.m[k][j];
    return m;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// The renderer's projection of a render target: one unit per pixel at depth 2w.
D3DMATRIX Projection(float w, float h) {
    const float l = -0.25f, r = 0.25f, b = 0.25f * h / w, t = -0.25f * h / w, zn = 1.0f, zf = 100 * w;
    D3DMATRIX p{};
    p._11 = 2 * zn / (r - l);
    p._22 = 2 * zn / (t - b);
    p._31 = (l + r) / (l - r);
    p._32 = (t + b) / (b - t);
    p._33 = zf / (zf - zn);
    p._34 = 1;
    p._43 = zn * zf / (zn - zf);
    D3DMATRIX shift = Identity();
    shift._41 = -w / 2;
    shift._42 = -h / 2;
    shift._43 = 2 * w;
    return Multiply(shift, p);
}

// Local (x, y) of a sprite to the screen: about its centre, turned, scaled, placed.
D3DMATRIX SpriteView(const Placement& p) {
    const float c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
    D3DMATRIX m = Identity();
    m._11 = c, m._12 = s, m._21 = -s, m._22 = c;
    m._41 = p.x + kSprite / 2.0f - (c * kSprite / 2 - s * kSprite / 2);
    m._42 = p.y + kSprite / 2.0f - (s * kSprite / 2 + c * kSprite / 2);
    return m;
}

struct Scene {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DTexture9* screenTexture = nullptr; // the screen image, copied at present
    IDirect3DSurface9* screen = nullptr;        // the target sprites are drawn into
    IDirect3DTexture9* sprites[kImages] = {};
    std::vector<std::uint32_t> spritePixels[kImages];
    std::vector<Placement> placed = Placements(kSprites, 7), turned = Placements(kRotated, 11);

    Scene() {
        D3D9SetAdapters({D3D9DefaultAdapter()});
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p,
                                      &device) != D3D_OK)
            std::abort();
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              &screenTexture, nullptr);
        screenTexture->GetSurfaceLevel(0, &screen);
        device->ColorFill(screen, nullptr, 0xFF405060u);
        for (int i = 0; i < kImages; ++i) {
            spritePixels[i] = SpritePixels(i);
            device->CreateTexture(kSprite, kSprite, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sprites[i],
                                  nullptr);
            D3DLOCKED_RECT locked;
            sprites[i]->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
            for (int y = 0; y < kSprite; ++y)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                            &spritePixels[i][y * kSprite], kSprite * 4);
            sprites[i]->UnlockRect(0);
        }
        // The renderer's fixed states.
        for (DWORD s = 0; s < 2; ++s) {
            device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        }
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }

    void Target(IDirect3DSurface9* target) {
        device->SetRenderTarget(0, target);
        const D3DMATRIX projection = Projection(kWidth, kHeight);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // A textured quad as the renderer draws one: a strip, shifted by half a pixel.
    void Quad(float x, float y, float w, float h) {
        const Vertex v[4] = {{x - 0.5f, y - 0.5f, 0, 0xFFFFFFFF, 0, 0},
                             {x - 0.5f, y + h - 0.5f, 0, 0xFFFFFFFF, 0, 1},
                             {x + w - 0.5f, y - 0.5f, 0, 0xFFFFFFFF, 1, 0},
                             {x + w - 0.5f, y + h - 0.5f, 0, 0xFFFFFFFF, 1, 1}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }

    void Copy() {
        Target(backBuffer);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const D3DMATRIX view = Identity();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTexture(0, screenTexture);
        device->BeginScene();
        Quad(0, 0, kWidth, kHeight);
        device->EndScene();
        device->SetTexture(0, nullptr);
    }

    void Blend(bool rotated) {
        Target(screen);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->BeginScene();
        const std::vector<Placement>& list = rotated ? turned : placed;
        for (std::size_t i = 0; i < list.size(); ++i) {
            device->SetTexture(0, sprites[i % kImages]);
            const D3DMATRIX view = rotated ? SpriteView(list[i]) : Identity();
            device->SetTransform(D3DTS_VIEW, &view);
            if (rotated)
                Quad(0, 0, kSprite, kSprite);
            else
                Quad(static_cast<float>(list[i].x), static_cast<float>(list[i].y), kSprite, kSprite);
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// memcpy's buffers, and pixman's images over the same pixels (when pixman is there).
struct Peer {
    std::vector<std::uint32_t> from = std::vector<std::uint32_t>(kWidth * kHeight, 0xFF405060u);
    std::vector<std::uint32_t> to = std::vector<std::uint32_t>(kWidth * kHeight);
#if BW_HAVE_PIXMAN
    pixman_image_t* screen = nullptr;
    pixman_image_t* sprites[kImages] = {};

    Peer() {
        screen = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, from.data(), kWidth * 4);
        Scene& scene = TheScene();
        for (int i = 0; i < kImages; ++i) {
            sprites[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite,
                                                  scene.spritePixels[i].data(), kSprite * 4);
            pixman_image_set_filter(sprites[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
    }

    void Blend(bool rotated) {
        Scene& scene = TheScene();
        const std::vector<Placement>& list = rotated ? scene.turned : scene.placed;
        for (std::size_t i = 0; i < list.size(); ++i) {
            pixman_image_t* src = sprites[i % kImages];
            const Placement& p = list[i];
            if (!rotated) {
                pixman_image_set_transform(src, nullptr);
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, screen, 0, 0, 0, 0, p.x, p.y, kSprite,
                                         kSprite);
                continue;
            }
            // Screen to sprite: the inverse of SpriteView.
            const double c = std::cos(p.angle) / p.scale, s = std::sin(p.angle) / p.scale;
            const double cx = p.x + kSprite / 2.0, cy = p.y + kSprite / 2.0;
            pixman_f_transform f;
            pixman_f_transform_init_identity(&f);
            f.m[0][0] = c, f.m[0][1] = s, f.m[0][2] = kSprite / 2.0 - (c * cx + s * cy);
            f.m[1][0] = -s, f.m[1][1] = c, f.m[1][2] = kSprite / 2.0 - (-s * cx + c * cy);
            pixman_transform t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            pixman_image_set_transform(src, &t);
            const double half =
                kSprite / 2.0 * p.scale * (std::fabs(std::cos(p.angle)) + std::fabs(std::sin(p.angle)));
            const int x0 = std::max(0, static_cast<int>(std::floor(cx - half)));
            const int y0 = std::max(0, static_cast<int>(std::floor(cy - half)));
            const int x1 = std::min(kWidth, static_cast<int>(std::ceil(cx + half)));
            const int y1 = std::min(kHeight, static_cast<int>(std::ceil(cy + half)));
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, screen, x0, y0, 0, 0, x0, y0, x1 - x0,
                                     y1 - y0);
        }
    }
#endif
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}

void Ours(benchmark::State& state, int threads, void (*work)(Scene&)) {
    D3D9SetRenderThreads(threads);
    Scene& scene = TheScene();
    for (auto _ : state) {
        work(scene);
        benchmark::ClobberMemory();
    }
}

void CopyPeer(benchmark::State& state) {
    Peer& peer = ThePeer();
    for (auto _ : state) {
        std::memcpy(peer.to.data(), peer.from.data(), peer.to.size() * 4);
        benchmark::ClobberMemory();
    }
}

#if BW_HAVE_PIXMAN
void BlendPeer(benchmark::State& state, bool rotated) {
    Peer& peer = ThePeer();
    for (auto _ : state) {
        peer.Blend(rotated);
        benchmark::ClobberMemory();
    }
}
#endif

// ---- overlay_shader: a full-screen 1280 x 720 overlay draw through the compiled
// "overlay.hlsl" of the sample content, as the overlay draw mode makes it (blending off,
// the image on stage 0, a copy of the backdrop on stage 1), against the same composite
// written directly in C++ over the same pixels. Single-threaded both. ----

struct Vertex2 {
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

std::string ReadSource(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A premultiplied image of soft colours and alphas, and an opaque backdrop.
std::uint32_t OverlayImagePixel(int x, int y) {
    const std::uint32_t a = 96 + static_cast<std::uint32_t>((x * 3 + y) % 160);
    const std::uint32_t r = (static_cast<std::uint32_t>(x) * 255 / kWidth) * a / 255;
    const std::uint32_t g = (static_cast<std::uint32_t>(y) * 255 / kHeight) * a / 255;
    const std::uint32_t b = static_cast<std::uint32_t>((x + y) & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

std::uint32_t OverlayBackdropPixel(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((y * 255 / kHeight) << 16) |
           static_cast<std::uint32_t>(((x + 2 * y) & 0xFF) << 8) |
           static_cast<std::uint32_t>(x * 255 / kWidth);
}

struct OverlayScene {
    IDirect3DTexture9* image = nullptr;
    IDirect3DTexture9* backdrop = nullptr;
    IDirect3DTexture9* targetTexture = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    std::vector<std::uint32_t> imagePixels, backdropPixels;

    OverlayScene() {
        Scene& scene = TheScene();
        IDirect3DDevice9* device = scene.device;
        imagePixels.resize(kWidth * kHeight);
        backdropPixels.resize(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                imagePixels[y * kWidth + x] = OverlayImagePixel(x, y);
                backdropPixels[y * kWidth + x] = OverlayBackdropPixel(x, y);
            }
        image = Texture(device, imagePixels);
        backdrop = Texture(device, backdropPixels);
        device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              &targetTexture, nullptr);
        targetTexture->GetSurfaceLevel(0, &target);
        const std::string source = ReadSource(BW_SOURCE_DIR "/content/data/properties/overlay.hlsl");
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        if (D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "PS",
                              "ps_2_0", 0, &code, &errors, nullptr) != D3D_OK ||
            device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader) != D3D_OK)
            std::abort();
        code->Release();
    }

    static IDirect3DTexture9* Texture(IDirect3DDevice9* device, const std::vector<std::uint32_t>& pixels) {
        IDirect3DTexture9* t = nullptr;
        device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * kWidth],
                        kWidth * 4);
        t->UnlockRect(0);
        return t;
    }

    void Draw() {
        Scene& scene = TheScene();
        IDirect3DDevice9* device = scene.device;
        scene.Target(target);
        const D3DMATRIX view = Identity();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        device->SetTexture(0, image);
        device->SetTexture(1, backdrop);
        device->SetPixelShader(shader);
        const float x = -0.5f, y = -0.5f, w = kWidth, h = kHeight;
        const Vertex2 v[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0, 0, 0},
                              {x, y + h, 0, 0xFFFFFFFF, 0, 1, 0, 1},
                              {x + w, y, 0, 0xFFFFFFFF, 1, 0, 1, 0},
                              {x + w, y + h, 0, 0xFFFFFFFF, 1, 1, 1, 1}};
        device->BeginScene();
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex2));
        device->EndScene();
        device->SetPixelShader(nullptr);
        device->SetTexture(0, nullptr);
        device->SetTexture(1, nullptr);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }
};

OverlayScene& TheOverlayScene() {
    static OverlayScene scene;
    return scene;
}

inline float OverlayRule(float s, float d) {
    return d < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
}

inline std::uint32_t PackUnit(float v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The composite of "overlay.hlsl" per pixel, in floats, straight from the two images.
void OverlayPeer(benchmark::State& state) {
    OverlayScene& scene = TheOverlayScene();
    std::vector<std::uint32_t> out(kWidth * kHeight);
    for (auto _ : state) {
        const std::uint32_t* image = scene.imagePixels.data();
        const std::uint32_t* backdrop = scene.backdropPixels.data();
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const std::uint32_t s = image[i], d = backdrop[i];
            const float a = static_cast<float>(s >> 24) / 255.0f;
            const float da = static_cast<float>(d >> 24) / 255.0f;
            std::uint32_t pixel = PackUnit(a + da * (1 - a)) << 24;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const float sc = static_cast<float>((s >> shift) & 0xFF) / 255.0f;
                const float dc = static_cast<float>((d >> shift) & 0xFF) / 255.0f;
                const float straight = a > 0 ? sc / a : 0;
                pixel |= PackUnit(dc * (1 - a) + a * OverlayRule(straight, dc)) << shift;
            }
            out[i] = pixel;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void OverlayOurs(benchmark::State& state) {
    D3D9SetRenderThreads(1);
    OverlayScene& scene = TheOverlayScene();
    for (auto _ : state) {
        scene.Draw();
        benchmark::ClobberMemory();
    }
}

// The reporter --benchmark_format asks for, and at the end, on the error stream so that
// JSON on the output stays whole, each case's ratio ours / peer of the real time (the
// median when repeated).
class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : mDisplay(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        mDisplay->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            Time& t = mTimes[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") t.median = run.GetAdjustedRealTime();
            } else {
                t.sum += run.GetAdjustedRealTime();
                ++t.count;
            }
        }
    }

    void Finalize() override {
        mDisplay->Finalize();
        std::ostream& out = GetErrorStream();
        for (const auto& [name, time] : mTimes) {
            const std::size_t slash = name.rfind("/ours");
            if (slash == std::string::npos || slash + 5 != name.size()) continue;
            const std::string base = name.substr(0, slash);
            const auto peer = mTimes.find(base + "/peer");
            if (peer == mTimes.end() || peer->second.Value() <= 0) continue;
            out << "ratio " << base << ": ours / peer = " << time.Value() / peer->second.Value() << "\n";
        }
    }

private:
    struct Time {
        double sum = 0;
        int count = 0;
        double median = -1;
        double Value() const { return median >= 0 ? median : (count ? sum / count : 0); }
    };
    std::unique_ptr<benchmark::BenchmarkReporter> mDisplay;
    std::map<std::string, Time> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    auto copy = [](Scene& s) { s.Copy(); };
    auto sprites = [](Scene& s) { s.Blend(false); };
    auto rotated = [](Scene& s) { s.Blend(true); };
    for (int threads : {1, 2}) {
        const std::string suffix = threads == 1 ? "" : "_mt";
        benchmark::RegisterBenchmark(("copy" + suffix + "/ours").c_str(), Ours, threads, +copy)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("copy" + suffix + "/peer").c_str(), CopyPeer)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("sprites" + suffix + "/ours").c_str(), Ours, threads, +sprites)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("rotated" + suffix + "/ours").c_str(), Ours, threads, +rotated)
            ->Unit(benchmark::kMicrosecond);
#if BW_HAVE_PIXMAN // without it the blends have no peer
        benchmark::RegisterBenchmark(("sprites" + suffix + "/peer").c_str(), BlendPeer, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("rotated" + suffix + "/peer").c_str(), BlendPeer, true)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    benchmark::RegisterBenchmark("overlay_shader/ours", OverlayOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("overlay_shader/peer", OverlayPeer)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
