#pragma once
// Threads with a chosen stack size and name, and the process's exit path.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace quorvell {

// The system's thread creation; a seam so tests can make it refuse.
using ThreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

class NamedThread {
public:
  NamedThread(NamedThread&&) noexcept;
  NamedThread& operator=(NamedThread&&) noexcept;
  ~NamedThread();

  // Waits without a time limit. False when the body ended in a fatal error
  // (an exception), whose report was already written to standard error.
  bool join();

  struct State;

private:
  friend Result<NamedThread> spawn_named_thread(const std::string&, std::size_t,
                                                std::function<void()>, ThreadCreateFn);
  explicit NamedThread(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts `body` on a new thread with exactly `stack_size` bytes of stack.
// The error's message is the system's description of why it refused.
Result<NamedThread> spawn_named_thread(const std::string& name, std::size_t stack_size,
                                       std::function<void()> body,
                                       ThreadCreateFn create = &pthread_create);

// Writes text to standard error as it is.
void print_stderr(const std::string& text);

// Ends the process at once with the code, without running destructors of
// the event loop's objects.
[[noreturn]] void exit_process(int code);

} // namespace quorvell
