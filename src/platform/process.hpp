#pragma once
// What the process was started with.

#include <string>
#include <vector>

namespace quorvell {

// The command-line arguments after the program path, read from the system
// (the start-up function itself takes none).
std::vector<std::string> process_arguments();

// The path of the running executable.
std::string executable_path();

} // namespace quorvell
