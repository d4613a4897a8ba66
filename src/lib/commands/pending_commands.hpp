#pragma once
// The master-key commands that this program does not carry. Each
// reads its arguments exactly, so a malformed call is told so, then refuses
// plainly.

#include "shell/command_call.hpp"

namespace quorvell {

void run_load_master_key(CommandCall& call);
void run_save_master_key(CommandCall& call);

} // namespace quorvell
