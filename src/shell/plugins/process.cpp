// "process": the restart of the program that the page asks for after an update.
#include "platform/process.hpp"
#include "platform/thread.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/services.hpp"

namespace quorvell {
namespace {

class ProcessPlugin final : public Plugin {
public:
  std::string_view name() const override { return "process"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

  Result<void> init(const nlohmann::json*, ShellServices&) override {
    // Read at start: once an update has replaced the file, the running
    // program's own path names a file that is gone.
    executable_ = executable_path();
    return {};
  }

private:
  // Closes the window as the user would, so the page stores what it holds,
  // and once the event loop has ended starts the program's file again in
  // this process, with the arguments it had.
  void restart(PluginCall& c) {
    if (auto can = check_executable(executable_); !can) {
      return c.call.responder.reject("failed to restart the program: " + can.error().message);
    }
    c.call.responder.resolve(nullptr);
    c.shell->close_windows_then([exe = executable_, args = process_arguments()] {
      std::vector<std::string> all{exe};
      all.insert(all.end(), args.begin(), args.end());
      const auto replaced = replace_process(exe, all);
      print_stderr("failed to restart the program: " + replaced.error().message + "\n");
    });
  }

  static constexpr std::array<PluginCommand<ProcessPlugin>, 1> kCommands{{
      {"restart", &ProcessPlugin::restart},
  }};

  std::string executable_;
};

} // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

} // namespace quorvell
