/*
 * Puts one-shot tasks on GLib's default main context. Each task is boxed as a heap std::function,
 * run by a callback that removes its source after one run, and freed by GLib's destroy notify,
 * whether or not it ran. Idle and timeout sources are attached and returned as owning handles.
 */
#include "shell/gtk/main_loop.hpp"

#include "shell/gtk/gtk_runtime.hpp"

namespace quorvell {

namespace {

using Task = std::function<void()>;

gboolean run_task_once(gpointer data) {
  (*static_cast<Task*>(data))();
  // Returning G_SOURCE_REMOVE is what makes every source one-shot.
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

MainLoopSource attach_once(GSource* source, Task task) {
  g_source_set_callback(source, &run_task_once, new Task(std::move(task)), &delete_task);
  g_source_attach(source, g_main_context_default());
  // The handle keeps the creation reference; attaching adds the context's own.
  return MainLoopSource(source);
}

using AsyncTask = std::function<void(GObject*, GAsyncResult*)>;

void run_async_task(GObject* source, GAsyncResult* result, gpointer data) {
  // The unique_ptr frees the task after its single call, even when the call throws.
  const std::unique_ptr<AsyncTask> done(static_cast<AsyncTask*>(data));
  (*done)(source, result);
}

} // namespace

void own_main_context() { g_main_context_acquire(g_main_context_default()); }

void post_to_main(std::function<void()> task) {
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, &run_task_once,
                             new Task(std::move(task)), &delete_task);
}

MainLoopSource run_when_idle(gint priority, std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  return attach_once(source, std::move(task));
}

MainLoopSource run_after(guint milliseconds, std::function<void()> task) {
  return attach_once(g_timeout_source_new(milliseconds), std::move(task));
}

AsyncReady async_ready(std::function<void(GObject* source, GAsyncResult* result)> done) {
  return {&run_async_task, new AsyncTask(std::move(done))};
}

} // namespace quorvell
