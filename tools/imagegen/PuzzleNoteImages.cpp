// The cottage's music box: the note puzzle. The open box (the lid's paper panel where the
// staff shows, the front with its rack of bells), the staff as a long strip (one stave in
// every second window's height, so each new wave slides a fresh stave in), the notes dark and
// lit, the five bells from the largest and lowest to the smallest, each plain and struck, and
// the closed box on the keeper's desk.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

constexpr int kStaffWidth = 600, kStaffWindow = 160, kWaves = 3;
constexpr int kBells = 5;

const Rgba kWood = Hex(0x5A2E1E), kWoodDark = Hex(0x2E160E), kBrass = Hex(0xD0A850),
           kBrassDark = Hex(0x7A5A22);
const Rgba kPaper = Hex(0xF2E6C8), kInk = Hex(0x2A2018);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Lacquer(const Rgba& wood, const Rgba& dark) {
    return [=](double x, double y) {
        return Mix(wood, dark, 0.25 + 0.1 * std::sin(x / 17.0 + std::sin(y / 41.0) * 2) + y / 2000.0);
    };
}

// The open box: 800 x 500, the staff's window at (100, 50) to (700, 210), the bells below.
Canvas Box() {
    Canvas c(800, 500);
    // The box's inside, seen between the lid and the front.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 250, 392, 240, 14); },
                Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 130, 390, 126, 14); },
                Lacquer(kWood, kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 130, 320, 96, 6); }, Solid(kPaper));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 378, 394, 118, 10); },
                Lacquer(kWood, kWoodDark));
    // The brass rail the bells hang from, and a hinge on each side: high on the front, so the
    // bells stay clear of what the HUD shows along the bottom of the screen.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 256, 330, 5, 3); },
                [](double, double y) { return Mix(kBrass, kBrassDark, (y - 251) / 10); });
    for (double hx : {60.0, 740.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, hx, 240, 18, 8, 3); },
                    Solid(kBrassDark));
    return c;
}

// The staves: five lines on the rows where the notes sit (a sixth of the window apart), with
// a bar line at each end.
Canvas Staff() {
    const int height = (2 * (kWaves - 1) + 1) * kStaffWindow;
    Canvas c(kStaffWidth, height);
    for (int wave = 0; wave < kWaves; ++wave) {
        const double top = wave * 2.0 * kStaffWindow;
        for (int row = 1; row <= 5; ++row) {
            const double y0 = top + row * kStaffWindow / 6.0;
            c.FillShape(
                [=](double x, double y) { return SdCapsule(x, y, 12, y0, kStaffWidth - 12, y0, 1.2); },
                Solid(Hex(0x4A3A2A, 0.8)));
        }
        for (double bx : {12.0, kStaffWidth - 12.0})
            c.FillShape(
                [=](double x, double y) {
                    return SdCapsule(x, y, bx, top + kStaffWindow / 6.0, bx, top + 5 * kStaffWindow / 6.0,
                                     1.6);
                },
                Solid(Hex(0x4A3A2A, 0.8)));
    }
    return c;
}

// A note head with its stem, dark or lit.
Canvas Note(bool lit) {
    Canvas c(40, 40);
    if (lit)
        c.FillShape([](double x, double y) { return SdCircle(x, y, 20, 20, 19); },
                    [](double x, double y) {
                        return Hex(0xFFE080, 0.5 * Clamp01(1 - std::hypot(x - 20, y - 20) / 19));
                    });
    const Rgba head = lit ? Hex(0xE8B830) : kInk;
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 20, 20, 10, 7.5); }, Solid(head));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 29, 19, 29, 2, 1.4); }, Solid(head));
    return c;
}

// Bell k (0 the largest): a brass dome on a loop, lit when struck.
Canvas Bell(int k, bool lit) {
    Canvas c(100, 110);
    const double scale = 1.0 - 0.09 * k;
    const double w = 40 * scale, h = 62 * scale, top = 100 - h;
    const Rgba light = lit ? Hex(0xFFF0A0) : Hex(0xE8C870), dark = lit ? Hex(0xC08A20) : kBrassDark;
    if (lit)
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 50, top + h * 0.55, w + 10); },
                    [=](double x, double y) {
                        return Hex(0xFFE080,
                                   0.45 * Clamp01(1 - std::hypot(x - 50, y - top - h * 0.55) / (w + 10)));
                    });
    c.FillShape([=](double x, double y) { return SdCircle(x, y, 50, top - 6, 6); }, Solid(dark));
    c.FillShape(
        [=](double x, double y) {
            const double t = Clamp01((y - top) / h);
            const double half = w * (0.45 + 0.55 * std::sqrt(t));
            return std::fmax(std::fabs(x - 50) - half, std::fmax(top - y, y - top - h));
        },
        [=](double x, double) { return Mix(light, dark, Clamp01(std::fabs(x - 42) / w)); });
    c.FillShape([=](double x, double y) { return SdCircle(x, y, 50, 100 + 3, 5); }, Solid(dark));
    return c;
}

// The closed box on the desk.
// The music box on the desk: shut and silent, or with its lid up, the brass comb showing and
// two notes rising from it while it plays.
Canvas DeskBox(bool playing) {
    Canvas c(90, 64);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 38, 43, 24, 5); },
                Lacquer(kWood, kWoodDark));
    if (!playing) {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 16, 45, 9, 5); },
                    Lacquer(Hex(0x6A3A26), kWoodDark));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 30, 6, 5, 2); }, Solid(kBrass));
        return c;
    }
    // The lid stands up behind the box; the comb lies in its open top.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 10, 38, 8, 3); },
                Lacquer(Hex(0x6A3A26), kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 22, 38, 5, 2); }, Solid(Hex(0x2A1A12)));
    for (int tooth = 0; tooth < 9; ++tooth)
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 17 + tooth * 7, 22, 2, 3, 1); },
                    Solid(kBrass));
    for (double nx : {20.0, 70.0}) {
        const double ny = nx < 40 ? 10 : 6;
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, nx, ny + 6, 5, 4); }, Solid(kBrass));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, nx + 4, ny - 2, 1.2, 8, 0.5); },
                    Solid(kBrass));
    }
    return c;
}

bool WritePuzzleNoteImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_bells/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_bells_box.png", Box());
    ok = WriteCanvasPng(dataFolder, folder + "mg_bells_staff.png", Staff()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_bells_note_off.png", Note(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_bells_note_on.png", Note(true)) && ok;
    for (int k = 0; k < kBells; ++k) {
        const std::string name = folder + "mg_bells_bell_" + std::to_string(k + 1);
        ok = WriteCanvasPng(dataFolder, name + ".png", Bell(k, false)) && ok;
        ok = WriteCanvasPng(dataFolder, name + "_lit.png", Bell(k, true)) && ok;
    }
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_music_box.png", DeskBox(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_music_box_playing.png", DeskBox(true)) && ok;
    return ok;
}

const ImageSetEntry kPuzzleNoteImages("puzzle-note", WritePuzzleNoteImages);

} // namespace
