#include "qrgen/qr_grid.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace tarvo::qrgen {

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

}  // namespace

std::optional<EcLevel> parseLevel(std::string_view text) {
    if (text == "L" || text == "l") return EcLevel::L;
    if (text == "M" || text == "m") return EcLevel::M;
    if (text == "Q" || text == "q") return EcLevel::Q;
    if (text == "H" || text == "h") return EcLevel::H;
    return std::nullopt;
}

std::size_t maxBytes(EcLevel level) {
    switch (level) {
        case EcLevel::L: return 2953;
        case EcLevel::M: return 2331;
        case EcLevel::Q: return 1663;
        case EcLevel::H: break;
    }
    return 1273;
}

ModuleGrid::ModuleGrid(int version, int size, std::vector<std::uint8_t> cells)
    : version_(version), size_(size), cells_(std::move(cells)) {}

std::optional<ModuleGrid> encodeBytes(std::string_view bytes, int minVersion, EcLevel level) {
    if (bytes.size() > maxBytes(level)) return std::nullopt;
    // A fixed version in the input is a lower bound: libqrencode moves up until the data fits.
    std::unique_ptr<QRinput, InputFree> input(QRinput_new2(std::clamp(minVersion, 1, 40), toLibrary(level)));
    if (!input) return std::nullopt;
    // QRinput_append refuses an empty segment; an input with no segment at all encodes the empty text.
    if (!bytes.empty() &&
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.data())) != 0)
        return std::nullopt;
    std::unique_ptr<QRcode, CodeFree> code(QRcode_encodeInput(input.get()));
    if (!code) return std::nullopt;

    const int size = code->width;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const unsigned char m = code->data[i];
        cells[i] = static_cast<std::uint8_t>(((m & kLibDark) ? ModuleGrid::kDark : 0) |
                                             ((m & kLibNonData) ? ModuleGrid::kFunction : 0));
    }
    return ModuleGrid(code->version, size, std::move(cells));
}

}  // namespace tarvo::qrgen
