#pragma once

// One letter of the company logo: it drops onto its line, springs back a little and settles;
// a letter the ball lands on tilts, carrying the ball with it. Velocities are pixels per
// update step. Main thread only.

#include "engine/PassiveWidget.h"

class LogoBall;

class LogoLetter : public PassiveWidget {
public:
    LogoLetter(int x, int y, Image* image);

    void UpdateSmoothSelf(float steps) override;

    void Drop();
    void StartTilt(float dx, float dy, double velocity, LogoBall* ball, Image* tiltImage);

    double mVelocity = 0;
    double mTargetY = 0;
    double mStiffness = 0;
    bool mFalling = false;
    bool mSettled = false;
    LogoBall* mBall = nullptr; // not owned; a sibling
    double mBallOffset = 0;
};
