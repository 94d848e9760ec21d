// The keeper's clock and its equation puzzle: the close-up (the case, the face with two sums
// chalked on it, "+" and "x" between their slots and "=" before the result's), the brass number
// tiles, the glow of a slot, the little hatch in the case with the clock's pendulum behind it,
// and the clock as the cottage shows it, shut and opened. The hatch shows only the clock's own
// works: nothing in it is to be taken. minigames.xml places the pieces.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 900, kHeight = 560;
constexpr int kSlot = 72;

const Rgba kWood = Hex(0x6E4028), kWoodDark = Hex(0x3A2214), kWoodLight = Hex(0x9A6444);
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7A5A22), kFace = Hex(0xF4ECDA), kInk = Hex(0x2A2420);

// The slots' top-left corners: the sum's two, the product's two, the result's.
const int kSlots[][2] = {{230, 150}, {370, 150}, {230, 300}, {370, 300}, {560, 225}};

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

void Text(Canvas& c, const TextFace& face, const std::string& text, int pixels, double cx, double cy,
          const Rgba& color) {
    const TextMask t = face.Render(text, pixels, 1);
    c.FillMask(t.mask, static_cast<int>(cx - t.mask.width / 2.0), static_cast<int>(cy - t.mask.height / 2.0),
               Solid(color));
}

Canvas Closeup(const TextFace& face) {
    Canvas c(kWidth, kHeight);
    c.Fill([](double x, double y) {
        const double grain = 0.1 * std::sin(x / 13.0 + std::sin(y / 40.0) * 3);
        return Mix(kWood, kWoodDark, 0.3 + grain + y / 2000.0);
    });
    // The face: a cream disc in a brass ring, the hours around its edge.
    c.Shadow([](double x, double y) { return SdCircle(x, y, 450, 290, 262); }, 6, 8, 12, Hex(0x000000, 0.5));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 450, 290, 262); },
                Vertical(Hex(0xE8C870), kBrassDark, 30, 550));
    c.FillShape(
        [](double x, double y) { return SdCircle(x, y, 450, 290, 248); },
        [](double x, double y) { return Mix(kFace, Hex(0xD8CCB0), std::hypot(x - 450, y - 290) / 300.0); });
    const double pi = 3.14159265358979323846;
    for (int hour = 1; hour <= 12; ++hour) {
        const double a = hour * pi / 6;
        Text(c, face, std::to_string(hour), 24, 450 + 222 * std::sin(a), 290 - 222 * std::cos(a),
             Hex(0x2A2420, 0.55));
    }
    // The slots' recesses and the signs between them.
    for (const auto& slot : kSlots) {
        const double cx = slot[0] + kSlot / 2.0, cy = slot[1] + kSlot / 2.0;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, kSlot / 2.0, kSlot / 2.0, 8); },
                    Solid(Hex(0x5A4A38)));
        c.FillShape(
            [=](double x, double y) { return SdRoundBox(x, y, cx, cy, kSlot / 2.0 - 4, kSlot / 2.0 - 4, 6); },
            Vertical(Hex(0x2A2018), Hex(0x463828), slot[1], slot[1] + kSlot));
    }
    Text(c, face, "+", 54, 336, 186, kInk);
    Text(c, face, "x", 50, 336, 332, kInk);
    // The two sums lead to the one result.
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 452, 186, 540, 250, 3); }, Solid(kInk));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 452, 336, 540, 272, 3); }, Solid(kInk));
    Text(c, face, "=", 54, 520, 262, kInk);
    // The hatch's frame in the case, on the right.
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 800, 280, 62, 92, 6)) - 4; },
                Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 800, 280, 56, 86, 4); },
                Vertical(kWoodLight, kWood, 190, 370));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 760, 280, 6); }, Solid(kBrass));
    return c;
}

// A brass tile with its number.
Canvas Tile(const TextFace& face, int number) {
    Canvas c(kSlot, kSlot);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 36, 36, 29, 29, 7); },
                Vertical(Hex(0xE8C870), kBrassDark, 7, 65));
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 36, 36, 24, 24, 5)) - 1.2; },
                Solid(Hex(0x5A4012, 0.7)));
    Text(c, face, std::to_string(number), number > 9 ? 30 : 36, 36, 37, Hex(0x3A2A10));
    return c;
}

// A slot's glow: a golden ring around the tile lying in it.
Canvas Glow() {
    Canvas c(kSlot, kSlot);
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 36, 36, 33, 33, 9)) - 3; },
                Solid(Hex(0xFFE27A)));
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 36, 36, 31, 31, 8)) - 1; },
                Solid(Hex(0xFFFFFF, 0.8)));
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 36, 36, 33, 33, 9)) - 7; },
                Solid(Hex(0xFFE27A, 0.35)));
    return c;
}

// The hatch swung open: the dark inside and the pendulum hanging still in it, its rod from the
// works above down to the brass bob.
Canvas Hatch() {
    Canvas c(120, 180);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 90, 56, 86, 4); },
                Vertical(Hex(0x1A120C), Hex(0x30221A), 4, 176));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 14, 30, 6, 2); }, Solid(kBrassDark));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 16, 5); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 60, 16, 60, 122, 2.5); }, Solid(kBrass));
    c.Shadow([](double x, double y) { return SdCircle(x, y, 60, 134, 22); }, 0, 3, 4, Hex(0x000000, 0.6));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 134, 22); },
                Vertical(Hex(0xE8C870), kBrassDark, 112, 156));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 60, 134, 17)) - 1; },
                Solid(Hex(0x5A4012, 0.6)));
    return c;
}

// The clock as the cottage shows it, on the wall: the case, the face, the hatch shut or open.
Canvas CottageClock(bool open) {
    Canvas c(90, 140);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 70, 42, 68, 6); },
                Vertical(kWoodLight, kWoodDark, 0, 140));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 45, 44, 32); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 45, 44, 28); }, Solid(kFace));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 45, 44, 45, 24, 2); }, Solid(kInk));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 45, 44, 60, 50, 2); }, Solid(kInk));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 108, 22, 22, 3); },
                Solid(open ? Hex(0x1A120C) : kWood));
    if (open) {
        // The pendulum swinging in the open hatch.
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 45, 88, 50, 114, 1.2); }, Solid(kBrass));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 50.5, 117, 7); }, Solid(kBrass));
    }
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteEquationPuzzleImages(const std::string& dataFolder, const TextFace& face) {
    const std::string folder = "images/clock/";
    bool ok = Jpeg(dataFolder, folder + "mg_clock.jpg", Closeup(face));
    for (int number : {2, 3, 4, 5, 6, 7, 12})
        ok = WriteCanvasPng(dataFolder, folder + "mg_clock_tile_" + std::to_string(number) + ".png",
                            Tile(face, number)) &&
             ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_clock_glow.png", Glow()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_clock_hatch.png", Hatch()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_clock.png", CottageClock(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_clock_open.png", CottageClock(true)) && ok;
    return ok;
}

const ImageSetEntry kEquationPuzzleImages("puzzle-equation", WriteEquationPuzzleImages);

} // namespace
