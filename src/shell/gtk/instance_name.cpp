#include "shell/gtk/instance_name.hpp"

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace quorvell {

std::string instance_application_id(std::string_view identifier,
                                    std::string_view canonical_folder) {
  const GCharPtr digest(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(canonical_folder.data()),
      canonical_folder.size()));
  // An element of a bus name may not begin with a digit.
  const std::string element = "i" + std::string(digest.get()).substr(0, 32);
  std::string id = std::string(identifier) + "." + element;
  if (!g_application_id_is_valid(id.c_str())) id = "app.quorvell." + element;
  return id;
}

} // namespace quorvell
