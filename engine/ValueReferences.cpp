/*
 * Keeps a locked table from integer references to the addresses of live numbers. Publish hands out
 * the next reference, and the two readers look the entry up through Find and convert what it
 * points to. Withdrawing erases the entry, after which a lookup finds an empty one and reads 0.
 */
#include "engine/ValueReferences.h"

#include <cmath>
#include <map>
#include <mutex>

namespace {

struct Entry {
    float* mFloat = nullptr;
    int* mInt = nullptr;
};

struct Table {
    std::mutex mLock;
    std::map<int, Entry> mEntries;
    // Starts at 1 so that 0 stays free as the answer for a null pointer.
    int mNext = 1;
};

Table& gTable() {
    static Table table;
    return table;
}

int Publish(const Entry& entry) {
    Table& table = gTable();
    std::lock_guard<std::mutex> lock(table.mLock);
    const int reference = table.mNext++;
    table.mEntries[reference] = entry;
    return reference;
}

// Returns a copy, so the lock covers the lookup and is released before the caller reads the number
// itself.
Entry Find(int reference) {
    Table& table = gTable();
    std::lock_guard<std::mutex> lock(table.mLock);
    const auto found = table.mEntries.find(reference);
    return found == table.mEntries.end() ? Entry() : found->second;
}

} // namespace

int PublishValueReference(float* value) {
    return value != nullptr ? Publish(Entry{value, nullptr}) : 0;
}

int PublishValueReference(int* value) {
    return value != nullptr ? Publish(Entry{nullptr, value}) : 0;
}

void WithdrawValueReference(int reference) {
    Table& table = gTable();
    std::lock_guard<std::mutex> lock(table.mLock);
    table.mEntries.erase(reference);
}

float ReadFloatReference(int reference) {
    const Entry entry = Find(reference);
    if (entry.mFloat != nullptr) return *entry.mFloat;
    return entry.mInt != nullptr ? static_cast<float>(*entry.mInt) : 0.0f;
}

int ReadIntReference(int reference) {
    const Entry entry = Find(reference);
    if (entry.mInt != nullptr) return *entry.mInt;
    // NaN and the infinities have no int value and read as 0.
    if (entry.mFloat == nullptr || !std::isfinite(*entry.mFloat)) return 0;
    const float value = *entry.mFloat;
    // As a float this constant rounds up to 2147483648, so the test catches the values whose cast
    // to int would be undefined.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}
