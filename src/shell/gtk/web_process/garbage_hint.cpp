// Loaded by the engine into its web process. The window asks it to collect
// the page's garbage once the page is quiet after large answers; the page
// itself has no way to ask for that.
#include <JavaScriptCore/JavaScript.h>
#include <gmodule.h>
#include <webkit2/webkit-web-extension.h>

#include "shell/gtk/page_messages.hpp"

namespace {

using quorvell::detail::kCollectGarbageMessage;

using Collect = void (*)(JSContextRef);

// The public call only tells the collector that much was let go, which it
// may act on much later or not at all; the engine's library also exports a
// full collection made at once, which is what the quiet moment is for. Looked
// up, not linked, so an engine without it falls back to the public call.
Collect full_collection() {
  static const Collect found = [] {
    gpointer symbol = nullptr;
    GModule* self = g_module_open(nullptr, G_MODULE_BIND_LAZY);
    if (self && g_module_symbol(self, "JSSynchronousGarbageCollectForDebugging", &symbol))
      return reinterpret_cast<Collect>(symbol);
    return static_cast<Collect>(&JSGarbageCollect);
  }();
  return found;
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kCollectGarbageMessage) != 0) return FALSE;
  // The only public way from a page to its script heap; all worlds share it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection()(context);
  webkit_user_message_send_reply(message, webkit_user_message_new(kCollectGarbageMessage, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
