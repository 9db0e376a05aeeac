#include "qrcode/qr_grid.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

namespace tarvo::qrcode {

namespace {

struct InputFree {
    void operator()(QRinput* p) const { QRinput_free(p); }
};
struct CodeFree {
    void operator()(QRcode* p) const { QRcode_free(p); }
};

QRecLevel toLibrary(EcLevel level) {
    switch (level) {
        case EcLevel::L: return QR_ECLEVEL_L;
        case EcLevel::M: return QR_ECLEVEL_M;
        case EcLevel::Q: return QR_ECLEVEL_Q;
        case EcLevel::H: break;
    }
    return QR_ECLEVEL_H;
}

// In libqrencode's module bytes bit 0 is dark and bit 7 marks every module outside the codewords.
constexpr unsigned char kLibDark = 0x01;
constexpr unsigned char kLibNonData = 0x80;

// The two bits a level has in the format information.
int formatLevelBits(EcLevel level) {
    // These codes do not follow the enum's order (L is 1, M is 0), so a cast cannot replace the
    // switch.
    switch (level) {
        case EcLevel::L: return 1;
        case EcLevel::M: return 0;
        case EcLevel::Q: return 3;
        case EcLevel::H: break;
    }
    return 2;
}

/// The 15 format bits for a level and mask: 5 data bits, their BCH(15,5) remainder, the fixed XOR.
int formatBits(EcLevel level, int mask) {
    const int data = formatLevelBits(level) << 3 | mask;
    int rem = data;
    // Long division by the generator 0x537, one bit a step: the product is nonzero only when bit 9
    // is set, and then cancels the bit shifted past it. For H with mask 0, data is 16, rem ends as
    // 0x29B, and the result is 0x429B ^ 0x5412 = 0x1689.
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

/// Where format bit i (0 = least significant) lies, first and second copy, as (x, y).
std::pair<int, int> formatPlace(int i, int copy, int size) {
    if (copy == 0) {
        if (i < 6) return {8, i};
        // Row 6 and column 6 belong to the timing patterns, so bit 6 skips to row 7 and bit 9
        // resumes at column 5.
        if (i == 6) return {8, 7};
        if (i == 7) return {8, 8};
        if (i == 8) return {7, 8};
        return {14 - i, 8};
    }
    if (i < 8) return {size - 1 - i, 8};
    // Bits 8 to 14 fill rows size - 7 to size - 1, which leaves the fixed dark module at row size
    // - 8 untouched.
    return {8, size - 15 + i};
}

}  // namespace

bool maskFlips(int mask, int x, int y) {
    switch (mask) {
        case 0: return (x + y) % 2 == 0;
        case 1: return y % 2 == 0;
        case 2: return x % 3 == 0;
        case 3: return (x + y) % 3 == 0;
        case 4: return (x / 3 + y / 2) % 2 == 0;
        case 5: return x * y % 2 + x * y % 3 == 0;
        case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
        case 7: return ((x + y) % 2 + x * y % 3) % 2 == 0;
        default: return false;
    }
}

int ModuleGrid::mask(EcLevel level) const {
    if (size_ < 21) return -1;
    int bits = 0;
    for (int i = 0; i < 15; ++i) {
        const auto [x, y] = formatPlace(i, 0, size_);
        bits |= (dark(x, y) ? 1 : 0) << i;
    }
    // Only an exact match of all 15 bits counts: one differing bit, or the wrong level, gives -1.
    for (int k = 0; k < 8; ++k)
        if (formatBits(level, k) == bits) return k;
    return -1;
}

ModuleGrid ModuleGrid::withMask(int newMask, EcLevel level) const {
    ModuleGrid out = *this;
    const int old = mask(level);
    if (old < 0 || newMask < 0 || newMask > 7 || newMask == old) return out;
    // Toggling where the two masks disagree removes the old one and applies the new one in a
    // single pass. At (1, 1) mask 0 flips and mask 1 does not, so going from 0 to 1 toggles that
    // module.
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x)
            if (!function(x, y) && maskFlips(old, x, y) != maskFlips(newMask, x, y)) out.cell(x, y) ^= kDark;
    const int bits = formatBits(level, newMask);
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 15; ++i) {
            const auto [x, y] = formatPlace(i, copy, size_);
            out.setDark(x, y, ((bits >> i) & 1) != 0);
        }
    return out;
}

const char* levelName(EcLevel level) {
    switch (level) {
        case EcLevel::L: return "L";
        case EcLevel::M: return "M";
        case EcLevel::Q: return "Q";
        case EcLevel::H: break;
    }
    return "H";
}

bool marksUtf8(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        // The second byte's range rules out overlong forms (after E0, F0), surrogates (after ED)
        // and code points past U+10FFFF (after F4); every other continuation byte is 80-BF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else if (lead >= 0x80) {
            return false;
        }
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::size_t maxBytes(EcLevel level, bool marked) {
    // The designator's twelve bits cost the last whole byte at every level.
    const std::size_t mark = marked ? 1 : 0;
    switch (level) {
        case EcLevel::L: return 2953 - mark;
        case EcLevel::M: return 2331 - mark;
        case EcLevel::Q: return 1663 - mark;
        case EcLevel::H: break;
    }
    return 1273 - mark;
}

ModuleGrid::ModuleGrid(int version, int size, std::vector<std::uint8_t> cells)
    : version_(version), size_(size), cells_(std::move(cells)) {}

Result<ModuleGrid> encodeBytes(std::string_view bytes, int minVersion, EcLevel level, bool markUtf8) {
    const bool marked = markUtf8 && marksUtf8(bytes);
    const std::size_t most = maxBytes(level, marked);
    if (bytes.size() > most)
        return failure(std::string("内容太长：纠错等级") + levelName(level) + "的二维码最多容纳" +
                       std::to_string(most) + "字节，当前内容有" + std::to_string(bytes.size()) + "字节（UTF-8）");
    // libqrencode says why it gave nothing in errno: ENOMEM for memory, else the input it refused.
    const auto refused = [] {
        return failure(errno == ENOMEM ? "内存不足，无法生成二维码" : "内容无法编码成二维码");
    };
    errno = 0;
    // A fixed version in the input is a lower bound: libqrencode moves up until the data fits.
    std::unique_ptr<QRinput, InputFree> input(QRinput_new2(std::clamp(minVersion, 1, 40), toLibrary(level)));
    if (!input) return refused();
    if (marked && QRinput_appendECIheader(input.get(), 26) != 0) return refused();
    // QRinput_append refuses an empty segment; an input with no segment at all encodes the empty text.
    if (!bytes.empty() &&
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.data())) != 0)
        return refused();
    std::unique_ptr<QRcode, CodeFree> code(QRcode_encodeInput(input.get()));
    if (!code) return refused();

    const int size = code->width;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const unsigned char m = code->data[i];
        cells[i] = static_cast<std::uint8_t>(((m & kLibDark) ? ModuleGrid::kDark : 0) |
                                             ((m & kLibNonData) ? ModuleGrid::kFunction : 0));
    }
    return ModuleGrid(code->version, size, std::move(cells));
}

}  // namespace tarvo::qrcode
