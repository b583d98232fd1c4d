// Numbers of PostScript as this reader keeps them: an exact fraction whose denominator is a power of
// ten, so that reals like 0.2 are read without floating point and compare exactly.
#pragma once

#include <cstdint>

struct PsNumber {
    int64_t numerator;
    int64_t denominator;  // 1 for integers; 10^k (k <= 9) for reals as written
};

constexpr int64_t kMaxNumberMagnitude = int64_t(1) << 40;

inline bool isInteger(const PsNumber& n) { return n.denominator == 1; }

// The number as an integer when it is one exactly (reals like 8.0 count).
inline bool exactInteger(const PsNumber& n, int64_t* value) {
    if (n.numerator % n.denominator != 0) return false;
    *value = n.numerator / n.denominator;
    return true;
}

// The nearest integer, halves away from zero.
inline int64_t roundedNumber(const PsNumber& n) {
    const int64_t half = n.denominator / 2;
    return n.numerator >= 0 ? (n.numerator + half) / n.denominator : -((-n.numerator + half) / n.denominator);
}
