#include "net/url.hpp"

#include <algorithm>
#include <array>
#include <idn2.h>
#include <memory>

#include "net/charset.hpp"

namespace quorvell {
namespace detail {
namespace {

constexpr int kEof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  return to_lower(static_cast<char>(c)) - 'a' + 10;
}

// The percent-encode sets, from the smallest to the largest.
enum class EncodeSet { fragment, special_query, path, userinfo };

bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7e) return true; // the C0 control set
  switch (set) {
  case EncodeSet::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  case EncodeSet::special_query:
    return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
  case EncodeSet::path:
  case EncodeSet::userinfo: break;
  }
  const bool path = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' ||
                    c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
         c == '\\' || c == ']' || c == '^' || c == '|';
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (in_encode_set(c, set)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  } else {
    out += static_cast<char>(c);
  }
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_ascii_hex(in[i + 1]) &&
        is_ascii_hex(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

bool is_forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7f) return true;
  switch (c) {
  case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@':
  case '[': case '\\': case ']': case '^': case '|':
    return true;
  default: return false;
  }
}

using IdnBuffer = std::unique_ptr<char, decltype(&idn2_free)>;

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && to_lower(label[0]) == 'x' && to_lower(label[1]) == 'n' &&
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
    result = domain;
    for (auto& c : result) c = to_lower(c);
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
    if (radix == 16 && is_ascii_hex(c)) digit = hex_value(c);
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
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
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

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) {
    const auto tail = s.substr(1);
    const auto head = s.substr(0, 3);
    return (s[0] == '.' && (tail == "%2e" || tail == "%2E")) ||
           (s[3] == '.' && (head == "%2e" || head == "%2E"));
  }
  return s.size() == 6 && (s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E')) &&
         (s[3] == '%' && s[4] == '2' && (s[5] == 'e' || s[5] == 'E'));
}

bool is_special(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::uint16_t default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  path_start,
  path,
  query,
  fragment,
};

// The basic URL parser of the standard, for the special schemes http and
// https only: the states of file and opaque-path URLs never occur.
Result<Url> parse(std::string_view raw, const Url* base) {
  // Leading and trailing C0 controls and spaces go, then every tab and newline.
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string s;
  s.reserve(end - begin);
  for (auto i = begin; i < end; ++i) {
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') s += raw[i];
  }

  Url url;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  State state = State::scheme_start;

  auto take_authority_from_base = [&] {
    url.username = base->username;
    url.password = base->password;
    url.host = base->host;
    url.port = base->port;
  };
  // The path is kept as it is written: "/" before each segment.
  auto shorten_path = [&] {
    if (const auto slash = url.path.rfind('/'); slash != std::string::npos) url.path.erase(slash);
  };
  auto push_segment = [&](std::string_view segment) {
    url.path += '/';
    url.path += segment;
  };
  auto invalid = [](const char* why) { return fail(std::string("invalid URL: ") + why); };

  const auto n = static_cast<std::ptrdiff_t>(s.size());
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(s[p]) : kEof;
    auto remaining_starts_with = [&](char ch) { return p + 1 < n && s[p + 1] == ch; };
    switch (state) {
    case State::scheme_start:
      if (is_ascii_alpha(c)) {
        buffer += to_lower(static_cast<char>(c));
        state = State::scheme;
      } else {
        state = State::no_scheme;
        --p;
      }
      break;
    case State::scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer += to_lower(static_cast<char>(c));
      } else if (c == ':') {
        if (!is_special(buffer)) return invalid("unsupported scheme");
        url.scheme = std::move(buffer);
        buffer.clear();
        if (base && base->scheme == url.scheme) {
          state = State::special_relative_or_authority;
        } else {
          state = State::special_authority_slashes;
        }
      } else {
        buffer.clear();
        state = State::no_scheme;
        p = -1;
      }
      break;
    case State::no_scheme:
      if (!base) return invalid("relative URL without a base");
      state = State::relative;
      --p;
      break;
    case State::special_relative_or_authority:
      if (c == '/' && remaining_starts_with('/')) {
        state = State::special_authority_ignore_slashes;
        ++p;
      } else {
        state = State::relative;
        --p;
      }
      break;
    case State::relative:
      url.scheme = base->scheme;
      if (c == '/' || c == '\\') {
        state = State::relative_slash;
      } else {
        take_authority_from_base();
        url.path = base->path;
        url.query = base->query;
        if (c == '?') {
          url.query = "";
          state = State::query;
        } else if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c != kEof) {
          url.query.reset();
          shorten_path();
          state = State::path;
          --p;
        }
      }
      break;
    case State::relative_slash:
      if (c == '/' || c == '\\') {
        state = State::special_authority_ignore_slashes;
      } else {
        take_authority_from_base();
        state = State::path;
        --p;
      }
      break;
    case State::special_authority_slashes:
      if (c == '/' && remaining_starts_with('/')) {
        state = State::special_authority_ignore_slashes;
        ++p;
      } else {
        state = State::special_authority_ignore_slashes;
        --p;
      }
      break;
    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state = State::authority;
        --p;
      }
      break;
    case State::authority:
      if (c == '@') {
        if (at_sign_seen) buffer.insert(0, "%40");
        at_sign_seen = true;
        for (unsigned char b : buffer) {
          if (b == ':' && !password_token_seen) {
            password_token_seen = true;
            continue;
          }
          append_encoded(password_token_seen ? url.password : url.username, b,
                         EncodeSet::userinfo);
        }
        buffer.clear();
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
        if (at_sign_seen && buffer.empty()) return invalid("credentials without a host");
        p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
        buffer.clear();
        state = State::host;
      } else {
        buffer += static_cast<char>(c);
      }
      break;
    case State::host:
      if (c == ':' && !inside_brackets) {
        if (buffer.empty()) return invalid("missing host");
        auto host = parse_host(buffer);
        if (!host) return invalid("invalid host");
        url.host = std::move(*host);
        buffer.clear();
        state = State::port;
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
        --p;
        if (buffer.empty()) return invalid("missing host");
        auto host = parse_host(buffer);
        if (!host) return invalid("invalid host");
        url.host = std::move(*host);
        buffer.clear();
        state = State::path_start;
      } else {
        if (c == '[') inside_brackets = true;
        if (c == ']') inside_brackets = false;
        buffer += static_cast<char>(c);
      }
      break;
    case State::port:
      if (is_ascii_digit(c)) {
        buffer += static_cast<char>(c);
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || c == '\\') {
        if (!buffer.empty()) {
          std::uint32_t port = 0;
          for (char d : buffer) {
            port = port * 10 + static_cast<std::uint32_t>(d - '0');
            if (port > 65535) return invalid("port out of range");
          }
          if (port == default_port(url.scheme)) {
            url.port.reset();
          } else {
            url.port = static_cast<std::uint16_t>(port);
          }
          buffer.clear();
        }
        state = State::path_start;
        --p;
      } else {
        return invalid("invalid port");
      }
      break;
    case State::path_start:
      state = State::path;
      if (c != '/' && c != '\\') --p;
      break;
    case State::path:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        const bool slash = c == '/' || c == '\\';
        if (is_double_dot(buffer)) {
          shorten_path();
          if (!slash) push_segment("");
        } else if (is_single_dot(buffer)) {
          if (!slash) push_segment("");
        } else {
          push_segment(buffer);
        }
        buffer.clear();
        if (c == '?') {
          url.query = "";
          state = State::query;
        } else if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        }
      } else {
        append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
      }
      break;
    case State::query:
      if (c == kEof || c == '#') {
        for (unsigned char b : buffer) append_encoded(*url.query, b, EncodeSet::special_query);
        buffer.clear();
        if (c == '#') {
          url.fragment = "";
          state = State::fragment;
        }
      } else {
        buffer += static_cast<char>(c);
      }
      break;
    case State::fragment:
      if (c != kEof) append_encoded(*url.fragment, static_cast<unsigned char>(c),
                                    EncodeSet::fragment);
      break;
    }
    if (p >= n) break;
  }

  if (url.host.empty()) return invalid("missing host");
  if (url.path.empty()) url.path = "/";
  return url;
}

} // namespace
} // namespace detail

std::string Url::href() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ':' + password;
    out += '@';
  }
  out += host;
  if (port) out += ':' + std::to_string(*port);
  out += path;
  if (query) out += '?' + *query;
  if (fragment) out += '#' + *fragment;
  return out;
}

std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  if (port) out += ':' + std::to_string(*port);
  return out;
}

std::uint16_t Url::effective_port() const {
  return port.value_or(detail::default_port(scheme));
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  return detail::parse(input, base);
}

} // namespace quorvell
