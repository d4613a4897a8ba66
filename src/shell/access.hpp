#pragma once
// The permission check of "plugin:" calls. Pure: the caller supplies where
// the call came from, taken from the web view itself.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_authority.hpp"
#include "util/result.hpp"

namespace quorvell {

struct CallOrigin;

struct PluginTarget {
  std::string plugin;
  std::string command;
  std::vector<CommandGrant> grants; // copies of the matching grants
  nlohmann::json global_scope;      // {"allow": [...], "deny": [...]}
};

// Checks one call of a name that begins with "plugin:". A refusal carries the
// page's error text ("Command NAME not allowed by ACL").
Result<PluginTarget> check_plugin_call(const AccessAuthority& authority, std::string_view name,
                                       const CallOrigin& origin);

} // namespace quorvell
