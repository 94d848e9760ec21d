#pragma once

// The grey, blurred picture of the scene behind the popups. One background is open at a time
// and shared, counted by its holders: the first OpenBlurredBackground makes it in the in-game
// host (the current scene's parent) at the scene's layer and size, where it takes every click
// that would reach the scene; the last CloseBlurredBackground lets it go.
//
// On joining the tree it draws the current scene into a capture, shows it sharp ("bg", at
// opacity 1), hides the scene and stops its updates, and has a worker thread blur a copy of the
// capture's pixels (BlurredBackgroundWorker). At its first update after the worker is done the
// blurred picture joins as "fg" (at opacity 0) and "draw_blurred" runs, fading it in. The last
// close shows the scene and lets it update again, and runs "fade_blurred"; the background
// removes itself when that script ends (at once without it). A blur that comes in after the
// close is dropped: the fade wins. Its removal waits for the worker, then frees the capture;
// removed while still open (its host went), it gives the scene back first.
//
// Main thread only, apart from the worker.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"

#include <memory>

class BlurredBackgroundWorker;
class Image;
class Scene;

class BlurredBackground : public AnimationWidget {
public:
    BlurredBackground();
    ~BlurredBackground() override;

    // The open background, while one is; null while none is (a closing one still fading is
    // not open).
    static BlurredBackground* GetOpen();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // Takes the finished blur over, on the main thread.
    void Update() override;

    // One more holder.
    void Retain() { ++mReferences; }
    // One holder less; the last one starts the fade.
    void Release();

    int GetReferences() const { return mReferences; }
    bool IsBlurDone() const;
    bool IsClosing() const { return mClosing; }
    Image* GetCapture() const { return mCapture.get(); }
    DynamicWidget* GetSharp() const { return mSharp.Get(); }
    DynamicWidget* GetBlurred() const { return mBlurred.Get(); }

private:
    void GiveSceneBack();

    int mReferences = 1;
    bool mClosing = false;
    std::unique_ptr<Image> mCapture;
    std::unique_ptr<BlurredBackgroundWorker> mWorker; // until its blur is taken over
    WeakWidget<Scene> mScene;                         // the scene hidden and frozen
    WeakWidget<DynamicWidget> mSharp;                 // "bg"
    WeakWidget<DynamicWidget> mBlurred;               // "fg"
};

// A holder more of the open background, or a new one in the in-game host; nothing without a
// current scene in the tree (there is nothing to blur), and the matching close then finds none.
void OpenBlurredBackground();
// A holder less; nothing when no background is open.
void CloseBlurredBackground();
