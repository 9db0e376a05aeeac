#include "picture/png_write.h"

#include "picture/png_quiet.h"
#include "files/utf8_path.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

namespace tarvo::qrgen {

namespace {

// libpng reports errors by longjmp. The function that calls setjmp below holds no object with a
// destructor, so the jump never skips one; every buffer belongs to the caller.

void writeToStream(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (!*out) png_error(png, "write failed");
}

void flushStream(png_structp png) { static_cast<std::ostream*>(png_get_io_ptr(png))->flush(); }

bool writeAll(png_structp png, png_infop info, std::ostream* out, const RgbImage* image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, writeToStream, flushStream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Runs of one colour make most of the image. Run-length matching with the cheap filters is
    // about five times faster than zlib's default search, for files only a few per cent larger.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    png_write_rows(png, rows, static_cast<png_uint_32>(image->height));
    png_write_end(png, info);
    return true;
}

/// Writes the whole PNG to the stream; false when libpng or the stream failed.
bool writePngTo(std::ostream* out, const RgbImage& image) {
    PngHandles<PngIo::Write> handles;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.at(0, y));
    return handles.png && handles.info && writeAll(handles.png, handles.info, out, &image, rows.data());
}

std::string uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto v = engine();
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

}  // namespace

Result<void> writePng(const std::filesystem::path& path, const RgbImage& image) {
    return writeImageFile(path, [&image](std::ostream& out) -> Result<void> {
        if (!writePngTo(&out, image)) return failure("无法生成PNG图片");
        return {};
    });
}

Result<void> writeImageFile(const std::filesystem::path& path, const std::function<Result<void>(std::ostream&)>& fill) {
    namespace fs = std::filesystem;
    const fs::path folder = path.parent_path();
    const std::string where = folder.empty() ? std::string("当前目录") : shown(folder);
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return failure("无法创建输出文件夹：" + where);
    }
    // Same folder, so the rename never crosses file systems.
    fs::path temp = path;
    temp += fs::path("." + uniqueSuffix() + ".tmp");

    bool written = false;
    Result<void> filled;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return failure("无法写入输出文件夹：" + where);
        try {
            filled = fill(out);
        } catch (...) {
            out.close();
            fs::remove(temp, ec);  // nothing half-written is left behind
            throw;
        }
        written = !out.fail();
        out.close();
        written = written && !out.fail();
    }
    if (!written || !filled) {
        fs::remove(temp, ec);
        if (written) return filled;
        return failure("无法写入输出文件夹（磁盘已满或没有权限？）：" + where);
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return failure("无法保存图片：" + shown(path));
    }
    return {};
}

Result<void> checkOutput(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const fs::path folder = path.parent_path();
    const std::string where = folder.empty() ? std::string("当前目录") : shown(folder);
    std::error_code ec;
    if (fs::is_directory(path, ec)) return failure("无法保存图片：" + shown(path) + " 是文件夹");
    // The part of the folder that is there already: the rest is made as the image is written.
    fs::path there = folder.empty() ? fs::path(".") : folder;
    while (!fs::exists(there, ec)) {
        const fs::path up = there.parent_path();
        if (up.empty() || up == there) {
            there = up.empty() ? fs::path(".") : up;
            break;
        }
        there = up;
    }
    if (!fs::is_directory(there, ec)) return failure("无法创建输出文件夹：" + where);
    if (there != (folder.empty() ? fs::path(".") : folder)) return {};
    // A new file is the one proof that the folder takes one (permissions, a read-only mount).
    fs::path probe = path;
    probe += fs::path("." + uniqueSuffix() + ".tmp");
    bool opened = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        opened = static_cast<bool>(out);
    }
    fs::remove(probe, ec);
    if (!opened) return failure("无法写入输出文件夹：" + where);
    return {};
}

Result<std::string> encodePng(const RgbImage& image) {
    std::ostringstream out(std::ios::binary);
    if (!writePngTo(&out, image)) return failure("无法生成PNG图片");
    return std::move(out).str();
}

}  // namespace tarvo::qrgen
