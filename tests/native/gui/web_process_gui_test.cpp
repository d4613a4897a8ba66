// The web process extension in the real engine: the build puts it where the
// program looks for it, the engine loads it, and the window's message has
// the page's garbage collected. The install test runs it again on the
// installed copy, named by QUORVELL_WEB_PROCESS_FOLDER.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine_calls.hpp"
#include "scratch_data.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/web_process_folder.hpp"

namespace quorvell::detail {
namespace {

[[maybe_unused]] const bool kScratchData = test::use_scratch_data();

using test::evaluate;
using test::iterate_until;

// The folder the built program finds, or the one named.
std::filesystem::path extension_folder() {
  if (const char* named = std::getenv("QUORVELL_WEB_PROCESS_FOLDER")) return named;
  return find_web_process_folder(QUORVELL_PROGRAM).value_or("(none found)");
}

// The name of the page's answer to a message, or what went wrong.
std::string send_to_page(WebKitWebView* view, const char* name) {
  struct Wait {
    std::string reply = "(no reply)";
    bool done = false;
  } wait;
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(name, nullptr), nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        GError* error = nullptr;
        if (WebKitUserMessage* reply =
                webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), res, &error)) {
          w->reply = webkit_user_message_get_name(reply);
          g_object_unref(reply);
        } else {
          w->reply = error ? error->message : "(failed)";
          g_clear_error(&error);
        }
        w->done = true;
      },
      &wait);
  iterate_until([&] { return wait.done; });
  return wait.reply;
}

TEST(WebProcessExtension, TheWindowsMessageHasThePagesGarbageCollected) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the test needs a display";
  const auto folder = extension_folder();
  ASSERT_TRUE(std::filesystem::exists(folder / "libquorvell_web_process.so")) << folder;

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, "<p>page</p>", nullptr);
  gtk_widget_show_all(window);
  ASSERT_TRUE(iterate_until([&] { return !webkit_web_view_is_loading(view); }));

  // Objects only weak references reach; the engine clears those at a
  // collection, and nothing here allocates enough to start one of its own.
  EXPECT_EQ(evaluate(view, "window.held = Array.from({ length: 20 }, () => new WeakRef({ "
                           "items: new Array(1000).fill(7) })); window.held.length"),
            "20");
  EXPECT_EQ(send_to_page(view, kCollectGarbageMessage), kCollectGarbageMessage);
  // A stale word on a stack may keep one alive; most must be gone.
  const auto cleared =
      std::stoi(evaluate(view, "window.held.filter((ref) => ref.deref() === undefined).length"));
  EXPECT_GE(cleared, 10);
  // Other messages are not the extension's.
  EXPECT_NE(send_to_page(view, "something-else"), "something-else");

  gtk_widget_destroy(window);
  g_object_unref(context);
}

} // namespace
} // namespace quorvell::detail
