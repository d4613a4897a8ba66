#pragma once
// The asynchronous runtime of the shell: each command task gets a thread of its
// own. There is no fixed pool, so a slow account call can never starve a send;
// a thread whose task is done waits a while for the next one before it ends.

#include <functional>

#include "platform/thread.hpp"
#include "shell/command_call.hpp"

namespace quorvell {

using CommandTask = std::function<void(CommandCall& call)>;

// Starts `task` with the call on a thread of its own, one that `create` made
// and that waits after an earlier task or else a new detached one, and
// returns at once.
// This is the task boundary: whatever the task throws becomes the call's error
// text, and a thread the system refuses answers the call with the reason.
// Arguments that are still unread are read on that thread before the task
// runs; a message that cannot be read is answered with the reason instead.
void spawn_command_task(CommandCall call, CommandTask task,
                        ThreadCreateFn create = &pthread_create);

namespace detail {

// Runs the task on this thread inside the task boundary.
void run_command_task(CommandCall& call, const CommandTask& task);

} // namespace detail

} // namespace quorvell
