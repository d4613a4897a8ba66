#pragma once
// The GTK runtime itself, shared by the files of shell/gtk only.

#include <map>
#include <memory>
#include <string>

#include "shell/gtk/gtk_runtime.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_window.hpp"

namespace quorvell::detail {

class GtkRuntime final : public Runtime {
public:
  explicit GtkRuntime(GtkRuntimeOptions options) : options_(std::move(options)) {}

  Result<void> create_event_loop() override;
  Result<void> create_window(Shell& shell, const WindowConfig& config) override;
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
                           std::function<void(bool)> done) override;

  bool start_dragging(const std::string& window) override;
  bool toggle_maximize(const std::string& window) override;

  std::optional<std::string> launch_default_for_uri(const std::string& uri) override;
  std::optional<std::string> reveal_items(const std::vector<std::string>& paths) override;
  void close_windows_then(std::function<void()> after) override;

  WebWindow* find(const std::string& label);
  // Called by a window as its close begins; once every window closes the
  // program is ending.
  void window_closing();
  // Called by the window as GTK destroys it; the process ends with its last window.
  void window_destroyed(std::string label);

private:
  // A later start on the same data folder handed over its command line.
  int started_again(std::vector<std::string> arguments);
  void ending();

  GtkRuntimeOptions options_;
  Shell* shell_ = nullptr; // known from the first window on
  // This process's claim on its data folder, made with the event loop.
  std::unique_ptr<SingleInstance> instance_;
  std::function<void()> after_loop_; // what runs once the loop has ended
  // Made with the first window; it outlives every window.
  std::unique_ptr<WebContext> context_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
};

} // namespace quorvell::detail
