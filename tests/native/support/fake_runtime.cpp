/*
 * Runs a headless runtime whose windows are entries in a map keyed by label, each holding an
 * address, its listener sets and a shared alive flag. send builds the call's origin from that
 * entry and routes the shell's answer back through post_to_main. post_to_main runs work from the
 * main thread at once and queues work from other threads under the mutex, waking next_task through
 * the condition variable. run_pending and run_until drain that queue on the thread that made the
 * runtime. Dialogs, launches and reveals are only recorded; launches and reveals answer with
 * whatever fail_launches_with last set.
 */
#include "fake_runtime.hpp"

#include <cstdlib>

#include "shell/bridge.hpp"

namespace quorvell::testing_support {

void FakeRuntime::show_page(const std::string& label, std::string uri) {
  // operator[] opens the window when the label is new. On an existing window the alive flag is
  // kept, so an answer still pending from the previous document is still recorded.
  auto& w = windows_[label];
  w.uri = std::move(uri);
  // Dropping the listeners is what makes a reloaded page start without subscriptions, so later
  // emits reach only handlers the new document registers.
  w.listeners.clear();
}

void FakeRuntime::close_window(const std::string& label) {
  if (auto it = windows_.find(label); it != windows_.end()) {
    *it->second.alive = false;
    windows_.erase(it);
  }
}

void FakeRuntime::send(Shell& shell, const std::string& label, std::string message) {
  // at() throws for an unknown label, so sending from a closed window fails loudly instead of
  // opening one.
  const auto& w = windows_.at(label);
  Responder responder(
      [this, label, alive = std::weak_ptr<bool>(w.alive)](bool ok, std::string text) {
        // An answer given on a worker thread is queued and recorded only when the test runs the
        // loop; an answer given on the main thread is recorded at once.
        post_to_main([this, label, alive, ok, text = std::move(text)] {
          if (const auto live = alive.lock(); live && *live) replies_.push_back({label, ok, text});
        });
      });
  // The origin comes only from the window's stored address and is_own_page's verdict on it; the
  // message text has no part in it.
  const CallOrigin origin{label, label, is_own_page(w.uri), w.uri};
  shell.receive(std::move(message), origin, std::move(responder));
}

std::function<void()> FakeRuntime::next_task(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups. With until equal to now, the wait returns at
  // once, so run_pending never blocks.
  queued_.wait_until(lock, until, [this] { return !tasks_.empty(); });
  // On timeout an empty function is returned, which the callers' loops read as false.
  if (tasks_.empty()) return nullptr;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

std::size_t FakeRuntime::run_pending() {
  std::size_t ran = 0;
  // Tasks that arrive from other threads while the loop runs are also taken, so the count can
  // exceed the queue length at the start.
  while (auto task = next_task(std::chrono::steady_clock::now())) {
    task();
    ++ran;
  }
  return ran;
}

bool FakeRuntime::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // done is checked before each wait, so a condition that already holds returns true without
  // running anything.
  while (!done()) {
    auto task = next_task(until);
    // After the deadline done is asked once more, so a task that made it true just before the
    // timeout still counts.
    if (!task) return done();
    task();
  }
  return true;
}

Result<void> FakeRuntime::create_window(Shell&, const WindowConfig& window) {
  // A duplicate label fails before anything is recorded, so created() lists only windows that were
  // opened.
  if (has_window(window.label)) {
    return fail("a window with the label `" + window.label + "` already exists");
  }
  created_.push_back(window);
  // The window's configured url passes through page_url before it is shown.
  show_page(window.label, page_url(window.url));
  return {};
}

void FakeRuntime::run(Shell&, RunEventCallback) {
  // Nothing here runs a loop of its own; a test that gets here is wrong.
  std::abort();
}

void FakeRuntime::post_to_main(std::function<void()> task) {
  // As with the GTK runtime, the main thread runs its own tasks at once.
  if (on_main_thread()) {
    task();
    return;
  }
  {
    // The lock is released before notify_one, so the woken next_task does not block again on the
    // mutex.
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
}

void FakeRuntime::emit(const std::string& event, const nlohmann::json& payload) {
  if (!on_main_thread()) {
    // From another thread the call posts itself and runs again on the main thread, so listener
    // maps are only read there. event and payload are copied into the task.
    post_to_main([this, event, payload] { emit(event, payload); });
    return;
  }
  for (const auto& [label, w] : windows_) {
    const auto it = w.listeners.find(event);
    if (it == w.listeners.end()) continue;
    // Both the map and the set are ordered, so records come out by window label and then by
    // handler id; each handler listening in a window gives one record.
    for (const auto handler : it->second) delivered_.push_back({label, handler, event, payload});
  }
}

std::uint64_t FakeRuntime::listen(const std::string& window, const std::string& event,
                                  std::uint64_t handler) {
  // An unknown window is ignored, yet the handler id is still returned. The set makes a second
  // listen with the same id a no-op.
  if (auto it = windows_.find(window); it != windows_.end())
    it->second.listeners[event].insert(handler);
  return handler;
}

void FakeRuntime::unlisten(const std::string& window, const std::string& event,
                           std::uint64_t handler) {
  // A missing window, event or handler is ignored silently.
  if (auto it = windows_.find(window); it != windows_.end()) {
    if (auto l = it->second.listeners.find(event); l != it->second.listeners.end()) {
      l->second.erase(handler);
    }
  }
}

void FakeRuntime::show_file_dialog(const std::string& window, const FileDialogOptions& options,
                                   PathsCallback done) {
  // The callback is only stored. A test answers the dialog later by calling done through
  // file_dialogs().
  file_dialogs_.push_back({window, options, std::move(done)});
}

void FakeRuntime::show_message_dialog(const std::string& window,
                                      const MessageDialogOptions& options,
                                      std::function<void(bool)> done) {
  // Like the file dialog, this stays open until the test calls the stored done.
  message_dialogs_.push_back({window, options, std::move(done)});
}

std::optional<std::string> FakeRuntime::launch_default_for_uri(const std::string& uri) {
  // The URI is recorded even when the answer is an error; nullopt in launch_error_ means success.
  launched_.push_back(uri);
  return launch_error_;
}

std::optional<std::string> FakeRuntime::reveal_items(const std::vector<std::string>& paths) {
  // This shares launch_error_ with launches, so one fail_launches_with call affects both.
  revealed_.push_back(paths);
  return launch_error_;
}

} // namespace quorvell::testing_support
