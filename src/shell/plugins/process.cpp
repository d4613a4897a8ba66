// "process": the restart of the program that the page asks for after an update.
#include "platform/process.hpp"
#include "platform/thread.hpp"
#include "shell/plugins/plugins.hpp"

namespace quorvell {
namespace {

class ProcessPlugin final : public Plugin {
public:
  std::string_view name() const override { return "process"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  // Starts the program again with the arguments it had, then ends this one.
  void restart(PluginCall& c) {
    const std::string exe = executable_path();
    std::vector<std::string> args = process_arguments();
    args.insert(args.begin(), exe);
    if (exe.empty() || !start_program(exe, args)) {
      return c.call.responder.reject("failed to restart the program");
    }
    exit_process(0);
  }

  static constexpr std::array<PluginCommand<ProcessPlugin>, 1> kCommands{{
      {"restart", &ProcessPlugin::restart},
  }};
};

} // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

} // namespace quorvell
