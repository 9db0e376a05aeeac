// The whole colour QR code from phone-sized photos in each format: time per code, and the
// process's peak memory. Run one case per process for a true peak (bench/picture_bench.sh does).
// The photos are written row by row once and kept in the temporary folder between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>
#include <webp/encode.h>

#include "jpeg_photo.h"
#include "qrcode/qr_make.h"

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TARVO_HAVE_RUSAGE 1
#endif

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::uint8_t>;

// Photo-like: smooth gradients, a disc, fine noise, so that it compresses as a photo does.
void photoRow(int width, int height, int y, std::mt19937& rng, Row& row) {
    for (int x = 0; x < width; ++x) {
        // Positions are fractions of the picture, so the pattern scales with its size. At 4000 by
        // 3000 the disc is an ellipse 1600 pixels wide and 1200 tall, centred on x 2400, y 1200.
        const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
        const double d = std::hypot(u - 0.6, v - 0.4);
        // The generator carries on from row to row, so the rows must be asked for in order from 0
        // to get the same photo again.
        const int n = static_cast<int>(rng() % 9) - 4;
        auto* p = &row[static_cast<std::size_t>(x) * 3];
        // The clamp must come before the cast, which is undefined outside the byte's range. At the
        // disc's centre with no noise, red is 153 + 60 = 213 and blue is 193.8 - 120, stored as
        // 73.
        p[0] = static_cast<std::uint8_t>(std::clamp(255 * u + n + (d < 0.2 ? 60 : 0), 0.0, 255.0));
        p[1] = static_cast<std::uint8_t>(std::clamp(200 * v + 30 * std::sin(20 * u) + n, 0.0, 255.0));
        p[2] = static_cast<std::uint8_t>(std::clamp(255 * (1 - u * v) + n - (d < 0.2 ? 120 : 0), 0.0, 255.0));
    }
}

// libpng requires that its error handler never returns; throwing meets that and carries the
// message up to the caller.
[[noreturn]] void pngThrow(png_structp, png_const_charp message) { throw std::runtime_error(message); }

void writeJpeg(const fs::path& file, int width, int height, bool progressive) {
    // The same fixed seed is used for every format, so at one size they encode the same pixels and
    // differ only in the encoding.
    std::mt19937 rng(42);
    Row row(static_cast<std::size_t>(width) * 3);
    tarvo::bench::writeJpegPhoto(file, width, height, progressive, [&](int y, unsigned char* rgb) {
        photoRow(width, height, y, rng, row);
        std::copy(row.begin(), row.end(), rgb);
    });
}

void writePngFile(const fs::path& file, int width, int height) {
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngThrow, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    // Without interlacing one pass is enough, so rows can be made and written one at a time and
    // the whole picture is never held.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::mt19937 rng(42);
    Row row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        photoRow(width, height, y, rng, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void writeWebp(const fs::path& file, int width, int height) {
    // The simple WebP encoder takes the whole picture at once, unlike the row-wise writers: 4000
    // by 3000 needs 36,000,000 bytes here.
    Row all(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::mt19937 rng(42);
    Row row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        photoRow(width, height, y, rng, row);
        // Row y starts at byte width * 3 * y, the same stride that is given to the encoder below.
        std::copy(row.begin(), row.end(), all.begin() + static_cast<std::ptrdiff_t>(row.size()) * y);
    }
    std::uint8_t* data = nullptr;
    // Returns 0 on failure. Otherwise the library allocates the output, which must go back through
    // WebPFree.
    const std::size_t size = WebPEncodeRGB(all.data(), width, height, width * 3, 85, &data);
    if (!size) throw std::runtime_error("WebP encoding failed");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // photo() renames it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    WebPFree(data);
}

// Gives the path of a kept photo, making it on first use. A change to the pattern or the encoder
// settings takes effect only after the old files are deleted from the folder.
fs::path photo(const std::string& kind, int width, int height) {
    const fs::path dir = fs::temp_directory_path() / "tarvo_picture_bench";
    fs::create_directories(dir);
    const std::string ext = kind == "png" ? ".png" : kind == "webp" ? ".webp" : ".jpg";
    // The kind is part of the name because baseline and progressive JPEGs share an extension:
    // jpeg_8000x6000.jpg and progressive_8000x6000.jpg stay apart.
    const fs::path file = dir / (kind + "_" + std::to_string(width) + "x" + std::to_string(height) + ext);
    if (fs::exists(file)) return file;
    // Written under another name and renamed last, so a run that is cut short doesn't leave half a
    // photo for the check above to accept.
    const fs::path temp = file.string() + ".part";
    if (kind == "png")
        writePngFile(temp, width, height);
    else if (kind == "webp")
        writeWebp(temp, width, height);
    else
        writeJpeg(temp, width, height, kind == "progressive");
    fs::rename(temp, file);
    return file;
}

void makeQr(benchmark::State& state, const std::string& kind, int width, int height) {
    // Outside the timed loop, so encoding the photo is not in the time per code. When it has to be
    // made in this process, though, its memory counts towards the peak, WebP's full buffer above
    // all.
    const fs::path picture = photo(kind, width, height);
    tarvo::qrcode::QrSettings settings;
    settings.words = "https://www.example.com/articles/2021/colour-qr-codes?utm_source=tarvo&id=0123456789";
    settings.picture = picture.string();
    settings.saveName = (picture.parent_path() / "qrimg" / "myqr.png").string();
    for (auto _ : state) {
        // After SkipWithError the loop must be left by hand, hence the break; the case is then
        // reported as an error instead of a time.
        if (const auto made = tarvo::qrcode::makeColourQr(settings); !made) {
            state.SkipWithError(made.error().c_str());
            break;
        }
    }
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(picture)) / (1024.0 * 1024.0);
#ifdef TARVO_HAVE_RUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this figure in KiB, so one division by 1024 makes MiB.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // so far in this process
#endif
}

BENCHMARK_CAPTURE(makeQr, jpeg_12MP, std::string("jpeg"), 4000, 3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(makeQr, jpeg_48MP, std::string("jpeg"), 8000, 6000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(makeQr, png_48MP, std::string("png"), 8000, 6000)->Unit(benchmark::kMillisecond);
// The kind must match the text photo() compares with exactly, since a kind it doesn't know is
// written as a baseline JPEG. The name before it is only the label, which a benchmark filter can
// use to pick one case.
BENCHMARK_CAPTURE(makeQr, progressive_jpeg_48MP, std::string("progressive"), 8000, 6000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(makeQr, webp_12MP, std::string("webp"), 4000, 3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
