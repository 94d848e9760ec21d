// The options dialog's and the player select's pictures: the slider's track and thumb, the
// player rows in their three looks and the rows' small OK button (labelled by the game).
#include "tools/imagegen/ImageSets.h"

#include <cmath>

namespace {

const Rgba kDeepNavy = Hex(0x111A30), kGold = Hex(0xF3C05A);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// The slider's track: a sunken groove of 240 x 12 whose left part glows, as a gauge.
Canvas SliderTrack() {
    Canvas c(240, 12);
    auto groove = [](double x, double y) { return SdRoundBox(x, y, 120, 6, 116, 4, 4); };
    c.Shadow(groove, 0, 1, 1.5, Hex(0x000000, 0.5));
    c.FillShape(groove, Vertical(Hex(0x0B1222), Hex(0x22345A), 2, 10));
    c.FillShape([&](double x, double y) { return std::fabs(groove(x, y) + 0.8) - 0.8; },
                Solid(Hex(0xF3C05A, 0.7)));
    return c;
}

// The thumb: a gold lens of 28 x 28 with a dark rim and a highlight.
Canvas SliderThumb() {
    Canvas c(28, 28);
    auto disc = [](double x, double y) { return SdCircle(x, y, 14, 14, 10.5); };
    c.Shadow(disc, 0, 2, 2, Hex(0x000000, 0.55));
    c.FillShape([&](double x, double y) { return disc(x, y) - 1.4; }, Solid(kDeepNavy));
    c.FillShape(disc, [](double x, double y) {
        const double d = std::hypot(x - 11, y - 10) / 13.0;
        return Mix(Hex(0xFFE7A8), Hex(0xC98A2C), Clamp01(d));
    });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 11, 9, 4, 2.5); },
                Solid(Hex(0xFFFFFF, 0.55)));
    return c;
}

enum class RowLook { Up, Over, Down };

// A player row: a 400 x 38 plaque, brighter under the pointer, sunk and gold-rimmed while
// chosen.
Canvas ProfileRow(RowLook look) {
    Canvas c(400, 38);
    auto plaque = [](double x, double y) { return SdRoundBox(x, y, 200, 19, 196, 16, 10); };
    if (look != RowLook::Down) c.Shadow(plaque, 0, 2, 2, Hex(0x000000, 0.45));
    Rgba top = Hex(0x23395F, 0.92), bottom = Hex(0x162540, 0.92), rim = Hex(0xFBEED6, 0.55);
    if (look == RowLook::Over)
        top = Hex(0x2F4C7A, 0.95), bottom = Hex(0x1D3152, 0.95), rim = Hex(0xFFDB8A, 0.8);
    if (look == RowLook::Down) top = Hex(0x101C33), bottom = Hex(0x23395F), rim = kGold;
    c.FillShape(plaque, Vertical(top, bottom, 3, 35));
    c.FillShape([&](double x, double y) { return std::fabs(plaque(x, y) + 1.0) - 1.0; }, Solid(rim));
    return c;
}

enum class OkLook { Up, Over, Down, Disabled };

// The row's OK: a small round-ended button of 80 x 38 under its label.
Canvas OkButton(OkLook look) {
    Canvas c(80, 38);
    const double cy = look == OkLook::Down ? 20 : 19;
    auto pill = [=](double x, double y) { return SdRoundBox(x, y, 40, cy, 36, 15, 15); };
    if (look == OkLook::Over) c.Shadow(pill, 0, 0, 4, Hex(0xF3C05A, 0.6));
    if (look != OkLook::Down) c.Shadow(pill, 0, 2, 2, Hex(0x000000, 0.45));
    Rgba top = Hex(0x3A8C96), bottom = Hex(0x1E5561), rim = kGold;
    if (look == OkLook::Over) top = Hex(0x55AEB3), bottom = Hex(0x2A707A), rim = Hex(0xFFDB8A);
    if (look == OkLook::Down) top = Hex(0x1A4852), bottom = Hex(0x2D7580);
    if (look == OkLook::Disabled)
        top = Hex(0x6E757E, 0.8), bottom = Hex(0x4A5059, 0.8), rim = Hex(0x9AA0A6, 0.8);
    c.FillShape(pill, Vertical(top, bottom, cy - 15, cy + 15));
    c.FillShape([&](double x, double y) { return std::fabs(pill(x, y) + 1.0) - 1.0; }, Solid(rim));
    return c;
}

bool WriteOptionsImages(const std::string& dataFolder, const TextFace&) {
    bool ok = true;
    ok = WriteCanvasPng(dataFolder, "images/Slider.png", SliderTrack()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/Slider_Thumb.png", SliderThumb()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonUp.png", ProfileRow(RowLook::Up)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonOver.png", ProfileRow(RowLook::Over)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonDown.png", ProfileRow(RowLook::Down)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonOkUp.png", OkButton(OkLook::Up)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonOkOver.png", OkButton(OkLook::Over)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonOkDown.png", OkButton(OkLook::Down)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/ProfileButtonOkDisabled.png", OkButton(OkLook::Disabled)) && ok;
    return ok;
}

const ImageSetEntry kOptionsImages("options", WriteOptionsImages);

} // namespace
