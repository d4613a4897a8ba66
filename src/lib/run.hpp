#pragma once

namespace quorvell {

// The native start-up: registers the plug-ins, installs the setup hook and the
// dispatcher, builds the configuration on its own thread, runs the event loop.
// Never returns.
[[noreturn]] void run();

} // namespace quorvell
