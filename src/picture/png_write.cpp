#include "picture/png_write.h"

#include "picture/png_quiet.h"
#include "picture/utf8_path.h"
#include "platform/output_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <fstream>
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

}  // namespace

Result<CheckedOutput> checkOutput(const std::filesystem::path& path, MissingFolder missing) {
    using platform::OutputKind;
    CheckedOutput checked{platform::examineOutput(path), false};
    const std::string name = shown(path);
    switch (checked.target.kind) {
        case OutputKind::New:
        case OutputKind::Regular:
        case OutputKind::WriteThrough:
        case OutputKind::StandardOutput: return checked;
        case OutputKind::NoFolder:
            if (missing == MissingFolder::Make) {
                checked.target.kind = OutputKind::New;
                checked.target.file = path;
                checked.makeFolder = true;
                return checked;
            }
            return failure("输出文件夹不存在：" + shown(checked.target.file));
        case OutputKind::Folder: return failure("输出文件是一个文件夹：" + name);
        // Replacing it would drop the protection its owner gave it.
        case OutputKind::ReadOnly: return failure("输出文件是只读的：" + name);
        case OutputKind::LinkLoop: return failure("输出文件的符号链接形成循环：" + name);
        case OutputKind::Console: return failure("输出文件是终端，不写入PNG图片：" + name + "；请重定向到文件或管道");
        case OutputKind::Unusable: break;
    }
    return failure("无法使用输出文件：" + name);
}

Result<void> writePng(const CheckedOutput& output, const RgbImage& image) {
    namespace fs = std::filesystem;
    const fs::path folder = output.target.file.parent_path();
    const std::string where = folder.empty() ? std::string("当前目录") : shown(folder);
    if (output.makeFolder && !folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return failure("无法创建输出文件夹：" + where);
    }
    std::ostringstream out(std::ios::binary);
    if (!writePngTo(&out, image)) return failure("无法生成PNG图片");
    const std::string bytes = std::move(out).str();
    const auto failed = platform::writeOutput(output.target, bytes);
    if (!failed) return {};
    switch (*failed) {
        case platform::WriteStep::Temporary: return failure("无法写入输出文件夹：" + where);
        case platform::WriteStep::Write:
            if (output.target.kind == platform::OutputKind::New || output.target.kind == platform::OutputKind::Regular)
                return failure("无法写入输出文件夹（磁盘已满或没有权限？）：" + where);
            return failure("无法写入输出文件：" + shown(output.target.file));
        case platform::WriteStep::Replace: return failure("无法保存图片：" + shown(output.target.file));
        case platform::WriteStep::Open: break;
    }
    return failure("无法打开输出文件：" + shown(output.target.file));
}

Result<void> writePng(const std::filesystem::path& path, const RgbImage& image, MissingFolder missing) {
    const auto checked = checkOutput(path, missing);
    if (!checked) return failure(checked.error());
    return writePng(*checked, image);
}

Result<std::string> encodePng(const RgbImage& image) {
    std::ostringstream out(std::ios::binary);
    if (!writePngTo(&out, image)) return failure("无法生成PNG图片");
    return std::move(out).str();
}

}  // namespace tarvo::qrgen
