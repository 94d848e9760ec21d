// The last door under the cellar: a stone wall with the door slab, two carved rings that turn
// about the door's centre (the outer one with four jewel sockets between its diagonals, both with a notch
// that stands at the top when the ring is at rest), the three gems as they sit in their sockets, their glows,
// and the eye above the rings, shut and open.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The door's picture; the rings turn about (440, 285).
constexpr int kWidth = 880, kHeight = 720;
// The rings stand high on the door, above the bar and the construction panel.
constexpr double kOuter = 192, kInner = 104, kSocketRadius = 160, kGem = 22, kCentreY = 285;

const Rgba kStone = Hex(0x5A5550), kStoneDark = Hex(0x2E2B29), kStoneLight = Hex(0x8A837A);
const Rgba kBronze = Hex(0x9C7A3C), kBronzeDark = Hex(0x4E3A18);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
// Carved stone: blocks with dark seams and a little grain.
Canvas::Paint Blocks(double w, double h) {
    return [=](double x, double y) {
        const int row = static_cast<int>(std::floor(y / h));
        const double sx = x + (row % 2) * w / 2;
        const double seamX = std::fabs(std::fmod(sx + 1000 * w, w) - w / 2);
        const double seamY = std::fabs(std::fmod(y + 1000 * h, h) - h / 2);
        const double grain = 0.06 * std::sin(x / 7.0 + y / 11.0) + 0.05 * std::sin(y / 3.0 + row);
        const Rgba block = Mix(kStone, kStoneDark, 0.2 + grain + 0.08 * ((row * 7 + int(sx / w)) % 3));
        return seamX > w / 2 - 2 || seamY > h / 2 - 2 ? Mix(block, kStoneDark, 0.8) : block;
    };
}

Canvas Wall() {
    Canvas c(kWidth, kHeight);
    c.Fill(Blocks(110, 60));
    // The slab of the door and its frame.
    const auto slab = [](double x, double y) { return SdRoundBox(x, y, 440, 380, 300, 340, 12); };
    c.Shadow(slab, 0, 6, 14, Hex(0x000000, 0.6));
    c.FillShape(slab, [](double x, double y) {
        return Mix(kStoneLight, kStone, 0.4 + 0.25 * std::sin(x / 40.0) * std::sin(y / 55.0));
    });
    // The well the rings sit in, and the mark at its top they must meet.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 440, kCentreY, kOuter + 8); },
                Solid(kStoneDark));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {428, 70, 452, 70, 440, 88});
        },
        Solid(kBronze));
    return c;
}

// A ring of carved stone between two radii, its notch at the top; the outer one with sockets.
Canvas Ring(double outer, double inner, bool sockets) {
    const int size = static_cast<int>(2 * outer);
    const double c0 = outer;
    Canvas c(size, size);
    const auto body = [=](double x, double y) {
        const double d = std::hypot(x - c0, y - c0);
        return inner > 0 ? std::fmax(d - outer + 1, inner - d) : d - outer + 1;
    };
    c.FillShape(body, [=](double x, double y) {
        const double a = std::atan2(y - c0, x - c0);
        const double carve = 0.12 * std::sin(a * 24) * std::sin(std::hypot(x - c0, y - c0) / 6.0);
        return Mix(kStoneLight, kStoneDark, 0.35 + carve);
    });
    // The notch.
    c.FillShape([=](double x, double y) { return SdCapsule(x, y, c0, 6, c0, 30, 5); }, Solid(kBronze));
    if (sockets) {
        for (int k = 0; k < 4; ++k) {
            const double a = -kPi / 4 + k * kPi / 2;
            const double sx = c0 + kSocketRadius * std::cos(a), sy = c0 + kSocketRadius * std::sin(a);
            c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem + 4); },
                        Solid(kBronzeDark));
            // The lower left socket holds a jet stone set for good, so three stay empty.
            c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem - 2); },
                        Solid(Hex(0x151210)));
            if (k == 2)
                c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem - 4); },
                            [=](double x, double y) {
                                const double light = Clamp01(1.0 - std::hypot(x - sx + 6, y - sy + 6) / kGem);
                                return Mix(Hex(0x24262C), Hex(0xB8C0D0), 0.7 * light * light);
                            });
        }
    }
    return c;
}

// A cut gem of the colour, as it sits in its socket.
Canvas Gem(const Rgba& color) {
    const int size = static_cast<int>(2 * kGem);
    Canvas c(size, size);
    const double r = kGem - 1;
    c.FillShape([=](double x, double y) { return SdCircle(x, y, kGem, kGem, r); },
                [=](double x, double y) {
                    const double facet = 0.5 + 0.5 * std::cos(std::atan2(y - kGem, x - kGem) * 4);
                    const double light = Clamp01(1.0 - std::hypot(x - kGem + 7, y - kGem + 7) / r);
                    return Mix(Mix(color, Hex(0x000000), 0.3 * facet), Hex(0xFFFFFF), 0.6 * light * light);
                });
    return c;
}

Canvas Glow(const Rgba& color) {
    Canvas c(96, 96);
    c.Fill([=](double x, double y) {
        const double d = std::hypot(x - 48, y - 48) / 48;
        Rgba glow = color;
        glow.a = Clamp01(1 - d) * Clamp01(1 - d) * 0.9;
        return glow;
    });
    return c;
}

// The eye over the rings: the lids shut, or the lids apart over a bronze iris.
Canvas Eye(bool open) {
    Canvas c(160, 80);
    const auto socket = [](double x, double y) { return SdEllipse(x, y, 80, 40, 76, 34); };
    c.FillShape(socket, Solid(kStoneDark));
    if (open) {
        c.FillShape([](double x, double y) { return SdEllipse(x, y, 80, 40, 64, 24); }, Solid(Hex(0xE8DCC0)));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 80, 40, 20); }, Solid(kBronze));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 80, 40, 8); }, Solid(Hex(0x100C08)));
    } else {
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 18, 40, 142, 40, 5); },
                    Solid(kBronzeDark));
    }
    return c;
}

// A gem as the inventory shows it, size pixels square: the setting's cut stone with a shadow.
Canvas GemIcon(const Rgba& color, int size) {
    Canvas c(size, size);
    const double centre = size / 2.0, r = size * 0.36;
    c.Shadow([=](double x, double y) { return SdCircle(x, y, centre, centre + 2, r); }, 0, 2, 3,
             Hex(0x000000, 0.5));
    c.FillShape([=](double x, double y) { return SdCircle(x, y, centre, centre, r); },
                [=](double x, double y) {
                    const double facet = 0.5 + 0.5 * std::cos(std::atan2(y - centre, x - centre) * 4);
                    const double light =
                        Clamp01(1.0 - std::hypot(x - centre + r * 0.3, y - centre + r * 0.3) / r);
                    return Mix(Mix(color, Hex(0x000000), 0.3 * facet), Hex(0xFFFFFF), 0.6 * light * light);
                });
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteThroneDoorImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_throne_door/";
    bool ok = Jpeg(dataFolder, folder + "mg_last_door.jpg", Wall());
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_ring_outer.png", Ring(kOuter, kInner + 4, true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_ring_inner.png", Ring(kInner, 0, false)) && ok;
    const struct {
        const char* name;
        unsigned rgb;
    } gems[] = {{"amber", 0xE8A030}, {"sea", 0x3AA8B0}, {"rose", 0xD8607A}};
    for (const auto& gem : gems) {
        ok = WriteCanvasPng(dataFolder, folder + "mg_door_gem_" + gem.name + ".png", Gem(Hex(gem.rgb))) && ok;
        ok = WriteCanvasPng(dataFolder, folder + "mg_door_glow_" + gem.name + ".png", Glow(Hex(gem.rgb))) &&
             ok;
        // The gems' icons go with the HUD's, which every scene shows.
        const std::string item = std::string("gem_") + gem.name;
        ok = WriteCanvasPng(dataFolder, "images/hud/icon_" + item + ".png", GemIcon(Hex(gem.rgb), 64)) && ok;
        ok =
            WriteCanvasPng(dataFolder, "images/hud/icon_large_" + item + ".png", GemIcon(Hex(gem.rgb), 96)) &&
            ok;
    }
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_decoy.png", Gem(Hex(0x202428))) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_eye.png", Eye(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_eye_open.png", Eye(true)) && ok;
    return ok;
}

const ImageSetEntry kThroneDoorImages("throne-door", WriteThroneDoorImages);

} // namespace
