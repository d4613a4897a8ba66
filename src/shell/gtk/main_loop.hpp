#pragma once
// Work on the GTK main loop: one-shot sources that go with their handle, and
// callbacks for GLib's asynchronous calls. Tasks from other threads reach the
// loop through post_to_main (shell/gtk/gtk_runtime.hpp).

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace quorvell {

// Makes the calling thread the owner of the default main context for the
// rest of the process. Tasks posted from other threads are then always
// queued for the loop, even before it runs or after it ended, and never run
// on the thread that posted them.
void own_main_context();

struct GSourceDestroy {
  void operator()(GSource* source) const {
    // Destroying a source that already ran its last time does nothing.
    g_source_destroy(source);
    g_source_unref(source);
  }
};

// A source attached to the default context; dropping it removes the source,
// so its task does not run after its owner went.
using MainLoopSource = std::unique_ptr<GSource, GSourceDestroy>;

// Runs `task` once, when the loop is idle at `priority`.
MainLoopSource run_when_idle(gint priority, std::function<void()> task);

// Runs `task` once, after `milliseconds`.
MainLoopSource run_after(guint milliseconds, std::function<void()> task);

// The two arguments of a GLib asynchronous call that takes a callback. GLib
// calls such a callback exactly once; it owns `done` until then.
struct AsyncReady {
  GAsyncReadyCallback callback;
  gpointer data;
};

AsyncReady async_ready(std::function<void(GObject* source, GAsyncResult* result)> done);

} // namespace quorvell
