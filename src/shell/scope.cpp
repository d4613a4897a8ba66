#include "shell/scope.hpp"

#include "util/pattern_match.hpp"

namespace quorvell {

namespace {

bool any_matches(const nlohmann::json& values, std::string_view key, std::string_view text) {
  if (!values.is_array()) return false;
  for (const auto& v : values) {
    if (!v.is_object()) continue;
    const auto it = v.find(std::string(key));
    if (it == v.end() || !it->is_string()) continue;
    // A value that names a program admits only calls that name it; none do here.
    if (v.contains("app")) continue;
    if (wildcard_match(it->get<std::string>(), text)) return true;
  }
  return false;
}

} // namespace

bool url_in_scope(const nlohmann::json& scope, std::string_view key, std::string_view text) {
  if (!scope.is_object()) return false;
  if (any_matches(scope.value("deny", nlohmann::json::array()), key, text)) return false;
  return any_matches(scope.value("allow", nlohmann::json::array()), key, text);
}

} // namespace quorvell
