// The desk's key slider: the lock box on the keeper's desk (shut, and open), and its close-up: a
// brass tray of 6 x 6 cells of 40 pixels in which wooden bars lie, the brass key bar that must
// reach the keyhole on the right, each bar also with the arrow of the half under the pointer,
// and the keyhole plate. The tray leaves the bars' and the keyhole's places for their pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 900, kHeight = 560;
constexpr int kCell = 40;
constexpr double kGridX = 330, kGridY = 150;

const Rgba kWood = Hex(0x9A6A40), kWoodDark = Hex(0x5A3A20), kWoodLight = Hex(0xC8955E);
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7A5A22), kBrassLight = Hex(0xE8CC84);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

Canvas Tray() {
    Canvas c(kWidth, kHeight);
    // The desk's top, its grain running across.
    c.Fill([](double x, double y) {
        const double grain = 0.08 * std::sin(y / 7.0 + 0.8 * std::sin(x / 60.0)) + 0.05 * std::sin(y / 31.0);
        return Mix(Hex(0x7A5232), Hex(0x4A301C), 0.35 + grain + y / 2000.0);
    });
    const auto box = [](double x, double y) { return SdRoundBox(x, y, 470, 270, 190, 150, 10); };
    c.Shadow(box, 5, 8, 10, Hex(0x000000, 0.55));
    c.FillShape(box, Vertical(kBrassLight, kBrassDark, 120, 420));
    // The tray's floor and its cells.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, kGridX + 120, kGridY + 120, 124, 124, 3); },
                Solid(Hex(0x2A1C10)));
    c.FillShape(
        [](double x, double y) {
            const double gx = std::fabs(std::fmod(x - kGridX + 4 * kCell, kCell) - kCell / 2.0);
            const double gy = std::fabs(std::fmod(y - kGridY + 4 * kCell, kCell) - kCell / 2.0);
            const double inside = SdRoundBox(x, y, kGridX + 120, kGridY + 120, 120, 120, 0);
            return std::fmax(inside, std::fmin(kCell / 2.0 - gx, kCell / 2.0 - gy) - 0.8);
        },
        Solid(Hex(0x4A3620)));
    // The slot the key leaves by, on the right of its row.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, kGridX + 250, kGridY + 100, 12, 16, 2); },
                Solid(Hex(0x120C06)));
    return c;
}

// A bar of two cells along its axis; the key bar is brass with a bow, the others wood. With an
// arrow, the half under the pointer shows which way a press on it slides the bar.
Canvas Bar(bool vertical, bool key, int arrow) {
    const int w = vertical ? kCell : 2 * kCell, h = vertical ? 2 * kCell : kCell;
    Canvas c(w, h);
    const auto body = [=](double x, double y) {
        return SdRoundBox(x, y, w / 2.0, h / 2.0, w / 2.0 - 3, h / 2.0 - 3, 7);
    };
    c.FillShape(body, key ? Vertical(kBrassLight, kBrassDark, 0, h) : Vertical(kWoodLight, kWoodDark, 0, h));
    if (key) {
        c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 20, 20, 9)) - 3; },
                    Solid(kBrassDark));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 52, 20, 20, 3, 1); }, Solid(kBrassDark));
    } else {
        c.FillShape([=](double x, double y) { return std::fabs(body(x, y) + 5) - 1; },
                    Solid(Hex(0x6A4426, 0.7)));
    }
    if (arrow != 0) {
        // The half under the pointer lights up, and a bold arrow on it points the way a press
        // there slides the bar: cream edged in dark brown, so that it reads on wood and brass.
        const bool first = arrow == 1;
        const double half = vertical ? h / 2.0 : w / 2.0, across = vertical ? w / 2.0 : h / 2.0;
        const double from = first ? 0 : half;
        c.FillShape(
            [=](double x, double y) {
                const double along = vertical ? y : x;
                return std::fmax(body(x, y), std::fmax(from - along, along - (from + half)));
            },
            Solid(Hex(0xFFF4D0, 0.3)));
        // Along the bar's axis: the tip near the bar's end, the head's base, the shaft's end.
        const double tip = first ? 6 : 2 * half - 6, base = first ? 21 : 2 * half - 21;
        const double tail = first ? half - 4 : half + 4;
        const auto at = [=](double a, double b) {
            return vertical ? std::vector<double>{b, a} : std::vector<double>{a, b};
        };
        std::vector<double> head;
        for (const auto& [a, b] :
             {std::pair{tip, across}, std::pair{base, across - 13}, std::pair{base, across + 13}})
            for (double v : at(a, b))
                head.push_back(v);
        const std::vector<double> shaftFrom = at(base, across), shaftTo = at(tail, across);
        const auto arrowShape = [=](double x, double y) {
            return std::fmin(SdPolygon(x, y, head),
                             SdCapsule(x, y, shaftFrom[0], shaftFrom[1], shaftTo[0], shaftTo[1], 5));
        };
        c.Shadow(arrowShape, 1, 1, 1.5, Hex(0x000000, 0.5));
        c.FillShape([=](double x, double y) { return arrowShape(x, y) - 2.5; }, Solid(Hex(0x2A1606)));
        c.FillShape(arrowShape, Solid(Hex(0xFFF6DC)));
    }
    return c;
}

Canvas KeyholePlate() {
    Canvas c(60, 60);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 30, 30, 27, 27, 8); },
                Vertical(kBrassLight, kBrass, 0, 60));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCircle(x, y, 30, 24, 7), SdPolygon(x, y, {25, 26, 35, 26, 38, 46, 22, 46}));
        },
        Solid(Hex(0x120C06)));
    return c;
}

// The lock box on the desk: shut, or open with its lid up.
Canvas LockBox(bool open) {
    Canvas c(90, 50);
    const auto box = [](double x, double y) { return SdRoundBox(x, y, 45, 30, 42, 18, 3); };
    c.Shadow(box, 2, 2, 2, Hex(0x000000, 0.4));
    c.FillShape(box, Vertical(kBrassLight, kBrassDark, 12, 48));
    if (open) {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 8, 40, 6, 2); },
                    Vertical(kBrassLight, kBrass, 2, 14));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 28, 34, 10, 2); },
                    Solid(Hex(0x1A120A)));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 40, 30, 18, 6, 1); },
                    Solid(Hex(0xF2E4C4)));
    } else {
        for (int cell = 0; cell < 6; ++cell)
            c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 20 + 10 * cell, 30, 3, 10, 1); },
                        Solid(Hex(0x5A3A20)));
    }
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteKeySliderImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_lock/";
    bool ok = Jpeg(dataFolder, folder + "mg_desk_lock.jpg", Tray());
    // The bars by their names, with whether they stand upright.
    const struct {
        const char* name;
        bool vertical;
    } bars[] = {{"mg_lock_key", false},   {"mg_lock_bar_a", true}, {"mg_lock_bar_b", false},
                {"mg_lock_bar_c", false}, {"mg_lock_bar_d", true}, {"mg_lock_bar_e", false},
                {"mg_lock_bar_f", true}};
    for (const auto& bar : bars) {
        const bool key = std::string(bar.name) == "mg_lock_key";
        ok = WriteCanvasPng(dataFolder, folder + bar.name + ".png", Bar(bar.vertical, key, 0)) && ok;
        ok = WriteCanvasPng(dataFolder, folder + bar.name + "_arrow1.png", Bar(bar.vertical, key, 1)) && ok;
        ok = WriteCanvasPng(dataFolder, folder + bar.name + "_arrow2.png", Bar(bar.vertical, key, 2)) && ok;
    }
    ok = WriteCanvasPng(dataFolder, folder + "mg_lock_keyhole.png", KeyholePlate()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_desk_lock.png", LockBox(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_desk_lock_open.png", LockBox(true)) && ok;
    return ok;
}

const ImageSetEntry kKeySliderImages("puzzle-key-slider", WriteKeySliderImages);

} // namespace
