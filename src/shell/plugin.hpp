#pragma once
// A plug-in of the shell: a name, an init from its settings section, and a
// table of commands that the page calls as "plugin:NAME|COMMAND".

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_authority.hpp"
#include "shell/command_call.hpp"
#include "util/result.hpp"

namespace quorvell {

class ShellServices;
class ResourceTable;

// One call of a plug-in command, after the permission check let it through.
struct PluginCall {
  CommandCall call;                                       // call.name is the full "plugin:..." name
  std::string command;                                    // the part after "|"
  std::vector<CommandGrant> grants;                       // the grants that matched the call
  nlohmann::json global_scope = nlohmann::json::object(); // {"allow": [...], "deny": [...]}
  ShellServices* shell = nullptr;
  ResourceTable* resources = nullptr; // the shell's, for values kept between calls
};

class Plugin {
public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;

  // Called once while the shell is built, in registration order. `settings`
  // is this plug-in's section of the configuration, or null when it has none.
  virtual Result<void> init(const nlohmann::json* settings, ShellServices& shell) {
    (void)settings;
    (void)shell;
    return {};
  }

  // Runs `call.command`; false when the plug-in has no command of that name.
  virtual bool handle(PluginCall& call) {
    (void)call;
    return false;
  }

  // Whether the command takes its call with the arguments still unread and
  // reads them in a task of its own (shell/task.hpp), for commands whose
  // arguments may be large. The shell reads every other call's arguments on
  // the main thread before the command runs.
  virtual bool reads_arguments_in_task(std::string_view command) const {
    (void)command;
    return false;
  }

  // Files or folders the user dropped onto a window (main thread).
  virtual void files_dropped(const std::vector<std::string>& paths) { (void)paths; }

  // The program was started again on its data folder while it runs; that
  // start handed over its command line (after the program path) and ended.
  virtual void started_again(const std::vector<std::string>& arguments) { (void)arguments; }

  // A script the plug-in puts into the program's page (top frame), or empty.
  virtual std::string page_script() const { return {}; }
};

// A plug-in's command table: {name, member function}.
template <class Self> struct PluginCommand {
  std::string_view name;
  void (Self::*run)(PluginCall&);
};

template <class Self, std::size_t N>
bool run_plugin_command(Self& self, const std::array<PluginCommand<Self>, N>& table,
                        PluginCall& call) {
  for (const auto& entry : table) {
    if (entry.name == call.command) {
      (self.*entry.run)(call);
      return true;
    }
  }
  return false;
}

} // namespace quorvell
