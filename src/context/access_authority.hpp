#pragma once
// The permission manifests and the resolved permission tables that the shell
// consults on every call of a plug-in command. Built once at start-up from
// data generated out of configuration/, read-only afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvell {

struct CommandGrant {
  enum class Context { Local, Remote };
  Context context = Context::Local;
  std::string remote_url_pattern; // only for Remote
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope_id;
  bool operator==(const CommandGrant&) const = default;
};

struct AccessScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ResolvedAccess {
  std::map<std::string, std::vector<CommandGrant>> grants;
  std::map<std::string, std::vector<CommandGrant>> denials;
  std::map<std::uint64_t, AccessScope> command_scopes;
  std::map<std::string, AccessScope> global_scopes;
  bool checks_program_commands = false;
};

struct Permission {
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::vector<nlohmann::json> allow_scope;
  std::vector<nlohmann::json> deny_scope;
};

struct PermissionManifest {
  std::vector<std::string> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, std::vector<std::string>> sets;
};

struct AccessAuthority {
  std::map<std::string, PermissionManifest> manifests;
  ResolvedAccess resolved;
};

} // namespace quorvell
