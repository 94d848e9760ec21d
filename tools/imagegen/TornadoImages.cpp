// The harbour's storm of gulls: the tornado minigame over the quay. The storm over the grey sea
// (its picture), the net shed it blows at (the house), the cloud that drifts over everything,
// what flies past (two gulls to be caught, and a crate, a bucket, a boot and a cow from the
// fields to leave alone), and the flock circling over the quay that opens the storm.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

const Rgba kFeather = Hex(0xF4F2EC), kWing = Hex(0x9AA2AA), kBeak = Hex(0xF0B030), kInk = Hex(0x22262A);
const Rgba kPlank = Hex(0x8A6440), kPlankDark = Hex(0x4A3220);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Grain(const Rgba& wood, const Rgba& dark) {
    return [=](double x, double y) {
        return Mix(wood, dark, 0.3 + 0.12 * std::sin(x / 9.0 + std::sin(y / 23.0) * 3));
    };
}

// The storm: a bruised sky wound round an eye, the sea lashed white below, the quay's edge.
Canvas Storm() {
    Canvas c(1000, 560);
    c.Fill([](double x, double y) {
        const double swirl = std::sin(std::atan2(y - 200, x - 500) * 3 + std::hypot(x - 500, y - 200) / 40.0);
        return Mix(Mix(Hex(0x4A5668), Hex(0x1E242E), y / 380.0), Hex(0x6A7688), 0.18 * (swirl + 1) / 2);
    });
    c.FillShape([](double x, double y) { return y - (390 + 10 * std::sin(x / 37.0)); },
                [](double x, double y) {
                    const double foam = std::sin(x / 13.0 + y / 5.0) * std::sin(x / 31.0 - y / 7.0);
                    return Mix(Mix(Hex(0x2A4A5E), Hex(0x12222E), (y - 390) / 170.0), Hex(0xDDE8EE),
                               Clamp01((foam - 0.6) * 2.5));
                });
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 500, 540, 520, 24, 4); },
                Grain(Hex(0x6A6A66), Hex(0x3A3A38)));
    return c;
}

// The net shed on the quay: plank walls, a pitched roof, a round window.
Canvas House() {
    Canvas c(180, 170);
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 90, 110, 74, 56, 3); }, 4, 4, 5, Hex(0, 0.45));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 90, 112, 72, 56, 3); },
                Grain(kPlank, kPlankDark));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {6, 62, 90, 4, 174, 62});
        },
        Solid(Hex(0x7A2E24)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 90, 52, 12); }, Solid(Hex(0xE8D890)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 90, 140, 18, 28, 2); }, Solid(kPlankDark));
    return c;
}

// The cloud that drifts over the top of the storm.
Canvas Cloud() {
    Canvas c(940, 130);
    c.FillShape(
        [](double x, double y) {
            double d = y - 60;
            for (int k = 0; k < 9; ++k)
                d = std::fmin(
                    d, SdCircle(x, y, 50 + k * 105, 52 + 14 * std::sin(k * 1.7), 58 + 10 * std::cos(k)));
            return d;
        },
        [](double, double y) { return Hex(0x2A303A, 0.55 + 0.3 * (1 - y / 130.0)); });
    return c;
}

// A gull with its wings spread; grey-backed or white.
Canvas Gull(const Rgba& back) {
    Canvas c(110, 70);
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 55, 40, 26, 12); }, Solid(kFeather));
    c.FillShape([](double x, double y) { return SdPolygon(x, y, {34, 38, 4, 12, 44, 30}); }, Solid(back));
    c.FillShape([](double x, double y) { return SdPolygon(x, y, {76, 38, 106, 10, 66, 30}); }, Solid(back));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 80, 36, 9); }, Solid(kFeather));
    c.FillShape([](double x, double y) { return SdPolygon(x, y, {87, 34, 100, 38, 87, 41}); }, Solid(kBeak));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 82, 34, 2); }, Solid(kInk));
    return c;
}

Canvas Crate() {
    Canvas c(80, 80);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 40, 40, 36, 36, 3); },
                Grain(kPlank, kPlankDark));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 10, 10, 70, 70, 4); }, Solid(kPlankDark));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 70, 10, 10, 70, 4); }, Solid(kPlankDark));
    return c;
}

Canvas Bucket() {
    Canvas c(70, 80);
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {8, 24, 62, 24, 54, 76, 16, 76});
        },
        [](double x, double) { return Mix(Hex(0x6C8CA8), Hex(0x3A5468), x / 70.0); });
    c.FillShape(
        [](double x, double y) { return std::fabs(SdCircle(x, y, 35, 26, 26)) - 2 + (y > 24 ? 99 : 0); },
        Solid(Hex(0x2A2A2E)));
    return c;
}

Canvas Boot() {
    Canvas c(80, 80);
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {20, 4, 46, 4, 46, 54, 76, 62, 76, 76, 20, 76});
        },
        Solid(Hex(0x2E4A2A)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 48, 74, 30, 4, 2); }, Solid(Hex(0x1A1A1A)));
    return c;
}

// A black-and-white cow, blown in from the fields behind the village.
Canvas Cow() {
    Canvas c(120, 80);
    for (double lx : {30.0, 46.0, 74.0, 90.0})
        c.FillShape([lx](double x, double y) { return SdRoundBox(x, y, lx, 62, 5, 14, 2); }, Solid(kInk));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 60, 40, 40, 22); },
                [](double x, double y) {
                    const double spot = std::sin(x / 9.0) * std::sin(y / 7.0 + 1);
                    return spot > 0.35 ? kInk : kFeather;
                });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 104, 30, 14, 12); }, Solid(kFeather));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 112, 36, 7, 6); }, Solid(Hex(0xE8A0A0)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 102, 26, 2); }, Solid(kInk));
    return c;
}

// The flock over the quay: five gulls circling close together.
Canvas Flock() {
    Canvas c(220, 120);
    const double spots[5][3] = {
        {40, 60, 0.7}, {90, 30, 0.9}, {150, 50, 0.8}, {110, 88, 0.6}, {180, 92, 0.55}};
    for (const auto& spot : spots) {
        const double cx = spot[0], cy = spot[1], s = spot[2];
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(
                    x, y,
                    {cx - 40 * s, cy - 14 * s, cx, cy + 6 * s, cx + 40 * s, cy - 14 * s, cx, cy - 2 * s});
            },
            Solid(kFeather));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 6 * s); }, Solid(kWing));
    }
    return c;
}

// The flock after the storm: four gulls riding the calm water in a row, wings folded.
Canvas FlockSettled() {
    Canvas c(140, 44);
    for (int k = 0; k < 4; ++k) {
        const double cx = 18 + k * 34, cy = 24 + (k % 2) * 4;
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx, cy + 6, 14, 7); }, Solid(kFeather));
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx - 2, cy + 4, 9, 4); }, Solid(kWing));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx + 10, cy - 4, 5); }, Solid(kFeather));
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y, {cx + 14, cy - 5, cx + 21, cy - 3, cx + 14, cy - 2});
            },
            Solid(kBeak));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy + 13, 16, 1, 1); },
                    Solid(Hex(0xFFFFFF, 0.5))); // the ripple
    }
    return c;
}

bool WriteTornadoImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_tornado/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_storm.png", Storm());
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_house.png", House()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_cloud.png", Cloud()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_gull.png", Gull(kWing)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_gull_white.png", Gull(Hex(0xD8DCE0))) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_crate.png", Crate()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_bucket.png", Bucket()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_boot.png", Boot()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_tornado_cow.png", Cow()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_gull_flock.png", Flock()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_gull_flock_settled.png", FlockSettled()) && ok;
    return ok;
}

const ImageSetEntry kTornadoImages("tornado", WriteTornadoImages);

} // namespace
