#pragma once
// A runtime without a display, for the shell's tests. Windows are labels
// showing an address; the main loop is a queue that the test runs on its own
// thread; what the plug-ins ask of the desktop is recorded and answered by
// the test. It keeps the promises of the GTK runtime that callers rely on: a
// task posted from another thread runs only on the main loop, an answer or
// an event for a window that is gone is dropped, and a new document of a
// window starts without listeners.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.hpp"

namespace quorvell::testing_support {

inline constexpr const char* kOwnPageUri = "app://localhost/index.html";

class FakeRuntime final : public Runtime {
public:
  // One answer that reached a window's page.
  struct Reply {
    std::string window;
    bool ok = false;
    std::string text;
    bool operator==(const Reply&) const = default;
    friend void PrintTo(const Reply& r, std::ostream* os) {
      *os << r.window << (r.ok ? " ok " : " error ") << r.text;
    }
  };
  // One event that reached a page listener.
  struct Delivered {
    std::string window;
    std::uint64_t handler = 0;
    std::string event;
    nlohmann::json payload;
  };
  struct FileDialog {
    std::string window;
    FileDialogOptions options;
    PathsCallback done;
  };
  struct MessageDialog {
    std::string window;
    MessageDialogOptions options;
    std::function<void(bool)> done;
  };

  // The thread that makes the runtime is its main thread.
  FakeRuntime() = default;

  // --- The test's side (main thread) ---

  // Shows `uri` in the window of that label, opening it when there is none;
  // either way the window gets a new document.
  void show_page(const std::string& label, std::string uri = kOwnPageUri);
  void close_window(const std::string& label);
  bool has_window(const std::string& label) const { return windows_.contains(label); }

  // Sends one bridge message from the window's page, as the GTK side does:
  // the origin is read from the window, never from the message, and the
  // answer reaches the page on the main loop.
  void send(Shell& shell, const std::string& label, std::string message);

  // Runs the tasks queued so far; the number run.
  std::size_t run_pending();
  // Runs the main loop until `done` holds or the limit passes; whether it held.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

  const std::vector<Reply>& replies() const { return replies_; }
  const std::vector<Delivered>& delivered() const { return delivered_; }
  std::vector<FileDialog>& file_dialogs() { return file_dialogs_; }
  std::vector<MessageDialog>& message_dialogs() { return message_dialogs_; }
  const std::vector<std::string>& launched() const { return launched_; }
  const std::vector<std::vector<std::string>>& revealed() const { return revealed_; }
  const std::vector<WindowConfig>& created() const { return created_; }
  // What the desktop answers the next launches and reveals with: nothing for success.
  void fail_launches_with(std::optional<std::string> error) { launch_error_ = std::move(error); }

  // --- Runtime ---

  Result<void> create_event_loop() override { return {}; }
  // Opens the window at its configured page, as the GTK runtime does.
  Result<void> create_window(Shell& shell, const WindowConfig& window) override;
  // Tests drive the loop themselves through run_pending and run_until.
  [[noreturn]] void run(Shell& shell, RunEventCallback on_event) override;

  void post_to_main(std::function<void()> task) override;
  void emit(const std::string& event, const nlohmann::json& payload) override;
  std::uint64_t listen(const std::string& window, const std::string& event,
                       std::uint64_t handler) override;
  void unlisten(const std::string& window, const std::string& event,
                std::uint64_t handler) override;
  void show_file_dialog(const std::string& window, const FileDialogOptions& options,
                        PathsCallback done) override;
  void show_message_dialog(const std::string& window, const MessageDialogOptions& options,
                           std::function<void(bool ok)> done) override;
  bool start_dragging(const std::string& window) override { return has_window(window); }
  bool toggle_maximize(const std::string& window) override { return has_window(window); }
  std::optional<std::string> launch_default_for_uri(const std::string& uri) override;
  std::optional<std::string> reveal_items(const std::vector<std::string>& paths) override;

private:
  struct Window {
    std::string uri;
    std::map<std::string, std::set<std::uint64_t>> listeners;
    // Answers hold it weakly: an answer for a window that is gone is dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  };

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  std::function<void()> next_task(std::chrono::steady_clock::time_point until);

  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::map<std::string, Window> windows_;
  std::vector<Reply> replies_;
  std::vector<Delivered> delivered_;
  std::vector<FileDialog> file_dialogs_;
  std::vector<MessageDialog> message_dialogs_;
  std::vector<std::string> launched_;
  std::vector<std::vector<std::string>> revealed_;
  std::optional<std::string> launch_error_;
  std::vector<WindowConfig> created_;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
};

} // namespace quorvell::testing_support
