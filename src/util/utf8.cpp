#include "util/utf8.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvell {
namespace {

// Whether the 64 bytes at `at` are all ASCII.
#if defined(__SSE2__)
bool ascii_block(const char* at) {
  const auto load = [&](std::size_t part) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + (16 * part)));
  };
  const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_or_si128(load(2), load(3)));
  return _mm_movemask_epi8(any) == 0;
}
#else
bool ascii_block(const char* at) {
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < 64; w += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at + w, sizeof word);
    any |= word;
  }
  return (any & 0x8080808080808080) == 0;
}
#endif

} // namespace

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII, the common case for bodies and paths, are passed over
    // first, 64 and then eight bytes at a time where they can be: a request
    // body of a megabyte is checked in tens of microseconds.
    if (i + 64 <= text.size() && ascii_block(text.data() + i)) {
      i += 64;
      continue;
    }
    if (i + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto sequence = utf8_sequence_at(text, i);
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

} // namespace quorvell
