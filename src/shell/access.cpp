/*
 * Decides whether a "plugin:" command may run for a call from a given origin, using the
 * authority's resolved grant and denial tables. An entry applies when its context fits: a local
 * one fits only local origins, and a remote one fits only non-local origins whose page URI matches
 * its pattern. Some web view or window pattern must also match the origin's label. Any denial that
 * applies refuses the call before grants are consulted. Otherwise at least one grant must apply,
 * and the result carries copies of those grants with the plugin's global scope as JSON.
 */
#include "shell/access.hpp"

#include "shell/shell.hpp"
#include "util/pattern_match.hpp"

namespace quorvell {
namespace {

// Both the context and a label must match. One matching pattern in either list is enough, and
// empty lists match nothing.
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

Result<PluginTarget> check_plugin_call(const AccessAuthority& authority, std::string_view name,
                                       const CallOrigin& origin) {
  const std::string key(name);
  const auto& resolved = authority.resolved;
  const std::string refusal = "Command " + key + " not allowed by ACL";
  // A denial wins over any grant, and each refusal below gives the page the same text.
  if (!matching(resolved.denials, key, origin).empty()) return fail(refusal);
  auto grants = matching(resolved.grants, key, origin);
  if (grants.empty()) return fail(refusal);

  constexpr std::string_view kPrefix = "plugin:";
  // The name is taken to begin with "plugin:". For example, "plugin:fs|read" gives plugin "fs" and
  // command "read", split at the first "|".
  const auto rest = name.substr(kPrefix.size());
  const auto bar = rest.find('|');
  // A granted key always has "|"; without one there is nothing to run.
  if (bar == std::string_view::npos) return fail(refusal);
  PluginTarget target;
  target.plugin = std::string(rest.substr(0, bar));
  target.command = std::string(rest.substr(bar + 1));
  const auto scope = resolved.global_scopes.find(target.plugin);
  target.global_scope =
      scope_json(scope == resolved.global_scopes.end() ? nullptr : &scope->second);
  target.grants = std::move(grants);
  return target;
}

} // namespace quorvell
