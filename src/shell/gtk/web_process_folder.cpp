/*
 * Builds the candidate extension folders from the program's own folder, and picks the first of
 * them that exists as a directory.
 */
#include "shell/gtk/web_process_folder.hpp"

#include <system_error>

namespace quorvell::detail {

std::vector<std::filesystem::path> web_process_folders(const std::filesystem::path& executable) {
  const auto folder = executable.parent_path();
  return {folder / "web-process", (folder / QUORVELL_INSTALLED_WEB_PROCESS_DIR).lexically_normal()};
}

std::optional<std::filesystem::path>
find_web_process_folder(const std::filesystem::path& executable) {
  for (auto& candidate : web_process_folders(executable)) {
    std::error_code error;
    // The error_code overload turns a failed check into false instead of an exception.
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return std::nullopt;
}

} // namespace quorvell::detail
