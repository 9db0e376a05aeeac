#pragma once
// The benchmarks' own test photos written as JPEG a row at a time, at quality 90 (4:2:0) as
// phones save them.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::bench {

/// Writes a width × height RGB JPEG whose rows fillRow(y, rgb) gives; throws when it can't.
template <typename FillRow>
void writeJpegPhoto(const std::filesystem::path& file, int width, int height, bool progressive, FillRow fillRow) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.string().c_str(), "wb"), &std::fclose);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out.get());
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        fillRow(y, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

/// A photo-like JPEG (gradients, a disc and fine noise), written once: an existing file is kept,
/// and a new one appears under its name only whole.
inline void writePhoto(const std::filesystem::path& path, int width, int height, unsigned seed) {
    namespace fs = std::filesystem;
    if (fs::exists(path)) return;
    const fs::path temp = path.string() + ".tmp";
    std::mt19937 rng(seed);
    writeJpegPhoto(temp, width, height, false, [&](int y, unsigned char* row) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.5, dy = y - height * 0.45;
            const bool disc = dx * dx + dy * dy < height * height * 0.08;
            const int noise = static_cast<int>(rng() % 24);
            unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
            p[0] = static_cast<unsigned char>(std::min(255, (disc ? 200 : x * 255 / width) + noise));
            p[1] = static_cast<unsigned char>(std::min(255, (y * 255 / height + static_cast<int>(seed) * 40) % 256));
            p[2] = static_cast<unsigned char>(std::min(255, (disc ? 60 : 160) + noise));
        }
    });
    fs::rename(temp, path);
}

}  // namespace tarvo::bench
