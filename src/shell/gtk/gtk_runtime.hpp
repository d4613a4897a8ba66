#pragma once
// The GTK 3 + WebKitGTK runtime of the shell. No GTK types in this header.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace quorvell {

struct GtkRuntimeOptions {
  // Started by WebKitWebDriver: allow automation and hand the window's view
  // to the automation session.
  bool automation = false;
};

// Reads the options from the process's own arguments ("--automation").
GtkRuntimeOptions gtk_runtime_options_from_arguments(const std::vector<std::string>& args);

std::unique_ptr<Runtime> make_gtk_runtime(GtkRuntimeOptions options);

// Runs `task` on the GTK main thread; safe from any thread. On the main
// thread it runs at once; from any other it is queued for the loop, and a
// task queued after the loop ended never runs.
void post_to_main(std::function<void()> task);

} // namespace quorvell
