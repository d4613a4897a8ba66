#pragma once
// SipHash with a chosen number of compression and finalisation rounds and the
// 128-bit output. The asset table uses SipHash-1-3; the 2-4 variant exists so
// the rounds can be checked against the published reference vectors.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvell {

struct Hash128 {
  std::uint64_t h1 = 0; // first 64-bit word of the output
  std::uint64_t h2 = 0; // second 64-bit word
};

Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                   std::span<const std::uint8_t> data);

// The 64-bit output of the same construction (used only to cross-check rounds).
std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::uint8_t> data);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1,
                             std::span<const std::uint8_t> data) {
  return siphash128(1, 3, k0, k1, data);
}

} // namespace quorvell
