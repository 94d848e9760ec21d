#include "base/CriticalSection.h"

#include <gtest/gtest.h>
#include <thread>

TEST(CriticalSectionTest, ReentrantAndReleasedOnce) {
    CriticalSection section;
    int counter = 0;
    {
        ScopedLock outer(&section);
        ScopedLock inner(section); // the holder may enter again
        inner.Release();
        inner.Release(); // a second release leaves nothing
        ++counter;
    }
    ScopedLock none(nullptr);
    none.Release();
    // Every entry was left: another thread gets in.
    std::thread other([&] {
        ScopedLock lock(&section);
        ++counter;
    });
    other.join();
    EXPECT_EQ(counter, 2);
}
