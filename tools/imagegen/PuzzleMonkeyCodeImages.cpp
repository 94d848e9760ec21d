// The keeper's combination: the strongbox on the cottage wall (shut, open with the key inside,
// and emptied), and the close-up of its lid, a brass panel with five buttons each marked with a
// sign of the sea (anchor, fish, shell, star, wave; each also pressed in) and the four lamps
// that light as the code is entered. The panel leaves the buttons' and lamps' places for their
// own pictures.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPanelWidth = 900, kPanelHeight = 560;
constexpr int kButton = 120, kLamp = 60;

const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7A5A22), kBrassLight = Hex(0xE8CC84);
const Rgba kIron = Hex(0x3C3E46), kIronDark = Hex(0x22242A), kWood = Hex(0x6E4E34), kWoodDark = Hex(0x3A281C);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}
Canvas::Paint Radial(const Rgba& inner, const Rgba& outer, double cx, double cy, double radius) {
    return
        [=](double x, double y) { return Mix(inner, outer, Clamp01(std::hypot(x - cx, y - cy) / radius)); };
}

// The signs, centred on (60, 60) of a button.
double Anchor(double x, double y) {
    double d = SdCapsule(x, y, 60, 30, 60, 88, 5);
    d = std::fmin(d, SdCapsule(x, y, 44, 44, 76, 44, 4));
    d = std::fmin(d, std::fabs(SdCircle(x, y, 60, 30, 7)) - 3);
    // The arms: the lower half of a ring.
    d = std::fmin(d, std::fmax(std::fabs(SdCircle(x, y, 60, 66, 24)) - 4, 66 - y));
    return d;
}
double Fish(double x, double y) {
    return std::fmin(SdEllipse(x, y, 54, 60, 26, 15), SdPolygon(x, y, {76, 60, 96, 44, 96, 76}));
}
// A scallop: a fan of ribs from its hinge, its rim waved by the ribs, and the two ears at the
// hinge, so that it reads as a shell and not as a cap on a stem.
double Shell(double x, double y) {
    constexpr double hingeX = 60, hingeY = 88, reach = 46, spread = 56 * kPi / 180;
    constexpr int ribs = 7;
    const double r = std::hypot(x - hingeX, y - hingeY);
    // The angle from straight up, negative to the left; t runs across the fan from 0 to 1.
    const double a = std::atan2(x - hingeX, hingeY - y);
    const double t = (a + spread) / (2 * spread);
    // A bump of the rim on each rib, a dip at each groove and at the fan's sides.
    const double rim = reach + 2.5 * std::cos((t * ribs - 0.5) * 2 * kPi);
    double d = std::fmax(r - rim, (std::fabs(a) - spread) * std::fmax(r, 8.0));
    // The grooves between the ribs, from near the hinge to near the rim.
    for (int k = 1; k < ribs; ++k) {
        const double groove = -spread + 2 * spread * k / ribs;
        const double apart = r * std::fabs(std::sin(a - groove));
        if (r > 8 && r < rim - 6) d = std::fmax(d, 1.4 - apart);
    }
    // The two small ears either side of the hinge.
    return std::fmin(d, SdPolygon(x, y, {47, 84, 73, 84, 66, 94, 54, 94}));
}
double Star(double x, double y) {
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        const double angle = -kPi / 2 + i * kPi / 5;
        const double radius = i % 2 == 0 ? 32 : 13;
        points.push_back(60 + radius * std::cos(angle));
        points.push_back(62 + radius * std::sin(angle));
    }
    return SdPolygon(x, y, points);
}
double Wave(double x, double y) {
    if (x < 28 || x > 92) return std::fmin(std::hypot(x - 28, y - 52), std::hypot(x - 92, y - 52)) - 4;
    double d = 1e9;
    for (double row : {50.0, 70.0})
        d = std::fmin(d, std::fabs(y - row - 7 * std::sin((x - 28) / 64 * 2 * kPi)) - 4);
    return d;
}

using Sign = double (*)(double, double);
const Sign kSigns[] = {Anchor, Fish, Shell, Star, Wave};

Canvas Button(Sign sign, bool pressed) {
    Canvas c(kButton, kButton);
    const auto disc = [](double x, double y) { return SdCircle(x, y, 60, 60, 52); };
    if (!pressed) c.Shadow(disc, 3, 4, 4, Hex(0x000000, 0.45));
    c.FillShape(disc, Radial(pressed ? kBrass : kBrassLight, pressed ? kBrassDark : kBrass, 44, 40, 80));
    c.FillShape([=](double x, double y) { return std::fabs(disc(x, y) + 3) - 2; }, Solid(kBrassDark));
    const Rgba ink = pressed ? Hex(0x3A2A10) : Hex(0x4E3614);
    const double shift = pressed ? 2 : 0;
    c.FillShape([=](double x, double y) { return sign(x - shift, y - shift); }, Solid(ink));
    return c;
}

Canvas Lamp() {
    Canvas c(kLamp, kLamp);
    c.Shadow([](double x, double y) { return SdCircle(x, y, 30, 30, 18); }, 0, 0, 8, Hex(0xFFD060, 0.9));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 30, 17); },
                Radial(Hex(0xFFF6C8), Hex(0xF0B030), 26, 25, 20));
    return c;
}

Canvas Panel() {
    Canvas c(kPanelWidth, kPanelHeight);
    // The inside of the strongbox's lid: dark iron around a brass plate.
    c.Fill(Vertical(kIron, kIronDark, 0, kPanelHeight));
    const auto plate = [](double x, double y) { return SdRoundBox(x, y, 450, 280, 400, 230, 18); };
    c.Shadow(plate, 4, 6, 8, Hex(0x000000, 0.6));
    c.FillShape(plate, [](double x, double y) {
        const double brushed = 0.05 * std::sin(y / 3.0 + std::sin(x / 40.0));
        return Mix(Hex(0xB48C42), Hex(0x8A6A2E), 0.3 + brushed + y / 1400.0);
    });
    c.FillShape([=](double x, double y) { return std::fabs(plate(x, y) + 8) - 2; }, Solid(kBrassDark));
    // The lamps' sockets and the buttons' wells.
    for (int lamp = 0; lamp < 4; ++lamp)
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 300 + 100 * lamp, 110, 22); },
                    Radial(Hex(0x4A3A22), Hex(0x2A2012), 300 + 100 * lamp, 110, 22));
    for (int button = 0; button < 5; ++button)
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 150 + 150 * button, 320, 58); },
                    Solid(Hex(0x5A4218, 0.8)));
    for (double rivet : {70.0, 830.0})
        for (double row : {70.0, 490.0})
            c.FillShape([=](double x, double y) { return SdCircle(x, y, rivet, row, 7); },
                        Radial(kBrassLight, kBrassDark, rivet - 2, row - 2, 9));
    return c;
}

// The strongbox on the cottage wall: shut, open with the keeper's key hanging inside, emptied.
Canvas Strongbox(int look) {
    Canvas c(90, 80);
    const auto box = [](double x, double y) { return SdRoundBox(x, y, 45, 42, 40, 34, 4); };
    c.Shadow(box, 2, 3, 3, Hex(0x000000, 0.4));
    c.FillShape(box, Vertical(kWood, kWoodDark, 8, 76));
    if (look == 0) {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 42, 30, 24, 3); },
                    Vertical(kBrass, kBrassDark, 18, 66));
        for (int button = 0; button < 5; ++button)
            c.FillShape([=](double x, double y) { return SdCircle(x, y, 25 + 10 * button, 52, 3.5); },
                        Solid(kBrassDark));
        for (int lamp = 0; lamp < 4; ++lamp)
            c.FillShape([=](double x, double y) { return SdCircle(x, y, 30 + 10 * lamp, 32, 2.5); },
                        Solid(Hex(0x3A2A12)));
        return c;
    }
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 44, 30, 26, 2); }, Solid(Hex(0x1A120C)));
    if (look == 1) {
        // The key on its peg.
        c.FillShape(
            [](double x, double y) {
                return std::fmin(
                    std::fabs(SdCircle(x, y, 45, 32, 7)) - 2.5,
                    std::fmin(SdCapsule(x, y, 45, 39, 45, 62, 2.5), SdRoundBox(x, y, 50, 58, 5, 2.5, 1)));
            },
            Solid(kBrassLight));
    }
    return c;
}

bool WriteMonkeyCodeImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/monkey_code/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_combination_panel.png", Panel());
    for (int sign = 0; sign < 5; ++sign) {
        const std::string name = folder + "mg_combination_button_" + std::to_string(sign + 1);
        ok = WriteCanvasPng(dataFolder, name + ".png", Button(kSigns[sign], false)) && ok;
        ok = WriteCanvasPng(dataFolder, name + "_pressed.png", Button(kSigns[sign], true)) && ok;
    }
    ok = WriteCanvasPng(dataFolder, folder + "mg_combination_lamp.png", Lamp()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_strongbox.png", Strongbox(0)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_strongbox_open.png", Strongbox(1)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_strongbox_empty.png", Strongbox(2)) && ok;
    return ok;
}

} // namespace

const ImageSetEntry kMonkeyCodeImages("puzzle-monkey-code", WriteMonkeyCodeImages);
