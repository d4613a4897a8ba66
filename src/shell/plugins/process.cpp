// "process": the restart of the program that the page asks for after an update.
#include <spawn.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "platform/thread.hpp"
#include "shell/plugins/plugins.hpp"

extern char** environ;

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
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (exe.empty() || posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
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
