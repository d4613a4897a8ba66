#pragma once
// The program's one handler for calls of its own commands (names that do not
// begin with "plugin:"). It starts the command as a task and returns at once.

#include "shell/command_call.hpp"

namespace quorvell {

// True: the name is a known command and its task has been started; the task
// answers the call. False: no such command; the call has been released and
// the shell rejects it with "Command NAME not found".
bool dispatch_command(CommandCall call);

namespace detail {

// The task boundary: a command that throws is answered with its text, and the
// program goes on.
void run_guarded(void (*run)(CommandCall&), CommandCall& call);

} // namespace detail

} // namespace quorvell
