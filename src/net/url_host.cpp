#include "net/url_host.hpp"

#include <algorithm>
#include <array>
#include <idn2.h>
#include <memory>

#include "net/charset.hpp"
#include "net/url.hpp"
#include "util/ascii.hpp"

namespace quorvell::detail {
namespace {

constexpr int kEof = -1;

bool is_forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
  case '#':
  case '%':
  case '/':
  case ':':
  case '<':
  case '>':
  case '?':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '|': return true;
  default: return false;
  }
}

using IdnBuffer = std::unique_ptr<char, decltype(&idn2_free)>;

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

template <class Visit> void for_each_label(std::string_view domain, Visit visit) {
  for (std::size_t start = 0; start <= domain.size();) {
    const auto dot = domain.find('.', start);
    const auto end = dot == std::string_view::npos ? domain.size() : dot;
    visit(domain.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<std::string> idn_to_ascii(const std::string& text, int flags) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(text.c_str(), &raw, flags);
  IdnBuffer owned(raw, &idn2_free);
  if (rc != IDN2_OK || !raw) return std::nullopt;
  return std::string(raw);
}

// An "xn--" label must be the punycode of a label that is valid as it
// stands: not empty, not ASCII alone, not itself beginning with "xn--", and
// unchanged by the mapping, so that encoding what it decodes to gives the
// label back. libidn2 decodes such labels without all of these checks.
bool is_valid_punycode_label(std::string_view label) {
  const std::string ascii(label);
  char* raw = nullptr;
  const int rc = idn2_to_unicode_8z8z(ascii.c_str(), &raw, 0);
  IdnBuffer owned(raw, &idn2_free);
  if (rc != IDN2_OK || !raw) return false;
  const std::string decoded(raw);
  if (decoded.empty() || starts_with_xn(decoded)) return false;
  if (std::none_of(decoded.begin(), decoded.end(), [](char c) { return c & 0x80; })) return false;
  // Without IDN2_NFC_INPUT: a label that is not in NFC is refused, not mended.
  const auto again = idn_to_ascii(decoded, IDN2_NONTRANSITIONAL);
  return again && *again == ascii;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Forbidden code points are all ASCII, and the mapping keeps ASCII as it
  // is (but for letter case), so refusing them here refuses what would be
  // refused after it. It must come first: libidn2 reads a C string, and a
  // NUL would cut the name short there ("127.0.0.1%00.évil" would become
  // 127.0.0.1).
  for (unsigned char c : domain) {
    if (is_forbidden_domain_byte(c)) return std::nullopt;
  }
  // Plain ASCII names without punycode labels only need lower-casing; the rest
  // go through the UTS #46 mapping and checks, non-transitional.
  const bool ascii = std::none_of(domain.begin(), domain.end(), [](char c) { return c & 0x80; });
  bool punycode_label = false;
  for_each_label(domain, [&](std::string_view label) { punycode_label |= starts_with_xn(label); });
  std::string result;
  if (ascii && !punycode_label) {
    result = ascii_lower(domain);
  } else {
    auto mapped = idn_to_ascii(domain, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (!mapped) return std::nullopt;
    result = std::move(*mapped);
    bool labels_valid = true;
    for_each_label(result, [&](std::string_view label) {
      if (labels_valid && starts_with_xn(label)) labels_valid = is_valid_punycode_label(label);
    });
    if (!labels_valid) return std::nullopt;
  }
  if (result.empty()) return std::nullopt;
  // The mapping can turn other code points into forbidden ones (a
  // full-width "#" becomes "#").
  for (unsigned char c : result) {
    if (is_forbidden_domain_byte(c)) return std::nullopt;
  }
  return result;
}

// Parses one dot-separated part of an IPv4 address: decimal, 0x hexadecimal
// or 0 octal. Values far above 32 bits saturate; the caller rejects them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = -1;
    if (radix == 16 && is_ascii_hex_digit(c)) digit = hex_digit_value(c);
    if (radix == 10 && is_ascii_digit(c)) digit = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    if (digit < 0) return std::nullopt;
    value = value > (1ULL << 40) ? value : value * radix + digit;
  }
  return value;
}

bool ends_in_a_number(std::string_view s) {
  if (s.empty()) return false;
  if (s.back() == '.') s.remove_suffix(1);
  const auto dot = s.rfind('.');
  const auto last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view s) {
  if (s.size() > 1 && s.back() == '.') s.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const auto dot = s.find('.', start);
    const auto part = s.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == numbers.size()) return std::nullopt;
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const auto last = numbers[count - 1];
  if (last >= (1ULL << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift) out += '.';
  }
  return out;
}

std::optional<std::string> parse_ipv6(std::string_view s) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress >= 0) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && is_ascii_hex_digit(at(p))) {
      value = value * 16 + hex_digit_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece < 0) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress >= 0) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }

  // The first longest run of two or more zero pieces is written as "::".
  int best = -1;
  int best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string hex;
    unsigned v = address[i];
    do {
      hex.insert(hex.begin(), kHex[v & 0xf]);
      v >>= 4;
    } while (v);
    out += hex;
    if (i != 7) out += ':';
  }
  return out + "]";
}

} // namespace

std::optional<std::string> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Most hosts hold neither escapes nor non-ASCII bytes: they skip both passes.
  std::string domain(input);
  if (domain.find('%') != std::string::npos) domain = percent_decode(domain);
  if (std::any_of(domain.begin(), domain.end(), [](char c) { return c & 0x80; })) {
    domain = decode_utf8(domain);
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

} // namespace quorvell::detail
