#pragma once
// The token of HTTP's grammar (RFC 9110): methods, header names, media types
// and their parameter names.

#include <algorithm>
#include <string_view>

#include "util/ascii.hpp"

namespace quorvell::detail {

constexpr bool is_token_char(char c) {
  return is_ascii_alphanumeric(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

inline bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char);
}

} // namespace quorvell::detail
