#include "graphics/Color.h"

#include <gtest/gtest.h>
#include <ostream>

static std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
               << (c.premultiplied ? ", pre)" : ")");
}

// Constant from static initialisation on, so other static objects may use them.
static_assert(Color::White == Color(255, 255, 255, 255, false));
static_assert(Color::Black == Color(0, 0, 0, 255, false));

TEST(ColorTest, FromPacked) {
    struct Case {
        std::uint32_t packed;
        Color expected;
    };
    const Case cases[] = {
        {0x00FF0000u, Color(255, 0, 0, 255)}, // alpha byte 0 reads as opaque
        {0x80FF0000u, Color(255, 0, 0, 128)}, {0x01020304u, Color(2, 3, 4, 1)},
        {0x00000000u, Color(0, 0, 0, 255)},   {0xFFFFFFFFu, Color::White},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color(c.packed), c.expected) << std::hex << c.packed;
}

TEST(ColorTest, ToIntTable) {
    struct Case {
        Color color;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Color(255, 0, 0, 128), 0x80800000u},       // premultiplied on the way out
        {Color(255, 0, 0, 128, true), 0x80FF0000u}, // already premultiplied
        {Color(200, 100, 50, 100), 0x644E2713u},    // 78, 39, 19: integer division
        {Color(1, 2, 3), 0xFF010203u},              // opaque: unchanged
        {Color(10, 20, 30, 0), 0u},                 // transparent and not premultiplied
        {Color(10, 20, 30, 0, true), 0x000A141Eu},
        {Color(255, 255, 255, 1), 0x01010101u},
        // Channels out of range stop at 0 or 255 instead of reaching into other bytes.
        {Color(300, -20, 128), 0xFFFF0080u},
        {Color(-1, 0, 0, 300), 0xFF000000u},
        {Color(255, 255, 255, -4), 0u},
        {Color(510, 100, 0, 128), 0x80803200u},
        {Color(300, 0, 0, 128, true), 0x80FF0000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.ToInt(), c.expected) << c.color;
}

TEST(ColorTest, PremultipliedTable) {
    struct Case {
        Color color;
        Color expected;
    };
    const Case cases[] = {
        {Color(200, 100, 50, 100), Color(78, 39, 19, 100, true)},
        {Color(200, 100, 50, 100, true), Color(200, 100, 50, 100, true)},
        {Color(200, 100, 50), Color(200, 100, 50, 255, true)},
        {Color(200, 100, 50, 0), Color(0, 0, 0, 0, true)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.Premultiplied(), c.expected) << c.color;
}

TEST(ColorTest, Multiply) {
    const Color plain(200, 100, 50, 100);
    const Color pre(200, 100, 50, 100, true);
    EXPECT_EQ(Color::Multiply(Color::White, plain), plain);
    EXPECT_EQ(Color::Multiply(Color(255, 255, 255, 255, true), pre), pre);
    EXPECT_EQ(Color::Multiply(Color(128, 255, 0, 255), Color(100, 100, 100, 128)), Color(50, 100, 0, 128));
    // Different kinds: the plain one is premultiplied first, and so is the result.
    EXPECT_EQ(Color::Multiply(pre, Color(255, 255, 255, 128)), Color(100, 50, 25, 50, true));
    EXPECT_EQ(Color::Multiply(Color(255, 255, 255, 128), pre), Color(100, 50, 25, 50, true));
}
