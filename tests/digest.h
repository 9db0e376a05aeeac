#pragma once
// The digest the checksum tests hold pixels to, on every platform alike.
#include <cstdint>
#include <span>

namespace tarvo::testing {

/// 64-bit FNV-1a of the bytes; `from` carries on a digest already begun.
inline std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t from = 14695981039346656037ULL) {
    for (const std::uint8_t b : bytes) from = (from ^ b) * 1099511628211ULL;
    return from;
}

}  // namespace tarvo::testing
