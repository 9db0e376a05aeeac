#pragma once
// Arithmetic that gives the same bits on every platform: the C libraries' exp() may differ in the
// last bit between them, and a weight computed from it decides pixels.

namespace tarvo::qrgen {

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

}  // namespace tarvo::qrgen
