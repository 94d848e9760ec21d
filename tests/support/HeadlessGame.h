#pragma once

// A game without a window on content of its own: a fresh folder "brindlewick-NAME-PID" below
// TMPDIR (else /tmp) with "properties" and "images", which the caller fills with data files
// and pictures, a script runner that loads it, a host widget at the root, and the frames of
// the main loop for the benchmarks that draw. The folder and the runner go with it; a fuzz
// target keeps it for the whole process, which libFuzzer may end at any time.

#include "engine/AnimationWidget.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class HeadlessGame {
public:
    // Straight alpha, as the picture files hold it.
    using Pixel = std::uint32_t (*)(int x, int y, int width, int height);

    // With render threads, the device draws on that many for as long as the game lives.
    explicit HeadlessGame(const std::string& name, int renderThreads = 0) : mRenderThreads(renderThreads) {
        if (mRenderThreads > 0) D3D9SetRenderThreads(mRenderThreads);
        const char* tmp = std::getenv("TMPDIR");
        mFolder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-" + name + "-" + std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/properties");
        std::filesystem::create_directories(mFolder + "/images");
    }
    ~HeadlessGame() {
        End();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        if (mRenderThreads > 0) D3D9SetRenderThreads(0);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // A file of the folder (a path below it), replaced whole.
    bool Write(const std::string& path, const std::string& text) const {
        std::ofstream out(mFolder + "/" + path, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    }
    // "images/NAME.png".
    bool WriteImage(const std::string& name, int width, int height, Pixel pixel) const {
        ImageData data;
        if (!data.Create(width, height)) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.Bits()[y * width + x] = pixel(x, y, width, height);
        return WritePngImage(ImagePath(name), data);
    }
    bool WriteImage(const std::string& name, int width, int height, std::uint32_t argb) const {
        ImageData data;
        if (!data.Create(width, height)) return false;
        std::fill(data.Bits(), data.Bits() + width * height, argb);
        return WritePngImage(ImagePath(name), data);
    }

    // A new runner on the folder as it is now; false when it does not load.
    bool Load() {
        End();
        mRunner = std::make_unique<ScriptRunner>();
        return mRunner->Load(mFolder, nullptr);
    }
    // Points the widget manager's drawing at the renderer's screen image; false without one.
    bool DrawToScreen() {
        if (mRunner == nullptr || mRunner->App()->mRenderer == nullptr) return false;
        Manager()->mScreenImage = mRunner->App()->mRenderer->GetScreenImage();
        return true;
    }
    // A new root: a widget over the whole screen, in the widget manager, which owns it.
    AnimationWidget* StartHost() {
        AnimationWidget* host = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        host->Resize(0, 0, 1280, 720);
        return host;
    }
    // The root and the runner go; what they held is freed.
    void End() {
        if (mRunner) mRunner->Start(nullptr);
        mRunner.reset();
    }

    // One frame of the main loop at 60 Hz: the fixed updates it owes (100 a second), one smooth
    // update and the deferred deletes, then the draw and its present. The seconds spent
    // updating and drawing are added up.
    void Frame() {
        constexpr float kStepsPerFrame = 100.0f / 60.0f;
        WidgetManager* manager = Manager();
        const auto start = std::chrono::steady_clock::now();
        mOwedSteps += kStepsPerFrame;
        while (mOwedSteps >= 1.0f) {
            manager->UpdateFrame();
            mOwedSteps -= 1.0f;
        }
        manager->UpdateFrameSmooth(kStepsPerFrame);
        mRunner->App()->FlushDeferredDeletes();
        const auto updated = std::chrono::steady_clock::now();
        manager->MarkDirty();
        manager->DrawScreen();
        mRunner->App()->mRenderer->Present(); // the frame's pixels are made by now at the latest
        const auto drawn = std::chrono::steady_clock::now();
        mUpdateSeconds += std::chrono::duration<double>(updated - start).count();
        mDrawSeconds += std::chrono::duration<double>(drawn - updated).count();
    }

    const std::string& Folder() const { return mFolder; }
    ScriptRunner* Runner() const { return mRunner.get(); }
    WidgetManager* Manager() const { return mRunner->App()->mWidgetManager; }

    double mUpdateSeconds = 0.0;
    double mDrawSeconds = 0.0;

private:
    std::string ImagePath(const std::string& name) const { return mFolder + "/images/" + name + ".png"; }

    std::string mFolder;
    int mRenderThreads = 0;
    std::unique_ptr<ScriptRunner> mRunner;
    float mOwedSteps = 0.0f;
};
