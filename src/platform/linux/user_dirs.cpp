#include "platform/user_dirs.hpp"

#include <glib.h>

namespace quorvell {
namespace {

std::optional<std::string> special(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  if (!dir) return std::nullopt;
  return std::string(dir);
}

// The program's own folders: the web view keeps its site data (local storage
// included) in the data one, and the page its files beside it.
std::string app_folder(const char* base) { return std::string(base) + "/quorvell"; }

} // namespace

std::optional<std::string> user_folder(const std::string& v) {
  if (v == "$HOME") return std::string(g_get_home_dir());
  if (v == "$DESKTOP") return special(G_USER_DIRECTORY_DESKTOP);
  if (v == "$DOWNLOAD") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (v == "$DOCUMENT") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (v == "$AUDIO") return special(G_USER_DIRECTORY_MUSIC);
  if (v == "$PICTURE") return special(G_USER_DIRECTORY_PICTURES);
  if (v == "$VIDEO") return special(G_USER_DIRECTORY_VIDEOS);
  if (v == "$PUBLIC") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (v == "$TEMPLATE") return special(G_USER_DIRECTORY_TEMPLATES);
  if (v == "$CACHE") return std::string(g_get_user_cache_dir());
  if (v == "$CONFIG") return std::string(g_get_user_config_dir());
  if (v == "$DATA" || v == "$LOCALDATA") return std::string(g_get_user_data_dir());
  if (v == "$RUNTIME") return std::string(g_get_user_runtime_dir());
  if (v == "$TEMP") return std::string(g_get_tmp_dir());
  if (v == "$APPCONFIG") return app_folder(g_get_user_config_dir());
  if (v == "$APPDATA" || v == "$APPLOCALDATA") return app_folder(g_get_user_data_dir());
  if (v == "$APPCACHE") return app_folder(g_get_user_cache_dir());
  if (v == "$APPLOG") return app_folder(g_get_user_cache_dir()) + "/logs";
  return std::nullopt;
}

} // namespace quorvell
