#include "shell/access.hpp"

#include "shell/shell.hpp"

namespace quorvell {
namespace {

// Matches one bracket expression at the start of `pattern`; `consumed` is its length.
bool match_class(std::string_view pattern, char c, std::size_t& consumed) {
  std::size_t i = 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      hit = hit || (c >= pattern[i] && c <= pattern[i + 2]);
      i += 2;
    } else {
      hit = hit || c == pattern[i];
    }
  }
  consumed = i + 1;
  return hit != negate;
}

bool glob_at(std::string_view p, std::string_view t) {
  while (!p.empty()) {
    if (p.starts_with("**")) {
      p.remove_prefix(2);
      for (std::size_t k = 0; k <= t.size(); ++k) {
        if (glob_at(p, t.substr(k))) return true;
      }
      return false;
    }
    if (p[0] == '*') {
      p.remove_prefix(1);
      for (std::size_t k = 0; k <= t.size(); ++k) {
        if (glob_at(p, t.substr(k))) return true;
        if (k < t.size() && t[k] == '/') break;
      }
      return false;
    }
    if (t.empty()) return false;
    if (p[0] == '[' && p.find(']', 2) != std::string_view::npos) {
      std::size_t consumed = 0;
      if (!match_class(p, t[0], consumed)) return false;
      p.remove_prefix(consumed);
    } else {
      if (p[0] != '?' && p[0] != t[0]) return false;
      p.remove_prefix(1);
    }
    t.remove_prefix(1);
  }
  return t.empty();
}

bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  if (grant.context == CommandGrant::Context::Local) {
    if (!origin.local) return false;
  } else if (origin.local || !glob_match(grant.remote_url_pattern, origin.page_uri)) {
    return false;
  }
  for (const auto& p : grant.webview_patterns) {
    if (glob_match(p, origin.webview_label)) return true;
  }
  for (const auto& p : grant.window_patterns) {
    if (glob_match(p, origin.window_label)) return true;
  }
  return false;
}

std::vector<CommandGrant> matching(const std::map<std::string, std::vector<CommandGrant>>& table,
                                   const std::string& key, const CallOrigin& origin) {
  std::vector<CommandGrant> out;
  if (auto it = table.find(key); it != table.end()) {
    for (const auto& grant : it->second) {
      if (grant_matches(grant, origin)) out.push_back(grant);
    }
  }
  return out;
}

nlohmann::json scope_json(const AccessScope* scope) {
  nlohmann::json out{{"allow", nlohmann::json::array()}, {"deny", nlohmann::json::array()}};
  if (scope) {
    for (const auto& v : scope->allow) out["allow"].push_back(v);
    for (const auto& v : scope->deny) out["deny"].push_back(v);
  }
  return out;
}

} // namespace

bool glob_match(std::string_view pattern, std::string_view text) { return glob_at(pattern, text); }

Result<PluginTarget> check_plugin_call(const AccessAuthority& authority, std::string_view name,
                                       const CallOrigin& origin) {
  const std::string key(name);
  const auto& resolved = authority.resolved;
  const std::string refusal = "Command " + key + " not allowed by ACL";
  if (!matching(resolved.denials, key, origin).empty()) return fail(refusal);
  auto grants = matching(resolved.grants, key, origin);
  if (grants.empty()) return fail(refusal);

  constexpr std::string_view kPrefix = "plugin:";
  const auto rest = name.substr(kPrefix.size());
  const auto bar = rest.find('|');
  // A granted key always has "|"; without one there is nothing to run.
  if (bar == std::string_view::npos) return fail(refusal);
  PluginTarget target;
  target.plugin = std::string(rest.substr(0, bar));
  target.command = std::string(rest.substr(bar + 1));
  const auto scope = resolved.global_scopes.find(target.plugin);
  target.global_scope = scope_json(scope == resolved.global_scopes.end() ? nullptr : &scope->second);
  target.grants = std::move(grants);
  return target;
}

} // namespace quorvell
