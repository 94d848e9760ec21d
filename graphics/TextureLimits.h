#pragma once

// What the device allows for one texture. Written by every successful device creation (on the
// thread that creates the renderer, under its device lock) and read when texture pieces are
// laid out.
struct TextureLimits {
    bool mPowerOfTwoOnly = false;
    int mMaxWidth = 4096;
    int mMaxHeight = 4096;
    int mMinWidth = 2;
    int mMinHeight = 2;
    int mMaxAspect = 65536;
};

extern TextureLimits gTextureLimits;
// The device runs pixel and vertex shaders of version 2.0; set with the limits.
extern bool gShadersSupported;
