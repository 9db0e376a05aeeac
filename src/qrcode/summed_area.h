#pragma once
// Sums over any rectangle of a grid of values in constant time: what local means are read from.
#include <cstdint>
#include <vector>

#include "picture/index.h"

namespace tarvo::qrcode {

class SummedArea {
public:
    /// Takes value(x, y) for 0 ≤ x < width, 0 ≤ y < height; may be called again with new values.
    template <class Value>
    void build(int width, int height, Value value) {
        width_ = width;
        table_.resize(picture::at(width + 1) * picture::at(height + 1));
        for (int x = 0; x <= width; ++x) table_[cell(x, 0)] = 0;
        for (int y = 1; y <= height; ++y) {
            table_[cell(0, y)] = 0;
            for (int x = 1; x <= width; ++x)
                table_[cell(x, y)] = static_cast<std::int64_t>(value(x - 1, y - 1)) + table_[cell(x, y - 1)] +
                                     table_[cell(x - 1, y)] - table_[cell(x - 1, y - 1)];
        }
    }

    /// The sum over [x0, x1) × [y0, y1), corners within 0..width and 0..height.
    std::int64_t sum(int x0, int y0, int x1, int y1) const {
        return table_[cell(x1, y1)] - table_[cell(x1, y0)] - table_[cell(x0, y1)] + table_[cell(x0, y0)];
    }

private:
    std::size_t cell(int x, int y) const { return picture::at(y) * picture::at(width_ + 1) + picture::at(x); }

    int width_ = 0;
    std::vector<std::int64_t> table_;
};

}  // namespace tarvo::qrcode
