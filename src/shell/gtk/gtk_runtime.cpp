/*
 * Drives the shell on GTK and WebKitGTK. It reads the runtime's options and claims the data folder
 * for this process before any web context exists. It creates windows that share one web context,
 * then runs the GTK main loop until the last window is destroyed or a close is asked for. Windows
 * live in a map by label: find looks them up, while window_closing and window_destroyed, called by
 * the windows, decide when the program is ending. Each path here that quits the loop calls ending
 * first, and events reach pages only from the main thread.
 */
#include "shell/gtk/gtk_runtime.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/thread.hpp"
#include "platform/user_dirs.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/desktop.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/engine_painting.hpp"
#include "shell/gtk/gtk_runtime_impl.hpp"
#include "shell/gtk/main_loop.hpp"

namespace quorvell {

// --automation in any position sets the flag, and the arguments are kept as given, option
// included, for handing over to a running program.
GtkRuntimeOptions gtk_runtime_options_from_arguments(const std::vector<std::string>& args) {
  GtkRuntimeOptions options;
  for (const auto& a : args) {
    if (a == "--automation") options.automation = true;
  }
  options.arguments = args;
  return options;
}

std::vector<std::string> without_runtime_options(std::vector<std::string> args) {
  // Only a leading option goes: {"--automation", "a"} gives {"a"}, while {"a", "--automation"}
  // stays as it is.
  if (!args.empty() && args.front() == "--automation") args.erase(args.begin());
  return args;
}

std::unique_ptr<Runtime> make_gtk_runtime(GtkRuntimeOptions options) {
  return std::make_unique<detail::GtkRuntime>(std::move(options));
}

namespace detail {

Result<void> GtkRuntime::create_event_loop() {
  paint_on_processor_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display for the window");
  // Owning the default context makes post_to_main queue tasks from other threads, and it is what
  // emit's ownership check tests.
  own_main_context();
  // Before any web context opens the storage: a later start ends here.
  std::vector<std::string> argv{"quorvell"};
  // The handed-over line starts with a program name in argv[0]'s place; take_command_line drops it
  // again on the receiving side.
  argv.insert(argv.end(), options_.arguments.begin(), options_.arguments.end());
  // When another program on the folder takes the command line, claim ends this process itself, so
  // a return means this process holds the folder's lock.
  instance_ = SingleInstance::claim(
      {options_.identifier, user_folder("$APPDATA").value_or(""), std::move(argv),
       [this](std::vector<std::string> arguments) { return started_again(std::move(arguments)); }});
  return {};
}

int GtkRuntime::started_again(std::vector<std::string> arguments) {
  // A start handed over before the first window, or after every window is gone, gets the closing
  // status and then tries again on its own.
  if (!shell_ || windows_.empty()) return kInstanceClosingStatus;
  shell_->started_again(without_runtime_options(std::move(arguments)));
  auto* w = find("main");
  // Without a main window, the window with the smallest label in the map's order comes to the
  // front.
  if (!w) w = windows_.begin()->second.get();
  gtk_window_present(w->window);
  return 0;
}

void GtkRuntime::ending() {
  if (instance_) instance_->ending();
}

void GtkRuntime::window_closing() {
  for (const auto& [label, w] : windows_) {
    // Any window not yet closing keeps the program running: with two windows, the first close
    // returns here and the second calls ending.
    if (!w->closing) return;
  }
  ending();
}

Result<void> GtkRuntime::create_window(Shell& shell, const WindowConfig& config) {
  shell_ = &shell;
  if (find(config.label))
    return fail("a window with the label `" + config.label + "` already exists");
  // One web context serves every window and is made with the first. Under automation it hands the
  // session the main window's view, or null once that window is gone.
  if (!context_) {
    std::function<WebKitWebView*()> automation_view;
    if (options_.automation) {
      automation_view = [this]() -> WebKitWebView* {
        auto* w = find("main");
        return w ? w->view : nullptr;
      };
    }
    context_ = std::make_unique<WebContext>(shell, std::move(automation_view));
  }
  auto made = create_web_window(*this, shell, config, context_->get(), options_.automation);
  if (!made) return fail(made.error().message);
  windows_.emplace(config.label, std::move(*made));
  return {};
}

void GtkRuntime::run(Shell& shell, RunEventCallback on_event) {
  // The Ready steps run once, as the loop's first work.
  const auto ready = run_when_idle(G_PRIORITY_HIGH, [&shell, &on_event] {
    if (auto ok = shell.ready(); !ok) {
      print_stderr("Failed to setup app: " + ok.error().message + "\n");
      // A failed setup ends the process with 101 before any Ready event.
      exit_process(101);
    }
    if (on_event) on_event(shell, RunEvent::Ready);
  });
  gtk_main();
  // ending may already have run; SingleInstance::ending ignores every call after its first.
  ending();
  if (on_event) {
    on_event(shell, RunEvent::ExitRequested);
    on_event(shell, RunEvent::Exit);
  }
  if (after_loop_) after_loop_();
  // run is noreturn: the process exits with 0 after after_loop_ and the exit events.
  exit_process(0);
}

void GtkRuntime::close_windows_then(std::function<void()> after) {
  // Ending first means a start during the close is answered with the closing status.
  ending();
  after_loop_ = std::move(after);
  // With no window, nothing would call window_destroyed, so the loop is quit here.
  if (windows_.empty()) {
    gtk_main_quit();
    return;
  }
  // Each window goes once its page has stored; the last one ends the loop.
  for (auto& [label, w] : windows_) close_web_window(*w);
}

void GtkRuntime::post_to_main(std::function<void()> task) {
  quorvell::post_to_main(std::move(task));
}

void GtkRuntime::emit(const std::string& event, const nlohmann::json& payload) {
  // Events reach the page from the main thread only.
  if (!g_main_context_is_owner(g_main_context_default())) {
    post_to_main([this, event, payload] { emit(event, payload); });
    return;
  }
  for (auto& [label, w] : windows_) {
    const auto it = w->listeners.find(event);
    if (it == w->listeners.end()) continue;
    for (const auto handler : it->second) {
      const auto script = bridge_emit_script(handler, event, payload);
      // One script per listening handler id runs in the bridge's world; results are not awaited.
      webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, bridge_protocol::kWorld,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }
}

std::uint64_t GtkRuntime::listen(const std::string& window, const std::string& event,
                                 std::uint64_t handler) {
  // A listen on an unknown window is dropped, yet the id is still returned; the set makes a
  // repeated listen a no-op.
  if (auto* w = find(window)) w->listeners[event].insert(handler);
  return handler;
}

void GtkRuntime::unlisten(const std::string& window, const std::string& event,
                          std::uint64_t handler) {
  if (auto* w = find(window)) {
    if (auto it = w->listeners.find(event); it != w->listeners.end()) it->second.erase(handler);
  }
}

void GtkRuntime::show_file_dialog(const std::string& window, const FileDialogOptions& options,
                                  PathsCallback done) {
  auto* w = find(window);
  // An unknown window gives a dialog without a parent.
  detail::show_file_dialog(w ? w->window : nullptr, options, std::move(done));
}

void GtkRuntime::show_message_dialog(const std::string& window, const MessageDialogOptions& options,
                                     std::function<void(bool)> done) {
  auto* w = find(window);
  detail::show_message_dialog(w ? w->window : nullptr, options, std::move(done));
}

bool GtkRuntime::start_dragging(const std::string& window) {
  auto* w = find(window);
  if (!w) return false;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gint x = 0, y = 0;
  // The pointer's root-window position is where the move drag starts.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(w->window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return true;
}

bool GtkRuntime::toggle_maximize(const std::string& window) {
  auto* w = find(window);
  if (!w) return false;
  if (gtk_window_is_maximized(w->window)) gtk_window_unmaximize(w->window);
  else gtk_window_maximize(w->window);
  return true;
}

std::optional<std::string> GtkRuntime::launch_default_for_uri(const std::string& uri) {
  return detail::launch_default_for_uri(uri);
}

std::optional<std::string> GtkRuntime::reveal_items(const std::vector<std::string>& paths) {
  return detail::reveal_items(paths);
}

WebWindow* GtkRuntime::find(const std::string& label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// A copy: the label passed in is the window's own, which the erase destroys.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void GtkRuntime::window_destroyed(std::string label) {
  windows_.erase(label);
  // The process ends with its last window.
  if (windows_.empty()) {
    // ending comes before quitting the loop, as in close_windows_then.
    ending();
    gtk_main_quit();
  }
}

} // namespace detail

} // namespace quorvell
