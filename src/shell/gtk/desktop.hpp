#pragma once
// Calls to the desktop: its default handlers and its file manager.

#include <optional>
#include <string>
#include <vector>

namespace quorvell::detail {

// Hands a URI to the desktop's default handler; an error text on failure.
std::optional<std::string> launch_default_for_uri(const std::string& uri);

// Shows the items in the desktop's file manager; an error text on failure.
std::optional<std::string> reveal_items(const std::vector<std::string>& paths);

} // namespace quorvell::detail
