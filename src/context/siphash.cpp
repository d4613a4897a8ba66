/*
 * Computes SipHash over a byte span in 64-bit or 128-bit form, with chosen round counts. absorb
 * seeds the four state words from the key and feeds the message as 8-byte little-endian words,
 * each followed by c_rounds. Each finaliser then xors its tweak and runs d_rounds; the 128-bit one
 * folds the state twice, for h1 and h2.
 */
#include "context/siphash.hpp"

#include <bit>

namespace quorvell {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t out = 0;
  // Byte i fills bits 8i upward, so the first byte is least significant; n = 0 yields 0 for an
  // empty tail.
  for (std::size_t i = 0; i < n; ++i) out |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return out;
}

// Absorbs the message and its final length block; the caller finalises.
State absorb(int c_rounds, std::uint64_t k0, std::uint64_t k1, bool wide,
             std::span<const std::uint8_t> data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  const std::size_t whole = data.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le(data.data() + i, 8);
    s.v3 ^= m;
    s.rounds(c_rounds);
    s.v0 ^= m;
  }
  // An 11-byte message gives (11 << 56) | bytes 8 to 10; a 300-byte one stores 44 on top.
  const std::uint64_t last = (static_cast<std::uint64_t>(data.size() & 0xff) << 56) |
                             load_le(data.data() + whole, data.size() - whole);
  s.v3 ^= last;
  s.rounds(c_rounds);
  s.v0 ^= last;
  return s;
}

} // namespace

Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                   std::span<const std::uint8_t> data) {
  State s = absorb(c_rounds, k0, k1, true, data);
  s.v2 ^= 0xee;
  s.rounds(d_rounds);
  Hash128 out;
  out.h1 = s.fold();
  s.v1 ^= 0xdd;
  s.rounds(d_rounds);
  out.h2 = s.fold();
  return out;
}

std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::uint8_t> data) {
  State s = absorb(c_rounds, k0, k1, false, data);
  s.v2 ^= 0xff;
  s.rounds(d_rounds);
  return s.fold();
}

} // namespace quorvell
