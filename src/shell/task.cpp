#include "shell/task.hpp"

#include <cstring>
#include <memory>

namespace quorvell {
namespace {

struct TaskState {
  CommandCall call;
  CommandTask task;
};

void* task_main(void* arg) {
  std::unique_ptr<TaskState> state(static_cast<TaskState*>(arg));
  detail::run_command_task(state->call, state->task);
  return nullptr;
}

} // namespace

namespace detail {

void run_command_task(CommandCall& call, const CommandTask& task) {
  guard_call(std::move(call), [&task](CommandCall taken) -> CallOutcome {
    // Arguments that came unread are read here, on the task's own thread.
    if (auto read = read_call_arguments(taken); !read) return read.error().message;
    task(taken);
    return std::nullopt;
  });
}

} // namespace detail

void spawn_command_task(CommandCall call, CommandTask task, ThreadCreateFn create) {
  auto state = std::make_unique<TaskState>(TaskState{std::move(call), std::move(task)});
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    if (rc == 0) rc = create(&thread, &attr, &task_main, state.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    state->call.responder.reject("the command " + state->call.name +
                                 " could not start: " + std::strerror(rc));
    return;
  }
  // The thread owns the state from here on.
  static_cast<void>(state.release());
}

} // namespace quorvell
