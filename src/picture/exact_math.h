#pragma once
// Arithmetic that gives the same bits on every platform: the C libraries' exp() may differ in the
// last bit between them, and a weight computed from it decides pixels.

namespace tarvo::picture {

/// e^x for x ≤ 0 from basic operations only (IEEE makes them alike everywhere): halve until
/// small, a Taylor series, square back.
inline double basicExp(double x) {
    if (x < -700.0) return 0.0;
    int halvings = 0;
    while (x < -0.125) {
        x /= 2;
        ++halvings;
    }
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term = term * x / k;
        sum += term;
    }
    while (halvings-- > 0) sum *= sum;
    return sum;
}

/// ln x for x > 0 the same way: scaled by two into [0.5, 1], then 2 atanh((x − 1)/(x + 1)).
inline double basicLog(double x) {
    if (!(x > 0.0)) return -1e300;
    constexpr double kLn2 = 0.69314718055994530942;
    int twos = 0;
    while (x > 1.0) {
        x /= 2;
        ++twos;
    }
    while (x < 0.5) {
        x *= 2;
        --twos;
    }
    const double t = (x - 1) / (x + 1), t2 = t * t;
    double term = t, sum = 0.0;
    for (int k = 1; k <= 41; k += 2) {
        sum += term / k;
        term *= t2;
    }
    return 2 * sum + twos * kLn2;
}

}  // namespace tarvo::picture
