// Read-rate study of the colour QR codes. Each made picture × content is drawn by the project's
// generator, as the QR screen asks for it, and as a plain black-and-white code of the same content;
// both go through the same simulated camera captures and are read by three decoders, one of
// which the generator never uses. Prints read rates, how much of the picture one sees in the
// code, and how long the generator took.
//
// Two families of captures. The generator's own: fixed captures of the kinds its battery checks.
// The held-out family: captures the generator never makes in any form (OpenCV's resampling, blur,
// warps, tone curves and JPEG), each drawn at random within ranges from a fixed seed, several per
// code. The last line sets the held-out figures against the targets.
//
//   tarvo_qr_scan [--quick] [--photos DIR] [--csv FILE] [--save DIR] [--seed N] [--margin N]
//                 [--windows EXE] [--mark-utf8 | --no-mark-utf8] [--level L|M|Q|H]
//
// --quick (or TARVO_QR_SCAN_QUICK=1) runs a few pictures and contents only; --photos adds every
// PNG and JPEG in DIR (bench/qr_scan.sh puts photographs from a Debian package there); --csv
// writes one line per decode; --save keeps every code and capture as PNG for a look; --seed picks
// another set of held-out draws (for trying changes without spending the reported set); --margin
// sets the generator's starting margin (for the curve of margin against likeness); --windows runs
// the Windows program EXE under Wine (started by the caller: bench/qr_scan.sh does it) through the
// QR screen's dialogue for every code, and adds its codes as a column; the colour codes of contents
// outside ASCII carry the UTF-8 designator (ECI 26), as the program's do (--mark-utf8, the
// default, kept so that the earlier comparison's command still runs), or not with
// --no-mark-utf8, for comparing read rates. Reads are compared byte for byte either way.
// --level makes the colour and the plain codes at that error-correction level (default H, the
// QR screen's): one run per level draws the frontier of read rate against likeness a user of
// `tarvo qr -l` chooses from.
// Decoders: ZXing-C++ and zbar (which the generator may use itself) and WeChat's reader from
// OpenCV's contributed modules (which it does not).

// zbar's C++ classes first: ZXing's headers define macros named like them.
#include <zbar.h>
#include <fcntl.h>

#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/wechat_qrcode.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<spawn.h>)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#define TARVO_STUDY_SPAWN 1
#endif

#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "qrcode/qr_make.h"
#include "unicode.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// A code as the study sees it: the image and where its symbol lies.

struct Code {
    cv::Mat bgr;          // whole image with quiet zone, 8-bit BGR
    int modulePixels = 0; // pixels per module
    int modules = 0;      // modules along one side of the symbol, without the quiet zone
};

cv::Mat toMat(const tarvo::picture::RgbImage& image) {
    cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.pixels.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

/// The one call into the generator, with the settings of the QR screen. Kept small so that a
/// changed generator interface is adapted here only.
/// Rounds the generator took for each code, and how many ended as the plain code.
std::vector<int> roundsTaken;
int plainMade = 0;
/// Contents outside ASCII after the UTF-8 designator (ECI 26), as the program makes them;
/// --no-mark-utf8 measures codes without it.
bool markUtf8 = tarvo::qrcode::QrSettings{}.markUtf8;
/// --level: the error-correction level of the colour and the plain codes.
tarvo::qrcode::EcLevel level = tarvo::qrcode::EcLevel::H;

QRecLevel libraryLevel() {
    switch (level) {
        case tarvo::qrcode::EcLevel::L: return QR_ECLEVEL_L;
        case tarvo::qrcode::EcLevel::M: return QR_ECLEVEL_M;
        case tarvo::qrcode::EcLevel::Q: return QR_ECLEVEL_Q;
        case tarvo::qrcode::EcLevel::H: break;
    }
    return QR_ECLEVEL_H;
}

std::optional<Code> makeColourCode(const std::string& words, const fs::path& picture, int margin, std::string* error) {
    tarvo::qrcode::QrSettings settings;
    settings.words = words;
    settings.picture = picture.string();
    settings.version = 1;
    settings.level = level;
    settings.markUtf8 = markUtf8;
    tarvo::qrcode::BlendTuning tuning;
    if (margin >= 0) tuning.margin = margin;
    const auto result = tarvo::qrcode::renderColourQr(settings, tuning);
    if (!result) {
        *error = result.error();
        return std::nullopt;
    }
    const tarvo::qrcode::MadeQr& made = *result;
    roundsTaken.push_back(made.rounds);
    plainMade += made.plain;
    return Code{toMat(made.image), made.modulePixels, 17 + 4 * made.version};
}

/// The same content as a plain code at the same module size, quiet zone of four modules.
std::optional<Code> makePlainCode(const std::string& words, int modulePixels) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(static_cast<int>(words.size()), reinterpret_cast<const unsigned char*>(words.data()), 0,
                          libraryLevel()),
        QRcode_free);
    if (!qr) return std::nullopt;
    const int n = qr->width, quiet = 4, m = modulePixels;
    cv::Mat image((n + 2 * quiet) * m, (n + 2 * quiet) * m, CV_8UC3, cv::Scalar::all(255));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (qr->data[y * n + x] & 1)
                cv::rectangle(image, cv::Rect((x + quiet) * m, (y + quiet) * m, m, m), cv::Scalar::all(0), cv::FILLED);
    return Code{image, m, n};
}

// ---------------------------------------------------------------------------------------------
// Pictures, made here so the study needs no files. Each is written as the PNG a user would give.

struct Picture {
    std::string name;
    std::function<cv::Mat()> draw;  // BGR, BGRA (transparency) or grey
};

cv::Mat gradient(int w, int h, cv::Vec3d top, cv::Vec3d bottom) {
    cv::Mat image(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        const cv::Vec3d c = top * (1 - t) + bottom * t;
        image.row(y).setTo(cv::Scalar(c[0], c[1], c[2]));
    }
    return image;
}

void addNoise(cv::Mat& image, double sigma, std::uint64_t seed) {
    cv::RNG rng(seed);
    cv::Mat noise(image.size(), CV_MAKETYPE(CV_16S, image.channels()));
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide;
    image.convertTo(wide, CV_16S);
    wide += noise;
    wide.convertTo(image, image.type());
}

std::vector<Picture> pictures() {
    std::vector<Picture> list;
    list.push_back({"portrait", [] {
                        cv::Mat im = gradient(360, 480, {150, 130, 110}, {90, 80, 70});
                        cv::ellipse(im, {180, 520}, {170, 150}, 0, 0, 360, {70, 40, 30}, cv::FILLED);   // shoulders
                        cv::rectangle(im, {150, 300}, {210, 400}, {120, 160, 205}, cv::FILLED);       // neck
                        cv::ellipse(im, {180, 190}, {100, 125}, 0, 0, 360, {25, 35, 60}, cv::FILLED);   // hair
                        cv::ellipse(im, {180, 215}, {85, 110}, 0, 0, 360, {140, 180, 225}, cv::FILLED); // face
                        cv::ellipse(im, {180, 130}, {95, 45}, 0, 180, 360, {25, 35, 60}, cv::FILLED);   // fringe
                        for (int x : {145, 215}) {
                            cv::ellipse(im, {x, 205}, {16, 8}, 0, 0, 360, {250, 250, 250}, cv::FILLED);
                            cv::circle(im, {x, 205}, 6, {50, 60, 70}, cv::FILLED);
                        }
                        cv::ellipse(im, {180, 275}, {28, 10}, 0, 0, 180, {70, 60, 180}, 4);  // mouth
                        cv::GaussianBlur(im, im, {0, 0}, 3);
                        addNoise(im, 4, 1);
                        return im;
                    }});
    list.push_back({"cat", [] {
                        cv::Mat im = gradient(480, 360, {60, 140, 250}, {120, 200, 255});  // sunset
                        const cv::Scalar black(20, 20, 25);
                        cv::ellipse(im, {240, 260}, {120, 75}, 0, 0, 360, black, cv::FILLED);  // body
                        cv::circle(im, {330, 170}, 55, black, cv::FILLED);                   // head
                        std::vector<cv::Point> ears{{290, 140}, {300, 80}, {325, 125}, {335, 125}, {365, 80}, {370, 145}};
                        cv::fillPoly(im, std::vector<std::vector<cv::Point>>{{ears[0], ears[1], ears[2]},
                                                                             {ears[3], ears[4], ears[5]}},
                                     black);
                        cv::ellipse(im, {110, 220}, {60, 90}, 20, 180, 330, black, 16);  // tail
                        cv::circle(im, {312, 165}, 7, {40, 200, 230}, cv::FILLED);
                        cv::circle(im, {350, 165}, 7, {40, 200, 230}, cv::FILLED);
                        cv::GaussianBlur(im, im, {0, 0}, 1.5);
                        return im;
                    }});
    list.push_back({"dark night", [] {
                        cv::Mat im = gradient(480, 480, {40, 15, 5}, {10, 5, 0});
                        cv::circle(im, {360, 110}, 40, {170, 200, 210}, cv::FILLED);  // moon
                        for (int i = 0; i < 6; ++i) {
                            const int x = 20 + i * 78, top = 260 + (i * 37) % 90;
                            cv::rectangle(im, {x, top}, {x + 60, 480}, {18, 14, 12}, cv::FILLED);
                            for (int wy = top + 15; wy < 470; wy += 34)
                                cv::rectangle(im, {x + 12, wy}, {x + 24, wy + 12}, {40, 120, 160}, cv::FILLED);
                        }
                        addNoise(im, 3, 2);
                        return im;
                    }});
    list.push_back({"bright snow", [] {
                        cv::Mat im = gradient(480, 360, {255, 245, 235}, {250, 250, 250});
                        cv::ellipse(im, {120, 330}, {260, 120}, 0, 180, 360, {238, 236, 232}, cv::FILLED);
                        cv::ellipse(im, {400, 360}, {220, 140}, 0, 180, 360, {228, 226, 225}, cv::FILLED);
                        cv::circle(im, {390, 70}, 35, {210, 250, 255}, cv::FILLED);
                        cv::GaussianBlur(im, im, {0, 0}, 4);
                        addNoise(im, 2, 3);
                        return im;
                    }});
    list.push_back({"busy texture", [] {
                        cv::Mat im(400, 400, CV_8UC3);
                        cv::RNG rng(4);
                        rng.fill(im, cv::RNG::UNIFORM, 0, 256);
                        cv::Mat coarse(25, 25, CV_8UC3);
                        rng.fill(coarse, cv::RNG::UNIFORM, 0, 256);
                        cv::resize(coarse, coarse, im.size(), 0, 0, cv::INTER_CUBIC);
                        cv::addWeighted(im, 0.5, coarse, 0.5, 0, im);
                        return im;
                    }});
    list.push_back({"flat areas", [] {
                        cv::Mat im(400, 400, CV_8UC3, cv::Scalar(240, 240, 240));
                        cv::rectangle(im, {0, 0}, {250, 230}, {40, 40, 210}, cv::FILLED);
                        cv::rectangle(im, {260, 0}, {400, 120}, {190, 120, 30}, cv::FILLED);
                        cv::rectangle(im, {0, 240}, {140, 400}, {40, 200, 240}, cv::FILLED);
                        cv::rectangle(im, {150, 300}, {400, 400}, {30, 30, 30}, cv::FILLED);
                        return im;
                    }});
    list.push_back({"transparent logo", [] {
                        cv::Mat im(400, 400, CV_8UC4, cv::Scalar(0, 0, 0, 0));
                        cv::circle(im, {200, 200}, 130, {30, 60, 200, 255}, cv::FILLED);
                        cv::circle(im, {200, 200}, 70, {0, 0, 0, 0}, cv::FILLED);
                        cv::circle(im, {200, 200}, 180, {200, 120, 20, 110}, 25);  // half-transparent ring
                        return im;
                    }});
    list.push_back({"grey", [] {
                        cv::Mat im(400, 400, CV_8UC1);
                        for (int y = 0; y < im.rows; ++y)
                            for (int x = 0; x < im.cols; ++x)
                                im.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(60 + 140 * x / im.cols);
                        cv::circle(im, {130, 140}, 70, 230, cv::FILLED);
                        cv::circle(im, {270, 270}, 90, 30, cv::FILLED);
                        cv::GaussianBlur(im, im, {0, 0}, 2);
                        return im;
                    }});
    list.push_back({"another QR code", [] {
                        std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
                            QRcode_encodeString("https://www.example.org/a-different-code", 0, QR_ECLEVEL_L, QR_MODE_8, 1),
                            QRcode_free);
                        const int n = qr->width, m = 12;
                        cv::Mat im((n + 4) * m, (n + 4) * m, CV_8UC3, cv::Scalar::all(255));
                        for (int y = 0; y < n; ++y)
                            for (int x = 0; x < n; ++x)
                                if (qr->data[y * n + x] & 1)
                                    cv::rectangle(im, cv::Rect((x + 2) * m, (y + 2) * m, m, m), cv::Scalar::all(0),
                                                  cv::FILLED);
                        return im;
                    }});
    list.push_back({"colour gradient", [] {
                        cv::Mat hsv(360, 480, CV_8UC3);
                        for (int y = 0; y < hsv.rows; ++y)
                            for (int x = 0; x < hsv.cols; ++x)
                                hsv.at<cv::Vec3b>(y, x) = {static_cast<std::uint8_t>(180 * x / hsv.cols), 200,
                                                           static_cast<std::uint8_t>(255 - 200 * y / hsv.rows)};
                        cv::Mat im;
                        cv::cvtColor(hsv, im, cv::COLOR_HSV2BGR);
                        return im;
                    }});
    list.push_back({"stripes", [] {
                        cv::Mat im(400, 400, CV_8UC3);
                        for (int y = 0; y < im.rows; ++y)
                            for (int x = 0; x < im.cols; ++x)
                                im.at<cv::Vec3b>(y, x) =
                                    ((x + y) / 18) % 2 ? cv::Vec3b{30, 30, 160} : cv::Vec3b{200, 230, 240};
                        return im;
                    }});
    list.push_back({"landscape", [] {
                        cv::Mat im = gradient(480, 360, {235, 180, 120}, {250, 225, 200});  // sky
                        cv::circle(im, {380, 80}, 30, {150, 230, 255}, cv::FILLED);
                        for (int x = 0; x < im.cols; ++x) {
                            const int far = static_cast<int>(190 + 25 * std::sin(x / 47.0) + 10 * std::sin(x / 13.0));
                            const int near = static_cast<int>(260 + 30 * std::sin(x / 70.0 + 1));
                            cv::line(im, {x, far}, {x, im.rows}, {120, 130, 90});
                            cv::line(im, {x, near}, {x, im.rows}, {40, 120, 70});
                        }
                        cv::GaussianBlur(im, im, {0, 0}, 2.5);
                        addNoise(im, 5, 12);
                        return im;
                    }});
    list.push_back({"red and green", [] {  // two colours of about the same lightness
                        cv::Mat im(400, 400, CV_8UC3);
                        for (int y = 0; y < im.rows; ++y)
                            for (int x = 0; x < im.cols; ++x)
                                im.at<cv::Vec3b>(y, x) =
                                    (x / 50 + y / 50) % 2 ? cv::Vec3b{40, 40, 230} : cv::Vec3b{40, 150, 60};
                        return im;
                    }});
    list.push_back({"lettering", [] {
                        cv::Mat im(300, 480, CV_8UC3, cv::Scalar(250, 250, 250));
                        cv::putText(im, "TARVO", {30, 190}, cv::FONT_HERSHEY_TRIPLEX, 4.0, {30, 30, 30}, 14);
                        cv::putText(im, "2026", {150, 270}, cv::FONT_HERSHEY_SIMPLEX, 2.0, {30, 30, 200}, 6);
                        return im;
                    }});
    return list;
}

/// Every PNG and JPEG in dir, by name (bench/qr_scan.sh puts there photographs from scikit-image's
/// sample data as Debian packages it, public domain or CC0 each).
std::vector<Picture> photos(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string extension = entry.path().extension().string();
        const auto is = [&](std::string_view wanted) { return tarvo::unicode::equalsIgnoringAsciiCase(extension, wanted); };
        if (is(".png") || is(".jpg") || is(".jpeg")) files.push_back(entry.path());
    }
    if (error) std::fprintf(stderr, "cannot list %s: %s\n", dir.c_str(), error.message().c_str());
    std::sort(files.begin(), files.end());
    std::vector<Picture> list;
    for (const fs::path& path : files)
        list.push_back({"photo " + path.stem().string(), [path] { return cv::imread(path.string(), cv::IMREAD_UNCHANGED); }});
    return list;
}

// ---------------------------------------------------------------------------------------------
// Contents.

struct Content {
    std::string name;
    std::string words;
};

std::vector<Content> contents() {
    std::string mixed =
        "Tarvo 工具箱 1.7：假期、年龄、快捷方式与二维码。Contact ops@example.com, +86 10 1234 5678; "
        "地址：北京市海淀区中关村大街1号。Keep this code dry & readable! ";
    while (mixed.size() < 200) mixed += "#";
    return {
        {"short URL", "https://www.example.com/tarvo"},
        {"Chinese sentence", "二维码里藏着一张图片，手机一扫就能读出这句话。"},
        {"long URL", "https://www.example.com/articles/2026/colour-qr-codes?utm_source=tarvo&id=123456789"},
        {"mixed 200 bytes", mixed},
    };
}

// ---------------------------------------------------------------------------------------------
// Captures: what a camera gives a reader. Deterministic: every random choice comes from the seed.

cv::Mat atModulePixels(const Code& code, double pixelsPerModule) {
    const double scale = pixelsPerModule / code.modulePixels;
    if (std::abs(scale - 1.0) < 1e-9) return code.bgr.clone();
    cv::Mat out;
    const int side = static_cast<int>(std::lround(code.bgr.cols * scale));
    // A box filter when shrinking: each pixel the average of the area it covers.
    cv::resize(code.bgr, out, {side, side}, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

/// Farther away and not square on: the code tilted (corners moved by up to 6% of its side),
/// turned by about 10°, slightly out of focus and noisy, on a grey background.
/// The corners of a square of side s turned by angle about the middle of a canvas, each moved
/// by up to jitter of the side at random: a camera that is neither square on nor level.
std::vector<cv::Point2f> turnedCorners(const std::vector<cv::Point2f>& from, float s, float canvas, double angle,
                                       double jitter, cv::RNG& rng) {
    const float mid = canvas / 2;
    std::vector<cv::Point2f> to;
    for (const auto& p : from) {
        const double dx = p.x - s / 2, dy = p.y - s / 2;
        const double jx = rng.uniform(-jitter, jitter) * s, jy = rng.uniform(-jitter, jitter) * s;
        to.emplace_back(static_cast<float>(mid + dx * std::cos(angle) - dy * std::sin(angle) + jx),
                        static_cast<float>(mid + dx * std::sin(angle) + dy * std::cos(angle) + jy));
    }
    return to;
}

cv::Mat tilted(const Code& code, double pixelsPerModule, std::uint64_t seed) {
    const cv::Mat small = atModulePixels(code, pixelsPerModule);
    const float s = static_cast<float>(small.cols);
    cv::RNG rng(seed);
    const double angle = (rng.uniform(0, 2) ? 1 : -1) * rng.uniform(8.0, 12.0) * CV_PI / 180;
    const float canvas = s * 1.35f;
    const std::vector<cv::Point2f> from{{0, 0}, {s, 0}, {s, s}, {0, s}};
    const auto to = turnedCorners(from, s, canvas, angle, 0.06, rng);
    cv::Mat out;
    const int side = static_cast<int>(std::lround(canvas));
    cv::warpPerspective(small, out, cv::getPerspectiveTransform(from, to), {side, side}, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(170));
    cv::GaussianBlur(out, out, {0, 0}, 0.2 * pixelsPerModule);
    addNoise(out, 6, seed ^ 0x9e3779b97f4a7c15ULL);
    return out;
}

struct Condition {
    std::string name;
    std::function<cv::Mat(const Code&, std::uint64_t seed)> capture;
};

std::vector<Condition> conditions() {
    return {
        {"full size", [](const Code& c, std::uint64_t) { return c.bgr.clone(); }},
        {"3 px/module", [](const Code& c, std::uint64_t) { return atModulePixels(c, 3); }},
        {"2 px/module", [](const Code& c, std::uint64_t) { return atModulePixels(c, 2); }},
        {"blur 0.35 mod @4px", [](const Code& c, std::uint64_t) {
             cv::Mat im = atModulePixels(c, 4);
             cv::GaussianBlur(im, im, {0, 0}, 0.35 * 4);
             return im;
         }},
        {"JPEG q40 @4px", [](const Code& c, std::uint64_t) {
             std::vector<std::uint8_t> bytes;
             cv::imencode(".jpg", atModulePixels(c, 4), bytes, {cv::IMWRITE_JPEG_QUALITY, 40});
             return cv::imdecode(bytes, cv::IMREAD_COLOR);
         }},
        {"dim, uneven @4px", [](const Code& c, std::uint64_t) {
             // Low contrast (0..255 into 90..179) under light falling off across the code to 65%.
             cv::Mat im = atModulePixels(c, 4);
             im.convertTo(im, CV_32F, 0.35, 90);
             cv::Mat light(im.size(), CV_32FC3);
             for (int x = 0; x < im.cols; ++x)
                 light.col(x).setTo(cv::Scalar::all(1.0 - 0.35 * x / std::max(1, im.cols - 1)));
             im = im.mul(light);
             im.convertTo(im, CV_8U);
             return im;
         }},
        {"tilted far @4px", [](const Code& c, std::uint64_t seed) { return tilted(c, 4, seed); }},
        {"tilted far @3px", [](const Code& c, std::uint64_t seed) { return tilted(c, 3, seed); }},
    };
}

/// The held-out family: each capture draws its parameters from rng, within the ranges its name
/// gives. Nothing here is computed the way the generator's own battery computes it.
struct HeldOut {
    std::string name;
    std::function<cv::Mat(const Code&, cv::RNG&)> capture;
};

cv::Mat gammaCurve(const cv::Mat& image, double gamma) {
    cv::Mat table(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        table.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(255.0 * std::pow(v / 255.0, gamma));
    cv::Mat out;
    cv::LUT(image, table, out);
    return out;
}

std::vector<HeldOut> heldOut() {
    return {
        {"blur 0.3-0.5 module", [](const Code& c, cv::RNG& rng) {
             const double ppm = rng.uniform(2.5, 4.0);
             cv::Mat im = atModulePixels(c, ppm);
             cv::GaussianBlur(im, im, {0, 0}, rng.uniform(0.3, 0.5) * ppm);
             return im;
         }},
        {"far: perspective, turn", [](const Code& c, cv::RNG& rng) {
             // Corners off by up to 8% of the side, turned up to 15°, a little out of focus, a
             // camera's tone curve and noise, on a table of some grey.
             const double ppm = rng.uniform(2.5, 4.0);
             const cv::Mat small = atModulePixels(c, ppm);
             const float s = static_cast<float>(small.cols);
             const double angle = rng.uniform(-15.0, 15.0) * CV_PI / 180;
             const float canvas = s * 1.4f;
             const std::vector<cv::Point2f> from{{0, 0}, {s, 0}, {s, s}, {0, s}};
             const auto to = turnedCorners(from, s, canvas, angle, 0.08, rng);
             cv::Mat out;
             const int side = static_cast<int>(std::lround(canvas));
             cv::warpPerspective(small, out, cv::getPerspectiveTransform(from, to), {side, side}, cv::INTER_LINEAR,
                                 cv::BORDER_CONSTANT, cv::Scalar::all(rng.uniform(90, 200)));
             cv::GaussianBlur(out, out, {0, 0}, rng.uniform(0.1, 0.25) * ppm);
             out = gammaCurve(out, rng.uniform(0.7, 1.4));
             addNoise(out, rng.uniform(2.0, 5.0), rng.next());
             return out;
         }},
        {"JPEG q30-60", [](const Code& c, cv::RNG& rng) {
             const double ppm = rng.uniform(2.5, 4.0);
             std::vector<std::uint8_t> bytes;
             cv::imencode(".jpg", atModulePixels(c, ppm), bytes, {cv::IMWRITE_JPEG_QUALITY, rng.uniform(30, 61)});
             return cv::imdecode(bytes, cv::IMREAD_COLOR);
         }},
        {"low contrast", [](const Code& c, cv::RNG& rng) {
             // Black and white squeezed into a band 30-50% of the range, somewhere in the middle.
             const double ppm = rng.uniform(2.5, 4.0);
             cv::Mat im = atModulePixels(c, ppm);
             const double span = rng.uniform(0.3, 0.5), low = rng.uniform(40.0, 200.0 - 255 * span + 40);
             im.convertTo(im, CV_8U, span, low);
             cv::GaussianBlur(im, im, {0, 0}, rng.uniform(0.1, 0.3) * ppm);
             addNoise(im, rng.uniform(1.0, 4.0), rng.next());
             return im;
         }},
        {"tone curve and noise", [](const Code& c, cv::RNG& rng) {
             const double ppm = rng.uniform(2.5, 4.0);
             cv::Mat im = atModulePixels(c, ppm);
             cv::GaussianBlur(im, im, {0, 0}, rng.uniform(0.15, 0.35) * ppm);
             im = gammaCurve(im, rng.uniform(0.7, 1.4));
             addNoise(im, rng.uniform(3.0, 10.0), rng.next());
             return im;
         }},
    };
}

// ---------------------------------------------------------------------------------------------
// The Windows generator: the Windows program under Wine, driven through the QR screen's dialogue.

std::optional<Code> makeWindowsCode(const std::string& exe, const std::string& words, const fs::path& picture,
                                    const fs::path& work) {
#ifdef TARVO_STUDY_SPAWN
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    fs::copy_file(picture, work / "picture.png", ignored);
    {
        std::ofstream input(work / "input.txt", std::ios::binary);
        input << "0011\n" << words << "\npicture.png\n9999\n";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = (work / "input.txt").string(), out = (work / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string dir = work.string();
    // The program writes qrimg/ in its working directory: start it inside work.
    const std::string cwd = fs::current_path().string();
    fs::current_path(work);
    std::string wine = "wine";
    char* argv[] = {wine.data(), const_cast<char*>(exe.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "wine", &actions, nullptr, argv, environ);
    fs::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    const cv::Mat image = cv::imread((work / "qrimg" / "myqr.png").string(), cv::IMREAD_COLOR);
    if (image.empty()) return std::nullopt;
    // Its module size from the symbol's size, which the content decides.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(static_cast<int>(words.size()), reinterpret_cast<const unsigned char*>(words.data()), 0,
                          QR_ECLEVEL_H),
        QRcode_free);
    if (!qr) return std::nullopt;
    return Code{image, image.cols / (qr->width + 8), qr->width};
#else
    (void)exe, (void)words, (void)picture, (void)work;
    return std::nullopt;
#endif
}

// ---------------------------------------------------------------------------------------------
// Decoders, each as an app would use it, each judged on exactly the content's bytes.

bool zxingReads(const cv::Mat& bgr, const std::string& words) {
    const ZXing::ImageView view(bgr.data, bgr.cols, bgr.rows, ZXing::ImageFormat::BGR, static_cast<int>(bgr.step));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return false;
    const auto& bytes = result.bytes();
    return std::string(bytes.begin(), bytes.end()) == words;
}

bool zbarReads(const cv::Mat& bgr, const std::string& words) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as stored: the study judges the scan, not the reader's guess of the text encoding.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(zbar::zbar_image_create(),
                                                                                  zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(grey.cols), static_cast<unsigned>(grey.rows));
    zbar::zbar_image_set_data(image.get(), grey.data, grey.total(), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0) return false;
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s))
        if (std::string(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s)) == words) return true;
    return false;
}

// WeChat's reader as OpenCV ships it, without its optional neural-network models: the
// classic finder-pattern search.
bool wechatReads(const cv::Mat& bgr, const std::string& words) {
    try {
        static cv::wechat_qrcode::WeChatQRCode reader;
        for (const std::string& text : reader.detectAndDecode(bgr))
            if (text == words) return true;
        return false;
    } catch (const cv::Exception&) {
        return false;
    }
}

struct Decoder {
    std::string name;
    bool (*reads)(const cv::Mat&, const std::string&);
};

const std::vector<Decoder> kDecoders{{"ZXing", zxingReads}, {"zbar", zbarReads}, {"WeChat", wechatReads}};

// ---------------------------------------------------------------------------------------------
// Picture likeness: SSIM of luminance between the symbol (no quiet zone) and the picture,
// centre-cropped and scaled to it, both blurred with σ = 0.6 module: what the eye sees at a glance.
// Both are taken to kLikenessModulePixels first, so that the figure does not change with the
// generator's module size: there SSIM's window (σ 1.5 px) is about a fifth of a module.

constexpr int kLikenessModulePixels = 8;

cv::Mat luminanceAt(const cv::Mat& bgr, int side) {
    cv::Mat grey, scaled, out;
    if (bgr.channels() == 1)
        grey = bgr;
    else
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_64F);
    cv::resize(grey, scaled, {side, side}, 0, 0, grey.cols > side ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::GaussianBlur(scaled, out, {0, 0}, 0.6 * kLikenessModulePixels);
    return out;
}

double ssim(const cv::Mat& a, const cv::Mat& b) {
    const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
    auto window = [](const cv::Mat& m) {
        cv::Mat out;
        cv::GaussianBlur(m, out, {11, 11}, 1.5);
        return out;
    };
    const cv::Mat ma = window(a), mb = window(b);
    const cv::Mat va = window(a.mul(a)) - ma.mul(ma), vb = window(b.mul(b)) - mb.mul(mb);
    const cv::Mat cov = window(a.mul(b)) - ma.mul(mb);
    cv::Mat num = (2 * ma.mul(mb) + c1).mul(2 * cov + c2);
    cv::Mat den = (ma.mul(ma) + mb.mul(mb) + c1).mul(va + vb + c2);
    cv::Mat map;
    cv::divide(num, den, map);
    return cv::mean(map)[0];
}

double likeness(const Code& code, const cv::Mat& pictureBgr) {
    const int symbolSide = code.modules * code.modulePixels;
    const int offset = (code.bgr.cols - symbolSide) / 2;
    const int crop = std::min(pictureBgr.cols, pictureBgr.rows);
    const int side = code.modules * kLikenessModulePixels;
    return ssim(luminanceAt(code.bgr(cv::Rect(offset, offset, symbolSide, symbolSide)), side),
                luminanceAt(pictureBgr(cv::Rect((pictureBgr.cols - crop) / 2, (pictureBgr.rows - crop) / 2, crop, crop)),
                            side));
}

/// The picture as the generator reads it (transparent parts over white), for the likeness.
std::optional<cv::Mat> readAsGenerator(const fs::path& file) {
    const auto image = tarvo::picture::readPicture(file);
    if (!image) return std::nullopt;
    return toMat(*image);
}

// ---------------------------------------------------------------------------------------------
// Tallies and the report.

struct Tally {
    long reads = 0, tries = 0;
    void add(bool ok) {
        reads += ok;
        ++tries;
    }
    void merge(const Tally& other) {
        reads += other.reads;
        tries += other.tries;
    }
    double rate() const { return tries ? static_cast<double>(reads) / static_cast<double>(tries) : 0.0; }
    std::string percent() const {
        if (tries == 0) return "-";
        char text[16];
        std::snprintf(text, sizeof text, "%.1f%%", 100.0 * rate());
        return text;
    }
};

std::string pad(const std::string& text, std::size_t width) {
    // Column widths count characters as they show: each non-ASCII character here is one column.
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(width > shown ? width - shown : 1, ' ');
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

struct Options {
    bool quick = false;
    std::string photos;
    std::string csv;
    std::string save;
    std::uint64_t seed = 20261215;  // the reported held-out draws
    int margin = -1;                // the generator's own
    std::string windows;
};

Options parse(int argc, char** argv) {
    Options options;
    const char* quick = std::getenv("TARVO_QR_SCAN_QUICK");
    options.quick = quick && *quick && std::string(quick) != "0";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--photos" && i + 1 < argc) {
            options.photos = argv[++i];
        } else if (arg == "--csv" && i + 1 < argc) {
            options.csv = argv[++i];
        } else if (arg == "--save" && i + 1 < argc) {
            options.save = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--margin" && i + 1 < argc) {
            options.margin = std::atoi(argv[++i]);
        } else if (arg == "--windows" && i + 1 < argc) {
            options.windows = argv[++i];
        } else if (arg == "--mark-utf8") {
            markUtf8 = true;
        } else if (arg == "--no-mark-utf8") {
            markUtf8 = false;
        } else if (arg == "--level" && i + 1 < argc && std::string_view("LMQH").find(argv[i + 1][0]) != std::string_view::npos &&
                   argv[i + 1][0] != '\0' && argv[i + 1][1] == '\0') {
            const char letter = argv[++i][0];
            level = letter == 'L' ? tarvo::qrcode::EcLevel::L
                    : letter == 'M' ? tarvo::qrcode::EcLevel::M
                    : letter == 'Q' ? tarvo::qrcode::EcLevel::Q
                                    : tarvo::qrcode::EcLevel::H;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--quick] [--photos DIR] [--csv FILE] [--save DIR] [--seed N] [--margin N] "
                         "[--windows EXE] [--mark-utf8 | --no-mark-utf8] [--level L|M|Q|H]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    // The Windows program is driven through the QR screen, which makes level H only.
    if (!options.windows.empty() && level != tarvo::qrcode::EcLevel::H) {
        std::fprintf(stderr, "--windows makes level H codes only (the QR screen's)\n");
        std::exit(2);
    }
    return options;
}

std::string slug(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// The generators a code comes from: Linux, Windows (when asked for), and the plain code.
enum Source { kLinux, kWindows, kPlain, kSources };
const char* const kSourceNames[kSources] = {"colour", "windows", "plain"};

/// [capture][decoder][source]
using Table = std::vector<std::vector<std::array<Tally, kSources>>>;

/// One table, a column per decoder, each "Linux | Windows | plain".
void printTable(const char* title, const std::vector<std::string>& names, const Table& table, bool windows) {
    const std::size_t nd = kDecoders.size();
    const int width = windows ? 26 : 18;
    std::printf("\n%s (colour%s | plain)\n%s", title, windows ? " | Windows colour" : "", pad("capture", 24).c_str());
    for (const auto& d : kDecoders) std::printf("%s", pad(d.name, static_cast<std::size_t>(width)).c_str());
    std::printf("all decoders\n");
    auto cell = [windows](const std::array<Tally, kSources>& t) {
        return t[kLinux].percent() + (windows ? " | " + t[kWindows].percent() : "") + " | " + t[kPlain].percent();
    };
    std::vector<std::array<Tally, kSources>> byDecoder(nd);
    std::array<Tally, kSources> overall;
    for (std::size_t ci = 0; ci < names.size(); ++ci) {
        std::printf("%s", pad(names[ci], 24).c_str());
        std::array<Tally, kSources> row;
        for (std::size_t di = 0; di < nd; ++di) {
            for (int k = 0; k < kSources; ++k) {
                row[k].merge(table[ci][di][k]);
                byDecoder[di][k].merge(table[ci][di][k]);
                overall[k].merge(table[ci][di][k]);
            }
            std::printf("%s", pad(cell(table[ci][di]), static_cast<std::size_t>(width)).c_str());
        }
        std::printf("%s\n", cell(row).c_str());
    }
    std::printf("%s", pad("overall", 24).c_str());
    for (std::size_t di = 0; di < nd; ++di) std::printf("%s", pad(cell(byDecoder[di]), static_cast<std::size_t>(width)).c_str());
    std::printf("%s\n", cell(overall).c_str());
}

/// The held-out figures of one generator against the targets, set against the plain code of the
/// same contents under the same draws: overall at most 1 point below the plain code's, every
/// (capture, decoder) cell at most 3 points below the plain code's, and the mean likeness at
/// least `likenessTarget`.
std::string verdict(const std::vector<std::string>& names, const Table& table, Source source, double likenessMean,
                    double likenessTarget) {
    Tally overall, plainOverall;
    std::size_t worstC = 0, worstD = 0, gapC = 0, gapD = 0;
    double worstGap = -1;
    for (std::size_t ci = 0; ci < names.size(); ++ci)
        for (std::size_t di = 0; di < kDecoders.size(); ++di) {
            const auto& t = table[ci][di];
            overall.merge(t[source]);
            plainOverall.merge(t[kPlain]);
            if (t[source].rate() < table[worstC][worstD][source].rate()) worstC = ci, worstD = di;
            const double gap = t[kPlain].rate() - t[source].rate();
            if (gap > worstGap) worstGap = gap, gapC = ci, gapD = di;
        }
    const double overallGap = plainOverall.rate() - overall.rate();
    // A hair of slack for the printed rounding: 3.0 printed must not fail as 3.0000001.
    const bool ok = overallGap <= 0.01 + 1e-9 && worstGap <= 0.03 + 1e-9 && likenessMean >= likenessTarget;
    char text[640];
    std::snprintf(text, sizeof text,
                  "%s: overall %s against plain %s (%.1f points below, target 1), weakest cell %s %s %s, widest gap "
                  "to plain %.1f points at %s %s (target 3), likeness %.4f (target %.2f): %s",
                  source == kLinux ? "Linux" : "Windows", overall.percent().c_str(), plainOverall.percent().c_str(),
                  100 * overallGap, table[worstC][worstD][source].percent().c_str(), kDecoders[worstD].name.c_str(),
                  names[worstC].c_str(), 100 * worstGap, kDecoders[gapD].name.c_str(), names[gapC].c_str(), likenessMean,
                  likenessTarget, ok ? "all met" : "NOT all met");
    return text;
}

int study(const Options& options) {
    std::vector<Picture> pics = pictures();
    std::vector<Content> texts = contents();
    if (options.quick) {
        pics = {pics[0], pics[2], pics[4], pics[8]};
        texts = {texts[0], texts[2]};
    }
    if (!options.photos.empty()) {
        std::vector<Picture> taken = photos(options.photos);
        if (options.quick && taken.size() > 2) taken.resize(2);
        pics.insert(pics.end(), taken.begin(), taken.end());
    }
    const std::vector<Condition> conds = conditions();
    const std::vector<HeldOut> held = heldOut();
    const int draws = options.quick ? 2 : 4;  // held-out captures of each kind per code
    const bool windows = !options.windows.empty();
    const std::size_t nd = kDecoders.size(), nc = conds.size(), nh = held.size();
    std::vector<std::string> condNames, heldNames;
    for (const auto& c : conds) condNames.push_back(c.name);
    for (const auto& h : held) heldNames.push_back(h.name);

    // A folder of its own, so that two studies may run at once; gone at the end.
    const fs::path dir = fs::temp_directory_path() / ("tarvo_qr_scan-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    struct Remove {
        fs::path dir;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } remove{dir};
    if (!options.save.empty()) fs::create_directories(options.save);
    std::ofstream csv;
    if (!options.csv.empty()) {
        csv.open(options.csv);
        if (!csv) {
            std::fprintf(stderr, "cannot write %s\n", options.csv.c_str());
            return 1;
        }
        csv << "picture,content,family,capture,draw,decoder,colour,windows,plain\n";
    }

    Table own(nc, std::vector<std::array<Tally, kSources>>(nd)), heldTable(nh, std::vector<std::array<Tally, kSources>>(nd));
    std::vector<std::array<Tally, kSources>> byContent(texts.size()), byPicture(pics.size());
    std::vector<std::array<std::vector<double>, kSources>> likenessOf(pics.size());
    std::vector<double> generationMs;
    int failedToMake = 0, windowsFailed = 0;

    std::printf("colour QR read-rate study: %zu pictures x %zu contents; own captures %zu, held-out %zu kinds x %d "
                "draws (seed %llu); %zu decoders%s%s\n",
                pics.size(), texts.size(), nc, nh, draws, static_cast<unsigned long long>(options.seed), nd,
                windows ? "; Windows generator under Wine" : "", options.quick ? " (quick)" : "");
    if (options.margin >= 0) std::printf("generator's starting margin: %d\n", options.margin);
    std::printf("error-correction level %s (colour and plain codes)\n", tarvo::qrcode::levelName(level));
    std::fflush(stdout);

    // Reads every source's capture with every decoder into the table.
    auto readAll = [&](const std::array<cv::Mat, kSources>& shots, const std::string& words, std::array<Tally, kSources>* row,
                       std::size_t pi, std::size_t ti, const char* family, const std::string& capture, int draw) {
        for (std::size_t di = 0; di < nd; ++di) {
            bool ok[kSources] = {};
            for (int k = 0; k < kSources; ++k) {
                if (k == kWindows && !windows) continue;
                ok[k] = !shots[k].empty() && kDecoders[di].reads(shots[k], words);
                row[di][k].add(ok[k]);
                byContent[ti][k].add(ok[k]);
                byPicture[pi][k].add(ok[k]);
            }
            if (csv.is_open())
                csv << '"' << pics[pi].name << "\",\"" << texts[ti].name << "\"," << family << ",\"" << capture << "\","
                    << draw << ',' << kDecoders[di].name << ',' << ok[kLinux] << ',' << ok[kWindows] << ',' << ok[kPlain]
                    << '\n';
        }
    };

    for (std::size_t pi = 0; pi < pics.size(); ++pi) {
        const fs::path file = dir / (slug(pics[pi].name) + ".png");
        const cv::Mat drawn = pics[pi].draw();
        if (drawn.empty()) {
            std::fprintf(stderr, "cannot read the picture %s: left out\n", pics[pi].name.c_str());
            continue;
        }
        if (!cv::imwrite(file.string(), drawn)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            return 1;
        }
        const std::optional<cv::Mat> picture = readAsGenerator(file);
        if (!picture) {
            std::fprintf(stderr, "cannot read back %s\n", file.string().c_str());
            return 1;
        }
        for (std::size_t ti = 0; ti < texts.size(); ++ti) {
            const std::string& words = texts[ti].words;
            std::string error;
            const std::clock_t started = std::clock();
            std::array<std::optional<Code>, kSources> codes;
            codes[kLinux] = makeColourCode(words, file, options.margin, &error);
            generationMs.push_back(1000.0 * static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC);
            if (!codes[kLinux]) {
                ++failedToMake;
                std::fprintf(stderr, "no code for %s / %s: %s\n", pics[pi].name.c_str(), texts[ti].name.c_str(),
                             error.c_str());
            }
            if (windows) {
                codes[kWindows] = makeWindowsCode(options.windows, words, file, dir / "windows");
                if (!codes[kWindows]) {
                    ++windowsFailed;
                    std::fprintf(stderr, "no Windows code for %s / %s\n", pics[pi].name.c_str(), texts[ti].name.c_str());
                }
            }
            codes[kPlain] = makePlainCode(words, codes[kLinux] ? codes[kLinux]->modulePixels : 10);
            if (!codes[kPlain]) {
                std::fprintf(stderr, "qrencode failed on %s\n", texts[ti].name.c_str());
                return 1;
            }
            for (int k = 0; k < kSources; ++k)
                if (codes[k]) likenessOf[pi][k].push_back(likeness(*codes[k], *picture));

            const std::string stem = options.save.empty() ? std::string()
                                                          : options.save + "/" + slug(pics[pi].name) + "-" + slug(texts[ti].name);
            for (std::size_t ci = 0; ci < nc; ++ci) {
                const std::uint64_t seed = 1000003ULL * pi + 1009ULL * ti + ci;
                std::array<cv::Mat, kSources> shots;
                for (int k = 0; k < kSources; ++k)
                    if (codes[k]) shots[k] = conds[ci].capture(*codes[k], seed);
                if (!stem.empty() && !shots[kLinux].empty())
                    cv::imwrite(stem + "-" + slug(conds[ci].name) + "-colour.png", shots[kLinux]);
                readAll(shots, words, own[ci].data(), pi, ti, "own", conds[ci].name, 0);
            }
            for (std::size_t hi = 0; hi < nh; ++hi)
                for (int draw = 0; draw < draws; ++draw) {
                    std::array<cv::Mat, kSources> shots;
                    for (int k = 0; k < kSources; ++k) {
                        if (!codes[k]) continue;
                        // The same draw for every source: colour and plain meet the same camera.
                        cv::RNG rng(options.seed * 0x9E3779B97F4A7C15ULL + 7919ULL * pi + 104729ULL * ti + 131ULL * hi +
                                    static_cast<std::uint64_t>(draw) + 1);
                        shots[k] = held[hi].capture(*codes[k], rng);
                    }
                    if (!stem.empty() && !shots[kLinux].empty())
                        cv::imwrite(stem + "-held-" + slug(held[hi].name) + "-" + std::to_string(draw) + "-colour.png",
                                    shots[kLinux]);
                    readAll(shots, words, heldTable[hi].data(), pi, ti, "held-out", held[hi].name, draw);
                }
        }
        std::fprintf(stderr, "  %s done\n", pics[pi].name.c_str());
    }

    printTable("generator's own family: read rate", condNames, own, windows);
    printTable("held-out family: read rate", heldNames, heldTable, windows);

    std::printf("\nread rate by content (all captures and decoders; colour%s | plain)\n", windows ? " | Windows" : "");
    for (std::size_t ti = 0; ti < texts.size(); ++ti)
        std::printf("  %s%s%s | %s   (%zu bytes)\n", pad(texts[ti].name, 20).c_str(), byContent[ti][kLinux].percent().c_str(),
                    windows ? (" | " + byContent[ti][kWindows].percent()).c_str() : "", byContent[ti][kPlain].percent().c_str(),
                    texts[ti].words.size());

    std::printf("\npicture likeness (SSIM, mean over contents) and read rate by picture\n");
    std::printf("  %s%s%s%s%s\n", pad("picture", 26).c_str(), pad("colour", 9).c_str(), windows ? pad("Windows", 9).c_str() : "",
                pad("plain", 9).c_str(), "colour read | plain read");
    std::array<std::vector<double>, kSources> all;
    for (std::size_t pi = 0; pi < pics.size(); ++pi) {
        std::string numbers;
        for (int k = 0; k < kSources; ++k) {
            if (k == kWindows && !windows) continue;
            char one[16] = "-";
            if (!likenessOf[pi][k].empty()) std::snprintf(one, sizeof one, "%.3f", mean(likenessOf[pi][k]));
            numbers += pad(one, 9);
            all[k].insert(all[k].end(), likenessOf[pi][k].begin(), likenessOf[pi][k].end());
        }
        std::printf("  %s%s%s | %s\n", pad(pics[pi].name, 26).c_str(), numbers.c_str(), byPicture[pi][kLinux].percent().c_str(),
                    byPicture[pi][kPlain].percent().c_str());
    }
    // One more place in the mean: a target such as 0.55 must not pass on 0.5496 printed as 0.550.
    std::printf("  %s%-9.4f", pad("mean", 26).c_str(), mean(all[kLinux]));
    if (windows) std::printf("%-9.4f", mean(all[kWindows]));
    std::printf("%-9.4f\n", mean(all[kPlain]));

    if (generationMs.empty()) {
        std::fprintf(stderr, "no picture could be read\n");
        return 1;
    }
    std::printf("\ngeneration (CPU time of one colour code, picture read included): median %.0f ms, mean %.0f ms, "
                "max %.0f ms over %zu codes",
                median(generationMs), mean(generationMs), *std::max_element(generationMs.begin(), generationMs.end()),
                generationMs.size());
    std::printf("; rounds: mean %.2f, max %d; %d fell back to the plain code",
                roundsTaken.empty() ? 0.0 : std::accumulate(roundsTaken.begin(), roundsTaken.end(), 0.0) / static_cast<double>(roundsTaken.size()),
                roundsTaken.empty() ? 0 : *std::max_element(roundsTaken.begin(), roundsTaken.end()), plainMade);
    if (failedToMake) std::printf("; %d refused by the generator (counted as unread)", failedToMake);
    if (windowsFailed) std::printf("; %d not made by the Windows program (counted as unread)", windowsFailed);
    std::printf("\n");

    // Plain codes at full size read everywhere; if not, a decoder is wired wrongly and its figures mislead.
    for (std::size_t di = 0; di < nd; ++di)
        if (own[0][di][kPlain].reads != own[0][di][kPlain].tries)
            std::printf("warning: %s misses plain codes at full size: its figures are not to be trusted\n",
                        kDecoders[di].name.c_str());

    // Last: the held-out figures against the targets.
    std::printf("\nheld-out against targets: %s", verdict(heldNames, heldTable, kLinux, mean(all[kLinux]), 0.55).c_str());
    if (windows) std::printf("; %s", verdict(heldNames, heldTable, kWindows, mean(all[kWindows]), 0.53).c_str());
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return study(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "study failed: %s\n", e.what());
        return 1;
    }
}
