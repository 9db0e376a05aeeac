/*
 * Turns a path, a span of bytes or an open source into rows of RGB pixels pushed to a RowSink.
 * Unless the caller names the format, the first bytes are matched against a table of signatures,
 * the source is rewound and the reader in the matching row takes over. Opening by path first
 * refuses unusable names and anything that is not a regular file, each with its own message.
 * Between the sources and the format table stand the helpers for the readers: size limits, a
 * canvas that averages blocks of pixels, a sink that turns pictures upright, and blending over
 * white. The canvas and the turning sink both gather rows first and need a closing call, deliver
 * or finish, before the target sees a gathered picture.
 */
#include "picture/picture_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "picture/picture_readers.h"
#include "files/utf8_path.h"

namespace tarvo::picture {

// --- sources ---

FileSource::FileSource(const std::filesystem::path& path) {
    // A constructor cannot return a failure, so the refusal is kept beside the file; whoever
    // builds a FileSource must ask for it before reading, as openNamed does.
    files::OpenedFile opened = files::openRegularFile(path);
    file_ = std::move(opened.file);
    refusal_ = opened.refusal;
}

std::size_t FileSource::read(void* buffer, std::size_t n) { return file_.read(buffer, n); }

Result<void> FileSource::seek(std::uint64_t offset) { return file_.seek(offset); }

// Gives what is left when less than n remains: with 10 bytes and at_ at 8, a request for 4 returns
// 2 and the next returns 0. The subtraction cannot wrap, because at_ grows only by what was copied
// and seek refuses to pass the end.
std::size_t MemorySource::read(void* buffer, std::size_t n) {
    const std::size_t got = std::min(n, bytes_.size() - at_);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (got) std::memcpy(buffer, bytes_.data() + at_, got);
    at_ += got;
    return got;
}

Result<void> MemorySource::seek(std::uint64_t offset) {
    // An offset equal to the size is accepted; the next read then returns 0.
    if (offset > bytes_.size()) return failure("读取位置超出数据末尾");
    at_ = static_cast<std::size_t>(offset);
    return {};
}

// --- shared by the readers ---

Result<void> pictureSizeAllowed(std::uint64_t width, std::uint64_t height) {
    // Divides instead of multiplying, since the product of two 64-bit sizes could wrap and look
    // small. With a limit of 100 and a width of 30, 100 / 30 is 3, so a height of 3 passes and 4
    // is refused. A zero width skips the division and passes, so a reader has to refuse empty
    // pictures itself.
    if (width != 0 && height > kMaxPicturePixels / width)
        return failure("图片太大（" + std::to_string(width) + "×" + std::to_string(height) + "）：最多支持" +
                       std::to_string(kMaxPicturePixels / 10'000) + "万像素，请先缩小图片");
    if (width > kMaxPictureWidth)
        return failure("图片太大（" + std::to_string(width) + "×" + std::to_string(height) + "）：每行最多支持" +
                       std::to_string(kMaxPictureWidth / 10'000) + "万像素，请先缩小图片");
    return {};
}

// Rounds down, so that the shorter side does not fall below wantedSide: 3000×4000 with 700 wanted
// gives 4, which leaves 750. A picture already smaller than wanted divides to 0 and is raised to
// 1; a wantedSide of 0 or less asks for full size.
int shrinkFactor(std::uint64_t width, std::uint64_t height, int wantedSide) {
    if (wantedSide <= 0) return 1;
    const std::uint64_t shorter = std::min(width, height);
    return static_cast<int>(std::max<std::uint64_t>(1, shorter / static_cast<std::uint64_t>(wantedSide)));
}

namespace {

// The canvas holds at most this many shrunk pixels (12 bytes each while summing), however long
// and thin the picture: such a picture is shrunk more than asked.
constexpr std::uint64_t kMaxCanvasPixels = 2'000'000;

// Returns the given factor if its canvas fits, otherwise the smallest larger one that does. Cells
// are counted rounded up, as the canvas allocates them: 3,000,000×1 at factor 1 is too many, at
// factor 2 it is 1,500,000, so 2 is returned.
int boundedFactor(int width, int height, int factor) {
    auto cells = [&](std::uint64_t f) {
        return ((static_cast<std::uint64_t>(width) + f - 1) / f) * ((static_cast<std::uint64_t>(height) + f - 1) / f);
    };
    std::uint64_t f = static_cast<std::uint64_t>(std::max(1, factor));
    if (cells(f) <= kMaxCanvasPixels) return static_cast<int>(f);
    std::uint64_t low = f, high = static_cast<std::uint64_t>(std::max({width, height, 1}));
    // Throughout the search low gives too many cells and high fits. The count never rises as the
    // factor grows, so once the two are neighbours high is the smallest factor that fits.
    while (low + 1 < high) {  // cells(high) is at most 1
        const std::uint64_t mid = low + (high - low) / 2;
        (cells(mid) <= kMaxCanvasPixels ? high : low) = mid;
    }
    return static_cast<int>(high);
}

}  // namespace

// The output size is computed from factor_, so the class must declare factor_ before outWidth_ and
// outHeight_: members are initialised in the order of declaration. Sizes round up, so a width of
// 10 at factor 4 gives three cells covering 4, 4 and 2 pixels.
ShrinkCanvas::ShrinkCanvas(int width, int height, int factor)
    : width_(width),
      height_(height),
      factor_(boundedFactor(width, height, factor)),
      outWidth_((width + factor_ - 1) / factor_),
      outHeight_((height + factor_ - 1) / factor_) {
    // Only one of the two buffers is filled, chosen by factor_, and add and deliver must make the
    // same choice. Unshrunk pixels that never arrive stay white.
    const std::size_t cells = static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(outHeight_) * 3;
    if (factor_ == 1)
        bytes_.assign(cells, 255);
    else
        sums_.assign(cells, 0);
}

// Adds count pixels of source row y, the first at x0 and the others step apart, so a row may come
// in pieces: x0 = 4 with step 8 fills columns 4, 12, 20 and so on. Rows outside the picture and
// pixels past the right edge are dropped; x0 must not be negative and step must be positive.
void ShrinkCanvas::add(int y, int x0, int step, const std::uint8_t* rgb, int count) {
    if (y < 0 || y >= height_) return;
    const std::size_t rowStart = static_cast<std::size_t>(y / factor_) * static_cast<std::size_t>(outWidth_);
    for (int i = 0, x = x0; i < count && x < width_; ++i, x += step, rgb += 3) {
        const std::size_t at = (rowStart + static_cast<std::size_t>(x / factor_)) * 3;
        if (factor_ == 1) {
            std::memcpy(&bytes_[at], rgb, 3);
        } else {
            // Summing needs each source pixel exactly once, because deliver divides by the full
            // number of pixels in the block. At factor 1 a repeated pixel merely replaces the
            // earlier one.
            sums_[at] += rgb[0];
            sums_[at + 1] += rgb[1];
            sums_[at + 2] += rgb[2];
        }
    }
}

void ShrinkCanvas::deliver(RowSink& sink) const {
    sink.begin(outWidth_, outHeight_);
    if (factor_ == 1) {
        for (int y = 0; y < outHeight_; ++y)
            sink.row(y, bytes_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth_) * 3);
        return;
    }
    std::vector<std::uint8_t> line(static_cast<std::size_t>(outWidth_) * 3);
    for (int y = 0; y < outHeight_; ++y) {
        // The last row and column of blocks may be cut off by the picture's edge; dividing those
        // by factor_ squared would darken them. A height of 10 at factor 4 gives blocks of 4, 4
        // and 2 rows.
        const std::uint32_t rows = static_cast<std::uint32_t>(std::min(factor_, height_ - y * factor_));
        const std::uint32_t* sum = sums_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth_) * 3;
        for (int x = 0; x < outWidth_; ++x) {
            const std::uint32_t cols = static_cast<std::uint32_t>(std::min(factor_, width_ - x * factor_));
            // Adding n / 2 before dividing rounds to the nearest value: a sum of 1003 over 4
            // pixels gives 1005 / 4 = 251, where plain division would give 250.
            const std::uint32_t n = rows * cols;
            for (int c = 0; c < 3; ++c, ++sum)
                line[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (*sum + n / 2) / n));
        }
        // The same line buffer is refilled for the next row, so a sink that wants to keep the
        // pixels must copy them.
        sink.row(y, line.data());
    }
}

// Orientation 1 and values outside 1 to 8 go straight to the target. The others are held whole,
// since the first upright row may need the last stored row or a pixel from every one. The same
// test stands in row and finish and must stay the same in all three.
void OrientingSink::begin(int width, int height) {
    if (orientation_ <= 1 || orientation_ > 8)
        target_.begin(width, height);
    else
        held_.begin(width, height);
}

void OrientingSink::row(int y, const std::uint8_t* rgb) {
    if (orientation_ <= 1 || orientation_ > 8)
        target_.row(y, rgb);
    else
        held_.row(y, rgb);
}

// Must follow the last row: for a held picture the target has not even had its begin until now. A
// reader that fails earlier therefore leaves the target untouched in that case.
void OrientingSink::finish() {
    if (orientation_ <= 1 || orientation_ > 8) return;
    const RgbImage& in = held_.image;
    const int w = in.width, h = in.height;
    const bool swap = orientation_ >= 5;  // the stored rows are the upright picture's columns
    const int outW = swap ? h : w, outH = swap ? w : h;
    target_.begin(outW, outH);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(outW) * 3);
    for (int oy = 0; oy < outH; ++oy) {
        for (int ox = 0; ox < outW; ++ox) {
            // The stored pixel that shows at (ox, oy) once the picture is upright.
            int sx = ox, sy = oy;
            // Example for 6 with a stored picture 4 wide and 3 high, so 3 wide and 4 high upright:
            // (0, 0) comes from stored (0, 2) and (2, 0) from stored (0, 0). The left column, read
            // upwards, becomes the top row.
            switch (orientation_) {
                case 2: sx = w - 1 - ox; break;
                case 3: sx = w - 1 - ox; sy = h - 1 - oy; break;
                case 4: sy = h - 1 - oy; break;
                case 5: sx = oy; sy = ox; break;
                case 6: sx = oy; sy = h - 1 - ox; break;
                case 7: sx = w - 1 - oy; sy = h - 1 - ox; break;
                case 8: sx = w - 1 - oy; sy = ox; break;
                default: break;
            }
            std::memcpy(&line[static_cast<std::size_t>(ox) * 3], in.at(sx, sy), 3);
        }
        target_.row(oy, line.data());
    }
    // Frees the held pixels now instead of when the sink is destroyed.
    held_.image = RgbImage();
}

void rgbaOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3)
        for (int c = 0; c < 3; ++c) rgb[c] = overWhite(rgba[c], rgba[3]);
}

// For colours already multiplied by alpha, where only the white share is still to be added: 128,
// 0, 0 with alpha 128 leaves 127 of white and gives 255, 127, 127. A colour larger than its alpha
// would pass 255, such as 200 with alpha 100, and is capped.
void premultipliedOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        // Colour plus the white that shows through.
        const unsigned clear = 255u - rgba[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = rgba[c] + clear;
            rgb[c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// --- telling the formats apart ---

namespace {

// At most one of the two is set; neither means the content was not recognised.
struct Sniffed {
    std::optional<PictureFormat> format;
    const char* unsupported = nullptr;  // a known format this program does not read
};

// The length is checked before comparing, so a head that is too short simply does not match.
bool startsWith(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0) {
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

// ISO base media files (HEIF, AVIF, but also MP4 films) name their brands in the first box.
const char* isoBrand(std::span<const std::uint8_t> head) {
    if (!startsWith(head, "ftyp", 4)) return nullptr;
    // The box size is big-endian and is cut to the bytes at hand. A size of 24 puts brands at 8,
    // 16 and 20; a size below 12 leaves none to look at.
    const std::size_t boxSize = std::min<std::size_t>(
        head.size(), static_cast<std::size_t>(head[0]) << 24 | static_cast<std::size_t>(head[1]) << 16 |
                         static_cast<std::size_t>(head[2]) << 8 | head[3]);
    bool heic = false, heif = false;
    // Major brand at 8, minor version at 12, compatible brands from 16.
    for (std::size_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
        // Returns at once, even after a general brand such as mif1, which AVIF files commonly list
        // as well.
        if (brand == "avif" || brand == "avis") return "AVIF";
        if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" || brand == "heim" ||
            brand == "heis")
            heic = true;
        if (brand == "mif1" || brand == "msf1") heif = true;
    }
    // The more specific name wins: a file with mif1 as its major brand and heic among the
    // compatible ones is called HEIC.
    if (heic) return "HEIC";
    if (heif) return "HEIF";
    return nullptr;
}

bool looksLikeSvg(std::span<const std::uint8_t> head) {
    std::size_t at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
    if (at >= head.size() || head[at] != '<') return false;
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    // The tag may stand anywhere in the head, since an XML declaration or a comment can come
    // before it.
    return text.find("<svg") != std::string_view::npos;
}

bool isBmp(std::span<const std::uint8_t> head) {
    // 18 bytes are the 14-byte file header and the four bytes of the size read below.
    if (!startsWith(head, "BM") || head.size() < 18) return false;
    // The info header's size tells the real ones from other files that start with "BM".
    const std::uint32_t header = le32(head.data() + 14);
    return header == 12 || header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
           header == 108 || header == 124;
}

/// A format read: what it is, how its files start, its reader and its name in messages. A new
/// format is a row here and its reader's file.
struct FormatRow {
    PictureFormat format;
    // Called with heads of any length, down to a few bytes, so each test must check the length
    // itself.
    bool (*signature)(std::span<const std::uint8_t> head);
    Result<void> (*read)(ByteSource& source, RowSink& sink, const PictureRequest& request);
    const char* name;
};

// The order of the rows is both the order of testing, where the first match wins, and the order in
// which messages list the formats.
constexpr FormatRow kFormats[] = {
    {PictureFormat::Png, [](std::span<const std::uint8_t> h) { return startsWith(h, "\x89PNG\r\n\x1a\n"); },
     readPngPicture, "PNG"},
    {PictureFormat::Jpeg, [](std::span<const std::uint8_t> h) { return startsWith(h, "\xFF\xD8\xFF"); }, readJpegPicture,
     "JPG"},
    {PictureFormat::Gif, [](std::span<const std::uint8_t> h) { return startsWith(h, "GIF87a") || startsWith(h, "GIF89a"); },
     readGifPicture, "GIF"},
    {PictureFormat::Bmp, isBmp, readBmpPicture, "BMP"},
    {PictureFormat::Webp, [](std::span<const std::uint8_t> h) { return startsWith(h, "RIFF") && startsWith(h, "WEBP", 8); },
     readWebpPicture, "WebP"},
};

/// The formats read, as the messages list them: "PNG、JPG、GIF、BMP、WebP".
std::string formatList() {
    std::string list;
    for (const FormatRow& row : kFormats) list += (list.empty() ? "" : "、") + std::string(row.name);
    return list;
}

std::string notAPicture(const std::string& name) {
    return "不是支持的图片格式（支持" + formatList() + "）：" + name;
}

// Formats with a reader are tried first, then known ones without, and the loosest test, the text
// search for SVG, comes last.
Sniffed sniff(std::span<const std::uint8_t> head) {
    for (const FormatRow& row : kFormats)
        if (row.signature(head)) return {row.format};
    if (const char* brand = isoBrand(head)) return {std::nullopt, brand};
    // The explicit length is needed: a view made from the bare literal would end at the NUL and
    // compare fewer bytes.
    if (startsWith(head, std::string_view("II*\0", 4)) || startsWith(head, std::string_view("MM\0*", 4)) ||
        startsWith(head, std::string_view("II+\0", 4)) || startsWith(head, std::string_view("MM\0+", 4)))
        return {std::nullopt, "TIFF"};
    if (startsWith(head, "%PDF-")) return {std::nullopt, "PDF"};
    if (looksLikeSvg(head)) return {std::nullopt, "SVG"};
    return {};
}

// Trusts the caller's format without looking at the signature, and fails for a format that has no
// row.
Result<void> readAs(PictureFormat format, ByteSource& source, RowSink& sink, const PictureRequest& request) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.read(source, sink, request);
    return failure(notAPicture(request.name));
}

Result<void> readFrom(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    std::array<std::uint8_t, 512> buffer{};
    const std::size_t got = source.read(buffer.data(), buffer.size());
    // The reader expects the file from its first byte, so the bytes used for recognition have to
    // be given back.
    if (!source.seek(0)) return failure("无法读取图片：" + request.name);
    if (got == 0) return failure("图片是空文件：" + request.name);
    const Sniffed found = sniff(std::span<const std::uint8_t>(buffer.data(), got));
    if (found.format) return readAs(*found.format, source, sink, request);
    if (found.unsupported)
        return failure(std::string("暂不支持") + found.unsupported + "格式的图片，请先另存为JPG或PNG");
    return failure(notAPicture(request.name));
}

/// The picture file opened for reading, or why it cannot be.
Result<std::unique_ptr<FileSource>> openNamed(const std::filesystem::path& path, const std::string& name) {
    if (path.empty()) return failure("没有输入图片路径");
    // Opened first: a device such as NUL on Windows is not seen by a status query.
    auto source = std::make_unique<FileSource>(path);
    if (const auto refused = source->refusal()) {
        switch (*refused) {
            case files::FileRefusal::Directory: return failure("无法读取图片（这是一个文件夹）：" + name);
            // A FIFO would wait for a writer forever, a device never ends.
            case files::FileRefusal::NotRegular: return failure("无法读取图片（不是普通文件）：" + name);
            case files::FileRefusal::Missing: return failure("找不到图片：" + name);
            case files::FileRefusal::LinkLoop: return failure("无法读取图片（符号链接形成循环）：" + name);
            // Leaves the switch for the general message below.
            case files::FileRefusal::Unreadable: break;
        }
        return failure("无法读取图片：" + name);
    }
    return source;
}

Result<void> readNamed(const std::filesystem::path& path, const std::string& name, RowSink& sink, int wantedSide) {
    auto source = openNamed(path, name);
    if (!source) return failure(source.error());
    return readFrom(**source, sink, PictureRequest{wantedSide, name});
}

/// A still picture: its one frame, read when asked for.
class StillFrame final : public PictureFrames {
public:
    StillFrame(std::unique_ptr<ByteSource> source, PictureRequest request)
        : source_(std::move(source)), request_(std::move(request)) {}
    int count() const override { return 1; }
    std::optional<int> loops() const override { return std::nullopt; }
    // Gives the picture once: the first call uses up the source, whether it succeeds or not, and
    // later calls fail. Recognition and decoding happen only here, so an unsupported format shows
    // up now and not on opening.
    Result<int> next(RowSink& sink) override {
        if (!source_) return failure("无法读取图片：" + request_.name);
        auto read = readFrom(*source_, sink, request_);
        source_.reset();
        if (!read) return failure(read.error());
        return 0;
    }

private:
    std::unique_ptr<ByteSource> source_;
    PictureRequest request_;
};

}  // namespace

// The name serves messages only, and the path stands in when it is empty. A path that cannot be
// converted from UTF-8 is reported like a missing file.
Result<void> readPictureRows(const std::string& utf8Path, RowSink& sink, int wantedSide, const std::string& name) {
    const std::string& shownAs = name.empty() ? utf8Path : name;
    if (utf8Path.empty()) return failure("没有输入图片路径");
    // The system reads a name only up to a NUL: the file it would open is not the one named.
    if (utf8Path.find('\0') != std::string::npos) return failure("图片路径中含有空字符（NUL），无法使用：" + shownAs);
    const auto path = files::pathFromUtf8(utf8Path);
    if (!path) return failure("找不到图片：" + shownAs);
    return readNamed(*path, shownAs, sink, wantedSide);
}

Result<std::unique_ptr<PictureFrames>> openPictureFrames(const std::string& utf8Path, int wantedSide,
                                                         const std::string& name) {
    const std::string& shownAs = name.empty() ? utf8Path : name;
    if (utf8Path.empty()) return failure("没有输入图片路径");
    if (utf8Path.find('\0') != std::string::npos) return failure("图片路径中含有空字符（NUL），无法使用：" + shownAs);
    const auto path = files::pathFromUtf8(utf8Path);
    if (!path) return failure("找不到图片：" + shownAs);
    auto source = openNamed(*path, shownAs);
    if (!source) return failure(source.error());
    // Six bytes are enough for the GIF signature, the only question here. Formats that need a
    // longer head may go unrecognised at this point, which does no harm: StillFrame rewinds
    // nothing but starts at 0 and looks again with up to 512 bytes.
    std::array<std::uint8_t, 6> head{};
    const std::size_t got = (*source)->read(head.data(), head.size());
    if (!(*source)->seek(0)) return failure("无法读取图片：" + shownAs);
    if (sniff(std::span<const std::uint8_t>(head.data(), got)).format == PictureFormat::Gif)
        return openGifFrames(std::move(*source), shownAs);
    return std::unique_ptr<PictureFrames>(
        std::make_unique<StillFrame>(std::move(*source), PictureRequest{wantedSide, shownAs}));
}

// The bytes are taken to be a GIF without a check here.
Result<std::unique_ptr<PictureFrames>> openGifFramesInMemory(std::span<const std::uint8_t> bytes) {
    return openGifFrames(std::make_unique<MemorySource>(bytes), "（内存中的图片）");
}

Result<void> readPictureBytes(PictureFormat format, std::span<const std::uint8_t> bytes, RowSink& sink, int wantedSide) {
    MemorySource source(bytes);
    return readAs(format, source, sink, PictureRequest{wantedSide, "（内存中的图片）"});
}

// A wantedSide of 0 asks the reader for full size.
Result<RgbImage> readPicture(const std::filesystem::path& path) {
    WholeImage whole;
    if (auto read = readNamed(path, files::shown(path), whole, 0); !read) return failure(read.error());
    // The image is a member of a local, which a plain return would copy, pixels and all.
    return std::move(whole.image);
}

}  // namespace tarvo::picture
