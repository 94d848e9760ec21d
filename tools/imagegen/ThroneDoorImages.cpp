// The last door under the cellar: a stone wall with the door slab, two carved rings that turn
// about the door's centre (the outer one with four jewel sockets between its diagonals, each of
// the three empty ones rimmed in the colour of the gem it takes, both rings with a notch that
// stands at the top when the ring is at rest), the three gems as they sit in their sockets, their
// glows, and the eye below the rings, shut and open. The rings' stone is shaded by the distance
// from their centre only, with a few broad carvings, so that it stays calm while they turn.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The door's picture, laid below the top of the screen and above the bar; the rings turn about
// (440, 280), the eye lies under them.
constexpr int kWidth = 880, kHeight = 520;
constexpr double kOuter = 150, kInner = 80, kSocketRadius = 117, kGem = 20, kCentreY = 280;

const Rgba kStone = Hex(0x5A5550), kStoneDark = Hex(0x2E2B29), kStoneLight = Hex(0x8A837A);
const Rgba kBronze = Hex(0x9C7A3C), kBronzeDark = Hex(0x4E3A18);
const Rgba kAmber = Hex(0xE8A030), kSeaGreen = Hex(0x3AA8B0), kRose = Hex(0xD8607A);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Radial(const Rgba& inner, const Rgba& outer, double cx, double cy, double radius) {
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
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
    // The slab of the door and its frame, down to the floor.
    const auto slab = [](double x, double y) { return SdRoundBox(x, y, 440, 300, 270, 270, 12); };
    c.Shadow(slab, 0, 6, 14, Hex(0x000000, 0.6));
    c.FillShape(slab, [](double x, double y) {
        return Mix(kStoneLight, kStone, 0.4 + 0.25 * std::sin(x / 40.0) * std::sin(y / 55.0));
    });
    // The well the rings sit in, and the mark at its top they must meet.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 440, kCentreY, kOuter + 8); },
                Solid(kStoneDark));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(
                x, y, {428, kCentreY - kOuter - 26, 452, kCentreY - kOuter - 26, 440, kCentreY - kOuter - 9});
        },
        Solid(kBronze));
    return c;
}

// The stone of a ring at distance d from its centre: shaded by d alone, with incised grooves
// at the given radii, so that no fine pattern crawls as the ring turns.
Rgba RingStone(double d, double outer, std::initializer_list<double> grooves) {
    double shade = 0.3 + 0.18 * Clamp01((d - outer * 0.2) / outer);
    for (double groove : grooves)
        shade += 0.35 * Clamp01(1.0 - std::fabs(d - groove) / 1.6);
    return Mix(kStoneLight, kStoneDark, shade);
}

// The colours the sockets of the outer ring are rimmed with, from the upper right clockwise;
// the lower left one holds the jet stone set for good.
const Rgba* const kSocketColours[4] = {&kAmber, &kSeaGreen, nullptr, &kRose};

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
        const double d = std::hypot(x - c0, y - c0);
        return sockets ? RingStone(d, outer, {inner + 7, outer - 8})
                       : RingStone(d, outer, {outer - 9, outer * 0.42});
    });
    // Broad carved ticks between the sockets (or round the inner ring), and a bronze hub.
    const int ticks = sockets ? 8 : 6;
    for (int k = 0; k < ticks; ++k) {
        const double a = -kPi / 2 + (k + 0.5) * 2 * kPi / ticks;
        const double r0 = sockets ? inner + 14 : outer * 0.5, r1 = sockets ? outer - 16 : outer - 18;
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, c0 + r0 * std::cos(a), c0 + r0 * std::sin(a), c0 + r1 * std::cos(a),
                                 c0 + r1 * std::sin(a), 2.5);
            },
            Solid(Hex(0x3A3532, 0.8)));
    }
    if (!sockets) {
        c.FillShape([=](double x, double y) { return SdCircle(x, y, c0, c0, 15); },
                    Radial(kBronze, kBronzeDark, c0 - 4, c0 - 4, 18));
    }
    // The notch.
    c.FillShape([=](double x, double y) { return SdCapsule(x, y, c0, 6, c0, 28, 5); }, Solid(kBronze));
    if (sockets) {
        for (int k = 0; k < 4; ++k) {
            const double a = -kPi / 4 + k * kPi / 2;
            const double sx = c0 + kSocketRadius * std::cos(a), sy = c0 + kSocketRadius * std::sin(a);
            const Rgba* colour = kSocketColours[k];
            // The rim tells the gem: its colour in the bronze.
            c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem + 5); },
                        Solid(colour != nullptr ? Mix(*colour, kBronzeDark, 0.3) : kBronzeDark));
            c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem - 1); },
                        Solid(colour != nullptr ? Mix(Hex(0x151210), *colour, 0.22) : Hex(0x151210)));
            if (colour == nullptr)
                c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, kGem - 3); },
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

// An almond of the given half width and half height about (cx, cy): where two circles meet.
double SdAlmond(double x, double y, double cx, double cy, double halfWidth, double halfHeight) {
    const double r = (halfWidth * halfWidth + halfHeight * halfHeight) / (2 * halfHeight);
    return std::fmax(SdCircle(x, y, cx, cy + r - halfHeight, r), SdCircle(x, y, cx, cy - r + halfHeight, r));
}

// The eye below the rings, carved in the stone as an eye is, brow, lids and lashes, so that it
// is not taken for a slot: the lids shut over it, or apart over a bronze iris.
Canvas Eye(bool open) {
    Canvas c(120, 48);
    // The brow, an arc above the eye.
    c.FillShape(
        [](double x, double y) { return std::fmax(std::fabs(SdCircle(x, y, 60, 68, 66)) - 2.2, y - 14); },
        Solid(kBronzeDark));
    const auto lids = [](double x, double y) { return SdAlmond(x, y, 60, 30, 52, 15); };
    c.FillShape(lids, Solid(kBronzeDark));
    if (open) {
        const auto white = [](double x, double y) { return SdAlmond(x, y, 60, 30, 46, 11); };
        c.FillShape(white, Solid(Hex(0xE8DCC0)));
        c.FillShape([=](double x, double y) { return std::fmax(SdCircle(x, y, 60, 30, 11), white(x, y)); },
                    Solid(kBronze));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 30, 4.5); }, Solid(Hex(0x100C08)));
    } else {
        // The shut lid, and its line where it meets the lower one, curving down.
        c.FillShape([](double x, double y) { return SdAlmond(x, y, 60, 30, 47, 11); }, Solid(kBronze));
        c.FillShape(
            [](double x, double y) {
                return std::fmax(std::fabs(SdCircle(x, y, 60, -66, 100)) - 1.6, std::fabs(x - 60) - 44);
            },
            Solid(kBronzeDark));
    }
    // Lashes: short strokes up from the open upper lid, or down from the shut lid's line.
    const double r = (52.0 * 52.0 + 15.0 * 15.0) / 30.0;
    for (int lash = -4; lash <= 4; ++lash) {
        const double a = lash * 0.085;
        const double bx = 60 + r * std::sin(a);
        const double from =
            open ? 30 + r - 15 - r * std::cos(a) : -66 + std::sqrt(10000 - (bx - 60) * (bx - 60));
        const double ox = std::sin(a) * 4, oy = open ? -4 : 6;
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, bx, from, bx + ox, from + oy, 1.3); },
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
        const Rgba* colour;
    } gems[] = {{"amber", &kAmber}, {"sea", &kSeaGreen}, {"rose", &kRose}};
    for (const auto& gem : gems) {
        ok = WriteCanvasPng(dataFolder, folder + "mg_door_gem_" + gem.name + ".png", Gem(*gem.colour)) && ok;
        ok =
            WriteCanvasPng(dataFolder, folder + "mg_door_glow_" + gem.name + ".png", Glow(*gem.colour)) && ok;
        // The gems' icons go with the HUD's, which every scene shows.
        const std::string item = std::string("gem_") + gem.name;
        ok = WriteCanvasPng(dataFolder, "images/hud/icon_" + item + ".png", GemIcon(*gem.colour, 64)) && ok;
        ok = WriteCanvasPng(dataFolder, "images/hud/icon_large_" + item + ".png", GemIcon(*gem.colour, 96)) &&
             ok;
    }
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_decoy.png", Gem(Hex(0x202428))) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_eye.png", Eye(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_door_eye_open.png", Eye(true)) && ok;
    return ok;
}

const ImageSetEntry kThroneDoorImages("throne-door", WriteThroneDoorImages);

} // namespace
