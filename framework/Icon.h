#pragma once

#include "framework/ActiveWidget.h"

// An ActiveWidget that glides to a target at a constant speed and can remove itself once it
// is there.
class Icon : public ActiveWidget {
public:
    // The same as ActiveWidget's, in another order.
    Icon(float x, float y, Image* image, int n) : ActiveWidget(image, x, y, n) {}

    void UpdateSmoothSelf(float steps) override;

    // Sets off towards (x + dx, y + dy); an x or y of kKeepValue keeps that coordinate. Speed is
    // in pixels per update; 0 jumps there at once, and a negative speed is derived from the
    // distance (ln(distance) * 1.8 - 0.1), which arrives at once too where that gives no
    // speed. removeOnArrival stays set once given.
    void MoveTo(float x, float y, float dx, float dy, bool removeOnArrival, float speed);

    static constexpr float kKeepValue = 268435456.0f;

    float mTargetX = 0;
    float mTargetY = 0;
    float mVelocityX = 0; // (0, 0): not moving
    float mVelocityY = 0;
    bool mRemoveOnArrival = false;

private:
    void Arrive();
};
