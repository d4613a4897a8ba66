#include "lib/dispatch.hpp"

#include <array>
#include <string_view>

#include "lib/commands/handle_api_request.hpp"
#include "shell/task.hpp"

namespace quorvell {
namespace {

struct CommandEntry {
  std::string_view name;
  void (*run)(CommandCall);
};

// Names compare exactly: same length, same bytes, no trimming or case folding.
constexpr std::array kCommands{
    CommandEntry{"handle_api_request", &run_handle_api_request},
};

} // namespace

bool dispatch_command(CommandCall call) {
  for (const auto& entry : kCommands) {
    if (entry.name.size() == call.name.size() && entry.name == call.name) {
      // The task reads its own arguments; the dispatcher only moves the call.
      spawn_command_task([run = entry.run, call = std::move(call)]() mutable {
        run(std::move(call));
      });
      return true;
    }
  }
  return false;
}

bool dispatch_command_shim(CommandCall call) { return dispatch_command(std::move(call)); }

} // namespace quorvell
