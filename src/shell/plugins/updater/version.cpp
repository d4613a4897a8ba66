/*
 * Orders update versions by comparing major, minor and patch, then the prerelease identifier list,
 * then the build identifier list. Each list is split at dots and compared item by item. Numeric
 * identifiers compare as digit strings, so numbers longer than any integer type still order
 * correctly. encode_version_for_url percent-encodes a version for the endpoint URL.
 */
#include "shell/plugins/updater/version.hpp"

#include <algorithm>
#include <array>

namespace quorvell {
namespace {

bool is_number(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers of any length compare without overflow: leading zeros aside, the
// longer one is larger, else the texts decide.
int compare_numbers(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    return s;
  };
  // Leading zeros go but one digit stays, so "007" becomes "7" and "000" becomes "0"; after that,
  // "10" is above "9" on length alone.
  a = strip(a);
  b = strip(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int compare_identifier(std::string_view a, std::string_view b) {
  const bool na = is_number(a);
  const bool nb = is_number(b);
  if (na && nb) return compare_numbers(a, b);
  // A numeric identifier orders below any text one, so "1" is below "alpha".
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Dot-separated identifiers one by one; where one list is a prefix of the
// other, the shorter orders first.
int compare_identifier_lists(std::string_view a, std::string_view b) {
  while (true) {
    const auto da = a.find('.');
    const auto db = b.find('.');
    if (const int c = compare_identifier(a.substr(0, da), b.substr(0, db)); c != 0) return c;
    // Once either list runs out with all items equal, the list that ended is lower, so "alpha" is
    // below "alpha.1".
    if (da == std::string_view::npos || db == std::string_view::npos) {
      if (da == db) return 0;
      return da == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

int compare_parts(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

Result<SemVer> parse_offered_version(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return parse_semver(text);
}

int compare_versions(const SemVer& a, const SemVer& b) {
  if (const int c = compare_parts(a.major, b.major); c != 0) return c;
  if (const int c = compare_parts(a.minor, b.minor); c != 0) return c;
  if (const int c = compare_parts(a.patch, b.patch); c != 0) return c;
  // A version without a prerelease ranks above the same version with one, so 1.0.0 is above
  // 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (!a.pre.empty()) {
    if (const int c = compare_identifier_lists(a.pre, b.pre); c != 0) return c;
  }
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  if (a.build.empty()) return 0;
  return compare_identifier_lists(a.build, b.build);
}

std::string encode_version_for_url(std::string_view version) {
  static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  for (const char ch : version) {
    const auto c = static_cast<unsigned char>(ch);
    // "1.0.0+build" becomes "1.0.0%2Bbuild", and a UTF-8 byte 0xC3 becomes "%C3".
    if (c <= 0x1F || c == '+' || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

} // namespace quorvell
