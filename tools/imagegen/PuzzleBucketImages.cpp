// The well's bucket puzzle in the keeper's cottage: the close-up (the stone well's rim, the
// shelf with three empty wooden buckets, their goal marks chalked on the staves), the water of
// each bucket, their staves in three looks (plain, at the goal, chosen), the halo of a chosen
// bucket, the chalk numbers 0 to 8 on a slate, the wooden plate under each bucket and its lit
// look, the winch's rope with the full pail that comes down when the water is shared out, and
// the well as the cottage shows it, dry and drawn. minigames.xml places the pieces.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 900, kHeight = 560;
// The buckets' bottoms, with the numbers and plates in a row below them: all stand clear of
// what the HUD shows along the bottom of the screen.
constexpr double kShelf = 326;
constexpr int kMeasure = 24; // the water's height for one measure

const Rgba kWood = Hex(0x8A6240), kWoodDark = Hex(0x4E3422), kWoodLight = Hex(0xB88A5C);
const Rgba kIron = Hex(0x3A3A42), kBrass = Hex(0xC9A04E), kChalk = Hex(0xF4F0E6), kStone = Hex(0x7C7A74);
const Rgba kGold = Hex(0xFFD36A), kSea = Hex(0x7FE0FF);

// The inside of each bucket: left, top, width, height (kMeasure pixels a measure), its goal.
struct Vessel {
    int x, y, w, h, goal;
};
const Vessel kVessels[] = {{71, 134, 130, 192, 4}, {308, 206, 120, 120, 4}, {545, 254, 110, 72, 0}};
constexpr int kStaves = 12; // the staves' thickness around the inside

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}
double Hash(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

void Text(Canvas& c, const TextFace& face, const std::string& text, int pixels, double cx, double top,
          const Rgba& color) {
    const TextMask t = face.Render(text, pixels, 1);
    c.FillMask(t.mask, static_cast<int>(cx - t.mask.width / 2.0), static_cast<int>(top), Solid(color));
}

Canvas Closeup(const TextFace& face) {
    Canvas c(kWidth, kHeight);
    // Rough stones of the well house, darker below.
    c.Fill([](double x, double y) {
        const int row = static_cast<int>(y / 46);
        const double shift = (row % 2) * 37.0;
        const int col = static_cast<int>((x + shift) / 74);
        const double mortar =
            std::fmin(std::fabs(std::fmod(y, 46.0) - 23), std::fabs(std::fmod(x + shift, 74.0) - 37));
        Rgba stone = Mix(kStone, Hex(0x4A4844), 0.25 * Hash(row, col) + y / 1400.0);
        return mortar > 21.5 ? Mix(stone, Hex(0x2A2826), 0.6) : stone;
    });
    // The shelf the buckets stand on, and the board below for their numbers and plates.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 368, kShelf + 42, 350, 42, 4); },
                Vertical(kWood, kWoodDark, kShelf, kShelf + 84));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 368, kShelf + 4, 356, 6, 2); },
                Solid(kWoodLight));
    for (const Vessel& v : kVessels) {
        const double cx = v.x + v.w / 2.0, cy = v.y + v.h / 2.0;
        // The staves around the dark, empty inside.
        c.Shadow([=](double x,
                     double y) { return SdRoundBox(x, y, cx, cy, v.w / 2.0 + kStaves, v.h / 2.0 + 6, 8); },
                 5, 6, 8, Hex(0x000000, 0.5));
        c.FillShape([=](double x,
                        double y) { return SdRoundBox(x, y, cx, cy, v.w / 2.0 + kStaves, v.h / 2.0 + 6, 8); },
                    Solid(kWoodDark));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, v.w / 2.0, v.h / 2.0, 3); },
                    Vertical(Hex(0x1A1410), Hex(0x2E241C), v.y, v.y + v.h));
        // The chalked goal: a line at its level and its number beside it.
        const double level = v.y + v.h - double(kMeasure) * v.goal;
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, v.x - kStaves - 26, level, v.x - kStaves - 4, level, 2.2);
            },
            Solid(Hex(0xF4F0E6, 0.9)));
        Text(c, face, std::to_string(v.goal), 26, v.x - kStaves - 15, level - 34, Hex(0xF4F0E6, 0.9));
    }
    // The well's rim in the corner, where the pail comes up.
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 820, 470, 78, 40); }, Solid(Hex(0x56544E)));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 820, 466, 60, 26); }, Solid(Hex(0x0E1418)));
    // The winch's beam over it.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 820, 22, 78, 12, 3); },
                Vertical(kWoodLight, kWoodDark, 10, 34));
    return c;
}

// The water of one bucket: its whole inside full, lighter at the top, with faint ripples.
Canvas Water(const Vessel& v) {
    Canvas c(v.w, v.h);
    c.Fill([=](double x, double y) {
        const double ripple = 0.06 * std::sin(x / 7.0 + y / 11.0) * std::sin(y / 5.0);
        return Mix(Hex(0x4FB4E8), Hex(0x1B4E86), y / v.h + ripple);
    });
    for (int k = 0; k < v.h / kMeasure; ++k) {
        const double line = v.h - double(kMeasure) * (k + 1);
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, 6, line, v.w - 6.0, line, 0.8); },
                    Solid(Hex(0xFFFFFF, 0.18)));
    }
    return c;
}

// The staves as a frame around the inside, in three looks side by side: plain, at the goal,
// chosen.
Canvas Staves(const Vessel& v) {
    const int w = v.w + 2 * kStaves, h = v.h + 2 * kStaves;
    Canvas c(3 * w, h);
    const Rgba bands[] = {kIron, kGold, kSea};
    for (int frame = 0; frame < 3; ++frame) {
        const double cx = frame * w + w / 2.0, cy = h / 2.0;
        const auto ring = [=](double x, double y) {
            return std::fmax(SdRoundBox(x, y, cx, cy, w / 2.0 - 1, h / 2.0 - 1, 8),
                             -SdRoundBox(x, y, cx, cy, v.w / 2.0, v.h / 2.0, 3));
        };
        c.FillShape(ring, [=](double x, double) {
            return Mix(kWood, kWoodDark, 0.3 + 0.2 * std::sin((x - frame * w) / 4.0));
        });
        // Two hoops across the staves and the rim, in the look's colour.
        for (double hoop : {kStaves / 2.0, h - kStaves / 2.0, h * 0.3, h * 0.7})
            c.FillShape([=](double x, double y) { return std::fmax(std::fabs(y - hoop) - 2.5, ring(x, y)); },
                        Solid(bands[frame]));
        if (frame > 0)
            c.FillShape(
                [=](double x, double y) {
                    return std::fabs(SdRoundBox(x, y, cx, cy, w / 2.0 - 2, h / 2.0 - 2, 8)) - 1.5;
                },
                Solid(bands[frame]));
    }
    return c;
}

// A soft halo around the chosen bucket.
Canvas Halo(const Vessel& v) {
    const int w = v.w + 2 * kStaves, h = v.h + 2 * kStaves;
    Canvas c(w, h);
    c.FillShape(
        [=](double x, double y) {
            return std::fabs(SdRoundBox(x, y, w / 2.0, h / 2.0, w / 2.0 - 4, h / 2.0 - 4, 8)) - 3;
        },
        Solid(Hex(0xBFF4FF, 0.85)));
    return c;
}

// The chalk numbers 0 to 8 on a small slate, one frame each.
Canvas Numbers(const TextFace& face) {
    constexpr int w = 64, h = 48;
    Canvas c(9 * w, h);
    for (int n = 0; n < 9; ++n) {
        const double cx = n * w + w / 2.0;
        c.FillShape(
            [=](double x, double y) { return SdRoundBox(x, y, cx, h / 2.0, w / 2.0 - 3, h / 2.0 - 3, 5); },
            Solid(kWoodDark));
        c.FillShape(
            [=](double x, double y) { return SdRoundBox(x, y, cx, h / 2.0, w / 2.0 - 7, h / 2.0 - 7, 3); },
            Solid(Hex(0x2A302E)));
        Text(c, face, std::to_string(n), 30, cx, 6, kChalk);
    }
    return c;
}

// The plate under a bucket, with a drop on it; lit, the brass glows.
Canvas Plate(bool lit) {
    Canvas c(140, 44);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 70, 22, 68, 20, 8); },
                Vertical(lit ? Hex(0xF0C860) : kBrass, lit ? Hex(0xB8862E) : Hex(0x7A5A22), 2, 42));
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 70, 22, 64, 16, 6)) - 1; },
                Solid(Hex(0x4A3412, 0.6)));
    // A drop of water: a circle with a point on top.
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCircle(x, y, 70, 26, 8), SdPolygon(x, y, {70, 8, 77, 22, 63, 22}));
        },
        Solid(lit ? Hex(0xE8FBFF) : Hex(0x2B6EA6)));
    return c;
}

// The winch's rope with the full pail at its end, 120 x 400 from the beam down.
Canvas RopeAndPail() {
    Canvas c(120, 400);
    c.FillShape(
        [](double x, double y) { return SdCapsule(x, y, 60, 0, 60, 300, 3); },
        [](double, double y) { return Mix(Hex(0xC8A874), Hex(0x8A6A3C), 0.5 + 0.5 * std::sin(y / 3.0)); });
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 60, 318, 30)) - 2.5; },
                Solid(kIron));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {18, 320, 102, 320, 92, 396, 28, 396});
        },
        Vertical(kWoodLight, kWoodDark, 320, 396));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 60, 322, 40, 7); }, Solid(Hex(0x4FB4E8)));
    for (double hoop : {336.0, 380.0})
        c.FillShape(
            [=](double x, double y) {
                return std::fmax(std::fabs(y - hoop) - 2.5,
                                 SdPolygon(x, y, {18, 320, 102, 320, 92, 396, 28, 396}));
            },
            Solid(kIron));
    return c;
}

// The well as the cottage shows it, in its corner: a stone ring, the winch, and its bucket
// either hanging dry or set full on the rim.
Canvas CottageWell(bool drawn) {
    Canvas c(110, 160);
    for (double post : {14.0, 96.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, post, 60, 5, 58, 2); },
                    Vertical(kWoodLight, kWoodDark, 0, 120));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 55, 10, 50, 6, 2); }, Solid(kWoodDark));
    c.FillShape(
        [](double x, double y) { return SdRoundBox(x, y, 55, 130, 52, 28, 8); },
        [](double x, double y) {
            const double mortar = std::fmin(std::fabs(std::fmod(y, 14.0) - 7),
                                            std::fabs(std::fmod(x + 9 * std::floor(y / 14), 22.0) - 11));
            return mortar > 6 ? Hex(0x4A4844) : Mix(kStone, Hex(0x9A968C), Hash(int(x / 22), int(y / 14)));
        });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 55, 104, 48, 8); }, Solid(Hex(0x1A1E22)));
    if (drawn) {
        c.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {66, 76, 100, 76, 96, 100, 70, 100});
            },
            Vertical(kWoodLight, kWoodDark, 76, 100));
        c.FillShape([](double x, double y) { return SdEllipse(x, y, 83, 78, 16, 4); }, Solid(Hex(0x4FB4E8)));
    } else {
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 55, 10, 55, 56, 1.5); },
                    Solid(Hex(0xC8A874)));
        c.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {42, 56, 68, 56, 65, 78, 45, 78});
            },
            Vertical(kWoodLight, kWoodDark, 56, 78));
    }
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteBucketPuzzleImages(const std::string& dataFolder, const TextFace& face) {
    const std::string folder = "images/well/";
    bool ok = Jpeg(dataFolder, folder + "mg_well.jpg", Closeup(face));
    const char* const sizes[] = {"large", "middle", "small"};
    for (int i = 0; i < 3; ++i) {
        const std::string size = sizes[i];
        ok = WriteCanvasPng(dataFolder, folder + "mg_well_water_" + size + ".png", Water(kVessels[i])) && ok;
        ok =
            WriteCanvasPng(dataFolder, folder + "mg_well_staves_" + size + ".png", Staves(kVessels[i])) && ok;
        ok = WriteCanvasPng(dataFolder, folder + "mg_well_halo_" + size + ".png", Halo(kVessels[i])) && ok;
    }
    ok = WriteCanvasPng(dataFolder, folder + "mg_well_numbers.png", Numbers(face)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_well_plate.png", Plate(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_well_plate_lit.png", Plate(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_well_pail.png", RopeAndPail()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_well.png", CottageWell(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_well_drawn.png", CottageWell(true)) && ok;
    return ok;
}

const ImageSetEntry kBucketPuzzleImages("puzzle-bucket", WriteBucketPuzzleImages);

} // namespace
