#include "qrcode/verify/qr_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "qrcode/verify/decoders.h"
#include "picture/exact_math.h"
#include "picture/index.h"

namespace tarvo::qrcode::verify {

using picture::at;

// Everything that decides a pixel uses integers or the four basic operations on doubles, which
// IEEE makes exact alike on every platform; no libm function (exp, sin, ...) is called, so a
// Windows and a Linux program see the same captures and take the same decisions.

namespace {

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

/// Box averaging to dstWidth × dstHeight with exact whole-number overlaps (any ratio).
GreyImage resizeArea(const GreyImage& src, int dstWidth, int dstHeight) {
    GreyImage out(dstWidth, dstHeight);
    if (src.width <= 0 || src.height <= 0 || dstWidth <= 0 || dstHeight <= 0) return out;
    // Source pixel j covers [j·dst, (j+1)·dst), output pixel i covers [i·src, (i+1)·src).
    struct Tap {
        int first;
        std::vector<std::int64_t> weight;
    };
    auto taps = [](int srcLen, int dstLen) {
        std::vector<Tap> t(at(dstLen));
        for (int i = 0; i < dstLen; ++i) {
            const std::int64_t a = static_cast<std::int64_t>(i) * srcLen, b = a + srcLen;
            const int j0 = static_cast<int>(a / dstLen);
            t[at(i)].first = j0;
            for (int j = j0; j < srcLen && static_cast<std::int64_t>(j) * dstLen < b; ++j) {
                const std::int64_t lo = std::max<std::int64_t>(a, static_cast<std::int64_t>(j) * dstLen);
                const std::int64_t hi = std::min<std::int64_t>(b, static_cast<std::int64_t>(j + 1) * dstLen);
                t[at(i)].weight.push_back(hi - lo);
            }
        }
        return t;
    };
    const auto hx = taps(src.width, dstWidth), vy = taps(src.height, dstHeight);
    // Down first, one output row at a time, so that only a row of sums is ever held: every value
    // is a whole-number sum of weight × pixel, the same in any order.
    std::vector<std::int64_t> down(at(src.width));
    const std::int64_t total = static_cast<std::int64_t>(src.width) * src.height;
    for (int j = 0; j < dstHeight; ++j) {
        std::fill(down.begin(), down.end(), 0);
        const Tap& t = vy[at(j)];
        for (std::size_t k = 0; k < t.weight.size(); ++k) {
            const std::uint8_t* row = &src.pixels[at(t.first + static_cast<int>(k)) * at(src.width)];
            for (int x = 0; x < src.width; ++x) down[at(x)] += t.weight[k] * row[x];
        }
        for (int i = 0; i < dstWidth; ++i) {
            std::int64_t s = 0;
            const Tap& u = hx[at(i)];
            for (std::size_t k = 0; k < u.weight.size(); ++k) s += u.weight[k] * down[at(u.first + static_cast<int>(k))];
            out.at(i, j) = static_cast<std::uint8_t>((s + total / 2) / total);
        }
    }
    return out;
}

/// Gaussian blur with a whole-number kernel; edges repeat the border pixel.
void gaussianBlur(GreyImage& image, double sigma) {
    const int radius = std::max(1, static_cast<int>(3 * sigma + 0.999));
    std::vector<int> k(at(2 * radius + 1));
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        k[at(i + radius)] = static_cast<int>(4096 * picture::basicExp(-(i * i) / (2 * sigma * sigma)) + 0.5);
        sum += k[at(i + radius)];
    }
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return;
    // Across, on a row padded with its border pixels, so that the inner loop needs no clamping.
    std::vector<int> tmp(image.pixels.size());
    std::vector<int> padded(at(w + 2 * radius));
    for (int y = 0; y < h; ++y) {
        for (int x = -radius; x < w + radius; ++x) padded[at(x + radius)] = image.at(std::clamp(x, 0, w - 1), y);
        for (int x = 0; x < w; ++x) {
            int s = 0;
            const int* row = &padded[at(x)];
            for (int i = 0; i <= 2 * radius; ++i) s += k[at(i)] * row[i];
            tmp[at(y) * at(w) + at(x)] = s;
        }
    }
    const std::int64_t total = static_cast<std::int64_t>(sum) * sum;
    if (total <= 0) return;
    // Down, a row of sums at a time.
    std::vector<std::int64_t> column(at(w));
    for (int y = 0; y < h; ++y) {
        std::fill(column.begin(), column.end(), 0);
        for (int i = -radius; i <= radius; ++i) {
            const std::int64_t weight = k[at(i + radius)];
            const int* row = &tmp[at(std::clamp(y + i, 0, h - 1)) * at(w)];
            for (int x = 0; x < w; ++x) column[at(x)] += weight * row[x];
        }
        for (int x = 0; x < w; ++x) image.at(x, y) = static_cast<std::uint8_t>((column[at(x)] + total / 2) / total);
    }
}

/// Sensor noise: a fixed xorshift sequence, ± amplitude.
void addNoise(GreyImage& image, std::uint32_t seed, int amplitude) {
    std::uint32_t s = seed;
    for (auto& v : image.pixels) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = clampByte(v + static_cast<int>(s % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude);
    }
}

Projection scaling(double f) {
    Projection p;
    p.h[0] = p.h[4] = f;
    return p;
}

/// b after a.
Projection then(const Projection& a, const Projection& b) {
    Projection c;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += b.h[r * 3 + k] * a.h[k * 3 + col];
            c.h[r * 3 + col] = s;
        }
    return c;
}

Projection inverse(const Projection& p) {
    const double* m = p.h;
    Projection q;
    double* r = q.h;
    r[0] = m[4] * m[8] - m[5] * m[7];
    r[1] = m[2] * m[7] - m[1] * m[8];
    r[2] = m[1] * m[5] - m[2] * m[4];
    r[3] = m[5] * m[6] - m[3] * m[8];
    r[4] = m[0] * m[8] - m[2] * m[6];
    r[5] = m[2] * m[3] - m[0] * m[5];
    r[6] = m[3] * m[7] - m[4] * m[6];
    r[7] = m[1] * m[6] - m[0] * m[7];
    r[8] = m[0] * m[4] - m[1] * m[3];
    return q;  // up to scale, which a projective map ignores
}

/// The projective map taking the four points from[] to to[] (Gaussian elimination, 8 unknowns).
Projection fourPoints(const std::array<double, 8>& from, const std::array<double, 8>& to) {
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = from[at(2 * i)], y = from[at(2 * i + 1)], u = to[at(2 * i)], v = to[at(2 * i + 1)];
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y, r0[8] = u;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y, r1[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        for (int k = 0; k < 9; ++k) std::swap(a[c][k], a[pivot][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == c || a[r][c] == 0) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Projection p;
    for (int i = 0; i < 8; ++i) p.h[i] = a[i][8] / a[i][i];
    p.h[8] = 1;
    return p;
}

/// The image seen through a projective map, bilinear, background where it shows nothing.
GreyImage warp(const GreyImage& src, const Projection& srcToDst, int width, int height, int background) {
    GreyImage out(width, height);
    const Projection back = inverse(srcToDst);
    auto pixel = [&](int x, int y) {
        return x < 0 || y < 0 || x >= src.width || y >= src.height ? background : static_cast<int>(src.at(x, y));
    };
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            double x = 0, y = 0;
            back.apply(i + 0.5, j + 0.5, &x, &y);
            x -= 0.5;
            y -= 0.5;
            if (!(x > -2 && y > -2 && x < src.width + 1 && y < src.height + 1)) {
                out.at(i, j) = static_cast<std::uint8_t>(background);
                continue;
            }
            const double fx0 = std::floor(x), fy0 = std::floor(y);
            const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
            const int fx = static_cast<int>((x - fx0) * 256), fy = static_cast<int>((y - fy0) * 256);
            const int top = pixel(x0, y0) * (256 - fx) + pixel(x0 + 1, y0) * fx;
            const int bottom = pixel(x0, y0 + 1) * (256 - fx) + pixel(x0 + 1, y0 + 1) * fx;
            out.at(i, j) = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
        }
    return out;
}

Captured scaled(const GreyImage& image, int modulesAcross, double pixelsPerModule) {
    const int side = static_cast<int>(modulesAcross * pixelsPerModule + 0.5);
    return {resizeArea(image, side, side), scaling(static_cast<double>(side) / image.width)};
}

/// A camera's tone curve: 255 · (v / 255)^gamma, below 1 lifting the mid-tones.
void applyGamma(GreyImage& image, double gamma) {
    std::array<std::uint8_t, 256> table{};
    for (int v = 1; v < 256; ++v)
        table[at(v)] = clampByte(static_cast<int>(255 * picture::basicExp(gamma * picture::basicLog(v / 255.0)) + 0.5));
    for (auto& v : image.pixels) v = table[v];
}

/// Black and white squeezed into [low, low + span].
void squeeze(GreyImage& image, int low, int span) {
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(low + (v * span + 127) / 255);
}

/// A phone held off-square: the code at pixelsPerModule, turned, its corners pulled by the
/// fractions of its side in pull, blurred by blur modules, a tone curve, sensor noise; the table
/// round it mid-grey.
struct Tilt {
    double pixelsPerModule;
    double cosTurn, sinTurn;
    std::array<double, 8> pull;
    double blur;
    double gamma;
    int noise;
    std::uint32_t seed;
};

Captured tilted(const GreyImage& image, int modulesAcross, const Tilt& t) {
    Captured small = scaled(image, modulesAcross, t.pixelsPerModule);
    const double s = small.image.width;
    const int canvas = static_cast<int>(s * 1.35) + 2 * static_cast<int>(t.pixelsPerModule + 1);
    const double c = canvas / 2.0, r = s / 2;
    const std::array<double, 8> corners{0, 0, s, 0, s, s, 0, s};
    std::array<double, 8> to{};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[at(2 * i)] - r + t.pull[at(2 * i)] * s;
        const double y = corners[at(2 * i + 1)] - r + t.pull[at(2 * i + 1)] * s;
        to[at(2 * i)] = c + x * t.cosTurn - y * t.sinTurn;
        to[at(2 * i + 1)] = c + x * t.sinTurn + y * t.cosTurn;
    }
    const Projection tilt = fourPoints(corners, to);
    Captured out{warp(small.image, tilt, canvas, canvas, 150), then(small.where, tilt)};
    gaussianBlur(out.image, t.blur * t.pixelsPerModule);
    if (t.gamma != 1.0) applyGamma(out.image, t.gamma);
    addNoise(out.image, t.seed, t.noise);
    return out;
}

// cos and sin of the turns, written out so that no platform's libm decides them.
constexpr double kCos15 = 0.96592582628906829, kSin15 = 0.25881904510252076;
constexpr double kCos12 = 0.97814760073380569, kSin12 = -0.20791169081775934;

// Harsher than the captures the codes must read in: a code that only just passes these has room
// to spare in the milder ones a phone meets.
// Tuned on the read-rate study, as the figures in qrcode/qr_tuning.h are.
const std::vector<Capture> kCaptures{
    {"far, turned 15°, 3 px a module, mid-tones lifted",
     [](const GreyImage& image, int across) {
         return tilted(image, across,
                       {3, kCos15, kSin15, {0.07, 0.04, -0.08, 0.06, -0.03, -0.05, 0.05, -0.08}, 0.2, 0.7, 8, 1});
     }},
    {"blurred, σ 0.45 module at 4 px a module",
     [](const GreyImage& image, int across) {
         Captured c = scaled(image, across, 4);
         gaussianBlur(c.image, 1.8);
         return c;
     }},
    {"turned the other way, 3 px a module, mid-tones darker",
     [](const GreyImage& image, int across) {
         return tilted(image, across,
                       {3, kCos12, kSin12, {-0.04, 0.05, 0.04, -0.03, 0.05, 0.04, -0.05, -0.02}, 0.2, 1.25, 8, 2});
     }},
    {"low contrast, blurred σ 0.35 module at 4 px a module",
     [](const GreyImage& image, int across) {
         Captured c = scaled(image, across, 4);
         gaussianBlur(c.image, 1.4);
         squeeze(c.image, 70, 122);  // a fifth of the range: dimmer than the captures it must read in
         return c;
     }},
    {"box-downscaled to 2.5 px a module", [](const GreyImage& image, int across) { return scaled(image, across, 2.5); }},
    {"box-downscaled to 2 px a module", [](const GreyImage& image, int across) { return scaled(image, across, 2); }},
    {"full size", [](const GreyImage& image, int) { return Captured{image, Projection{}}; }},
};

bool readsAs(const Reader& reader, const GreyImage& image, std::string_view bytes) {
    if (image.width <= 0 || image.height <= 0) return false;
    // Room for the expected content only: a longer one is a mismatch whatever it holds.
    std::string got(bytes.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(got.data());
    const long size = reader.read(image.pixels.data(), image.width, image.height, out, static_cast<long>(got.size()));
    return size >= 0 && static_cast<std::size_t>(size) == bytes.size() && std::equal(bytes.begin(), bytes.end(), got.begin());
}

}  // namespace

void Projection::apply(double x, double y, double* u, double* v) const {
    const double w = h[6] * x + h[7] * y + h[8];
    *u = (h[0] * x + h[1] * y + h[2]) / w;
    *v = (h[3] * x + h[4] * y + h[5]) / w;
}

GreyImage toGrey(const picture::RgbImage& image) {
    GreyImage grey(image.width, image.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        grey.pixels[i] = static_cast<std::uint8_t>(picture::luminance(&image.pixels[i * 3]));
    return grey;
}

const std::vector<Capture>& captures() { return kCaptures; }

BatteryOutcome runBattery(std::span<const Reader> readers, const GreyImage& image, int modulesAcross,
                          std::string_view bytes, const std::vector<bool>* excused) {
    BatteryOutcome outcome;
    for (std::size_t c = 0; c < kCaptures.size(); ++c) {
        Captured captured;
        bool taken = false;
        for (std::size_t r = 0; r < readers.size(); ++r) {
            const std::size_t pair = c * readers.size() + r;
            if (excused && pair < excused->size() && (*excused)[pair]) continue;
            if (!taken) captured = kCaptures[c].take(image, modulesAcross), taken = true;
            if (readsAs(readers[r], captured.image, bytes)) continue;
            outcome.capture = static_cast<int>(c);
            outcome.reader = static_cast<int>(r);
            outcome.failed = std::move(captured);
            return outcome;
        }
    }
    outcome.passed = true;
    return outcome;
}

bool readsInCapture(std::span<const Reader> readers, const GreyImage& image, int modulesAcross, std::string_view bytes,
                    int capture, int reader) {
    if (capture < 0 || reader < 0 || at(capture) >= kCaptures.size() || at(reader) >= readers.size()) return false;
    return readsAs(readers[at(reader)], kCaptures[at(capture)].take(image, modulesAcross).image, bytes);
}

bool decodesTo(std::span<const Reader> readers, const picture::RgbImage& image, std::string_view bytes) {
    const GreyImage grey = toGrey(image);
    for (const Reader& reader : readers)
        if (!readsAs(reader, grey, bytes)) return false;
    return true;
}

}  // namespace tarvo::qrcode::verify
