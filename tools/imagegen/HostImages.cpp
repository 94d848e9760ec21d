// The pictures of the in-game host's chapter: the harbour's lighthouse seen up close through a
// spyglass (the script of a click on the far lighthouse shows it), its lamp room dark.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

constexpr double kSize = 360;
constexpr double kCentre = kSize / 2;
constexpr double kLens = 160;

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}

// Inside the lens: sky, sea and the rock with the lighthouse, all cut to the lens's circle.
Canvas LensView() {
    Canvas c(static_cast<int>(kSize), static_cast<int>(kSize));
    const auto lens = [](double x, double y) { return SdCircle(x, y, kCentre, kCentre, kLens); };
    const double horizon = 236;
    c.FillShape(lens, [=](double, double y) {
        if (y < horizon) return Mix(Hex(0x7FB0D8), Hex(0xE4EEE8), Clamp01((y - 20) / (horizon - 20)));
        return Mix(Hex(0x5A94BA), Hex(0x24547C), Clamp01((y - horizon) / 100));
    });
    // The rock, then the tower: white and red bands narrowing upwards.
    c.FillShape(
        [=](double x, double y) {
            return std::fmax(lens(x, y), SdEllipse(x, y, kCentre + 6, horizon + 14, 104, 34));
        },
        [](double, double y) { return Mix(Hex(0x8C8478), Hex(0x4E4840), Clamp01((y - 220) / 60)); });
    const double base = horizon + 4, top = 112, baseHalf = 34, topHalf = 22;
    c.FillShape(
        [=](double x, double y) {
            return SdPolygon(x, y,
                             {kCentre - baseHalf, base, kCentre + baseHalf, base, kCentre + topHalf, top,
                              kCentre - topHalf, top});
        },
        [=](double x, double y) {
            const int band = static_cast<int>(std::floor((base - y) / 30));
            const Rgba paint = band % 2 ? Hex(0xB05448) : Hex(0xEEE6D8);
            return Mix(paint, Hex(0x303040), 0.4 * Smoothstep(-topHalf, baseHalf, x - kCentre));
        });
    // The gallery, the unlit lamp room with its dark panes, and the cap.
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, kCentre, top - 4, 36, 5, 2); },
                Solid(Hex(0x2A2630)));
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, kCentre, top - 30, 20, 20, 3); },
                Solid(Hex(0x3E3A48)));
    for (int pane = -1; pane <= 1; ++pane)
        c.FillShape(
            [=](double x, double y) { return SdRoundBox(x, y, kCentre + pane * 13, top - 30, 5, 15, 1.5); },
            Solid(Hex(0x1C1A24)));
    c.FillShape(
        [=](double x, double y) { return std::fmax(SdCircle(x, y, kCentre, top - 50, 24), y - (top - 48)); },
        Solid(Hex(0x2A2630)));
    return c;
}

Canvas Spyglass() {
    Canvas c(static_cast<int>(kSize), static_cast<int>(kSize));
    const auto rim = [](double x, double y) { return SdCircle(x, y, kCentre, kCentre, kLens + 14); };
    c.Shadow(rim, 0, 6, 10, Hex(0x000000, 0.45));
    c.FillShape(rim, [](double x, double y) {
        const double shine = 0.5 + 0.5 * std::sin((x - y) / 60.0);
        return Mix(Hex(0x6A4E24), Hex(0xD8B068), shine);
    });
    c.Draw(LensView(), 0, 0);
    // A vignette inside the rim and a glint on the glass.
    c.FillShape([](double x, double y) { return SdCircle(x, y, kCentre, kCentre, kLens); },
                [](double x, double y) {
                    const double d = std::hypot(x - kCentre, y - kCentre) / kLens;
                    return Hex(0x000000, 0.55 * Smoothstep(0.7, 1.0, d));
                });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, kCentre - 70, kCentre - 80, 26, 12); },
                Solid(Hex(0xFFFFFF, 0.18)));
    return c;
}

bool WriteHostImages(const std::string& dataFolder, const TextFace&) {
    return WriteCanvasPng(dataFolder, "images/harbour/harbour_spyglass.png", Spyglass());
}

const ImageSetEntry kHostImages("host", WriteHostImages);

} // namespace
