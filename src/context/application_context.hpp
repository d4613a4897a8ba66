#pragma once
// The record the start-up thread builds once and moves into the shell. It is
// never changed afterwards and may be read from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_authority.hpp"
#include "context/asset_table.hpp"
#include "context/package_kind.hpp"
#include "context/semver.hpp"

namespace quorvell {

// One window definition. Every key the configuration can hold is here; the
// defaults are what a definition that leaves a key out gets.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  bool create = true;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  std::string title = "Quorvell";
  bool transparent = false;
  std::string title_bar_style = "visible";
  std::string scroll_bar_style = "default";
  bool drag_drop_enabled = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool allow_link_preview = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool disable_input_accessory_view = false;
  std::optional<std::string> user_agent;
  std::optional<bool> prevent_overflow;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;
  std::optional<nlohmann::json> traffic_light_position;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  std::optional<nlohmann::json> window_effects;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  std::optional<bool> devtools;
  std::optional<std::string> background_color;
  std::optional<std::string> background_throttling;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
};

struct SecurityConfig {
  std::optional<std::string> csp; // none: no policy is added to served pages
  bool freeze_prototype = false;
};

struct BuildConfig {
  std::string dev_url;       // the development server; the program never loads it
  std::string frontend_dist; // relative to the configuration folder
};

struct BundleConfig {
  bool active = false;
  std::vector<std::string> targets;
  std::vector<std::string> icons; // relative to the configuration folder
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool with_global_api = false; // the shell puts no calling interface of its own into the page
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
  SecurityConfig security;
  BuildConfig build;
  BundleConfig bundle;
  nlohmann::json plugins = nlohmann::json::object(); // plug-in name -> its settings section
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// Borrowed pixels in read-only data: 8-bit RGBA, row after row.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ApplicationContext {
  AppConfig config;
  PackageInfo package;
  WindowIcon default_window_icon;
  AccessAuthority authority;
  const AssetTable* assets = nullptr;
  // Two optional members the shell may carry; both are empty in this program.
  std::optional<nlohmann::json> tray_icon;
  std::optional<nlohmann::json> runtime_authority_extra;
};

// Builds the program's context from the data compiled into it. A value that
// does not parse throws; the start-up thread turns that into exit code 101.
ApplicationContext build_app_context();

// The permission manifests and resolved tables compiled into the program.
AccessAuthority build_access_authority();

// The asset table compiled into the program.
const AssetTable& embedded_assets();

} // namespace quorvell
