#pragma once
// Waiting on the main loop and asking a page for a value, for GUI tests in
// the real engine.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace quorvell::test {

// Runs the main loop until `done` holds, for a bounded while.
inline bool iterate_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < until)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

// What the page computes from `script`, as text, or what went wrong.
inline std::string evaluate(WebKitWebView* view, const char* script) {
  struct Wait {
    std::string result = "(no answer)";
    bool done = false;
  } wait;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        GError* error = nullptr;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error)) {
          char* text = jsc_value_to_string(value);
          w->result = text;
          g_free(text);
          g_object_unref(value);
        } else {
          w->result = error ? error->message : "(failed)";
          g_clear_error(&error);
        }
        w->done = true;
      },
      &wait);
  iterate_until([&] { return wait.done; });
  return wait.result;
}

} // namespace quorvell::test
