#include "game/effects/Rain.h"

#include "base/MTRand.h"
#include "base/Transform2D.h"
#include "engine/Assets.h"
#include "engine/Noise.h"
#include "framework/KivoAppBase.h"
#include "game/shell/SharedWind.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

int Rain::sLiveLayers = 0;
double Rain::sNoisePhase = 0.0;
float Rain::sTilt = 0.0f;

namespace {

constexpr int kTop = -400;            // where the first drops may start
constexpr int kRenewBound = -150;     // a renewed drop starts above this
constexpr float kWrap = 1280.0f;      // the drops' x is drawn modulo this
constexpr float kXStart = 1280000.0f; // far from 0, so drift either way stays positive
constexpr double kPhasePerStep = 0.0002;
constexpr int kCelCount = 3;
// Far beyond any screen, and small enough that positions and ranges built from it stay
// inside the int range.
constexpr float kMaxOffset = 16777216.0f;

struct Preset {
    int fallLimit;
    int zMin;
    int zMax;
    int drops;
};

Preset PresetOf(int depth) {
    const int height = gKivoApp ? gKivoApp->mHeight : 720;
    switch (depth) {
    case 0:
        return {height + 200, 0, 2000, 80};
    case 1:
        return {720, 2000, 4000, 250};
    case 2:
        return {400, 5000, 7000, 750};
    default:
        return {0, 0, 0, 0};
    }
}

float SafeOffset(float y) {
    if (std::isnan(y)) return 0.0f;
    return std::clamp(y, -kMaxOffset, kMaxOffset);
}

} // namespace

Rain::Rain(int depth, float y) : PassiveWidget(0, 0, GetImageByName("rain"), false) {
    const float offset = SafeOffset(y);
    Move(0.0f, -offset);
    mWindDriver = ++sLiveLayers == 1;
    if (mWindDriver) {
        InitNoiseTablesOnce();
        sNoisePhase = RandomDouble(10000.0);
        sTilt = static_cast<float>(std::atan2(Noise1(sNoisePhase), 1.0));
        gSharedWindSpeed = 0.0f;
        gSharedWindAccumulated = 0.0f;
    }
    const Preset preset = PresetOf(depth);
    mFallLimit = offset != 0.0f ? static_cast<int>(offset) : preset.fallLimit;
    mZMin = preset.zMin;
    mZMax = preset.zMax;
    mDrops.resize(static_cast<size_t>(preset.drops));
    for (RainDrop& drop : mDrops)
        ResetDrop(drop, mFallLimit, mZMin, mZMax);
}

Rain::~Rain() {
    --sLiveLayers;
}

void Rain::ResetDrop(RainDrop& drop, int yBound, int zMin, int zMax) {
    drop.x = RandomFloat(kWrap) + kXStart;
    // RandomIntRange wants a range that is not inverted and whose width fits an int.
    yBound = std::min(yBound, std::numeric_limits<int>::max() + kTop);
    drop.y = static_cast<float>(yBound > kTop ? RandomIntRange(kTop, yBound) : kTop);
    const int z = zMax > zMin ? RandomIntRange(zMin, zMax) : zMin;
    drop.z = static_cast<float>(z);
    drop.scale = (8000.0f - drop.z) / 8000.0f;
    drop.speed = drop.scale * 22.0f;
    drop.cel = RandomInt(kCelCount);
    drop.alpha = static_cast<int>(static_cast<float>(RandomIntRange(30, 60)) * (drop.scale * 0.2f + 0.8f));
}

void Rain::UpdateSmoothSelf(float step) {
    PassiveWidget::UpdateSmoothSelf(step);
    MarkDirty();
    if (mWindDriver) {
        sNoisePhase += step * kPhasePerStep;
        gSharedWindSpeed = Noise1(sNoisePhase);
        sTilt = static_cast<float>(std::atan2(gSharedWindSpeed, 1.0f));
        gSharedWindAccumulated += std::fabs(gSharedWindSpeed);
    }
    const float wind = gSharedWindSpeed;
    const float limit = static_cast<float>(mFallLimit);
    for (RainDrop& drop : mDrops) {
        drop.x += wind * step * drop.speed;
        drop.y += step * drop.speed;
        if (drop.y > limit) ResetDrop(drop, kRenewBound, mZMin, mZMax);
    }
}

void Rain::Draw(Graphics* g) {
    if (mImage == nullptr || mDrops.empty()) return;
    const GraphicsState saved(*g);
    g->SetBatching(true, 0);
    g->SetColorizeImages(true);
    // An image with fewer cels shows its last one for the missing shapes.
    const int cels = std::max(1, mImage->mColumns * mImage->mRows);
    Rect source[kCelCount];
    for (int cel = 0; cel < kCelCount; ++cel)
        source[cel] = mImage->GetCelRect(std::min(cel, cels - 1));
    // A drop wholly outside the clip draws nothing: it is left out of the batch. Under a
    // transform of the context its place on the screen is not known here, so all are drawn.
    const bool cull = !g->mDrawState.mHasTransform;
    const FRect& clip = g->mClipRect;
    const float reach =
        0.5f * std::hypot(static_cast<float>(source[0].width), static_cast<float>(source[0].height));
    Transform2D transform;
    for (const RainDrop& drop : mDrops) {
        float x = std::fmod(drop.x, kWrap);
        if (x < 0.0f) x += kWrap;
        if (cull) {
            const float r = reach * std::fabs(drop.scale);
            const float cx = x + g->mTransX;
            const float cy = drop.y + g->mTransY;
            if (cx + r < clip.x || cx - r > clip.x + clip.width || cy + r < clip.y ||
                cy - r > clip.y + clip.height)
                continue;
        }
        transform.Reset();
        transform.Scale(drop.scale, drop.scale);
        transform.Rotate(sTilt);
        transform.Translate(x, drop.y);
        g->SetColor(Color(255, 255, 255, drop.alpha));
        g->DrawImageTransformedInt(mImage, transform, source[std::clamp(drop.cel, 0, kCelCount - 1)], 0.0f,
                                   0.0f);
    }
    // The layer's batch is drawn here, in its place among its siblings.
    g->SetBatching(false);
    g->CopyState(saved);
}
