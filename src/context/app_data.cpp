/*
 * Turns the data the build generated into the runtime structures: each window definition's JSON
 * becomes a WindowConfig, the permission manifests and grant rows become an AccessAuthority, and
 * read_app_context puts these together with the plain fields and the parsed version into an
 * ApplicationContext. Window keys are looked up in a fixed table that pairs each configuration
 * spelling with a member pointer. SetMember is visited over that pointer's variant, checks the
 * JSON kind the member needs and stores the value. A parse failure, unknown key, wrong kind,
 * missing manifest field or bad version throws, so a context is only returned when all of it has
 * been read.
 */
#include "context/app_data.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvell {
namespace {

using WindowMember =
    std::variant<std::string WindowConfig::*, std::optional<std::string> WindowConfig::*,
                 double WindowConfig::*, std::optional<double> WindowConfig::*,
                 bool WindowConfig::*, std::optional<bool> WindowConfig::*,
                 std::optional<nlohmann::json> WindowConfig::*>;

// One row of the key table; the variant alternative of member picks the SetMember overload, and
// with it the JSON kind the key accepts.
struct WindowKey {
  std::string_view key; // as the configuration spells it
  WindowMember member;
};

// Every key a window definition can hold, with the member it fills.
const WindowKey kWindowKeys[] = {
    {"label", &WindowConfig::label},
    {"url", &WindowConfig::url},
    {"title", &WindowConfig::title},
    {"titleBarStyle", &WindowConfig::title_bar_style},
    {"scrollBarStyle", &WindowConfig::scroll_bar_style},
    {"userAgent", &WindowConfig::user_agent},
    {"windowClassname", &WindowConfig::window_classname},
    {"theme", &WindowConfig::theme},
    {"tabbingIdentifier", &WindowConfig::tabbing_identifier},
    {"additionalBrowserArgs", &WindowConfig::additional_browser_args},
    {"parent", &WindowConfig::parent},
    {"proxyUrl", &WindowConfig::proxy_url},
    {"backgroundColor", &WindowConfig::background_color},
    {"backgroundThrottling", &WindowConfig::background_throttling},
    {"dataDirectory", &WindowConfig::data_directory},
    {"dataStoreIdentifier", &WindowConfig::data_store_identifier},
    {"width", &WindowConfig::width},
    {"height", &WindowConfig::height},
    {"minWidth", &WindowConfig::min_width},
    {"minHeight", &WindowConfig::min_height},
    {"maxWidth", &WindowConfig::max_width},
    {"maxHeight", &WindowConfig::max_height},
    {"x", &WindowConfig::x},
    {"y", &WindowConfig::y},
    {"create", &WindowConfig::create},
    {"transparent", &WindowConfig::transparent},
    {"dragDropEnabled", &WindowConfig::drag_drop_enabled},
    {"resizable", &WindowConfig::resizable},
    {"maximizable", &WindowConfig::maximizable},
    {"minimizable", &WindowConfig::minimizable},
    {"closable", &WindowConfig::closable},
    {"focus", &WindowConfig::focus},
    {"focusable", &WindowConfig::focusable},
    {"visible", &WindowConfig::visible},
    {"decorations", &WindowConfig::decorations},
    {"shadow", &WindowConfig::shadow},
    {"allowLinkPreview", &WindowConfig::allow_link_preview},
    {"center", &WindowConfig::center},
    {"fullscreen", &WindowConfig::fullscreen},
    {"maximized", &WindowConfig::maximized},
    {"alwaysOnBottom", &WindowConfig::always_on_bottom},
    {"alwaysOnTop", &WindowConfig::always_on_top},
    {"visibleOnAllWorkspaces", &WindowConfig::visible_on_all_workspaces},
    {"contentProtected", &WindowConfig::content_protected},
    {"skipTaskbar", &WindowConfig::skip_taskbar},
    {"hiddenTitle", &WindowConfig::hidden_title},
    {"acceptFirstMouse", &WindowConfig::accept_first_mouse},
    {"incognito", &WindowConfig::incognito},
    {"zoomHotkeysEnabled", &WindowConfig::zoom_hotkeys_enabled},
    {"browserExtensionsEnabled", &WindowConfig::browser_extensions_enabled},
    {"useHttpsScheme", &WindowConfig::use_https_scheme},
    {"javascriptDisabled", &WindowConfig::javascript_disabled},
    {"disableInputAccessoryView", &WindowConfig::disable_input_accessory_view},
    {"preventOverflow", &WindowConfig::prevent_overflow},
    {"devtools", &WindowConfig::devtools},
    {"trafficLightPosition", &WindowConfig::traffic_light_position},
    {"windowEffects", &WindowConfig::window_effects},
};

// Always throws, with a message that names the key and the kind, e.g. "window key width must be a
// number".
[[noreturn]] void wrong_kind(const std::string& key, const char* kind) {
  throw std::runtime_error("window key " + key + " must be a " + kind);
}

std::string text_of(const std::string& key, const nlohmann::json& value) {
  if (!value.is_string()) wrong_kind(key, "string");
  return value.get<std::string>();
}

// Any JSON number, integer or fractional, is accepted and converted to double; a string such as
// "800" is refused.
double number_of(const std::string& key, const nlohmann::json& value) {
  if (!value.is_number()) wrong_kind(key, "number");
  return value.get<double>();
}

bool flag_of(const std::string& key, const nlohmann::json& value) {
  if (!value.is_boolean()) wrong_kind(key, "boolean");
  return value.get<bool>();
}

// Only A to Z are changed and other bytes pass through untouched, so the result does not depend on
// the locale.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Holds references only, so it lives just for the one std::visit call in read_window_config, where
// window, key and value outlive it.
struct SetMember {
  WindowConfig& window;
  const std::string& key;
  const nlohmann::json& value;

  void operator()(std::string WindowConfig::*m) const {
    // The reader of the title bar style ignores case, so it is kept in one.
    window.*m = key == "titleBarStyle" ? ascii_lower(text_of(key, value)) : text_of(key, value);
  }
  // A key that is present always fills the optional; keys the definition leaves out are never
  // touched and keep WindowConfig's defaults.
  void operator()(std::optional<std::string> WindowConfig::*m) const {
    window.*m = text_of(key, value);
  }
  void operator()(double WindowConfig::*m) const { window.*m = number_of(key, value); }
  void operator()(std::optional<double> WindowConfig::*m) const {
    window.*m = number_of(key, value);
  }
  void operator()(bool WindowConfig::*m) const { window.*m = flag_of(key, value); }
  void operator()(std::optional<bool> WindowConfig::*m) const { window.*m = flag_of(key, value); }
  // No kind check here: any JSON value is stored as given, and a JSON null is kept as a held null
  // value, not as an empty optional.
  void operator()(std::optional<nlohmann::json> WindowConfig::*m) const { window.*m = value; }
};

// Copies each view into an owning string, so the config does not depend on how long the generated
// data lives.
std::vector<std::string> texts(std::span<const std::string_view> items) {
  return {items.begin(), items.end()};
}

} // namespace

// Each key is found by a linear scan of kWindowKeys, and matching is case-sensitive: {"width":
// 800} sets width to 800.0, while {"Width": 800} throws "unknown window key Width".
WindowConfig read_window_config(std::string_view json) {
  const auto definition = nlohmann::json::parse(json);
  // Arrays, strings and numbers are refused here, before items() is used to walk them as if they
  // were key/value pairs.
  if (!definition.is_object()) throw std::runtime_error("a window definition must be an object");
  WindowConfig window;
  for (const auto& [key, value] : definition.items()) {
    const WindowKey* found = nullptr;
    for (const auto& k : kWindowKeys) {
      if (k.key == key) found = &k;
    }
    if (!found) throw std::runtime_error("unknown window key " + key);
    std::visit(SetMember{window, key, value}, found->member);
  }
  return window;
}

AccessAuthority read_access_authority(const AuthorityData& data) {
  AccessAuthority authority;
  // Each manifest must have "default", "permissions" and "sets", because at() throws when one is
  // missing; "commands" and "scope" inside a permission are optional.
  const auto manifests = nlohmann::json::parse(data.manifests_json);
  for (const auto& [name, m] : manifests.items()) {
    PermissionManifest manifest;
    manifest.default_set = m.at("default").get<std::vector<std::string>>();
    for (const auto& [id, p] : m.at("permissions").items()) {
      Permission permission;
      if (p.contains("commands")) {
        // A missing allow or deny list reads as empty, so a permission can grant without denying
        // or the other way round.
        permission.allow_commands = p["commands"].value("allow", std::vector<std::string>{});
        permission.deny_commands = p["commands"].value("deny", std::vector<std::string>{});
      }
      if (p.contains("scope")) {
        permission.allow_scope = p["scope"].value("allow", std::vector<nlohmann::json>{});
        permission.deny_scope = p["scope"].value("deny", std::vector<nlohmann::json>{});
      }
      manifest.permissions.emplace(id, std::move(permission));
    }
    for (const auto& [id, members] : m.at("sets").items()) {
      manifest.sets.emplace(id, members.get<std::vector<std::string>>());
    }
    authority.manifests.emplace(name, std::move(manifest));
  }

  // One grant is shared by every row: Local or Remote according to grants_local, with an empty
  // remote URL pattern and no scope id.
  const CommandGrant grant{data.grants_local ? CommandGrant::Context::Local
                                             : CommandGrant::Context::Remote,
                           "", texts(data.grant_windows), texts(data.grant_webviews), std::nullopt};
  for (const auto& row : data.grants) {
    // A row maps its key to count identical copies of the grant, e.g. count 3 gives three; emplace
    // keeps the first row when the same key appears twice.
    authority.resolved.grants.emplace(row.key, std::vector<CommandGrant>(row.count, grant));
  }
  for (const auto& row : data.denials) {
    authority.resolved.denials.emplace(row.key, std::vector<CommandGrant>(row.count, grant));
  }
  // Every plug-in entry needs both an allow and a deny array, or at() throws.
  const auto scopes = nlohmann::json::parse(data.global_scopes_json);
  for (const auto& [plugin, scope] : scopes.items()) {
    authority.resolved.global_scopes.emplace(
        plugin, AccessScope{scope.at("allow").get<std::vector<nlohmann::json>>(),
                            scope.at("deny").get<std::vector<nlohmann::json>>()});
  }
  authority.resolved.checks_program_commands = false;
  return authority;
}

ApplicationContext read_app_context(const AppData& data, const AssetTable& assets) {
  ApplicationContext ctx;
  AppConfig& c = ctx.config;
  c.product_name = data.product_name;
  c.version = data.version;
  c.identifier = data.identifier;
  // Windows keep the order of the data, and the first bad definition throws and stops the whole
  // context from being built.
  for (const auto json : data.windows_json) c.windows.push_back(read_window_config(json));
  c.with_global_api = data.with_global_api;
  c.macos_private_api = data.macos_private_api;
  c.enable_gtk_app_id = data.enable_gtk_app_id;
  // The CSP is copied only when present; otherwise security.csp keeps its default.
  if (data.csp) c.security.csp = std::string(*data.csp);
  c.security.freeze_prototype = data.freeze_prototype;
  c.build.dev_url = data.dev_url;
  c.build.frontend_dist = data.frontend_dist;
  c.bundle.active = data.bundle_active;
  c.bundle.targets = texts(data.bundle_targets);
  c.bundle.icons = texts(data.bundle_icons);
  c.plugins = nlohmann::json::parse(data.plugins_json);
  // Only a pointer to the asset table is stored, so the caller's table must outlive the context.
  ctx.assets = &assets;

  // A version that does not parse throws with the parser's own message, after most fields are
  // already filled, so a partly filled context is never returned.
  auto version = parse_semver(data.version);
  if (!version) throw std::runtime_error(version.error().message);
  ctx.package =
      PackageInfo{std::string(data.product_name), std::move(*version), std::string(data.authors),
                  std::string(data.description), std::string(data.crate_name)};
  ctx.default_window_icon = data.window_icon;
  ctx.authority = read_access_authority(data.authority);
  return ctx;
}

} // namespace quorvell
