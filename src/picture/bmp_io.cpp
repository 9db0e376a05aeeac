// BMP, read by hand: uncompressed 1-, 4-, 8-, 16-, 24- and 32-bit pictures, with colour masks
// and alpha where the header gives them. Rows are fetched in display order, so a bottom-up
// file of any size costs one row.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/picture_io.h"
#include "picture/picture_readers.h"

namespace tarvo::picture {

namespace {

// The two RLE kinds are told apart only to be refused. The two mask kinds differ in how many masks
// follow a 40-byte header: three for kBitFields, four for kAlphaBitFields.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// One colour channel given by a bit mask: where it sits and how to stretch it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // Largest value of the channel once shifted down, 31 for the mask 0x7C00; 0 marks a channel
    // the file does not have.
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined, so an empty mask
        // stops here.
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (!max) return 0;
        // Scales with rounding: 16 of 31 gives (16 * 255 + 15) / 31 = 132. The product needs 64
        // bits because a wide mask times 255 overflows 32. A masked pixel never exceeds the mask,
        // so the result stays within 255 even for a mask with gaps.
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255u + max / 2) / max);
    }
};

struct Layout {
    // Both sizes are 64-bit so that a height of -2^31 can be negated without overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive: bottom row first
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::array<Channel, 4> masks{Channel(), Channel(), Channel(), Channel()};  // R, G, B, A
    bool alpha = false;
    // Filled only for depths up to 8 bits, and then with exactly 2^bits entries, so an index taken
    // from a row cannot fall outside it.
    std::vector<std::array<std::uint8_t, 3>> palette;  // RGB
};

}  // namespace

// The source must stand at the first byte, since the header is read without a seek. Everything the
// header claims is checked before sink.begin; a read that fails later returns an error after some
// rows have already been delivered.
Result<void> readBmpPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    const std::string damaged = "BMP图片已损坏，无法读取：" + request.name;
    std::array<std::uint8_t, 14 + 124> head{};
    // 18 bytes are the 14-byte file header and the 4-byte size that opens the second header, which
    // tells how much more to read.
    if (source.read(head.data(), 18) != 18 || head[0] != 'B' || head[1] != 'M') return failure(damaged);
    const std::uint32_t pixelOffset = le32(&head[10]);
    const std::uint32_t headerSize = le32(&head[14]);
    // Keeps the next read inside head: at most 18 + 120 = 138 bytes, the size of the array.
    if (headerSize < 12 || headerSize > 124) return failure(damaged);
    if (source.read(&head[18], headerSize - 4) != headerSize - 4) return failure(damaged);
    const std::uint8_t* h = &head[14];

    Layout layout;
    std::uint64_t after = 14 + headerSize;  // where the masks or the palette start
    std::size_t paletteEntryBytes = 4;
    std::uint32_t paletteCount = 0;
    if (headerSize == 12) {  // the old OS/2 header: 16-bit sizes, 3-byte palette entries
        layout.width = le16(h + 4);
        layout.height = le16(h + 6);
        layout.bits = static_cast<int>(le16(h + 10));
        paletteEntryBytes = 3;
    } else {
        // Below 40 bytes only the 12- and 16-byte headers pass. The 16-byte one ends after the
        // depth, so compression stays kRgb and the palette count 0.
        if (headerSize < 40 && headerSize != 16) return failure(damaged);
        layout.width = static_cast<std::int32_t>(le32(h + 4));
        // The cast to a signed type keeps a negative height negative, which is how a top-down file
        // is marked.
        layout.height = static_cast<std::int32_t>(le32(h + 8));
        layout.bits = static_cast<int>(le16(h + 14));
        if (headerSize >= 40) {
            layout.compression = le32(h + 16);
            paletteCount = le32(h + 32);
        }
    }
    if (layout.compression == kRle8 || layout.compression == kRle4 ||
        (layout.compression != kRgb && layout.compression != kBitFields && layout.compression != kAlphaBitFields))
        return failure("暂不支持压缩的BMP图片，请先另存为PNG或JPG：" + request.name);
    const int bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return failure(damaged);
    if (layout.compression != kRgb && bits != 16 && bits != 32) return failure(damaged);
    const bool topDown = layout.height < 0;
    // A negative width becomes 0 and is refused below, instead of turning into a huge unsigned
    // number.
    const std::uint64_t width = layout.width > 0 ? static_cast<std::uint64_t>(layout.width) : 0;
    const std::uint64_t height = static_cast<std::uint64_t>(topDown ? -layout.height : layout.height);
    if (width == 0 || height == 0) return failure(damaged);
    if (auto allowed = pictureSizeAllowed(width, height); !allowed) return allowed;

    // Colour masks: in the header from version 3 on, else right after a 40-byte header.
    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
        std::array<std::uint8_t, 16> m{};
        const std::uint8_t* at = h + 40;
        // Headers of 52 bytes or more hold the masks at offset 40; with a shorter one they are
        // read from the bytes that follow it.
        if (headerSize < 52) {
            const std::size_t n = layout.compression == kAlphaBitFields ? 16 : 12;
            if (!source.seek(after) || source.read(m.data(), n) != n) return failure(damaged);
            after += n;
            at = m.data();
        }
        for (int c = 0; c < 3; ++c) layout.masks[static_cast<std::size_t>(c)] = Channel(le32(at + 4 * c));
        // With kBitFields and a header under 56 bytes the fourth mask stays empty, and the picture
        // counts as opaque.
        if (headerSize >= 56 || layout.compression == kAlphaBitFields) layout.masks[3] = Channel(le32(at + 12));
    } else if (bits == 16) {
        // Without masks a 16-bit pixel is 5-5-5, and its top bit is ignored.
        layout.masks = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    } else if (bits == 32) {
        // The fourth byte of a plain 32-bit file is padding; alpha needs a mask that says so.
        layout.masks = {Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF), Channel(0)};
    }
    layout.alpha = layout.masks[3].mask != 0;

    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        // A count of 0 means a full palette, and a larger one is cut to what the depth can index.
        // At 4 bits, 0 and 300 both give 16, while 5 reads five entries and leaves the other
        // eleven black.
        const std::uint32_t count = paletteCount == 0 || paletteCount > most ? most : paletteCount;
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * paletteEntryBytes);
        if (!source.seek(after)) return failure(damaged);
        const std::size_t got = source.read(raw.data(), raw.size());
        // Entries missing from a short palette stay black.
        layout.palette.assign(most, {0, 0, 0});
        // The division drops an entry that was only partly read.
        for (std::size_t i = 0; i < got / paletteEntryBytes; ++i) {
            const std::uint8_t* e = &raw[i * paletteEntryBytes];
            layout.palette[i] = {e[2], e[1], e[0]};
        }
    }

    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored in a stride of 16.
    const std::uint64_t stride = (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    const std::uint64_t lastRowBytes = (width * static_cast<std::uint64_t>(bits) + 7) / 8;
    // The pixel rows must all be there; only the last row's padding may be missing.
    if (pixelOffset < 14 + headerSize || pixelOffset > source.size() || source.size() - pixelOffset < lastRowBytes ||
        (source.size() - pixelOffset - lastRowBytes) / stride < height - 1)
        return failure(damaged);

    const int w = static_cast<int>(width);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(stride));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    sink.begin(w, static_cast<int>(height));
    for (std::uint64_t y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, display row 0 is stored row 2.
        const std::uint64_t stored = topDown ? y : height - 1 - y;
        if (!source.seek(pixelOffset + stored * stride)) return failure(damaged);
        // Asks for the row without its padding, so a file that ends right after its last pixel
        // still reads in full.
        if (source.read(raw.data(), static_cast<std::size_t>(lastRowBytes)) != lastRowBytes) return failure(damaged);
        std::uint8_t* out = rgb.data();
        for (int x = 0; x < w; ++x, out += 3) {
            const auto ux = static_cast<std::size_t>(x);
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = ux * static_cast<std::size_t>(bits);
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                    const unsigned index = (raw[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    const auto& c = layout.palette[index];
                    out[0] = c[0];
                    out[1] = c[1];
                    out[2] = c[2];
                    break;
                }
                case 24:
                    out[0] = raw[ux * 3 + 2];
                    out[1] = raw[ux * 3 + 1];
                    out[2] = raw[ux * 3];
                    break;
                default: {
                    const std::uint32_t pixel = bits == 16 ? le16(&raw[ux * 2]) : le32(&raw[ux * 4]);
                    // Without an alpha mask each pixel counts as fully opaque.
                    const unsigned a = layout.alpha ? layout.masks[3](pixel) : 255u;
                    for (std::size_t c = 0; c < 3; ++c)
                        out[c] = overWhite(layout.masks[c](pixel), a);
                    break;
                }
            }
        }
        sink.row(static_cast<int>(y), rgb.data());
    }
    return {};
}

}  // namespace tarvo::picture
