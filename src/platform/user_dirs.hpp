#pragma once
// The user's known folders, by the variable names of the file scope.

#include <optional>
#include <string>
#include <vector>

namespace quorvell {

// "$HOME", "$DESKTOP", "$DOWNLOAD", "$DOCUMENT" and the other folder variables;
// nothing for a name the system reports no folder for.
std::optional<std::string> user_folder(const std::string& variable);

// Every variable user_folder knows, so a caller can look them all up at once.
const std::vector<std::string>& folder_variables();

} // namespace quorvell
