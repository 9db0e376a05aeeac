// An animated code from an animated GIF: wall and processor time, the process's peak memory, and
// the frames that needed more than one round of strengthening (or the plain code). One case a
// process, so the peak is the case's own (bench/animation_bench.sh runs them).
// Usage: animation_bench FRAMES [SIDE] [SEED]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "picture/gif_write.h"
#include "picture/image.h"
#include "qrcode/qr_make.h"

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
// Both measuring helpers test this macro, so the benchmark still builds where the header is
// missing and then falls back to coarser figures.
#define TARVO_HAVE_RUSAGE 1
#endif

namespace {

namespace fs = std::filesystem;
using tarvo::picture::RgbImage;

/// Photo-like and moving: gradients, a disc that travels, fine noise.
RgbImage photoFrame(int side, int frame, int frames, std::mt19937& rng) {
    RgbImage image(side, side);
    // Runs from 0 up to just under 1, so the sine that moves the disc covers one full period. At
    // frame 6 of 24, t is 0.25 and the disc's centre is at u 0.4, v 0.3.
    const double t = static_cast<double>(frame) / frames;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double u = static_cast<double>(x) / side, v = static_cast<double>(y) / side;
            const double d = std::hypot(u - 0.3 - 0.4 * t, v - 0.5 + 0.2 * std::sin(6.283 * t));
            // One draw from -4 to 4 a pixel, shared by its three channels. The generator belongs
            // to the caller and runs on, so the noise differs between frames, yet a seed gives the
            // same animation again.
            const int n = static_cast<int>(rng() % 9) - 4;
            auto* p = image.at(x, y);
            // Limits the value before the cast, because converting a double outside the byte's
            // range is undefined. A green of -34, possible in the top row, becomes 0.
            auto clamp = [](double c) { return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            p[0] = clamp(255 * u + n + (d < 0.2 ? 60 : 0));
            p[1] = clamp(200 * v + 30 * std::sin(20 * (u + t)) + n);
            p[2] = clamp(255 * (1 - u * v) + n - (d < 0.2 ? 120 : 0));
        }
    return image;
}

// User plus system time of the whole process, threads included, so work spread over cores can
// exceed the wall time. Only the difference of two readings is used.
double cpuSeconds() {
#ifdef TARVO_HAVE_RUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// A high-water mark that never falls while the process lives; -1 means it can't be measured.
long peakKiB() {
#ifdef TARVO_HAVE_RUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#else
    return -1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 24;
    const int side = argc > 2 ? std::atoi(argv[2]) : 480;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 42;
    // The random suffix keeps runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("tarvo-animation-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path picture = dir / "picture.gif";
    {
        // The picture, written frame by frame with the program's own GIF writer at 80 ms a frame.
        std::ofstream out(picture, std::ios::binary);
        // Hands the stream's state back after each write, so a full disk shows up as a failed
        // write.
        tarvo::picture::GifWriter writer([&out](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        });
        std::mt19937 rng(seed);
        bool ok = static_cast<bool>(writer.begin(side, side, 0));
        for (int i = 0; ok && i < frames; ++i) {
            RgbImage frame = photoFrame(side, i, frames, rng);
            auto reduced = tarvo::picture::quantise(frame);
            // GIF delays count hundredths of a second, so 8 is the 80 ms. An empty reduction is
            // caught before it is dereferenced, and either failure ends the loop.
            ok = reduced && writer.frame(*reduced, 8);
        }
        if (!ok || !writer.finish()) {
            std::fprintf(stderr, "could not write the picture\n");
            return 1;
        }
    }
    // Taken once the picture is written and its stream closed, so it already holds the cost of
    // making it. If making the code needs less than that, both printed peaks come out equal.
    const long baseline = peakKiB();

    tarvo::qrcode::QrSettings settings;
    settings.words = "https://example.com/events/2027/spring?ref=qr&id=4";  // 50 characters
    settings.picture = picture.string();
    settings.saveName = (dir / "code.gif").string();
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    const auto made = tarvo::qrcode::makeAnimatedQr(settings);
    // Read before the wall clock, the reverse of the start, so the wall interval encloses the
    // processor one.
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    if (!made) {
        std::fprintf(stderr, "failed: %s\n", made.error().c_str());
        return 1;
    }
    std::printf("%d frames %d×%d, %zu characters: wall %.2f s (%.0f ms a frame), CPU %.2f s, peak %ld KiB "
                "(%ld KiB before making), output %ju bytes, version %d\n",
                frames, side, side, settings.words.size(), wall, 1000 * wall / frames, cpu, peakKiB(), baseline,
                static_cast<std::uintmax_t>(fs::file_size(settings.saveName)), made->version);
    std::string more, plain;
    // Frames count from 0: rounds of 1, 3, 1 give " 1(3)".
    for (std::size_t i = 0; i < made->rounds.size(); ++i)
        if (made->rounds[i] > 1) more += " " + std::to_string(i) + "(" + std::to_string(made->rounds[i]) + ")";
    for (const int i : made->plainFrames) plain += " " + std::to_string(i);
    std::printf("frames that needed more rounds (frame(rounds)):%s\n", more.empty() ? " none" : more.c_str());
    std::printf("frames that are the plain code:%s\n", plain.empty() ? " none" : plain.c_str());
    // For comparison: the still code of the first frame (a PNG output), without colour reduction.
    settings.saveName = (dir / "first.png").string();
    // Runs after the peak was printed, so its memory is not in that figure.
    if (const auto still = tarvo::qrcode::makeColourQr(settings))
        std::printf("the still PNG code of the first frame: %d round(s)%s\n", still->rounds, still->plain ? ", plain" : "");
    // With an error code the removal doesn't throw, so a leftover folder can't spoil a finished
    // run.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
