#include "picture/png_write.h"

#include "picture/png_quiet.h"
#include "files/utf8_path.h"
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

namespace tarvo::picture {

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
    const std::string name = files::shown(path);
    switch (checked.target.kind) {
        case OutputKind::New:
        case OutputKind::Regular: {
            // A new file is the one proof that the folder takes one (permissions, a read-only
            // mount): the temporary file, opened and gone again.
            const platform::OutputStream probe(checked.target);
            if (probe.failedToOpen()) {
                const auto folder = checked.target.file.parent_path();
                return failure("无法写入输出文件夹：" + (folder.empty() ? std::string("当前目录") : files::shown(folder)));
            }
            return checked;
        }
        case OutputKind::WriteThrough:
        case OutputKind::StandardOutput: return checked;
        case OutputKind::NoFolder:
            if (missing == MissingFolder::Make) {
                checked.target.kind = OutputKind::New;
                checked.target.file = path;
                checked.makeFolder = true;
                return checked;
            }
            return failure("输出文件夹不存在：" + files::shown(checked.target.file));
        case OutputKind::Folder: return failure("输出文件是一个文件夹：" + name);
        // Replacing it would drop the protection its owner gave it.
        case OutputKind::ReadOnly: return failure("输出文件是只读的：" + name);
        case OutputKind::LinkLoop: return failure("输出文件的符号链接形成循环：" + name);
        case OutputKind::Console: return failure("输出文件是终端，不写入图片：" + name + "；请重定向到文件或管道");
        case OutputKind::Unusable: break;
    }
    return failure("无法使用输出文件：" + name);
}

/// A stream buffer that hands its bytes on to an output being written, a chunk at a time.
class OutputBuffer final : public std::streambuf {
public:
    explicit OutputBuffer(platform::OutputStream& out) : out_(out), buffer_(64 * 1024) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    int overflow(int c) override {
        if (!push()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return push() ? 0 : -1; }

private:
    bool push() {
        const std::string_view bytes(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return bytes.empty() || out_.write(bytes);
    }
    platform::OutputStream& out_;
    std::vector<char> buffer_;
};

Result<void> writeImageFile(const CheckedOutput& output, const std::function<Result<void>(std::ostream&)>& fill) {
    namespace fs = std::filesystem;
    const fs::path folder = output.target.file.parent_path();
    const std::string where = folder.empty() ? std::string("当前目录") : files::shown(folder);
    if (output.makeFolder && !folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return failure("无法创建输出文件夹：" + where);
    }
    const auto named = [&](platform::WriteStep step) -> Result<void> {
        switch (step) {
            case platform::WriteStep::Temporary: return failure("无法写入输出文件夹：" + where);
            case platform::WriteStep::Write:
                if (output.target.kind == platform::OutputKind::New || output.target.kind == platform::OutputKind::Regular)
                    return failure("无法写入输出文件夹（磁盘已满或没有权限？）：" + where);
                return failure("无法写入输出文件：" + files::shown(output.target.file));
            case platform::WriteStep::Replace: return failure("无法保存图片：" + files::shown(output.target.file));
            case platform::WriteStep::Open: break;
        }
        return failure("无法打开输出文件：" + files::shown(output.target.file));
    };
    // Written as it is made: a long animation costs no more memory than a frame. Until finish()
    // the bytes sit in a temporary file, which goes when anything fails or the program is ended.
    platform::OutputStream file(output.target);
    if (const auto failed = file.failedToOpen()) return named(*failed);
    OutputBuffer buffer(file);
    std::ostream out(&buffer);
    if (auto filled = fill(out); !filled) return filled;
    out.flush();
    if (!out) return named(platform::WriteStep::Write);
    if (const auto failed = file.finish()) return named(*failed);
    return {};
}

Result<void> writeImageFile(const std::filesystem::path& path, const std::function<Result<void>(std::ostream&)>& fill,
                            MissingFolder missing) {
    const auto checked = checkOutput(path, missing);
    if (!checked) return failure(checked.error());
    return writeImageFile(*checked, fill);
}

Result<void> writePng(const CheckedOutput& output, const RgbImage& image) {
    return writeImageFile(output, [&image](std::ostream& out) -> Result<void> {
        if (!writePngTo(&out, image)) return failure("无法生成PNG图片");
        return {};
    });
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

}  // namespace tarvo::picture
