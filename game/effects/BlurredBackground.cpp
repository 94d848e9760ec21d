/*
 * Shows a blurred picture of the current scene in place of the scene itself, shared by all who ask
 * for it through a reference count. Adding the widget captures and hides the scene and starts a
 * worker; Update polls the worker and puts its result over the sharp picture. The last Release
 * gives the scene back and fades out or removes the widget.
 */
#include "game/effects/BlurredBackground.h"

#include "engine/DebugLog.h"
#include "framework/WidgetManager.h"
#include "game/effects/BlurredBackgroundWorker.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "graphics/Image.h"

#include <cstring>
#include <vector>

namespace {

// The background that further opens share; null once it starts closing or is removed.
BlurredBackground* gOpen = nullptr;

} // namespace

BlurredBackground::BlurredBackground() : AnimationWidget("", 0, 0, 0) {
    mMouseVisible = true;
    if (Scene* scene = Scene::GetCurrentScene()) {
        mWidth = scene->mWidth;
        mHeight = scene->mHeight;
        mZOrder = scene->mZOrder;
    }
}

BlurredBackground::~BlurredBackground() {
    if (gOpen == this) gOpen = nullptr;
    mWorker.reset();
}

BlurredBackground* BlurredBackground::GetOpen() {
    return gOpen;
}

// Also true without a worker: before one starts, when no pixels could be read, and after Update
// has taken the result.
bool BlurredBackground::IsBlurDone() const {
    return mWorker == nullptr || mWorker->IsDone();
}

void BlurredBackground::AddedToManager(WidgetManager* manager) {
    AnimationWidget::AddedToManager(manager);
    Scene* scene = Scene::GetCurrentScene();
    // An existing capture means the scene is already hidden, so it is not captured twice.
    if (scene == nullptr || manager == nullptr || mCapture != nullptr) return;
    mCapture.reset(manager->RenderToImage(scene));
    // The widget only borrows the picture; mCapture keeps owning it.
    auto* sharp = new DynamicWidget(0, 0, mCapture.get(), 1.0f);
    mSharp.Set(sharp);
    AddObject("bg", sharp);

    mScene.Set(scene);
    // Done after the capture. GiveSceneBack has to undo both this and the update mask.
    scene->SetVisible(false);
    scene->mFlagsRemoveMask |= kWidgetFlagUpdate;

    // The bits are read here: reading them may need the device, which is this thread's.
    const std::uint32_t* bits = mCapture->GetBits();
    const int width = mCapture->mWidth;
    const int height = mCapture->mHeight;
    if (bits == nullptr || width <= 0 || height <= 0) return;
    std::vector<std::uint32_t> pixels(bits, bits + static_cast<size_t>(width) * static_cast<size_t>(height));
    mWorker = std::make_unique<BlurredBackgroundWorker>(std::move(pixels), width, height);
}

void BlurredBackground::Update() {
    AnimationWidget::Update();
    if (mWorker == nullptr || !mWorker->IsDone()) return;
    // The size is read before the worker is destroyed below.
    const int width = mWorker->GetWidth();
    const int height = mWorker->GetHeight();
    std::vector<std::uint32_t> blurred = mWorker->TakeResult();
    mWorker.reset();
    // While closing, the late result is dropped so that it does not start draw_blurred over the
    // fade-out.
    if (mClosing || blurred.empty()) return;
    auto* image = new Image();
    image->Create(width, height);
    std::uint32_t* out = image->GetBits();
    if (out == nullptr) {
        delete image;
        return;
    }
    std::memcpy(out, blurred.data(), blurred.size() * sizeof(std::uint32_t));
    image->BitsChanged();
    auto* fg = new DynamicWidget(0, 0, image, 0.0f);
    // Unlike the capture, this image has no other owner here.
    fg->mOwnsImage = true;
    mBlurred.Set(fg);
    AddObject("fg", fg);
    RunScriptNamed("draw_blurred");
}

void BlurredBackground::GiveSceneBack() {
    Scene* scene = mScene.Get();
    // Reset first, so a second call does nothing: both Release and RemovedFromManager come here.
    mScene.Reset();
    if (scene == nullptr) return;
    scene->SetVisible(true);
    scene->mFlagsRemoveMask &= ~kWidgetFlagUpdate;
}

void BlurredBackground::Release() {
    if (mClosing) return;
    if (--mReferences >= 1) return;
    mClosing = true;
    // Cleared before the fade ends, so an open during it creates a new background instead of
    // retaining this one.
    if (gOpen == this) gOpen = nullptr;
    GiveSceneBack();
    mRemoveWhenFinished = true;
    if (!SceneItem::IsRunnableScript("fade_blurred")) {
        if (mParent != nullptr) Remove();
        return;
    }
    RunScriptNamed("fade_blurred");
}

void BlurredBackground::RemovedFromManager(WidgetManager* manager) {
    if (gOpen == this) gOpen = nullptr;
    GiveSceneBack();
    // The worker reads only its own copy, but its result is dropped with it.
    mWorker.reset();
    // The borrowed pointer is cleared before the capture it points to is freed.
    if (DynamicWidget* sharp = mSharp.Get()) sharp->mImage = nullptr;
    mCapture.reset();
    AnimationWidget::RemovedFromManager(manager);
}

void OpenBlurredBackground() {
    if (BlurredBackground* open = BlurredBackground::GetOpen()) {
        open->Retain();
        return;
    }
    Scene* scene = Scene::GetCurrentScene();
    if (scene == nullptr || scene->mParent == nullptr) {
        DebugLogLine("no current scene: no blurred background opened");
        return;
    }
    auto* background = new BlurredBackground();
    // Set before the widget is added, so GetOpen already finds it during AddedToManager.
    gOpen = background;
    scene->mParent->AddWidget(background);
}

void CloseBlurredBackground() {
    if (BlurredBackground* open = BlurredBackground::GetOpen()) open->Release();
}
