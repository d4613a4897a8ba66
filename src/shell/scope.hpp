#pragma once
// Scope checks of the opener and HTTP services: whole-text patterns in which
// "*" matches any run of characters, "/" included, and letters keep their case.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvell {

// `scope` is {"allow": [...], "deny": [...]}; each value an object whose
// member `key` holds a pattern. Denied values win; an empty allow list admits nothing.
bool url_in_scope(const nlohmann::json& scope, std::string_view key, std::string_view text);

bool wildcard_match(std::string_view pattern, std::string_view text);

} // namespace quorvell
