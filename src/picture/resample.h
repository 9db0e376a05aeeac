#pragma once
// Smooth scaling shared by the picture blending and the decode check.
#include <vector>

#include "picture/image.h"

namespace tarvo::picture {

/// Scales a region of a picture fed row by row to dstWidth × dstHeight: area averaging when
/// shrinking, so busy pictures do not alias; linear when enlarging. Holds only the result and
/// the few output rows still being summed, so a large picture costs no memory of its own.
class RegionResampler {
public:
    RegionResampler(int x0, int y0, int width, int height, int dstWidth, int dstHeight);
    /// Picture row y, in order; rows outside the region are passed over.
    void row(int y, const std::uint8_t* rgb);
    /// The result; output rows no picture row reached stay white.
    RgbImage finish();

private:
    struct Taps {
        std::vector<int> first;     // per output pixel: its first source pixel
        std::vector<int> count;     // per output pixel: number of source pixels
        std::vector<int> offset;    // per output pixel: index of its first weight
        std::vector<float> weight;  // per tap
    };
    static Taps makeTaps(int srcLen, int dstLen);
    void flush(int dstRow);

    int x0_, y0_, width_, height_;
    RgbImage out_;
    Taps horizontal_;
    Taps vertical_;
    std::vector<std::vector<std::pair<int, float>>> feeds_;  // per region row: (output row, weight)
    std::vector<int> lastSource_;                            // per output row: the last region row it needs
    std::vector<std::vector<float>> open_;                   // per output row: sums while it is being built
    std::vector<float> line_;                                // one region row, scaled across
};

}  // namespace tarvo::picture
