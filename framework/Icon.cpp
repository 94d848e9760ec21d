#include "framework/Icon.h"

#include <cmath>

void Icon::Arrive() {
    mX = mTargetX;
    mY = mTargetY;
    mVelocityX = mVelocityY = 0;
}

void Icon::MoveTo(float x, float y, float dx, float dy, bool removeOnArrival, float speed) {
    mTargetX = (x == kKeepValue ? mX : x) + dx;
    mTargetY = (y == kKeepValue ? mY : y) + dy;
    if (speed == 0) {
        // Placed directly: no redraw is asked for and the hovered widget is not looked for.
        Arrive();
    } else {
        const float distanceX = mTargetX - mX;
        const float distanceY = mTargetY - mY;
        const float length = std::sqrt(distanceX * distanceX + distanceY * distanceY);
        if (length > 0) {
            if (speed < 0) speed = std::log(length) * 1.8f - 0.1f;
            // Below about 1.06 pixels the derived speed is 0 or less and would point away from
            // the target for ever.
            if (speed <= 0) {
                Arrive();
            } else {
                mVelocityX = distanceX * speed / length;
                mVelocityY = distanceY * speed / length;
            }
        }
    }
    mRemoveOnArrival |= removeOnArrival;
    if (mRemoveOnArrival && mVelocityX == 0 && mVelocityY == 0) Remove();
}

void Icon::UpdateSmoothSelf(float steps) {
    if (mVelocityX != 0 || mVelocityY != 0) {
        MarkDirty();
        mX += mVelocityX * steps;
        mY += mVelocityY * steps;
        const bool arrivedX = mVelocityX == 0 || (mVelocityX > 0 ? mX >= mTargetX : mX <= mTargetX);
        const bool arrivedY = mVelocityY == 0 || (mVelocityY > 0 ? mY >= mTargetY : mY <= mTargetY);
        if (arrivedX && arrivedY) Arrive();
    }
    if (mRemoveOnArrival && mVelocityX == 0 && mVelocityY == 0) Remove();
}
