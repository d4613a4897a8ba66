#include "lib/dispatch.hpp"

#include <array>
#include <string_view>

#include "lib/commands/handle_api_request.hpp"
#include "lib/commands/master_key.hpp"
#include "lib/commands/sync_project.hpp"
#include "lib/commands/verify_user.hpp"
#include "shell/task.hpp"

namespace quorvell {
namespace {

struct CommandEntry {
  std::string_view name;
  void (*run)(CommandCall&);
};

// Names compare exactly: same length, same bytes, no trimming or case folding.
constexpr std::array kCommands{
    CommandEntry{"verify_user", &run_verify_user},
    CommandEntry{"sync_project", &run_sync_project},
    CommandEntry{"handle_api_request", &run_handle_api_request},
    CommandEntry{"load_master_key", &run_load_master_key},
    CommandEntry{"save_master_key", &run_save_master_key},
};

} // namespace

namespace detail {

void run_guarded(void (*run)(CommandCall&), CommandCall& call) { run_command_task(call, run); }

} // namespace detail

bool dispatch_command(CommandCall call) {
  for (const auto& entry : kCommands) {
    if (entry.name.size() == call.name.size() && entry.name == call.name) {
      // The task reads its own arguments; the dispatcher only moves the call.
      spawn_command_task(std::move(call), entry.run);
      return true;
    }
  }
  return false;
}

} // namespace quorvell
