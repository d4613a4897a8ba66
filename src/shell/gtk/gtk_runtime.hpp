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
  // This start's command line after the program path: a program already
  // running on the same data folder gets it, and this one ends.
  std::vector<std::string> arguments;
  // The program's identifier, from which the name of the running program on
  // the session bus is made.
  std::string identifier;
};

// Reads the options from the process's own arguments ("--automation").
GtkRuntimeOptions gtk_runtime_options_from_arguments(const std::vector<std::string>& args);

// A command line without the runtime's own option: WebKitWebDriver puts
// "--automation" in front of the arguments it is given.
std::vector<std::string> without_runtime_options(std::vector<std::string> args);

std::unique_ptr<Runtime> make_gtk_runtime(GtkRuntimeOptions options);

// Runs `task` on the GTK main thread; safe from any thread. On the main
// thread it runs at once; from any other it is queued for the loop, and a
// task queued after the loop ended never runs.
void post_to_main(std::function<void()> task);

} // namespace quorvell
