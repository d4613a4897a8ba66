#include "shell/gtk/engine_painting.hpp"

#include <glib.h>
#include <string>
#include <system_error>

namespace quorvell::detail {

bool has_render_node(const std::filesystem::path& devices) {
  std::error_code error;
  std::filesystem::directory_iterator it(devices, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void paint_on_processor_without_gpu(const std::filesystem::path& devices) {
  // The engine reads this in its web process, which inherits the environment.
  // It is the engine's own switch; remove this once the engine chooses
  // processor painting by itself when GL is not backed by a GPU.
  if (!has_render_node(devices)) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

} // namespace quorvell::detail
