#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "platform/thread.hpp"
#include "shell/shell.hpp"

namespace quorvell {

// The native start-up: registers the plug-ins, installs the setup hook and the
// dispatcher, builds the configuration on its own thread, runs the event loop.
// Never returns.
[[noreturn]] void run();

// The stack of the start-up thread that builds the configuration.
inline constexpr std::size_t kContextThreadStackSize = std::size_t{8} * 1024 * 1024;
inline constexpr const char* kContextThreadName = "quorvell-context-builder";

// The parts of the start-up that tests replace to reach its failure paths.
// run() uses the defaults; the shipped program reads no setting for them.
struct StartupSeams {
  std::function<ApplicationContext()> build_context; // build_app_context
  ThreadCreateFn create_thread = &pthread_create;
  std::function<std::unique_ptr<Runtime>()> make_runtime; // GTK, from the arguments
  SetupHook setup_hook;                                   // setup_hook
};

[[noreturn]] void run_with(StartupSeams seams);

// The command line as the deep-link service reads it: WebKitWebDriver starts
// the program with "--automation" in front of the arguments a test gives, and
// that flag is the shell's, not a link.
std::vector<std::string> link_arguments(std::vector<std::string> args);

// Adds the seven plug-ins in their order: file system, dialogs, opener, deep
// links, updater, process, HTTP.
void register_plugins(ShellBuilder& builder);

// The body of the start-up thread: builds the context once.
ApplicationContext context_thread_body(const std::function<ApplicationContext()>& build);

} // namespace quorvell
