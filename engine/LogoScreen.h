#pragma once

// The company's animated logo, the first screen of every start: five letters drop in one
// after the other, a ball bounces in over two of them and leaves a trail that ends in the
// trademark. A left click or 501 updates end it, and the start-up road goes on. It uses only
// what the first asset pass loaded. Main thread only.

#include "engine/Menu.h"

#include <vector>

class LogoBall;
class LogoLetter;

class LogoScreen : public Menu {
public:
    static constexpr int kLastUpdate = 500;

    LogoScreen();

    void UpdateSelf() override;
    void UpdateSmoothSelf(float steps) override;
    void Draw(Graphics* g) override;
    void MouseDownCount(int x, int y, int clickCount) override;

    // Once: out of the tree, and on to the next screen.
    void Close();

    std::vector<LogoLetter*> mLetters; // children
    LogoBall* mBall = nullptr;         // a child once made
    int mUpdateCount = 0;
    bool mClosed = false;
    Image* mCreatedBy = nullptr; // the three are assets
    Image* mTrail = nullptr;
    Image* mTrademark = nullptr;
};
