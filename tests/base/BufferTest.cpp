/*
 * Checks that a buffer holds just the bytes last assigned, and that a reset brings back the null
 * pointer and zero positions.
 */
#include "base/Buffer.h"

#include <gtest/gtest.h>

TEST(BufferTest, AssignAndReset) {
    Buffer buffer;
    EXPECT_EQ(buffer.Bytes(), nullptr);
    EXPECT_EQ(buffer.ByteLength(), 0);

    // The zero byte inside shows that the length comes from the argument, not from a terminator.
    const char bytes[] = {'a', 'b', '\0', 'c'};
    buffer.Assign(bytes, 4);
    ASSERT_NE(buffer.Bytes(), nullptr);
    EXPECT_EQ(buffer.ByteLength(), 4);
    EXPECT_EQ(buffer.GetBitLength(), 32);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes()), 4), std::string(bytes, 4));

    buffer.Assign("xy", 2); // replaces, never appends
    EXPECT_EQ(buffer.ByteLength(), 2);

    buffer.Reset();
    EXPECT_EQ(buffer.Bytes(), nullptr);
    EXPECT_EQ(buffer.ByteLength(), 0);
    EXPECT_EQ(buffer.GetReadBitPos(), 0);
    EXPECT_EQ(buffer.GetWriteBitPos(), 0);
}
