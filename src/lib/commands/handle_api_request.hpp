#pragma once

#include "shell/command_call.hpp"

namespace quorvell {

// The task body of "handle_api_request": reads "req", sends it, answers.
void run_handle_api_request(CommandCall& call);

} // namespace quorvell
