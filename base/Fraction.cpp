#include "base/Fraction.h"

#include <cstdint>

void Fraction::SetReduced(int numerator, int denominator) {
    // In 64 bits: the smallest int divided by -1 does not fit in 32.
    std::int64_t a = numerator;
    std::int64_t b = denominator;
    while (b != 0) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    if (a == 0) {
        mNumerator = 0;
        mDenominator = 1;
        return;
    }
    mNumerator = static_cast<int>(static_cast<std::int64_t>(numerator) / a);
    mDenominator = static_cast<int>(static_cast<std::int64_t>(denominator) / a);
}
