#pragma once
// The plain data that the build generates out of configuration/ and the page
// build, and the readers that turn it into the context. The generated file
// holds only tables and constants of these types; every decision about what
// they mean is made here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "context/access_authority.hpp"
#include "context/application_context.hpp"

namespace quorvell {

// How many grants, all alike, one command key holds.
struct KeyGrantCount {
  std::string_view key;
  std::size_t count = 0;
};

// The permission manifests and the capability resolved against them.
struct AuthorityData {
  std::string_view manifests_json; // manifest name -> {default, permissions, sets}
  // Every grant of the capability is alike: one context, windows and web views.
  bool grants_local = true;
  std::span<const std::string_view> grant_windows;
  std::span<const std::string_view> grant_webviews;
  std::span<const KeyGrantCount> grants; // ascending key order
  std::span<const KeyGrantCount> denials;
  std::string_view global_scopes_json; // plug-in name -> {allow, deny}
};

struct AppData {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  // Each window definition as the JSON object of the keys it sets.
  std::span<const std::string_view> windows_json;
  bool with_global_api = false;
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
  std::optional<std::string_view> csp;
  bool freeze_prototype = false;
  std::string_view dev_url;
  std::string_view frontend_dist;
  bool bundle_active = false;
  std::span<const std::string_view> bundle_targets;
  std::span<const std::string_view> bundle_icons;
  std::string_view plugins_json; // plug-in name -> its settings section
  std::string_view authors;
  std::string_view description;
  std::string_view crate_name;
  WindowIcon window_icon;
  AuthorityData authority;
};

// One window definition from the JSON object of the keys it sets; the keys it
// leaves out keep their defaults. Throws std::runtime_error naming the key
// when a key is unknown or its value is of the wrong kind.
WindowConfig read_window_config(std::string_view json);

// The manifests and resolved tables. Throws when a JSON text does not parse.
AccessAuthority read_access_authority(const AuthorityData& data);

// The whole context; the assets are borrowed. Throws std::runtime_error when a
// value cannot be read, the version among them.
ApplicationContext read_app_context(const AppData& data, const AssetTable& assets);

namespace generated {

// Defined by the generated file of the program's own build.
extern const AppData kApp;
extern const AssetTable kAssets;

} // namespace generated

} // namespace quorvell
