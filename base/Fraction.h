#pragma once

// A fraction kept in lowest terms, used for aspect ratios.

class Fraction {
public:
    Fraction() = default;

    // Stores n / d divided by their greatest common divisor. 0 / 0, which has none, becomes 0 / 1.
    void SetReduced(int numerator, int denominator);

    bool operator==(const Fraction& other) const = default;

    int mNumerator = 1;
    int mDenominator = 1;
};
