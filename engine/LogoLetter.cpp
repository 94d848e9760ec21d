/*
 * Moves a letter in two phases: a fall with growing speed until it passes its target, then a
 * spring that pulls it back until it rises above the target and is fixed there. Drop and StartTilt
 * both start this motion, with different stiffness; a velocity of 0 means rest.
 */
#include "engine/LogoLetter.h"

#include "engine/Assets.h"
#include "engine/LogoBall.h"
#include "framework/KivoAppBase.h"

LogoLetter::LogoLetter(int x, int y, Image* image) : PassiveWidget(x, y, image, false) {}

void LogoLetter::Drop() {
    mTargetY = gKivoApp ? gKivoApp->mHeight / 2 : 0;
    mFalling = true;
    mVelocity = 12.0;
    mStiffness = 0.4;
    if (gKivoApp) gKivoApp->PlaySample(GetSoundId("whoosh"));
}

void LogoLetter::UpdateSmoothSelf(float steps) {
    PassiveWidget::UpdateSmoothSelf(steps);
    if (mVelocity == 0) return;
    MarkDirty();
    mY = static_cast<float>(mY + steps * mVelocity);
    if (mFalling) {
        if (mY >= mTargetY)
            mFalling = false;
        else
            mVelocity += steps * 0.1;
    } else if (mY < mTargetY) {
        mY = static_cast<float>(mTargetY);
        mVelocity = 0;
        // A tilt carries a ball and so never reports settling, which would otherwise drop the next
        // letter again.
        mSettled = mBall == nullptr;
    } else {
        // Ten pixels below the target, a stiffness of 0.4 takes 4 from the velocity per step.
        mVelocity += steps * mStiffness * (mTargetY - mY);
    }
    if (mBall) mBall->mY = static_cast<float>(mY + mBallOffset);
}

void LogoLetter::StartTilt(float dx, float dy, double velocity, LogoBall* ball, Image* tiltImage) {
    mImage = tiltImage;
    mFalling = true;
    mBall = ball;
    mX += dx;
    mTargetY += dy;
    mVelocity = velocity;
    mStiffness = 0.04;
    // Keeps the ball's present distance, so it does not jump when the letter starts to carry it.
    mBallOffset = ball ? ball->mY - mY : 0;
    MarkDirty();
}
