#pragma once
// Scope checks of the opener and HTTP services, whose values hold
// wildcard_match patterns.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvell {

// `scope` is {"allow": [...], "deny": [...]}; each value an object whose
// member `key` holds a pattern. Denied values win; an empty allow list admits nothing.
bool url_in_scope(const nlohmann::json& scope, std::string_view key, std::string_view text);

} // namespace quorvell
