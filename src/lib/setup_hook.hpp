#pragma once

#include "shell/shell.hpp"

namespace quorvell {

// Runs once on the main thread when the event loop is ready and the window
// "main" exists.
Result<void> setup_hook(Shell& shell);

} // namespace quorvell
