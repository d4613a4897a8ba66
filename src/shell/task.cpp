#include "shell/task.hpp"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvell {
namespace {

struct TaskState {
  CommandCall call;
  CommandTask task;
};

// A thread whose task is done waits a while for the next one before it ends,
// so that a call finds a thread ready instead of starting one: starting a
// thread and handing it its first work cost about as much as a request on
// loopback does. No task waits for another: a call that finds no thread
// waiting starts one, as before.
//
// The work is handed over under the list's lock and announced on a
// semaphore, which the thread wakes on without taking the lock again: a
// condition variable would have it take the lock on waking and, through
// it, make one more call into the system before the task can start.
struct WaitingThread {
  WaitingThread() { sem_init(&wake, 0, 0); }
  ~WaitingThread() { sem_destroy(&wake); }
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;
  WaitingThread(WaitingThread&&) = delete;
  WaitingThread& operator=(WaitingThread&&) = delete;

  sem_t wake{};
  std::unique_ptr<TaskState> work; // set, then posted, under the list's lock
};

struct WaitingThreads {
  std::mutex mutex;
  // With the function that made each, so a thread only takes calls that
  // would have been given a thread of that making.
  std::vector<std::pair<ThreadCreateFn, WaitingThread*>> threads;
};

constexpr auto kLongestWait = std::chrono::seconds(30);
constexpr std::size_t kMostWaiting = 4;

WaitingThreads& waiting_threads() {
  // Threads may still wait here while the process ends, so it never goes.
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): lives as long as the process does
  static auto* threads = new WaitingThreads();
  return *threads;
}

// Hands the task to the thread that waited last among those `create` made;
// false when none waits.
bool hand_to_waiting(std::unique_ptr<TaskState>& state, ThreadCreateFn create) {
  auto& waiting = waiting_threads();
  const std::lock_guard lock(waiting.mutex);
  auto& threads = waiting.threads;
  const auto it = std::find_if(threads.rbegin(), threads.rend(),
                               [&](const auto& thread) { return thread.first == create; });
  if (it == threads.rend()) return false;
  WaitingThread* thread = it->second;
  threads.erase(std::next(it).base());
  thread->work = std::move(state);
  // Posted under the lock: the thread cannot give up waiting and end, which
  // it does only under the lock, until the post is made.
  sem_post(&thread->wake);
  return true;
}

// Waits for the thread's semaphore until `deadline`; false when it passes.
bool wait_until(sem_t& semaphore, const timespec& deadline) {
  for (;;) {
    if (sem_clockwait(&semaphore, CLOCK_MONOTONIC, &deadline) == 0) return true;
    if (errno != EINTR) return false;
  }
}

timespec deadline_after(std::chrono::seconds wait) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  now.tv_sec += static_cast<time_t>(wait.count());
  return now;
}

struct ThreadStart {
  std::unique_ptr<TaskState> state;
  ThreadCreateFn create;
};

// Runs the first task, then each that is handed over while the thread waits.
void* task_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  std::unique_ptr<TaskState> state = std::move(start->state);
  const ThreadCreateFn create = start->create;
  start.reset();
  auto& waiting = waiting_threads();
  WaitingThread self;
  while (state) {
    detail::run_command_task(state->call, state->task);
    // The call and its task are gone before the thread waits.
    state.reset();
    {
      const std::lock_guard lock(waiting.mutex);
      if (waiting.threads.size() >= kMostWaiting) break;
      waiting.threads.emplace_back(create, &self);
    }
    if (!wait_until(self.wake, deadline_after(kLongestWait))) {
      const std::lock_guard lock(waiting.mutex);
      // Work handed over as the wait ran out has been posted by now.
      if (!self.work) {
        std::erase(waiting.threads, std::pair{create, &self});
        break;
      }
      while (sem_wait(&self.wake) != 0) {
      }
    }
    state = std::move(self.work);
  }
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
  if (hand_to_waiting(state, create)) return;
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(state), create});
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    if (rc == 0) rc = create(&thread, &attr, &task_main, start.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    auto& refused = start->state->call;
    refused.responder.reject("the command " + refused.name +
                             " could not start: " + std::strerror(rc));
    return;
  }
  // The thread owns the start from here on.
  static_cast<void>(start.release());
}

} // namespace quorvell
