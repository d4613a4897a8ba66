#include "shell/scope.hpp"

namespace quorvell {

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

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
