/*
 * Parses http and https URLs into Url parts as the WHATWG URL standard does, and writes them back
 * as text. parse_url tries parse_plain_url first, one pass for absolute URLs with nothing to trim,
 * resolve or rewrite but the host's case, and falls back on parse, a state machine that walks the
 * cleaned input byte by byte and steps back to reread a byte in another state. Both percent-encode
 * path, query and fragment with the same sets, and both leave the port empty when it equals the
 * scheme's default.
 */
#include "net/url.hpp"

#include <algorithm>

#include "net/url_host.hpp"
#include "util/ascii.hpp"

namespace quorvell {
namespace detail {
namespace {

// The position just past the input; the loop still runs one step there so each state can flush its
// buffer.
constexpr int kEof = -1;

// What ends an authority part and a path segment of a special URL: the end,
// "/", "?", "#", and "\", which special URLs read as "/".
bool ends_part(int c) { return c == kEof || c == '/' || c == '?' || c == '#' || c == '\\'; }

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

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

// A dot segment may use %2e in either case, so ".%2E", "%2e." and "%2e%2E" all count as ".."; no
// other length than 2, 4 or 6 is a double dot.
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

  // at_sign_seen means userinfo was already taken, so a later "@" is kept as %40; inside_brackets
  // keeps an IPv6 host's colons from starting the port; password_token_seen sends userinfo bytes
  // to the password after the first ":".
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
    // Cuts the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes "", which the
    // final check turns into "/" if nothing follows.
    if (const auto slash = url.path.rfind('/'); slash != std::string::npos) url.path.erase(slash);
  };
  auto push_segment = [&](std::string_view segment) {
    url.path += '/';
    url.path += segment;
  };
  auto invalid = [](const char* why) { return fail(std::string("invalid URL: ") + why); };

  const auto n = static_cast<std::ptrdiff_t>(s.size());
  // A state that hands its byte to the next state steps p back by one, which the loop's ++p
  // cancels, so the same byte is read again in the new state.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(s[p]) : kEof;
    auto remaining_starts_with = [&](char ch) { return p + 1 < n && s[p + 1] == ch; };
    switch (state) {
    case State::scheme_start:
      if (is_ascii_alpha(c)) {
        buffer += ascii_lower(static_cast<char>(c));
        state = State::scheme;
      } else {
        state = State::no_scheme;
        --p;
      }
      break;
    case State::scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer += ascii_lower(static_cast<char>(c));
      } else if (c == ':') {
        if (!is_special(buffer)) return invalid("unsupported scheme");
        url.scheme = std::move(buffer);
        buffer.clear();
        // With a base of the same scheme, "http:foo" is still relative to it; otherwise an
        // authority must follow, with or without slashes.
        if (base && base->scheme == url.scheme) {
          state = State::special_relative_or_authority;
        } else {
          state = State::special_authority_slashes;
        }
      } else {
        // No ":" ended what looked like a scheme, so it is a relative reference: the buffer goes
        // and p = -1 restarts the scan at the first byte.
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
      // Each "@" moves the buffer into the userinfo; in "a@b@host" the second one puts "%40"
      // before "b", so the username becomes "a%40b" and the host "host".
      if (c == '@') {
        if (at_sign_seen) buffer.insert(0, "%40");
        at_sign_seen = true;
        for (unsigned char b : buffer) {
          if (b == ':' && !password_token_seen) {
            password_token_seen = true;
            continue;
          }
          append_encoded(password_token_seen ? url.password : url.username, b, EncodeSet::userinfo);
        }
        buffer.clear();
      } else if (ends_part(c)) {
        if (at_sign_seen && buffer.empty()) return invalid("credentials without a host");
        // The host is reread from its first byte: p moves back over the buffered bytes and the
        // ending byte, so for "u@h/x" at "/" the buffer "h" moves p back two, onto the "@".
        p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
        buffer.clear();
        state = State::host;
      } else {
        buffer += static_cast<char>(c);
      }
      break;
    case State::host:
      // A ":" outside brackets leads on to the port; the path's start is read again.
      if ((c == ':' && !inside_brackets) || ends_part(c)) {
        const bool port_follows = c == ':';
        if (!port_follows) --p;
        if (buffer.empty()) return invalid("missing host");
        auto host = parse_host(buffer);
        if (!host) return invalid("invalid host");
        url.host = std::move(*host);
        buffer.clear();
        state = port_follows ? State::port : State::path_start;
      } else {
        if (c == '[') inside_brackets = true;
        if (c == ']') inside_brackets = false;
        buffer += static_cast<char>(c);
      }
      break;
    case State::port:
      if (is_ascii_digit(c)) {
        buffer += static_cast<char>(c);
      } else if (ends_part(c)) {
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
      if (ends_part(c)) {
        const bool slash = c == '/' || c == '\\';
        // ".." removes the previous segment, and at the end of the path an empty segment keeps a
        // trailing slash: "/a/b/.." gives "/a/", "/a/b/../c" gives "/a/c"; "." adds only that
        // slash. Empty segments as in "/a//b" stay.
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
        // The query is encoded only once complete, byte by byte with the special-query set, so an
        // apostrophe becomes %27 while a "%" stays as written.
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
      if (c != kEof)
        append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
      break;
    }
    if (p >= n) break;
  }

  if (url.host.empty()) return invalid("missing host");
  if (url.path.empty()) url.path = "/";
  return url;
}

// A host the full parser keeps as it is written but for letter case: ASCII
// letters, digits, dots and hyphens, no "xn--" label (checked as punycode
// there), and a last label that is not a number (read as an IPv4 address
// there). Or an IPv4 address already in dotted decimal, which it writes back
// unchanged. Empty for any other host, which is left to the full parser.
std::string plain_host(std::string_view host) {
  bool digits_and_dots = true;
  for (const char c : host) {
    if (!is_ascii_alphanumeric(c) && c != '.' && c != '-') return {};
    digits_and_dots = digits_and_dots && (is_ascii_digit(c) || c == '.');
  }
  std::string lower = ascii_lower(host);
  if (digits_and_dots) {
    // Four numbers from 0 to 255 without leading zeros.
    std::size_t numbers = 0;
    for (std::size_t start = 0; start <= lower.size(); ++numbers) {
      const auto dot = std::min(lower.find('.', start), lower.size());
      const auto part = std::string_view(lower).substr(start, dot - start);
      const bool canonical = !part.empty() && part.size() <= 3 &&
                             (part.size() == 1 || part[0] != '0') &&
                             (part.size() < 3 || part <= "255");
      if (!canonical) return {};
      start = dot + 1;
    }
    return numbers == 4 ? lower : std::string();
  }
  std::string_view labels = lower;
  if (labels.ends_with('.')) labels.remove_suffix(1);
  const auto last_dot = labels.rfind('.');
  const auto last = last_dot == std::string_view::npos ? labels : labels.substr(last_dot + 1);
  // A name whose last label starts with a digit, such as "a.1" or "a.1.", is left to the full
  // parser; the trailing dot is set aside only for this test.
  if (!last.empty() && is_ascii_digit(last.front())) return {};
  for (std::size_t start = 0; start <= lower.size();) {
    const auto dot = std::min(lower.find('.', start), lower.size());
    if (std::string_view(lower).substr(start, dot - start).starts_with("xn--")) return {};
    start = dot + 1;
  }
  return lower;
}

// Appends `part` with the bytes of `set` percent-encoded.
void append_part(std::string& out, std::string_view part, EncodeSet set) {
  // The bytes before the first one to encode go in at once.
  std::size_t plain = 0;
  while (plain < part.size() && !in_encode_set(static_cast<unsigned char>(part[plain]), set)) {
    ++plain;
  }
  out.append(part.substr(0, plain));
  for (const char c : part.substr(plain)) append_encoded(out, static_cast<unsigned char>(c), set);
}

} // namespace

std::optional<Url> parse_plain_url(std::string_view input) {
  Url url;
  std::size_t at = 0;
  if (input.starts_with("http://")) {
    url.scheme = "http";
    at = 7;
  } else if (input.starts_with("https://")) {
    url.scheme = "https";
    at = 8;
  } else {
    return std::nullopt;
  }
  // Nothing to trim or remove, no backslash read as a slash, and no bytes
  // beyond ASCII to encode in the host.
  for (const char c : input) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f || c == '\\') return std::nullopt;
  }
  const auto authority_end = std::min(input.find_first_of("/?#", at), input.size());
  const auto authority = input.substr(at, authority_end - at);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  const auto colon = authority.find(':');
  url.host = plain_host(authority.substr(0, colon));
  if (url.host.empty()) return std::nullopt;
  if (colon != std::string_view::npos) {
    const auto digits = authority.substr(colon + 1);
    std::uint32_t port = 0;
    for (const char d : digits) {
      if (!is_ascii_digit(d)) return std::nullopt;
      port = port * 10 + static_cast<std::uint32_t>(d - '0');
      if (port > 65535) return std::nullopt;
    }
    if (!digits.empty() && port != default_port(url.scheme)) {
      url.port = static_cast<std::uint16_t>(port);
    }
  }

  at = authority_end;
  const auto path_end = std::min(input.find_first_of("?#", at), input.size());
  const auto path = input.substr(at, path_end - at);
  // Dot segments are resolved by the full parser.
  for (std::size_t start = 1; start <= path.size();) {
    const auto slash = std::min(path.find('/', start), path.size());
    const auto segment = path.substr(start, slash - start);
    if (is_single_dot(segment) || is_double_dot(segment)) return std::nullopt;
    start = slash + 1;
  }
  if (path.empty()) {
    url.path = "/";
  } else {
    append_part(url.path, path, EncodeSet::path);
  }
  at = path_end;
  if (at < input.size() && input[at] == '?') {
    const auto query_end = std::min(input.find('#', at), input.size());
    url.query.emplace();
    append_part(*url.query, input.substr(at + 1, query_end - at - 1), EncodeSet::special_query);
    at = query_end;
  }
  if (at < input.size()) {
    url.fragment.emplace();
    append_part(*url.fragment, input.substr(at + 1), EncodeSet::fragment);
  }
  return url;
}

Result<Url> parse_url_in_full(std::string_view input, const Url* base) {
  return parse(input, base);
}

} // namespace detail

// Userinfo is written only when one of its parts is set, with ":" only before a non-empty
// password; the port appears only when set.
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

// Leaves out userinfo, path, query and fragment; follow_redirect compares these strings to decide
// whether credentials go with the next hop.
std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  if (port) out += ':' + std::to_string(*port);
  return out;
}

std::uint16_t Url::effective_port() const { return port.value_or(detail::default_port(scheme)); }

Result<Url> parse_url(std::string_view input, const Url* base) {
  // Most URLs a caller gives are plain; they skip the full parser's states.
  if (!base) {
    if (auto plain = detail::parse_plain_url(input)) return std::move(*plain);
  }
  return detail::parse(input, base);
}

// A "%" not followed by two hex digits stays as it is: "%41" becomes "A", while "100%" and "%zz"
// are unchanged.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_ascii_hex_digit(in[i + 1]) &&
        is_ascii_hex_digit(in[i + 2])) {
      out += static_cast<char>(hex_digit_value(in[i + 1]) * 16 + hex_digit_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// Looks only before the first ":": a letter, then letters, digits, "+", "-" or ".", lower-cased.
// "Mailto:x" gives "mailto"; "1a:b", ":x" and text without ":" give none.
std::optional<std::string> leading_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  scheme.reserve(colon);
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool ok =
        is_ascii_alpha(c) || (i > 0 && (is_ascii_digit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
    scheme.push_back(ascii_lower(c));
  }
  return scheme;
}

// Trims bytes up to 0x20 at both ends and takes the leading scheme, of any kind; only when "//"
// follows the colon is the authority checked, skipping userinfo up to the last "@".
std::optional<std::string> absolute_url_scheme(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  auto scheme = leading_scheme(text);
  if (!scheme) return std::nullopt;
  // With an authority, its host may not hold forbidden code points and its
  // port must be a number below 65536.
  const auto rest = text.substr(scheme->size() + 1);
  if (rest.starts_with("//")) {
    auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    auto host = authority;
    if (const auto c = authority.rfind(':');
        c != std::string_view::npos && authority.find(']', c) == std::string_view::npos) {
      const auto port = authority.substr(c + 1);
      // The port must be all digits, empty allowed; only its first six are converted, so a long
      // run cannot overflow stoul: "8080" passes, "70000" fails.
      if (!std::all_of(port.begin(), port.end(), [](char d) { return is_ascii_digit(d); }) ||
          (!port.empty() && std::stoul(std::string(port.substr(0, 6))) > 65535)) {
        return std::nullopt;
      }
      host = authority.substr(0, c);
    }
    // Sixteen forbidden bytes, NUL first, hence the explicit length; a host in brackets is not
    // checked here.
    constexpr std::string_view kForbidden{"\0\t\n\r #/<>?@[\\]^|", 16};
    if (!host.starts_with('[') && host.find_first_of(kForbidden) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  return scheme;
}

} // namespace quorvell
