/*
 * Hands a URI to the desktop's default handler through GIO, and shows files in the file manager by
 * calling ShowItems on the freedesktop FileManager1 interface over the session bus. Each path is
 * turned into a file URI first, and the whole list goes as one string array. Every call here
 * blocks the calling thread until it answers; an empty optional means success, otherwise the text
 * of the error.
 */
#include "shell/gtk/desktop.hpp"

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace quorvell::detail {

namespace {

// How long the file manager may take to answer.
constexpr gint kFileManagerTimeoutMs = 5000;

// The items as a D-Bus list of file URIs.
GVariantPtr file_uris(const std::vector<std::string>& paths) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) {
    GObjectPtr<GFile> file(g_file_new_for_path(p.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    g_variant_builder_add(&uris, "s", uri.get());
  }
  // Sinking the builder's floating result gives the pointer its own reference, so putting it into
  // the call's arguments later does not take it away.
  return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&uris)));
}

} // namespace

std::optional<std::string> launch_default_for_uri(const std::string& uri) {
  GErrorPtr error;
  // No launch context is given; on failure the GError is filled, and a fixed text stands in when
  // it is not.
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, out_ptr(error))) return std::nullopt;
  return error ? std::string(error->message) : std::string("failed to open ") + uri;
}

std::optional<std::string> reveal_items(const std::vector<std::string>& paths) {
  const GVariantPtr uris = file_uris(paths);
  GErrorPtr error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out_ptr(error)));
  if (!bus) return error ? std::string(error->message) : std::string("no session bus");
  // The second argument of ShowItems is the startup id, left empty; the call gives up after
  // kFileManagerTimeoutMs.
  const GVariantPtr result(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(@ass)", uris.get(), ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, out_ptr(error)));
  if (!result) {
    return error ? std::string(error->message) : std::string("the file manager did not answer");
  }
  return std::nullopt;
}

} // namespace quorvell::detail
