/*
 * Runs a body on a new thread with a chosen stack size and name, and reports through join whether
 * it ended in an exception. spawn_named_thread puts the name and body in a heap State whose
 * address thread_main and the owning NamedThread both hold. The thread sets failed, which join
 * reads only after pthread_join returns. An unjoined NamedThread waits for its thread when
 * destroyed, so the State outlives the thread.
 */
#include "platform/thread.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace quorvell {

struct NamedThread::State {
  std::string name;
  std::function<void()> body;
  pthread_t handle{};
  bool joined = false;
  bool failed = false;
};

namespace {

// Every exception is caught here, because one escaping a thread's start function would end the
// process.
void* thread_main(void* arg) {
  auto* state = static_cast<NamedThread::State*>(arg);
  // Linux keeps at most 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  try {
    state->body();
  } catch (const std::exception& e) {
    print_stderr("thread '" + state->name + "' ended in a fatal error: " + e.what() + "\n");
    state->failed = true;
  } catch (...) {
    print_stderr("thread '" + state->name + "' ended in a fatal error\n");
    state->failed = true;
  }
  return nullptr;
}

} // namespace

// Moves carry the unique_ptr, so the State keeps the address the thread was given.
NamedThread::NamedThread(std::unique_ptr<State> state) : state_(std::move(state)) {}
NamedThread::NamedThread(NamedThread&&) noexcept = default;
NamedThread& NamedThread::operator=(NamedThread&&) noexcept = default;

NamedThread::~NamedThread() {
  if (state_ && !state_->joined) join();
}

bool NamedThread::join() {
  if (!state_->joined) {
    pthread_join(state_->handle, nullptr);
    state_->joined = true;
  }
  return !state_->failed;
}

Result<NamedThread> spawn_named_thread(const std::string& name, std::size_t stack_size,
                                       std::function<void()> body, ThreadCreateFn create) {
  auto state = std::make_unique<NamedThread::State>();
  state->name = name;
  state->body = std::move(body);
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return fail(std::strerror(rc), rc);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  // The thread is created only once the stack size is accepted, and the attributes are destroyed
  // either way.
  if (rc == 0) rc = create(&state->handle, &attr, &thread_main, state.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::strerror(rc), rc);
  return NamedThread(std::move(state));
}

void print_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void exit_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

} // namespace quorvell
