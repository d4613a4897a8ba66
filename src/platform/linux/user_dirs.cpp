/*
 * Maps folder variable names such as "$HOME" to paths from GLib's user directory queries.
 * kVariables pairs each name with a capture-less lambda that asks GLib at call time. user_folder
 * finds the name by a linear scan, and gives no value for an unknown name or for a special folder
 * GLib reports as unset. folder_variables lists the same names in table order.
 */
#include "platform/user_dirs.hpp"

#include <glib.h>

#include <array>
#include <string_view>

namespace quorvell {
namespace {

// g_get_user_special_dir gives null for a folder the user has not set, and that becomes no value;
// otherwise GLib's string is copied.
std::optional<std::string> special(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  if (!dir) return std::nullopt;
  return std::string(dir);
}

// The program's own folders: the web view keeps its site data (local storage
// included) in the data one, and the page its files beside it.
std::string app_folder(const char* base) { return std::string(base) + "/quorvell"; }

// The folder is a plain function pointer, so each capture-less lambda converts to it and the table
// can be constexpr.
struct Variable {
  std::string_view name;
  std::optional<std::string> (*folder)();
};

// Each folder is looked up when it is asked for, not when the table is built. For example, $APPLOG
// with a cache folder of /home/u/.cache gives /home/u/.cache/quorvell/logs.
constexpr std::array<Variable, 20> kVariables{{
    {"$HOME", [] { return std::optional<std::string>(g_get_home_dir()); }},
    {"$DESKTOP", [] { return special(G_USER_DIRECTORY_DESKTOP); }},
    {"$DOWNLOAD", [] { return special(G_USER_DIRECTORY_DOWNLOAD); }},
    {"$DOCUMENT", [] { return special(G_USER_DIRECTORY_DOCUMENTS); }},
    {"$AUDIO", [] { return special(G_USER_DIRECTORY_MUSIC); }},
    {"$PICTURE", [] { return special(G_USER_DIRECTORY_PICTURES); }},
    {"$VIDEO", [] { return special(G_USER_DIRECTORY_VIDEOS); }},
    {"$PUBLIC", [] { return special(G_USER_DIRECTORY_PUBLIC_SHARE); }},
    {"$TEMPLATE", [] { return special(G_USER_DIRECTORY_TEMPLATES); }},
    {"$CACHE", [] { return std::optional<std::string>(g_get_user_cache_dir()); }},
    {"$CONFIG", [] { return std::optional<std::string>(g_get_user_config_dir()); }},
    {"$DATA", [] { return std::optional<std::string>(g_get_user_data_dir()); }},
    {"$LOCALDATA", [] { return std::optional<std::string>(g_get_user_data_dir()); }},
    {"$RUNTIME", [] { return std::optional<std::string>(g_get_user_runtime_dir()); }},
    {"$TEMP", [] { return std::optional<std::string>(g_get_tmp_dir()); }},
    {"$APPCONFIG", [] { return std::optional<std::string>(app_folder(g_get_user_config_dir())); }},
    {"$APPDATA", [] { return std::optional<std::string>(app_folder(g_get_user_data_dir())); }},
    {"$APPLOCALDATA", [] { return std::optional<std::string>(app_folder(g_get_user_data_dir())); }},
    {"$APPCACHE", [] { return std::optional<std::string>(app_folder(g_get_user_cache_dir())); }},
    {"$APPLOG",
     [] { return std::optional<std::string>(app_folder(g_get_user_cache_dir()) + "/logs"); }},
}};

} // namespace

std::optional<std::string> user_folder(const std::string& v) {
  for (const auto& variable : kVariables) {
    if (variable.name == v) return variable.folder();
  }
  return std::nullopt;
}

const std::vector<std::string>& folder_variables() {
  // Built once on the first call, in table order, and kept for the life of the process.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& variable : kVariables) out.emplace_back(variable.name);
    return out;
  }();
  return names;
}

} // namespace quorvell
