#pragma once

// An RGBA colour (channels 0..255) that knows whether its red, green and blue already carry
// the alpha factor. The renderer works premultiplied; every vertex colour comes from ToInt.

#include <cstdint>

class Color {
public:
    // Opaque black.
    constexpr Color() = default;
    // From 0xAARRGGBB. An alpha byte of 0 reads as opaque, so 0x00RRGGBB is opaque too.
    constexpr explicit Color(std::uint32_t argb)
        : r(static_cast<int>((argb >> 16) & 0xFF)), g(static_cast<int>((argb >> 8) & 0xFF)),
          b(static_cast<int>(argb & 0xFF)), a((argb >> 24) == 0 ? 255 : static_cast<int>(argb >> 24)) {}
    constexpr Color(int red, int green, int blue) : r(red), g(green), b(blue) {}
    constexpr Color(int red, int green, int blue, int alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color(int red, int green, int blue, int alpha, bool isPremultiplied)
        : r(red), g(green), b(blue), a(alpha), premultiplied(isPremultiplied) {}

    // 0xAARRGGBB, premultiplied on the way out unless the colour is opaque or already
    // premultiplied; 0 for a transparent colour that is not.
    std::uint32_t ToInt() const;
    // A copy that carries the alpha factor (flag set).
    Color Premultiplied() const;
    // Channel by channel product. Colours of different kinds are both premultiplied first.
    static Color Multiply(const Color& x, const Color& y);

    bool operator==(const Color& other) const = default;

    // Opaque, not premultiplied; constant from static initialisation on.
    static const Color White;
    static const Color Black;

    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
    bool premultiplied = false;
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};
