// The whole colour QR code, from PNG file to PNG file with the capture battery, for a typical
// photo-sized picture, a large one, and the hardest kind (a picture that is itself a code).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "picture/png_write.h"
#include "qrcode/qr_grid.h"
#include "qrcode/qr_make.h"

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TARVO_HAVE_RUSAGE 1
#endif

namespace {

namespace fs = std::filesystem;

/// A 100-character web address.
std::string url100() {
    std::string url = "https://www.example.com/articles/2021/colour-qr-codes?utm_source=tarvo&utm_medium=console&id=";
    while (url.size() < 100) url += static_cast<char>('0' + url.size() % 10);
    return url;
}

/// Photo-like picture: smooth colour gradients, a few shapes, fine noise (so it compresses like a photo).
fs::path writePicture(int width, int height) {
    const fs::path dir = fs::temp_directory_path() / "tarvo_qr_bench";
    fs::create_directories(dir);
    const fs::path file = dir / ("picture_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    if (fs::exists(file)) return file;
    tarvo::picture::RgbImage image(width, height);
    std::mt19937 rng(42);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double d = std::hypot(u - 0.6, v - 0.4);
            auto* p = image.at(x, y);
            const int n = static_cast<int>(rng() % 9) - 4;
            p[0] = static_cast<std::uint8_t>(std::clamp(255 * u + n + (d < 0.2 ? 60 : 0), 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(200 * v + 30 * std::sin(20 * u) + n, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(255 * (1 - u * v) + n - (d < 0.2 ? 120 : 0), 0.0, 255.0));
        }
    }
    if (const auto written = tarvo::picture::writePng(file, image); !written) throw std::runtime_error(written.error());
    return file;
}

/// The hardest picture: the bare module pattern of another code, which the capture battery
/// keeps refusing until the right modules are firm enough.
fs::path writeOtherCode(int side) {
    const fs::path dir = fs::temp_directory_path() / "tarvo_qr_bench";
    fs::create_directories(dir);
    const fs::path file = dir / ("other_code_" + std::to_string(side) + ".png");
    if (fs::exists(file)) return file;
    const auto other = tarvo::qrcode::encodeBytes(url100() + "/other", 1, tarvo::qrcode::EcLevel::H);
    if (!other) throw std::runtime_error("cannot encode");
    tarvo::picture::RgbImage image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool dark = other->dark(x * other->size() / side, y * other->size() / side);
            auto* p = image.at(x, y);
            p[0] = dark ? 20 : 240, p[1] = dark ? 40 : 220, p[2] = dark ? 90 : 200;
        }
    if (const auto written = tarvo::picture::writePng(file, image); !written) throw std::runtime_error(written.error());
    return file;
}

void makeQrFrom(benchmark::State& state, const fs::path& picture, const std::string& words = url100());

void makeQr(benchmark::State& state) {
    makeQrFrom(state, writePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

void makeQrOverAnotherCode(benchmark::State& state) { makeQrFrom(state, writeOtherCode(1024)); }

/// The largest content a single code is asked for: 1,000 bytes (version 33 or so at level H).
void makeQrThousandBytes(benchmark::State& state) {
    std::string words;
    for (int i = 0; words.size() < 1000; ++i) words += "tarvo 二维码 " + std::to_string(i) + " ";
    words.resize(1000);
    makeQrFrom(state, writePicture(1024, 1024), words);
}

void makeQrFrom(benchmark::State& state, const fs::path& picture, const std::string& words) {
    tarvo::qrcode::QrSettings settings;
    settings.words = words;
    settings.picture = picture.string();
    settings.saveName = (picture.parent_path() / "qrimg" / "myqr.png").string();
    tarvo::qrcode::MadeQr made;
    for (auto _ : state) {
        auto result = tarvo::qrcode::makeColourQr(settings);
        if (!result) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        made = std::move(result).value();
    }
    state.counters["version"] = made.version;
    state.counters["side_px"] = made.image.width;
    state.counters["rounds"] = made.rounds;
    state.counters["plain"] = made.plain;
#ifdef TARVO_HAVE_RUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // so far in this process
#endif
}

// The 1024 × 1024 case runs first so that its peak memory is not hidden by the large picture's.
BENCHMARK(makeQr)->Args({1024, 1024})->Unit(benchmark::kMillisecond);
BENCHMARK(makeQr)->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(makeQrOverAnotherCode)->Unit(benchmark::kMillisecond);
BENCHMARK(makeQrThousandBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
