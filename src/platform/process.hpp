#pragma once
// What the process was started with, and starting another.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace quorvell {

// The command-line arguments after the program path, read from the system
// (the start-up function itself takes none).
std::vector<std::string> process_arguments();

// The path of the running executable.
std::string executable_path();

// Starts the program at `path` with `argv` (its own name first) and this
// process's environment, without waiting for it.
Result<void> start_program(const std::string& path, const std::vector<std::string>& argv);

// Whether the file at `path` can be started by this process; the reason when not.
Result<void> check_executable(const std::string& path);

// Replaces this process with the program at `path`, `argv` its own name
// first, keeping the environment. Returns only on failure.
Result<void> replace_process(const std::string& path, const std::vector<std::string>& argv);

} // namespace quorvell
