#pragma once

// A splash screen of the start-up road: one picture, centred on white when it is smaller
// than the screen. A left click or 401 updates end it, and the road goes on. The picture is a
// file of its own (not an asset) and the screen owns it. Main thread only.

#include "engine/Menu.h"

class DistributorScreen : public Menu {
public:
    static constexpr int kLastUpdate = 400;

    explicit DistributorScreen(const std::string& imageFile);
    ~DistributorScreen() override;

    // A screen whose picture did not load is never shown.
    bool HasImage() const { return mSplash != nullptr; }

    void UpdateSelf() override;
    void Draw(Graphics* g) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void Close();

    Image* mSplash = nullptr; // owned
    int mUpdateCount = 0;
    bool mClosed = false;
};
