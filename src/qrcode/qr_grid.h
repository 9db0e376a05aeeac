#pragma once
// The QR symbol as a grid of modules, apart from any drawing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::qrcode {

enum class EcLevel { L, M, Q, H };

/// The level's letter: "L", "M", "Q" or "H".
const char* levelName(EcLevel level);

/// True when the bytes hold any byte outside ASCII: such content is marked as UTF-8 (ECI 26),
/// which readers otherwise may take for ISO-8859-1, the symbol's default.
bool marksUtf8(std::string_view bytes);

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF): only such text may carry the UTF-8 designator.
bool isUtf8(std::string_view bytes);

/// The most bytes a version 40 symbol holds in byte mode at this level (1,273 for H); one fewer
/// after the UTF-8 designator (marked).
std::size_t maxBytes(EcLevel level, bool marked = false);

/// The modules of one symbol: which are dark, and which belong to a function pattern
/// (finders, separators, timing, alignment, format and version areas, the dark module).
class ModuleGrid {
public:
    ModuleGrid(int version, int size, std::vector<std::uint8_t> cells);
    int version() const { return version_; }
    /// Modules along one side, without the quiet zone.
    int size() const { return size_; }
    bool dark(int x, int y) const { return cells_[index(x, y)] & kDark; }
    bool function(int x, int y) const { return cells_[index(x, y)] & kFunction; }

    static constexpr std::uint8_t kDark = 1;
    static constexpr std::uint8_t kFunction = 2;

    /// The mask pattern (0-7) the format information names; -1 when it names none at this level.
    int mask(EcLevel level) const;
    /// The same symbol under another mask pattern: data modules re-masked, both copies of the
    /// format information rewritten. Every reader takes any of the eight; the grid is unchanged
    /// when the mask or the level cannot be read from it.
    ModuleGrid withMask(int mask, EcLevel level) const;
    /// Draws one module dark or light; whether it belongs to a function pattern stays as it is.
    void setDark(int x, int y, bool dark) {
        cell(x, y) = static_cast<std::uint8_t>((cell(x, y) & ~kDark) | (dark ? kDark : 0));
    }

private:
    std::uint8_t& cell(int x, int y) { return cells_[index(x, y)]; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(x);
    }
    int version_;
    int size_;
    std::vector<std::uint8_t> cells_;
};

/// True where mask pattern `mask` (0-7) turns the module at column x, row y over.
bool maskFlips(int mask, int x, int y);

/// Encodes the bytes as they are (one byte-mode segment, no character-set conversion) in the
/// smallest version from minVersion up that holds them, after the UTF-8 designator when markUtf8
/// and marksUtf8(bytes). Empty input makes a valid symbol with no data. Fails with the reason:
/// the bytes fit no version at this level (how many would), or memory ran out.
Result<ModuleGrid> encodeBytes(std::string_view bytes, int minVersion, EcLevel level, bool markUtf8 = false);

}  // namespace tarvo::qrcode
