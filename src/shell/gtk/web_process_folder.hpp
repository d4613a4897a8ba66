#pragma once
// Where the engine finds the program's web process extension.

#include <filesystem>
#include <optional>
#include <vector>

namespace quorvell::detail {

// The folders that may hold the extension, in the order they are tried:
// beside the program, where the build puts it, then the installed library
// folder, reached from the program's own folder so that any prefix works.
// `executable` is the program's resolved path.
std::vector<std::filesystem::path> web_process_folders(const std::filesystem::path& executable);

// The first of those folders that exists, if any.
std::optional<std::filesystem::path>
find_web_process_folder(const std::filesystem::path& executable);

} // namespace quorvell::detail
