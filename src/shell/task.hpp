#pragma once
// The asynchronous runtime of the shell: each command task gets a thread of its
// own. There is no fixed pool, so a slow account call can never starve a send.

#include <thread>
#include <utility>

namespace quorvell {

// Starts the task (any callable, move-only ones included) on a new detached
// thread and returns at once. An exception that escapes the task stops there;
// the task's Responder has then been released and has rejected the call.
template <class Task> void spawn_command_task(Task&& task) {
  std::thread([task = std::forward<Task>(task)]() mutable {
    try {
      task();
    } catch (...) {
      // Deliberately swallowed: this is the task boundary, and the page has
      // already had its answer from the Responder's destructor.
    }
  }).detach();
}

} // namespace quorvell
