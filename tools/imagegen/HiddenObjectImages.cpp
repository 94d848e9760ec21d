// What the hidden-object screens' scripts show: the hint's sparkle, the burst of a found
// object, the pointer while wild clicking has locked the mouse, the find list's row plates
// (plain, hovered, and the ink stroke over a found row) and a mote of attic dust.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

// Paints seven small PNGs from formulas. Each drawing function returns a finished Canvas, filled
// either by a per-pixel colour function or through signed distances that are negative inside a
// shape, with later fills lying over earlier ones. WriteHiddenObjectImages saves them in turn and
// merges the results into one flag, and the entry at the end carries that function out of the
// unnamed namespace.
constexpr double kPi = 3.14159265358979323846;

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}

// A soft star of the given points, brightest in its middle.
Canvas Star(int size, int points, const Rgba& core, const Rgba& rim) {
    Canvas c(size, size);
    const double h = size / 2.0;
    c.Fill([=](double x, double y) {
        const double r = std::hypot(x - h, y - h) / h;
        const double a = std::atan2(y - h, x - h);
        // The cosine peaks at multiples of 2 * pi / points, so 4 points give rays at 0, 90, 180
        // and 270 degrees; the power of 12 narrows them.
        const double rays = std::pow(std::fabs(std::cos(a * points / 2.0)), 12.0);
        const double glow = std::exp(-r * r * 9.0) + 0.7 * rays * std::exp(-r * 3.0);
        Rgba color = Mix(rim, core, Clamp01(glow));
        // On a ray the glow is still about 0.035 at r = 1, so the cut keeps it out of the square's
        // corners.
        color.a = Clamp01(glow) * (r < 1.0 ? 1.0 : 0.0);
        return color;
    });
    return c;
}

Canvas LockCursor() {
    Canvas c(40, 40);
    c.Shadow([](double x, double y) { return SdCircle(x, y, 20, 20, 15); }, 1, 2, 2, Hex(0x000000, 0.5));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 20, 20, 15); }, Solid(Hex(0xF4ECDA, 0.9)));
    // The absolute distance makes a ring from 10.5 to 15.5 around the centre. The bar's ends lie
    // 12.7 out, so they merge with it.
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 20, 20, 13)) - 2.5; },
                Solid(Hex(0xB8443C)));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 11, 11, 29, 29, 2.5); },
                Solid(Hex(0xB8443C)));
    return c;
}

Canvas Row(bool over) {
    Canvas c(200, 34);
    const auto plate = [](double x, double y) { return SdRoundBox(x, y, 100, 17, 97, 14, 7); };
    c.FillShape(plate, [=](double, double y) {
        return Mix(Hex(over ? 0x4A3626 : 0x2E2018, 0.82), Hex(over ? 0x2E2018 : 0x1A120C, 0.82), y / 34.0);
    });
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 100, 17, 97, 14, 7)) - 1.2; },
                Solid(over ? Hex(0xF0D080) : Hex(0xC9A04E, 0.8)));
    return c;
}

Canvas Strike() {
    Canvas c(180, 8);
    // The wave repeats every 34 pixels and stays between y 1.4 and 6.6, inside the 8 pixel height.
    c.FillShape([](double x, double y) { return std::fabs(y - 4 - 1.2 * std::sin(x / 17.0 * kPi)) - 1.4; },
                Solid(Hex(0xC8553E, 0.9)));
    return c;
}

Canvas Mote() {
    Canvas c(14, 14);
    c.Fill([](double x, double y) {
        const double r = std::hypot(x - 7, y - 7) / 7;
        return Hex(0xE8DCC8, 0.7 * Clamp01(1 - r * r));
    });
    return c;
}

bool WriteHiddenObjectImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/hog/";
    bool ok =
        WriteCanvasPng(dataFolder, folder + "hog_hint_glow.png", Star(72, 4, Hex(0xFFFFFF), Hex(0xFFE08A)));
    // The write stands before "&& ok" so that an earlier failure does not skip it.
    ok = WriteCanvasPng(dataFolder, folder + "hog_found_glow.png",
                        Star(120, 8, Hex(0xFFF8E0), Hex(0xF0C040))) &&
         ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_lock_cursor.png", LockCursor()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_row.png", Row(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_row_over.png", Row(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_row_strike.png", Strike()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_dust.png", Mote()) && ok;
    return ok;
}

const ImageSetEntry kHiddenObjectImages("hidden-object", WriteHiddenObjectImages);

} // namespace
