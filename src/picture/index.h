#pragma once
// Positions and sizes in the picture and code arithmetic are ints; containers are indexed by
// size_t. One conversion, for an index known not to be negative.
#include <cstddef>

namespace tarvo::picture {

constexpr std::size_t at(int i) { return static_cast<std::size_t>(i); }

}  // namespace tarvo::picture
