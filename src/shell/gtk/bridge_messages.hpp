#pragma once
// The bridge's messages between a window's isolated script world and the shell.

#include <webkit2/webkit2.h>

#include "shell/gtk/web_window.hpp"

namespace quorvell::detail {

// Registers the bridge's message handlers on `manager` for the window and
// puts the bridge's and the plug-ins' scripts into its top frame.
Result<void> install_bridge(WebWindow& w, WebKitUserContentManager* manager);

} // namespace quorvell::detail
