/*
 * Parses and prints Semantic Versioning strings. parse_semver splits from the right: first the
 * build metadata after the first '+', then the pre-release part after the first '-' of what
 * remains, then three dot-separated numbers. So "1.2.3-rc-1+b.5" gives build "b.5", pre "rc-1" and
 * core 1.2.3.
 */
#include "context/semver.hpp"

#include <charconv>

namespace quorvell {
namespace {

bool is_alnum_hyphen(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Dot-separated identifiers; numeric ones of the pre-release part may not
// carry a leading zero.
bool valid_identifiers(std::string_view s, bool numeric_rules) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const auto ident = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    // An empty piece, as in "rc..1" or a trailing dot, fails.
    if (ident.empty()) return false;
    for (char c : ident) {
      if (!is_alnum_hyphen(c)) return false;
    }
    // So "01" fails as a pre-release identifier but passes as build metadata, where numeric_rules
    // is false; "0" and "0a" pass.
    if (numeric_rules && all_digits(ident) && ident.size() > 1 && ident[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  // from_chars reports result_out_of_range past 2^64 - 1, so "18446744073709551616" is rejected
  // rather than wrapped.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

} // namespace

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false))
      return fail("invalid build metadata in version `" + std::string(text) + "`");
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre, true))
      return fail("invalid pre-release part in version `" + std::string(text) + "`");
    rest = rest.substr(0, dash);
  }
  const auto dot1 = rest.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || !parse_number(rest.substr(0, dot1), v.major) ||
      !parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), v.minor) ||
      !parse_number(rest.substr(dot2 + 1), v.patch)) {
    return fail("invalid version `" + std::string(text) + "`");
  }
  return v;
}

} // namespace quorvell
