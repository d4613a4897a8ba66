/*
 * Normalises link URLs. normalize_link_url trims the text, strips tabs and line breaks, and checks
 * and lowercases the scheme; http and https then go to parse_url, the other special schemes are
 * refused, and the rest go to normalize_generic. That function splits off the fragment and query
 * and writes an authority with its path, a bare path, or an opaque rest, each part percent-encoded
 * with its own set. read_link_payload applies this to each element of a JSON array.
 */
#include "lib/link_url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "net/url.hpp"

namespace quorvell {
namespace {

bool is_alpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The standard's percent-encode sets, each a superset of the C0 control set
// (below U+0020 and above U+007E, so every byte of a non-ASCII letter).
enum class EncodeSet { c0, fragment, query, path, userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  // Bytes below 0x20 and above 0x7E are in every set; the sets differ only in printable ASCII, and
  // c0 holds none of it.
  if (c < 0x20 || c > 0x7E) return true;
  constexpr std::string_view kFragment = " \"<>`";
  constexpr std::string_view kQuery = " \"#<>";
  constexpr std::string_view kPath = " \"#<>?`{}";
  constexpr std::string_view kUserinfo = " \"#<>?^`{}/:;=@[\\]|";
  switch (set) {
  case EncodeSet::c0: return false;
  case EncodeSet::fragment: return kFragment.find(static_cast<char>(c)) != std::string_view::npos;
  case EncodeSet::query: return kQuery.find(static_cast<char>(c)) != std::string_view::npos;
  case EncodeSet::path: return kPath.find(static_cast<char>(c)) != std::string_view::npos;
  case EncodeSet::userinfo: return kUserinfo.find(static_cast<char>(c)) != std::string_view::npos;
  }
  return true;
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The percent form matches in either letter case, so "%2E" also counts as a dot segment.
bool single_dot(std::string_view s) { return s == "." || lower(s) == "%2e"; }
bool double_dot(std::string_view s) {
  const auto l = lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The path after an authority, or a path that begins with "/": each segment
// encoded, "." dropped and ".." taking the segment before it away.
std::vector<std::string> parse_path(std::string_view text) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    const auto segment =
        text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
    const bool last = slash == std::string_view::npos;
    // For example, "a/b/../c" gives "a", "c". A final ".." as in "a/.." pops "a" and adds an empty
    // segment, so the written path keeps its trailing slash.
    if (double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(segment)) {
      // A final "." likewise leaves an empty segment, so "a/." is written as "/a/".
      if (last) segments.emplace_back();
    } else {
      std::string encoded;
      append_encoded(encoded, segment, EncodeSet::path);
      segments.push_back(std::move(encoded));
    }
    if (last) break;
    start = slash + 1;
  }
  return segments;
}

std::optional<std::string> normalize_generic(std::string_view scheme, std::string_view rest) {
  // Query and fragment end the part before them, whatever it is.
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  // The fragment is split off first, so a "?" after "#" stays in the fragment.
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  const auto question = rest.find('?');
  if (question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  std::string out(scheme);
  out += ':';
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto end = rest.find('/');
    auto authority = rest.substr(0, end);
    const auto path = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    std::string username;
    std::string password;
    // The last "@" ends the userinfo, so an earlier "@" belongs to the user or password and is
    // encoded there.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      const auto info = authority.substr(0, at);
      const auto colon = info.find(':');
      append_encoded(username, info.substr(0, colon), EncodeSet::userinfo);
      if (colon != std::string_view::npos) {
        append_encoded(password, info.substr(colon + 1), EncodeSet::userinfo);
      }
      authority.remove_prefix(at + 1);
      if (authority.empty()) return std::nullopt;
    }
    auto host = authority;
    std::optional<std::uint32_t> port;
    if (host.starts_with('[')) return std::nullopt;
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
      const auto digits = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (host.empty()) return std::nullopt;
      if (!std::all_of(digits.begin(), digits.end(),
                       [](char d) { return is_digit(static_cast<unsigned char>(d)); })) {
        return std::nullopt;
      }
      if (!digits.empty()) {
        std::uint32_t value = 0;
        for (const char d : digits) {
          value = value * 10 + static_cast<std::uint32_t>(d - '0');
          // The check runs after each digit, so the value stops long before 32 bits can wrap;
          // "65536" fails on its last digit.
          if (value > 65535) return std::nullopt;
        }
        port = value;
      }
    }
    // The explicit length keeps the leading NUL in the set; building the view from a C string
    // would stop there.
    constexpr std::string_view kForbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
    if (host.find_first_of(kForbidden) != std::string_view::npos) return std::nullopt;
    if (host.empty() && (!username.empty() || !password.empty() || port)) return std::nullopt;
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ':' + password;
      out += '@';
    }
    // The host keeps its letter case; only control and non-ASCII bytes are encoded.
    append_encoded(out, host, EncodeSet::c0);
    if (port) out += ':' + std::to_string(*port);
    if (!path.empty()) {
      for (const auto& segment : parse_path(path.substr(1))) out += '/' + segment;
    }
  } else if (rest.starts_with('/')) {
    const auto segments = parse_path(rest.substr(1));
    // A path whose first segment is empty would read back as an authority.
    if (segments.size() > 1 && segments.front().empty()) out += "/.";
    for (const auto& segment : segments) out += '/' + segment;
  } else {
    // With no slash after the scheme the rest is opaque: no dot segments are resolved, and only
    // control and non-ASCII bytes are encoded.
    append_encoded(out, rest, EncodeSet::c0);
  }
  if (query) {
    out += '?';
    append_encoded(out, *query, EncodeSet::query);
  }
  if (fragment) {
    out += '#';
    append_encoded(out, *fragment, EncodeSet::fragment);
  }
  return out;
}

} // namespace

std::optional<std::string> normalize_link_url(std::string_view text) {
  // Blanks and C0 controls at either end go, and tabs and line breaks
  // anywhere, as a browser's parser drops them.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
  }
  const auto colon = input.find(':');
  // The scheme runs up to the first colon and must be a letter followed by letters, digits, "+",
  // "-" or "."; text without a colon is not absolute.
  if (colon == std::string::npos || colon == 0 || !is_alpha(static_cast<unsigned char>(input[0]))) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  const auto scheme = lower(std::string_view(input).substr(0, colon));
  if (scheme == "http" || scheme == "https") {
    auto url = parse_url(input);
    if (!url) return std::nullopt;
    return url->href();
  }
  static constexpr std::array<std::string_view, 4> kOtherSpecial{"file", "ftp", "ws", "wss"};
  if (std::find(kOtherSpecial.begin(), kOtherSpecial.end(), scheme) != kOtherSpecial.end()) {
    return std::nullopt;
  }
  return normalize_generic(scheme, std::string_view(input).substr(colon + 1));
}

std::optional<std::vector<std::string>> read_link_payload(std::string_view payload) {
  // Parsed without exceptions, so a malformed payload gives a discarded value instead of throwing.
  const auto value = nlohmann::json::parse(payload, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  std::vector<std::string> links;
  links.reserve(value.size());
  for (const auto& element : value) {
    // One element that is not a string, or not a valid URL, drops the whole payload.
    if (!element.is_string()) return std::nullopt;
    auto link = normalize_link_url(element.get_ref<const std::string&>());
    if (!link) return std::nullopt;
    links.push_back(std::move(*link));
  }
  return links;
}

} // namespace quorvell
