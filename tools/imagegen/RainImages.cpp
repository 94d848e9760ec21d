// The rain's drop shapes: one image of three cels of 8 x 64, each a pale streak with a
// brighter head, long and thin, shorter, and short with a round drop, so neighbouring drops
// differ. The layers scale, tilt and fade them by depth.
#include "tools/imagegen/ImageSets.h"

#include <cmath>

namespace {

constexpr int kCelWidth = 8, kCelHeight = 64;

// A streak from (cx, top) down to (cx, bottom) whose alpha grows toward its head.
void Streak(Canvas& c, double cx, double top, double bottom, double radius, double headRadius) {
    c.FillShape(
        [=](double x, double y) { return SdCapsule(x, y, cx, top, cx, bottom, radius); },
        [=](double, double y) { return Hex(0xDDEBFF, 0.15 + 0.6 * Clamp01((y - top) / (bottom - top))); });
    c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, bottom - headRadius, headRadius); },
                [](double, double) { return Hex(0xF4F9FF, 0.9); });
}

Canvas RainCels() {
    Canvas c(3 * kCelWidth, kCelHeight);
    Streak(c, 4, 2, 62, 1.0, 1.4);
    Streak(c, kCelWidth + 4, 14, 58, 1.2, 1.7);
    Streak(c, 2 * kCelWidth + 4, 30, 60, 1.1, 2.4);
    return c;
}

bool WriteRainImages(const std::string& dataFolder, const TextFace&) {
    return WriteCanvasPng(dataFolder, "images/rain.png", RainCels());
}

const ImageSetEntry kRainImages("rain", WriteRainImages);

} // namespace
