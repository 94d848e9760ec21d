#include "graphics/Color.h"

namespace {
std::uint32_t Pack(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}
} // namespace

std::uint32_t Color::ToInt() const {
    if (a == 255 || premultiplied) return Pack(a, r, g, b);
    if (a == 0) return 0;
    return Pack(a, a * r / 255, a * g / 255, a * b / 255);
}

Color Color::Premultiplied() const {
    if (premultiplied) return *this;
    if (a == 255) return Color(r, g, b, a, true);
    return Color(a * r / 255, a * g / 255, a * b / 255, a, true);
}

Color Color::Multiply(const Color& x, const Color& y) {
    if (x.premultiplied != y.premultiplied) return Multiply(x.Premultiplied(), y.Premultiplied());
    return Color(x.r * y.r / 255, x.g * y.g / 255, x.b * y.b / 255, x.a * y.a / 255, x.premultiplied);
}
