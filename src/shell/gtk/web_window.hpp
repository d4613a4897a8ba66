#pragma once
// One window of the program with its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/bridge.hpp"
#include "shell/gtk/garbage_after_answers.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/long_answers.hpp"
#include "shell/shell.hpp"

namespace quorvell::detail {

class GtkRuntime;

// Asks the web process extension to collect the page's garbage.
void ask_page_to_collect_garbage(WebKitWebView* view);

// Lives until GTK destroys the window; its handlers go with it.
struct WebWindow {
  GtkRuntime* runtime = nullptr;
  Shell* shell = nullptr;
  std::string label;
  GtkWindow* window = nullptr;   // owned by GTK's toplevel list
  WebKitWebView* view = nullptr; // owned by the window
  std::map<std::string, std::set<std::uint64_t>> listeners;
  // Replies hold a weak reference: a reply for a view that is gone is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Set once a close has begun, so a second request does not start another.
  bool closing = false;
  // Large answers whose pieces the page has yet to fetch.
  LargeAnswers large_answers;
  // Long calls whose parts are still arriving.
  CallParts call_parts;
  // Has the page's garbage collected once quiet after large answers.
  GarbageAfterAnswers garbage{[this] { ask_page_to_collect_garbage(view); }};
  // Declared last, so they are disconnected before anything they reach goes.
  std::vector<SignalConnection> connections;
};

// Closes the window as the window manager's close does: it goes once its page
// has stored what it holds. A second close while one runs does nothing.
void close_web_window(WebWindow& w);

// Makes the window and its view for `config`, showing the program's page.
Result<std::unique_ptr<WebWindow>> create_web_window(GtkRuntime& runtime, Shell& shell,
                                                     const WindowConfig& config,
                                                     WebKitWebContext* context, bool automation);

} // namespace quorvell::detail
