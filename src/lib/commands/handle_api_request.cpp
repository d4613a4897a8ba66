#include "lib/commands/handle_api_request.hpp"

namespace quorvell {

// Placeholder until the HTTP layer lands: reads its argument, then refuses.
void run_handle_api_request(CommandCall& call) {
  auto req = read_command_argument(call, "req");
  call.responder.reject(req ? "not built yet" : req.error().message);
}

} // namespace quorvell
