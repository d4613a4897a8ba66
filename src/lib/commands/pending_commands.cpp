/*
 * Answers the master-key commands with a refusal. Each listed argument is read in order, as text
 * or as any JSON value, and the first reading error is answered.
 */
#include "lib/commands/pending_commands.hpp"

#include <initializer_list>

namespace quorvell {
namespace {

struct Arg {
  const char* key;
  bool text;  // read as text; otherwise as any JSON value
};

void refuse_after_reading(CommandCall& call, std::initializer_list<Arg> args) {
  for (const auto& arg : args) {
    if (arg.text) {
      if (auto r = read_string_argument(call, arg.key); !r) return call.responder.reject(r.error().message);
    } else {
      if (auto r = read_command_argument(call, arg.key); !r) return call.responder.reject(r.error().message);
    }
  }
  // Reached only when every argument read cleanly, so a well-formed call still gets this refusal.
  call.responder.reject("The command " + call.name + " is not available in this build");
}

} // namespace

void run_load_master_key(CommandCall& call) { refuse_after_reading(call, {}); }

void run_save_master_key(CommandCall& call) { refuse_after_reading(call, {{"key", true}}); }

} // namespace quorvell
