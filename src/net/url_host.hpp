#pragma once
// The host parser of the URL Standard, for the URL parser's host state: a
// domain (mapped to ASCII through UTS #46, punycode checked), an IPv4 address
// in any of its written forms, or an IPv6 address in brackets.

#include <optional>
#include <string>
#include <string_view>

namespace quorvell::detail {

// The host serialised as a URL holds it, or nothing when it is not valid.
std::optional<std::string> parse_host(std::string_view input);

} // namespace quorvell::detail
