#pragma once

// The application as the graphics code sees it, for tests and benchmarks of that layer alone:
// the screen size, the renderer, the image set, and what is reported back (settings written,
// fatal errors shown, the mouse scaling). The current host while it lives.

#include "graphics/GraphicsHost.h"
#include "graphics/Rect.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeGraphicsHost : public GraphicsHost {
public:
    FakeGraphicsHost() { gGraphicsHost = this; }
    ~FakeGraphicsHost() override {
        if (gGraphicsHost == this) gGraphicsHost = nullptr;
    }
    FakeGraphicsHost(const FakeGraphicsHost&) = delete;
    FakeGraphicsHost& operator=(const FakeGraphicsHost&) = delete;

    D3DInterface* GetRenderer() override { return mRenderer; }
    void AddImage(Image* image) override {
        std::lock_guard<std::mutex> lock(mImageSetLock);
        mImageSet.insert(image);
    }
    void RemoveImage(Image* image) override {
        std::lock_guard<std::mutex> lock(mImageSetLock);
        mImageSet.erase(image);
    }
    void ShowFatalError(const std::string& text) override { mFatalErrors.push_back(text); }
    bool RegistryWriteString(const std::string& valueName, const std::string& value) override {
        mSettings[valueName] = value;
        return true;
    }
    int GetScreenWidth() override { return mWidth; }
    int GetScreenHeight() override { return mHeight; }
    HWND GetMainWindow() override { return mMainWindow; }
    bool IsMinimized() override { return mMinimized; }
    void SetVSyncBroken(bool broken) override { mVSyncBroken = broken; }
    void SetMouseScaling(const Rect& source, const Rect& dest) override {
        mMouseSource = source;
        mMouseDest = dest;
    }

    // The setting's value; empty when it was never written.
    std::string Setting(const std::string& valueName) const {
        const auto found = mSettings.find(valueName);
        return found == mSettings.end() ? std::string() : found->second;
    }
    bool HasImage(Image* image) {
        std::lock_guard<std::mutex> lock(mImageSetLock);
        return mImageSet.count(image) != 0;
    }

    int mWidth = 640;
    int mHeight = 480;
    D3DInterface* mRenderer = nullptr; // not owned
    HWND mMainWindow = nullptr;
    bool mMinimized = false;
    bool mVSyncBroken = false;
    Rect mMouseSource;
    Rect mMouseDest;
    std::map<std::string, std::string> mSettings;
    std::vector<std::string> mFatalErrors;

private:
    std::mutex mImageSetLock;
    std::set<Image*> mImageSet; // not owned
};
