// The harbour's tide dial, close up: the brass face of the tide post with its three windows
// (the hour, the tens and the minutes of high water), the tide card pinned below it that tells
// tonight's time, and the three number strips that roll behind the windows. Each strip holds its
// positions side by side, 80 pixels each, "0" first; the minigame's script places the windows
// (290, 430 and 530, 150; 80 x 110). Short enough that the card stays clear of the bar and the
// build panel.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

constexpr int kWidth = 900, kHeight = 450;
constexpr int kCell = 80, kStripHeight = 110;
constexpr int kWindowTop = 150;
const int kWindowLeft[] = {290, 430, 530};

const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7A5A22), kBrassLight = Hex(0xE8CC84);
const Rgba kInk = Hex(0x1E2430), kPaper = Hex(0xF2E8D0);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// Text centred on (cx, cy).
void Centred(Canvas& c, const TextFace& face, const std::string& text, int pixels, double cx, double cy,
             const Rgba& color) {
    const TextMask t = face.Render(text, pixels);
    c.FillMask(t.mask, static_cast<int>(std::lround(cx - t.mask.width / 2.0)),
               static_cast<int>(std::lround(cy - t.baseline + pixels * 0.36)), Solid(color));
}

Canvas Face(const TextFace& face) {
    Canvas c(kWidth, kHeight);
    // Weathered planks of the post behind the plate.
    c.Fill([](double x, double y) {
        const int plank = static_cast<int>(x / 112);
        const double seam = std::fabs(std::fmod(x, 112.0) - 56.0);
        Rgba wood = Mix(Hex(0x4E5A62), Hex(0x2C343C), 0.2 * ((plank * 37) % 5) / 4.0 + y / 1600.0);
        if (seam > 54.5) wood = Mix(wood, Hex(0x1A2026), 0.7);
        return Mix(wood, Hex(0x6A7A84), 0.12 * std::sin(x / 13.0 + plank) * std::sin(y / 41.0));
    });
    // The brass plate, its rivets and its engraved name.
    const auto plate = [](double x, double y) { return SdRoundBox(x, y, 450, 215, 250, 125, 22); };
    c.Shadow(plate, 6, 8, 10, Hex(0x000000, 0.5));
    c.FillShape(plate, Vertical(kBrassLight, kBrassDark, 90, 340));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 215, 234, 109, 16); },
                Vertical(kBrass, Mix(kBrass, kBrassDark, 0.6), 106, 324));
    for (double rx : {222.0, 678.0})
        for (double ry : {112.0, 318.0}) {
            c.FillShape([=](double x, double y) { return SdCircle(x, y, rx, ry, 7); },
                        Vertical(kBrassLight, kBrassDark, ry - 7, ry + 7));
        }
    Centred(c, face, "TIDE DIAL", 30, 450, 122, Mix(kBrassDark, kInk, 0.4));
    Centred(c, face, "HIGH WATER", 18, 450, 298, Mix(kBrassDark, kInk, 0.4));
    // The windows: dark recesses the strips roll behind, framed in darker brass.
    for (int left : kWindowLeft) {
        const double cx = left + kCell / 2.0, cy = kWindowTop + kStripHeight / 2.0;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, kCell / 2.0 + 8, 63, 6); },
                    Vertical(kBrassDark, kBrassLight, cy - 63, cy + 63));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, kCell / 2.0, 55, 2); },
                    Solid(Hex(0x15181C)));
    }
    // The colon between the hour and the minutes.
    for (double dy : {-18.0, 18.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 400, kWindowTop + 55 + dy, 7); },
                    Solid(kInk));
    // Tonight's card, pinned under the plate.
    const auto card = [](double x, double y) { return SdRoundBox(x, y, 450, 392, 150, 44, 4); };
    c.Shadow(card, 3, 5, 5, Hex(0x000000, 0.45));
    c.FillShape(card, Vertical(kPaper, Mix(kPaper, Hex(0xC8B894), 0.6), 348, 436));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 450, 356, 5); }, Solid(Hex(0xA03028)));
    Centred(c, face, "High water tonight", 22, 450, 378, kInk);
    Centred(c, face, "9:45", 34, 450, 414, kInk);
    return c;
}

// Positions "0" to count - 1 side by side on cream card, each with its rule at the edge.
Canvas Strip(const TextFace& face, int count) {
    Canvas c(kCell * count, kStripHeight);
    c.Fill([](double, double y) {
        // Lit from above, as through the window.
        return Mix(Hex(0xFBF4E2), Hex(0xC9BB98), std::pow(std::fabs(y - 50) / 60.0, 1.6));
    });
    for (int i = 0; i < count; ++i) {
        const double left = i * kCell;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, left + 0.75, 55, 0.75, 55, 0); },
                    Solid(Hex(0x8A7A5A, 0.6)));
        Centred(c, face, std::to_string(i), 70, left + kCell / 2.0, kStripHeight / 2.0, kInk);
    }
    return c;
}

bool WriteDialImages(const std::string& dataFolder, const TextFace& face) {
    const std::string folder = "images/puzzles/tide_dial/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_tide_dial.png", Face(face));
    ok = WriteCanvasPng(dataFolder, folder + "mg_tide_strip_hours.png", Strip(face, 10)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tide_strip_tens.png", Strip(face, 6)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tide_strip_minutes.png", Strip(face, 10)) && ok;
    return ok;
}

const ImageSetEntry kDialImages("puzzle-dial", WriteDialImages);

} // namespace
