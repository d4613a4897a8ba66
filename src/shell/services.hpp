#pragma once
// What the running shell offers to plug-ins and to the setup hook. The GTK
// side implements it; everything here is called on the main thread unless
// it says otherwise.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogOptions {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path; // a suggested name, a folder, or a path
  bool directory = false;
  bool multiple = false;
  bool recursive = false; // with `directory`: everything below the folder becomes reachable
  bool save = false;
};

enum class MessageKind { Info, Warning, Error };

struct MessageDialogOptions {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  bool ask = false; // true: OK and Cancel, answering which was pressed
  std::string ok_label;
  std::string cancel_label;
};

class ShellServices {
public:
  virtual ~ShellServices() = default;

  // Runs `task` on the main thread; safe to call from any thread.
  virtual void post_to_main(std::function<void()> task) = 0;

  // Emits an event to the page listeners of every web view (main thread).
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;

  // Page listeners, by the page's own handler ids.
  virtual std::uint64_t listen(const std::string& window, const std::string& event,
                               std::uint64_t handler) = 0;
  virtual void unlisten(const std::string& window, const std::string& event,
                        std::uint64_t handler) = 0;

  // File dialogs: the answer is the chosen paths, empty when cancelled.
  using PathsCallback = std::function<void(std::vector<std::string> paths)>;
  virtual void show_file_dialog(const std::string& window, const FileDialogOptions& options,
                                PathsCallback done) = 0;
  // Message dialog: answers true for OK (or the only button), false otherwise.
  virtual void show_message_dialog(const std::string& window, const MessageDialogOptions& options,
                                   std::function<void(bool ok)> done) = 0;

  // Window operations for the page's drag areas.
  virtual bool start_dragging(const std::string& window) = 0;
  virtual bool toggle_maximize(const std::string& window) = 0;

  // Hands a URI to the desktop's default handler; an error text on failure.
  virtual std::optional<std::string> launch_default_for_uri(const std::string& uri) = 0;
  // Shows the items in the desktop's file manager; an error text on failure.
  virtual std::optional<std::string> reveal_items(const std::vector<std::string>& paths) = 0;

  // Closes every window the way the window manager's close does, so each page
  // stores what it holds, and runs `after` once the event loop has ended,
  // just before the process exits. Without windows, `after` runs at once.
  virtual void close_windows_then(std::function<void()> after) { after(); }
};

} // namespace quorvell
