#pragma once

#include <algorithm>
#include <string_view>

#include "util/ascii.hpp"

namespace quorvell {

// Event names are ASCII letters, digits and "-", "/", ":", "_", whatever the
// locale says a letter is.
inline bool is_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

} // namespace quorvell
