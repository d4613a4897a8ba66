#pragma once
// Well-formed UTF-8 as the Unicode Standard and the Encoding Standard define
// it: no stray continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.

#include <cstddef>
#include <string_view>

namespace quorvell {

struct Utf8Sequence {
  std::size_t length = 1; // bytes taken, at least one
  bool valid = false;
};

// The sequence that starts at `bytes[at]` (which must exist): a well-formed
// one whole, else its longest ill-formed start, which a decoder replaces by
// one U+FFFD before it reads on. An ASCII byte is a sequence of one.
constexpr Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    needed = 1;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    needed = 2;
    if (lead == 0xe0) lower = 0xa0;
    if (lead == 0xed) upper = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    needed = 3;
    if (lead == 0xf0) lower = 0x90;
    if (lead == 0xf4) upper = 0x8f;
  } else {
    return {1, false};
  }
  // A sequence ends at the first byte that cannot continue it.
  std::size_t seen = 0;
  while (seen < needed && at + 1 + seen < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[at + 1 + seen]);
    if (b < lower || b > upper) break;
    lower = 0x80;
    upper = 0xbf;
    ++seen;
  }
  return {1 + seen, seen == needed};
}

// Whether all of `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

} // namespace quorvell
