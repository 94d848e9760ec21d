// The cellar door's close-up: the oak door under the cottage with its iron lock plate, the
// keyhole (bare, and with the keeper's key turned in it), the two iron covers that slide apart
// over its upper part, the latch bar in a track of its own below them, across the keyhole's
// foot, and the rails the covers and the latch run in, drawn above them. The latch never lies
// over a cover, so it is not taken for what holds them. The door leaves the covers' and the
// keyhole's places for their own pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 900, kHeight = 560;

const Rgba kOak = Hex(0x6A4A2E), kOakDark = Hex(0x3A2616), kIron = Hex(0x4A4C54), kIronDark = Hex(0x26282E);
const Rgba kIronLight = Hex(0x7A7E88), kBrass = Hex(0xC9A04E), kBrassLight = Hex(0xE8CC84);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

Canvas Door() {
    Canvas c(kWidth, kHeight);
    // Planks running down, each a little different, darker towards the edges.
    c.Fill([](double x, double y) {
        const int plank = static_cast<int>(x / 90);
        const double seam = std::fabs(std::fmod(x, 90.0) - 45.0);
        Rgba wood = Mix(kOak, kOakDark, 0.12 * ((plank * 37) % 5) / 4.0 + 0.06 * std::sin(y / 23.0 + plank));
        if (seam > 43.5) wood = Mix(wood, kOakDark, 0.8);
        const double edge = std::exp(-std::pow((x - 450) / 520.0, 4) - std::pow((y - 280) / 360.0, 4));
        return Mix(Hex(0x1E140C), wood, edge);
    });
    // Two iron straps and the lock plate the covers slide over.
    for (double strap : {90.0, 470.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 450, strap, 440, 16, 3); },
                    Vertical(kIronLight, kIronDark, strap - 16, strap + 16));
    const auto plate = [](double x, double y) { return SdRoundBox(x, y, 450, 300, 280, 130, 8); };
    c.Shadow(plate, 3, 5, 6, Hex(0x000000, 0.5));
    c.FillShape(plate, Vertical(kIron, kIronDark, 170, 430));
    for (double rivet : {190.0, 710.0})
        for (double row : {190.0, 410.0})
            c.FillShape([=](double x, double y) { return SdCircle(x, y, rivet, row, 8); },
                        Vertical(kIronLight, kIronDark, row - 8, row + 8));
    return c;
}

// The keyhole in its brass rose; with the key, its bow stands out of it.
Canvas Keyhole(bool turned) {
    Canvas c(60, 100);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 30, 50, 26, 44, 12); },
                Vertical(kBrassLight, Hex(0x8A6A2A), 6, 94));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCircle(x, y, 30, 38, 9), SdPolygon(x, y, {24, 40, 36, 40, 40, 72, 20, 72}));
        },
        Solid(Hex(0x0A0806)));
    if (turned) {
        c.FillShape(
            [](double x, double y) {
                return std::fmin(std::fabs(SdCircle(x, y, 30, 22, 13)) - 4,
                                 SdRoundBox(x, y, 30, 44, 4, 14, 2));
            },
            Solid(kBrass));
    }
    return c;
}

// A sliding cover: an iron plate with a handle on the side it is pulled from.
Canvas Cover(bool left) {
    Canvas c(120, 106);
    const auto plate = [](double x, double y) { return SdRoundBox(x, y, 60, 53, 58, 51, 4); };
    c.FillShape(plate, [](double x, double y) {
        return Mix(Hex(0x5C6068), Hex(0x34363C), 0.4 * y / 106 + 0.05 * std::sin(x / 3.0));
    });
    c.FillShape([=](double x, double y) { return std::fabs(plate(x, y) + 4) - 1.5; }, Solid(kIronDark));
    const double grip = left ? 22 : 98;
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, grip, 53, 7, 26, 4); },
                Vertical(kIronLight, kIronDark, 27, 79));
    for (double row : {14.0, 92.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, left ? 100 : 20, row, 5); },
                    Solid(kIronLight));
    return c;
}

// The latch bar in its track below the covers, with its knob.
Canvas Latch() {
    Canvas c(260, 36);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 130, 18, 128, 14, 6); },
                Vertical(kIronLight, kIronDark, 4, 32));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 18, 11); },
                Vertical(kBrassLight, kBrass, 7, 29));
    return c;
}

// The rails over the whole close-up: above the covers, between the covers and the latch's track
// (beside the keyhole), and below it; and the latch's staples at both ends of its track.
Canvas Rails() {
    Canvas c(kWidth, kHeight);
    for (double rail : {192.0, 352.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 450, rail, 270, 7, 3); },
                    Vertical(kIronLight, kIronDark, rail - 7, rail + 7));
    // The middle rail stops short of the keyhole on both sides.
    for (double half : {295.0, 605.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, half, 307, 115, 3, 1.5); },
                    Vertical(kIronLight, kIronDark, 304, 310));
    for (double staple : {312.0, 792.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, staple, 326, 5, 22, 2); },
                    Vertical(kIronLight, kIronDark, 304, 348));
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteCellarDoorImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/cellar_door/";
    bool ok = Jpeg(dataFolder, folder + "mg_cellar_door.jpg", Door());
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_keyhole.png", Keyhole(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_keyhole_turned.png", Keyhole(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_cover_left.png", Cover(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_cover_right.png", Cover(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_latch.png", Latch()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_cellar_rails.png", Rails()) && ok;
    return ok;
}

const ImageSetEntry kCellarDoorImages("puzzle-cellar-door", WriteCellarDoorImages);

} // namespace
