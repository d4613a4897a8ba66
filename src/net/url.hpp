#pragma once
// URLs of the schemes http and https, parsed and written the way browsers do
// (the WHATWG URL Standard). Other schemes are refused by the parser; the
// helpers at the end read any scheme.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

// A parsed URL. Every member holds its serialised form, so href() only joins
// the parts: the host is lower-case ASCII (punycode for international names),
// an IPv4 address in dotted decimal or an IPv6 address in brackets; the path
// always begins with "/"; components are percent-encoded as in href.
struct Url {
  std::string scheme; // "http" or "https", without the colon
  std::string username;
  std::string password;
  std::string host;
  std::optional<std::uint16_t> port; // empty for the scheme's default port
  std::string path;
  std::optional<std::string> query;    // without the leading "?"
  std::optional<std::string> fragment; // without the leading "#"

  std::string href() const;
  // "scheme://host[:port]", as a browser serialises the URL's origin.
  std::string origin() const;
  // The port a connection uses: the explicit one or the scheme's default.
  std::uint16_t effective_port() const;

  bool operator==(const Url&) const = default;
};

// Parses input on its own, or relative to base when base is given. Fails for
// input that is not a valid URL, and for any scheme other than http and https.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

namespace detail {

// The parser's two ways, apart for their tests. A URL that needs none of the
// full parser's repairs (a plain ASCII http or https URL with a plain host,
// no credentials, no dot segments) is read in one pass; the fast way gives
// none for any other input, and parse_url then reads it in full.
std::optional<Url> parse_plain_url(std::string_view input);
Result<Url> parse_url_in_full(std::string_view input, const Url* base = nullptr);

} // namespace detail

// Decodes %XX escapes; an escape that is not two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The scheme `text` begins with, in lower case: an ASCII letter, then
// letters, digits, "+", "-" and ".", up to the first ":". Nothing when the
// text does not begin so.
std::optional<std::string> leading_scheme(std::string_view text);

// The lower-case scheme of text that parses as an absolute URL of any
// scheme, or nothing. Leading and trailing C0 controls and blanks are passed
// over, as URL parsers strip them.
std::optional<std::string> absolute_url_scheme(std::string_view text);

} // namespace quorvell
