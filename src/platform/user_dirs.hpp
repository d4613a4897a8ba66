#pragma once
// The user's known folders, by the variable names of the file scope.

#include <optional>
#include <string>

namespace quorvell {

// "$HOME", "$DESKTOP", "$DOWNLOAD", "$DOCUMENT" and the other folder variables;
// nothing for a name the system reports no folder for.
std::optional<std::string> user_folder(const std::string& variable);

} // namespace quorvell
