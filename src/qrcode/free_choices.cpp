#include "qrcode/free_choices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <utility>

#include "picture/index.h"

namespace tarvo::qrcode {

using picture::at;

namespace {

// --- GF(256) under x^8 + x^4 + x^3 + x^2 + 1, the field of QR error correction ---

struct Field {
    std::array<std::uint8_t, 512> exp{};
    std::array<int, 256> log{};
    constexpr Field() {
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[at(i)] = exp[at(i + 255)] = static_cast<std::uint8_t>(v);
            log[at(v)] = i;
            v <<= 1;
            if (v & 0x100) v ^= 0x11D;
        }
    }
    std::uint8_t mul(std::uint8_t a, std::uint8_t b) const {
        return a == 0 || b == 0 ? 0 : exp[at(log[a] + log[b])];
    }
};

constexpr Field kField;

/// The error correction codewords of one block: the remainder of data · x^e by the generator
/// with roots α^0 … α^(e−1).
class ReedSolomon {
public:
    explicit ReedSolomon(int e) : generator_(at(e), 0) {
        std::vector<std::uint8_t> poly{1};  // highest power first
        for (int i = 0; i < e; ++i) {
            std::vector<std::uint8_t> next(poly.size() + 1, 0);
            for (std::size_t j = 0; j < poly.size(); ++j) {
                next[j] ^= poly[j];
                next[j + 1] ^= kField.mul(poly[j], kField.exp[at(i)]);
            }
            poly = std::move(next);
        }
        std::copy(poly.begin() + 1, poly.end(), generator_.begin());
    }

    std::vector<std::uint8_t> remainder(const std::uint8_t* data, int length) const {
        std::vector<std::uint8_t> ec(generator_.size(), 0);
        for (int i = 0; i < length; ++i) {
            const std::uint8_t factor = data[i] ^ ec[0];
            std::rotate(ec.begin(), ec.begin() + 1, ec.end());
            ec.back() = 0;
            for (std::size_t j = 0; j < ec.size(); ++j) ec[j] ^= kField.mul(generator_[j], factor);
        }
        return ec;
    }

private:
    std::vector<std::uint8_t> generator_;  // without the leading 1
};

/// How the symbol's codewords split into blocks and interleave.
struct Layout {
    int total = 0;  // codewords
    int blocks = 0;
    int ecPerBlock = 0;
    int dataWords = 0;
    int shortLength = 0;  // data codewords of the first blocks; the last (dataWords % blocks) have one more

    int length(int block) const { return shortLength + (block >= blocks - dataWords % blocks ? 1 : 0); }
    /// Where data codeword i of a block lies in the interleaved sequence.
    int dataPlace(int block, int i) const {
        return i < shortLength ? i * blocks + block : shortLength * blocks + block - (blocks - dataWords % blocks);
    }
    int ecPlace(int block, int i) const { return dataWords + i * blocks + block; }
};

/// The data modules in the order codeword bits fill them: two columns at a time from the right,
/// up then down, stepping over the vertical timing line.
std::vector<int> placementOrder(const ModuleGrid& grid) {
    const int n = grid.size();
    std::vector<int> places;
    bool upward = true;
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int step = 0; step < n; ++step) {
            const int y = upward ? n - 1 - step : step;
            for (int x = right; x > right - 2; --x)
                if (!grid.function(x, y)) places.push_back(y * n + x);
        }
        upward = !upward;
    }
    return places;
}

std::vector<std::uint8_t> blockData(const Layout& layout, const std::vector<std::uint8_t>& words, int block) {
    std::vector<std::uint8_t> data(at(layout.length(block)));
    for (int i = 0; i < layout.length(block); ++i) data[at(i)] = words[at(layout.dataPlace(block, i))];
    return data;
}

/// The block structure, read back from the symbol itself: the split whose error correction the
/// codewords carry. The standard's table is not repeated here; the encoder already followed it.
/// The most error correction first: a block with e codewords of it also passes as one with fewer
/// (its generator's roots include the smaller one's).
/// words holds every codeword of the symbol; nullopt when no split fits them.
std::optional<Layout> findBlocks(const std::vector<std::uint8_t>& words) {
    const int total = static_cast<int>(words.size());
    for (int e = 30; e >= 7; --e) {
        const ReedSolomon rs(e);
        for (int b = 1; b * e < total; ++b) {
            const int data = total - b * e;
            if (data < b) break;
            const Layout l{total, b, e, data, data / b};
            bool all = true;
            for (int block = 0; block < b && all; ++block) {
                const std::vector<std::uint8_t> d = blockData(l, words, block);
                const std::vector<std::uint8_t> ec = rs.remainder(d.data(), static_cast<int>(d.size()));
                for (int i = 0; i < e && all; ++i) all = ec[at(i)] == words[at(l.ecPlace(block, i))];
            }
            if (all) return l;
        }
    }
    return std::nullopt;
}

/// Bits of the data codewords, block after block, as a reader joins them.
class DataBits {
public:
    DataBits(const Layout& layout, const std::vector<std::uint8_t>& words) {
        for (int b = 0; b < layout.blocks; ++b)
            for (const std::uint8_t w : blockData(layout, words, b)) bytes_.push_back(w);
    }
    int size() const { return static_cast<int>(bytes_.size()) * 8; }
    int read(int& pos, int count) const {
        int v = 0;
        for (int i = 0; i < count; ++i, ++pos) v = v << 1 | (pos < size() ? (bytes_[at(pos / 8)] >> (7 - pos % 8)) & 1 : 0);
        return v;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// An ECI header: mode 0111, then the designator in eight bits (those below 128 take eight).
constexpr int kEciMode = 7;
constexpr int kEciUtf8 = 26;

/// The first free bit: after the UTF-8 designator where there is one, the byte-mode header, the
/// bytes and the terminator; -1 when the symbol does not hold exactly that.
int firstFreeBit(const DataBits& bits, int version, std::string_view bytes) {
    int pos = 0;
    if (bytes.empty()) return bits.read(pos, 4) == 0 ? std::min(4, bits.size()) : -1;
    int mode = bits.read(pos, 4);
    if (mode == kEciMode) {
        if (bits.read(pos, 8) != kEciUtf8) return -1;
        mode = bits.read(pos, 4);
    }
    if (mode != 4) return -1;
    if (bits.read(pos, version <= 9 ? 8 : 16) != static_cast<int>(bytes.size())) return -1;
    for (const char c : bytes)
        if (bits.read(pos, 8) != static_cast<unsigned char>(c)) return -1;
    const int end = std::min(pos + 4, bits.size());
    if (pos > bits.size() || bits.read(pos, end - pos) != 0) return -1;
    return end;
}

using Row = std::vector<std::uint64_t>;

/// Picks values for a set of bits so that as many wishes as possible hold, the first wishes first:
/// each wish is a parity of some of the bits; one that depends on earlier ones is kept only if it
/// agrees. Gaussian elimination over GF(2), rows kept with their lowest bit as pivot.
class Wishes {
public:
    explicit Wishes(int bits) : bits_(bits), words_(at((bits + 63) / 64)), pivot_(at(bits), -1) {}

    bool full() const { return static_cast<int>(rows_.size()) == bits_; }

    void add(Row row, bool value) {
        for (int b = 0; b < bits_; ++b) {
            if (!((row[at(b / 64)] >> (b % 64)) & 1)) continue;
            const int r = pivot_[at(b)];
            if (r < 0) {
                pivot_[at(b)] = static_cast<int>(rows_.size());
                rows_.push_back(std::move(row));
                values_.push_back(value);
                return;
            }
            for (std::size_t w = 0; w < words_; ++w) row[w] ^= rows_[at(r)][w];
            value ^= values_[at(r)];
        }
    }

    /// Bits that meet every wish kept; the rest 0.
    Row solve() const {
        Row x(words_, 0);
        for (int b = bits_ - 1; b >= 0; --b) {
            const int r = pivot_[at(b)];
            if (r < 0) continue;
            bool v = values_[at(r)];
            for (std::size_t w = 0; w < words_; ++w) v ^= std::popcount(rows_[at(r)][w] & x[w]) & 1;
            if (v) x[at(b / 64)] |= std::uint64_t{1} << (b % 64);
        }
        return x;
    }

private:
    int bits_;
    std::size_t words_;
    std::vector<int> pivot_;  // row whose lowest bit this is, or -1
    std::vector<Row> rows_;
    std::vector<bool> values_;
};

}  // namespace

ModuleGrid fitFreeBits(const ModuleGrid& grid, EcLevel level, std::string_view bytes, const std::vector<int>& leaning) {
    const int n = grid.size();
    const int mask = grid.mask(level);
    if (mask < 0 || leaning.size() != at(n) * at(n)) return grid;
    const std::vector<int> places = placementOrder(grid);  // module of each codeword bit, first bit first
    const int totalWords = static_cast<int>(places.size()) / 8;
    auto bare = [&](int place) {
        const int m = places[at(place)];
        return grid.dark(m % n, m / n) != maskFlips(mask, m % n, m / n);
    };
    std::vector<std::uint8_t> words(at(totalWords), 0);
    for (int i = 0; i < totalWords * 8; ++i)
        if (bare(i)) words[at(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    const std::optional<Layout> found = findBlocks(words);
    if (!found) return grid;
    const Layout& layout = *found;
    const int first = firstFreeBit(DataBits(layout, words), grid.version(), bytes);
    if (first < 0 || first >= layout.dataWords * 8) return grid;

    const ReedSolomon rs(layout.ecPerBlock);
    std::vector<std::uint8_t> chosen = words;
    int blockStart = 0;  // the block's first bit in the joined data
    for (int block = 0; block < layout.blocks; ++block) {
        const int length = layout.length(block);
        const int from = std::max(first, blockStart), to = blockStart + 8 * length;
        blockStart = to;
        if (from >= to) continue;
        // Each free bit of this block flips its own module and the error correction modules of
        // its codeword's syndrome; by linearity any choice is the sum of those flips.
        const int count = to - from;
        std::vector<Row> rows(at(layout.ecPerBlock) * 8 + at(count), Row(at((count + 63) / 64), 0));
        std::vector<int> modules(rows.size());
        std::vector<std::uint8_t> unit(at(length), 0);
        for (int v = 0; v < count; ++v) {
            const int bit = from + v - (to - 8 * length);
            const int word = bit / 8;
            const std::uint64_t flag = std::uint64_t{1} << (v % 64);
            rows[at(layout.ecPerBlock) * 8 + at(v)][at(v / 64)] |= flag;
            modules[at(layout.ecPerBlock) * 8 + at(v)] = layout.dataPlace(block, word) * 8 + bit % 8;
            unit.assign(at(length), 0);
            unit[at(word)] = static_cast<std::uint8_t>(0x80 >> (bit % 8));
            const std::vector<std::uint8_t> ec = rs.remainder(unit.data(), length);
            for (int i = 0; i < layout.ecPerBlock * 8; ++i)
                if ((ec[at(i / 8)] << (i % 8)) & 0x80) rows[at(i)][at(v / 64)] |= flag;
        }
        for (int i = 0; i < layout.ecPerBlock * 8; ++i) modules[at(i)] = layout.ecPlace(block, i / 8) * 8 + i % 8;
        // Strongest wishes first; ties in the rows' order (error correction bits, then free bits),
        // so that the result is fixed.
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        auto strength = [&](int r) { return std::abs(leaning[at(places[at(modules[at(r)])])]); };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return strength(a) > strength(b); });
        Wishes wishes(count);
        for (const int r : order) {
            if (wishes.full() || strength(r) == 0) break;
            const int place = modules[at(r)];
            const int m = places[at(place)];
            const bool wantDark = leaning[at(m)] > 0;
            wishes.add(rows[at(r)], wantDark != grid.dark(m % n, m / n));
        }
        const Row flips = wishes.solve();
        for (int v = 0; v < count; ++v)
            if ((flips[at(v / 64)] >> (v % 64)) & 1) {
                const int place = modules[at(layout.ecPerBlock) * 8 + at(v)];
                chosen[at(place / 8)] ^= static_cast<std::uint8_t>(0x80 >> (place % 8));
            }
        const std::vector<std::uint8_t> data = blockData(layout, chosen, block);
        const std::vector<std::uint8_t> ec = rs.remainder(data.data(), length);
        for (int i = 0; i < layout.ecPerBlock; ++i) chosen[at(layout.ecPlace(block, i))] = ec[at(i)];
    }

    ModuleGrid out = grid;
    for (int i = 0; i < layout.total * 8; ++i) {
        const int m = places[at(i)];
        const bool bit = ((chosen[at(i / 8)] >> (7 - i % 8)) & 1) != 0;
        out.setDark(m % n, m / n, bit != maskFlips(mask, m % n, m / n));
    }
    // The few modules after the last codeword carry nothing any reader looks at.
    for (std::size_t i = at(layout.total) * 8; i < places.size(); ++i) {
        const int m = places[i];
        if (leaning[at(m)] != 0) out.setDark(m % n, m / n, leaning[at(m)] > 0);
    }
    return out;
}

std::vector<int> pictureLeaning(const ModuleGrid& grid, const picture::RgbImage& backdrop, int modulePixels,
                                const BlendTuning& tuning) {
    const int n = grid.size(), m = modulePixels;
    std::vector<int> leaning(at(n) * at(n), 0);
    if (backdrop.width != n * m || backdrop.height != n * m) return leaning;
    // Lightness of each module's central half (what a reader samples) and of the whole module.
    std::vector<int> centre(at(n) * at(n)), whole(at(n) * at(n));
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            std::int64_t c = 0, w = 0, cn = 0;
            for (int y = 0; y < m; ++y)
                for (int x = 0; x < m; ++x) {
                    const int v = picture::luminance(backdrop.at(mx * m + x, my * m + y));
                    w += v;
                    if (4 * x + 4 >= m && 4 * x < 3 * m && 4 * y + 4 >= m && 4 * y < 3 * m) c += v, ++cn;
                }
            centre[at(my * n + mx)] = static_cast<int>(c / std::max<std::int64_t>(cn, 1));
            whole[at(my * n + mx)] = static_cast<int>(w / (static_cast<std::int64_t>(m) * m));
        }
    // For every data module, the change it needs as dark and as light against the local mean
    // (the 5 × 5 modules round it).
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            if (grid.function(mx, my)) continue;
            std::int64_t sum = 0, count = 0;
            for (int y = std::max(0, my - 2); y <= std::min(n - 1, my + 2); ++y)
                for (int x = std::max(0, mx - 2); x <= std::min(n - 1, mx + 2); ++x) sum += whole[at(y * n + x)], ++count;
            const int threshold = std::clamp(static_cast<int>(sum / count), tuning.thresholdLow, tuning.thresholdHigh);
            const int v = centre[at(my * n + mx)];
            const int asDark = std::max(0, v - (threshold - tuning.margin));
            const int asLight = std::max(0, threshold + tuning.margin - v);
            leaning[at(my * n + mx)] = asLight - asDark;
        }
    return leaning;
}

ModuleGrid chooseMask(const ModuleGrid& grid, EcLevel level, const std::vector<int>& leaning) {
    const int n = grid.size();
    const int old = grid.mask(level);
    if (old < 0 || leaning.size() != at(n) * at(n)) return grid;
    if (std::all_of(leaning.begin(), leaning.end(), [](int lean) { return lean == 0; })) return grid;
    // What the blend has to change beyond the cheaper colour, summed over the modules each mask
    // gives the dearer one.
    std::array<std::int64_t, 8> cost{};
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            const int lean = leaning[at(my * n + mx)];
            if (grid.function(mx, my) || lean == 0) continue;
            // The module's colour without any mask, then under each.
            const bool bare = grid.dark(mx, my) != maskFlips(old, mx, my);
            for (int k = 0; k < 8; ++k)
                if ((bare != maskFlips(k, mx, my)) != (lean > 0)) cost[at(k)] += std::abs(lean);
        }
    const int best = static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    return grid.withMask(best, level);
}

ModuleGrid chooseFreely(const ModuleGrid& grid, EcLevel level, std::string_view bytes,
                        const picture::RgbImage& backdrop, int modulePixels, const BlendTuning& tuning) {
    const std::vector<int> leaning = pictureLeaning(grid, backdrop, modulePixels, tuning);
    return fitFreeBits(chooseMask(grid, level, leaning), level, bytes, leaning);
}

}  // namespace tarvo::qrcode
