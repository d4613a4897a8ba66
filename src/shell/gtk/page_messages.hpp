#pragma once
// Messages the window sends to the engine's web process, where the program's
// extension (shell/gtk/web_process) answers them.

#include <filesystem>

namespace quorvell::detail {

// Asks for a collection of the page's garbage; the answer carries the same name.
inline constexpr char kCollectGarbageMessage[] = "collect-garbage";

// The folder of the web process extension: beside the program, where the
// build puts it.
inline std::filesystem::path web_process_folder(const std::filesystem::path& executable) {
  return executable.parent_path() / "web-process";
}

} // namespace quorvell::detail
