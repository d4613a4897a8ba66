#pragma once
// The application shell: a builder that collects plug-ins, the setup hook and
// the command handler; the built shell that routes the page's calls; and the
// runtime (event loop and windows) behind an interface, so that everything
// but the GTK side is plain C++.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/application_context.hpp"
#include "shell/command_call.hpp"
#include "shell/plugin.hpp"
#include "shell/resource_table.hpp"
#include "shell/services.hpp"
#include "util/result.hpp"

namespace quorvell {

class Shell;

using SetupHook = std::function<Result<void>(Shell& shell)>;
using CommandHandler = std::function<bool(CommandCall call)>;

enum class RunEvent { Ready, ExitRequested, Exit };
using RunEventCallback = std::function<void(Shell& shell, RunEvent event)>;

// Where a call comes from, as the shell itself saw it (never as the page said).
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = false;   // the program's own page, served from the asset table
  std::string page_uri; // the web view's current top-level address
};

// The event loop and the windows. The GTK implementation lives in shell/gtk.
class Runtime : public ShellServices {
public:
  // Creates the event loop on the calling (main) thread.
  virtual Result<void> create_event_loop() = 0;
  virtual Result<void> create_window(Shell& shell, const WindowConfig& window) = 0;
  // Runs the loop; performs the Ready steps once; never returns.
  [[noreturn]] virtual void run(Shell& shell, RunEventCallback on_event) = 0;
};

class ShellBuilder {
public:
  ShellBuilder();

  // Appends a plug-in; an earlier one of the same name is dropped first.
  ShellBuilder& add_plugin(std::unique_ptr<Plugin> plugin);
  ShellBuilder& set_setup_hook(SetupHook hook);
  ShellBuilder& set_command_handler(CommandHandler handler);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  // Creates the event loop, then initialises the plug-ins in registration
  // order with their settings sections; the first failure stops the build.
  Result<std::unique_ptr<Shell>> build(ApplicationContext context,
                                       std::unique_ptr<Runtime> runtime);

private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_hook_;
  CommandHandler command_handler_;
};

class Shell {
public:
  Shell(ApplicationContext context, std::vector<std::unique_ptr<Plugin>> plugins,
        SetupHook setup_hook, CommandHandler command_handler, std::unique_ptr<Runtime> runtime);

  const ApplicationContext& context() const { return context_; }
  Runtime& runtime() { return *runtime_; }
  ShellServices& services() { return *runtime_; }

  // The plug-in of that name, registered or built in; null when there is none.
  Plugin* plugin(std::string_view name) const;
  template <class T> T* plugin_as(std::string_view name) const {
    return dynamic_cast<T*>(plugin(name));
  }
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  // Reads one message of the page and routes the call it holds. Only the
  // program's own page may reach the program's commands. A message that
  // cannot be read is refused with the reason. Only the name is read here,
  // on the main thread: the arguments of the program's commands are read in
  // their tasks, so a large call does not hold up the window.
  void receive(std::string message, const CallOrigin& origin, Responder responder);

  // Routes one call of the page: "plugin:" names through the permission
  // check to their plug-in, every other name to the command handler. This is
  // the bridge's boundary: whatever fails on the way becomes the call's
  // error text.
  void invoke(CommandCall call, const CallOrigin& origin);

  // Tells every plug-in of paths dropped onto a window.
  void files_dropped(const std::vector<std::string>& paths);

  // Tells every plug-in of a later start's command line (after the program
  // path), which that start handed over to this program before it ended.
  void started_again(const std::vector<std::string>& arguments);

  // The scripts that the plug-ins put into the program's page, in order.
  std::string plugin_page_scripts() const;

  // The Ready steps: create the windows marked for creation, then run the
  // setup hook. Failing either is the caller's fatal error.
  Result<void> ready();

  // Runs the event loop; never returns.
  [[noreturn]] void run(RunEventCallback on_event);

private:
  ApplicationContext context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;      // registered, in order
  std::vector<std::unique_ptr<Plugin>> core_plugins_; // the shell's own
  SetupHook setup_hook_;
  CommandHandler command_handler_;
  std::unique_ptr<Runtime> runtime_;
  ResourceTable resources_;
};

namespace detail {

// Hands a call to the command handler; when the handler does not take it,
// answers "Command NAME not found" in place of the released call's answer.
void call_command_handler(const CommandHandler& handler, CommandCall call);

} // namespace detail

} // namespace quorvell
