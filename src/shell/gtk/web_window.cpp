#include "shell/gtk/web_window.hpp"

#include "shell/gtk/bridge_messages.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/engine_features.hpp"
#include "shell/gtk/gtk_runtime_impl.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/window_visual.hpp"

namespace quorvell::detail {

namespace {

// --- Navigation --------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No second window: links for the system browser go through the opener.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  // The engine does not say which frame navigates, so every frame may show
  // only the program's page or a document made in the page (the HTML
  // preview's srcdoc, data and blob documents). The main frame never leaves
  // for another site; links for the system browser go through the opener.
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && is_navigable_in_page(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// --- The view's own events ---------------------------------------------------

void on_load_changed(WebWindow* w, WebKitWebView*, WebKitLoadEvent event) {
  // A new document has no listeners, answers or calls of the old one.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  w->listeners.clear();
  w->large_answers.clear();
  w->call_parts.clear();
}

// Runs before the engine's own handling, which goes on to give the page its drop.
void on_drag_data_received(WebWindow* w, GtkWidget*, GdkDragContext*, gint, gint,
                           GtkSelectionData* data, guint, guint) {
  const GStrvPtr uris(gtk_selection_data_get_uris(data));
  if (!uris) return;
  std::vector<std::string> paths;
  for (gchar** u = uris.get(); *u; ++u) {
    if (GCharPtr path{g_filename_from_uri(*u, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  w->shell->files_dropped(paths);
}

gboolean on_script_dialog(WebWindow* w, WebKitWebView*, WebKitScriptDialog* dialog) {
  return show_script_dialog(w->window, dialog) ? TRUE : FALSE;
}

// --- Closing -----------------------------------------------------------------

// How long a closing window waits for its page to store what it holds.
constexpr guint kCloseFlushLimitMs = 1000;

// Asks the page to store at once what it would store after a pause.
constexpr const char* kFlushPageScript = "window.__quorvellFlush?.(); true";

// Waiting ends when the page has stored or when the time is up, whichever
// comes first, so a page that hangs cannot keep the window open.
struct FlushWait {
  std::function<void()> then;
  MainLoopSource timer;

  // Runs `then` at the first of the two ends only.
  void end() {
    if (auto once = std::move(then)) once();
  }
};

void flush_page(WebWindow& w, std::function<void()> then) {
  auto wait = std::make_shared<FlushWait>();
  wait->then = std::move(then);
  // The timer's task holds the wait until the timer runs or is removed.
  wait->timer = run_after(kCloseFlushLimitMs, [wait] { wait->end(); });
  const auto done = async_ready([wait](GObject* view, GAsyncResult* result) {
    GErrorPtr error;
    GObjectPtr<JSCValue> ignored(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, out_ptr(error)));
    wait->end();
    wait->timer.reset();
  });
  webkit_web_view_evaluate_javascript(w.view, kFlushPageScript, -1, nullptr, nullptr, nullptr,
                                      done.callback, done.data);
}

void destroy_if_alive(const std::weak_ptr<bool>& alive, GtkWidget* window) {
  if (const auto live = alive.lock(); live && *live) gtk_widget_destroy(window);
}

} // namespace

void ask_page_to_collect_garbage(WebKitWebView* view) {
  // The message is floating; the call takes it.
  if (view)
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new(kCollectGarbageMessage, nullptr), nullptr, nullptr, nullptr);
}

void close_web_window(WebWindow& w) {
  if (w.closing) return;
  w.closing = true;
  w.runtime->window_closing();
  flush_page(w, [alive = std::weak_ptr<bool>(w.alive), window = GTK_WIDGET(w.window)] {
    destroy_if_alive(alive, window);
  });
}

namespace {

// The window manager's close: the window goes once the page has stored.
gboolean on_delete_event(WebWindow* w, GtkWidget*, GdkEvent*) {
  close_web_window(*w);
  return TRUE;
}

// A close asked for by the page or by an automation session, which looks for
// the window again as soon as the request returns: the window is gone by
// then, so the main loop runs here until the page has stored or the time is up.
void on_view_close(WebWindow* w, WebKitWebView*) {
  if (w->closing) return;
  w->closing = true;
  w->runtime->window_closing();
  auto done = std::make_shared<bool>(false);
  flush_page(*w, [done] { *done = true; });
  while (!*done) g_main_context_iteration(nullptr, TRUE);
  destroy_if_alive(w->alive, GTK_WIDGET(w->window));
}

// Input postpones the collection after a large answer; the event goes on.
gboolean on_view_event(WebWindow* w, GtkWidget*, GdkEvent* event) {
  constexpr auto kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
  switch (event->type) {
  case GDK_KEY_PRESS:
  case GDK_BUTTON_PRESS:
  case GDK_SCROLL: w->garbage.input(); break;
  case GDK_MOTION_NOTIFY:
    // A drag, not a pointer passing over.
    if (event->motion.state & kButtons) w->garbage.input();
    break;
  default: break;
  }
  return FALSE;
}

void on_window_destroy(WebWindow* w, GtkWidget*) {
  *w->alive = false;
  // This forgets the window, `w` with it.
  w->runtime->window_destroyed(w->label);
}

// --- Making the window, step by step -----------------------------------------

GtkWidget* make_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                     bool automation) {
  // Floating: the window takes it when the view is added.
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                 "user-content-manager", manager, "is-controlled-by-automation",
                                 automation ? TRUE : FALSE, nullptr));
}

void apply_view_settings(WebKitWebView* view, const WindowConfig& config) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, config.javascript_disabled ? FALSE : TRUE);
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  enable_page_features(settings);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
}

void apply_size(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_default_size(window, static_cast<gint>(config.width),
                              static_cast<gint>(config.height));
  GdkGeometry hints{};
  int mask = 0;
  if (config.min_width || config.min_height) {
    hints.min_width = static_cast<gint>(config.min_width.value_or(0));
    hints.min_height = static_cast<gint>(config.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    hints.max_width = static_cast<gint>(config.max_width.value_or(G_MAXINT16));
    hints.max_height = static_cast<gint>(config.max_height.value_or(G_MAXINT16));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask)
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

void apply_window_behaviour(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focusable);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.x && config.y) {
    gtk_window_move(window, static_cast<gint>(*config.x), static_cast<gint>(*config.y));
  }
}

void apply_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.rgba.empty()) return;
  // The pixels are borrowed from read-only data for the life of the process.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

void connect_window_signals(WebWindow& w, const WindowConfig& config) {
  auto& c = w.connections;
  using DecidePolicy = gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType);
  c.push_back(connect_function<DecidePolicy>(w.view, "decide-policy", &on_decide_policy));
  c.push_back(connect_function<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
      w.view, "script-dialog", std::bind_front(&on_script_dialog, &w)));
  c.push_back(connect_function<void(WebKitWebView*, WebKitLoadEvent)>(
      w.view, "load-changed", std::bind_front(&on_load_changed, &w)));
  if (config.drag_drop_enabled) {
    using DragDataReceived =
        void(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint);
    c.push_back(connect_function<DragDataReceived>(w.view, "drag-data-received",
                                                   std::bind_front(&on_drag_data_received, &w)));
  }
  c.push_back(connect_function<gboolean(GtkWidget*, GdkEvent*)>(
      w.view, "event", std::bind_front(&on_view_event, &w)));
  // Both closes let the page store what waits first.
  c.push_back(
      connect_function<void(WebKitWebView*)>(w.view, "close", std::bind_front(&on_view_close, &w)));
  c.push_back(connect_function<gboolean(GtkWidget*, GdkEvent*)>(
      w.window, "delete-event", std::bind_front(&on_delete_event, &w)));
  c.push_back(connect_function<void(GtkWidget*)>(w.window, "destroy",
                                                 std::bind_front(&on_window_destroy, &w)));
}

void show(WebWindow& w, const WindowConfig& config) {
  webkit_web_view_load_uri(w.view, page_url(config.url).c_str());
  gtk_widget_show(GTK_WIDGET(w.view));
  if (config.maximized) gtk_window_maximize(w.window);
  if (config.fullscreen) gtk_window_fullscreen(w.window);
  if (config.visible) gtk_widget_show(GTK_WIDGET(w.window));
}

} // namespace

Result<std::unique_ptr<WebWindow>> create_web_window(GtkRuntime& runtime, Shell& shell,
                                                     const WindowConfig& config,
                                                     WebKitWebContext* context, bool automation) {
  auto w = std::make_unique<WebWindow>();
  w->runtime = &runtime;
  w->shell = &shell;
  w->label = config.label;

  // The view holds its own reference to the manager.
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  if (auto installed = install_bridge(*w, manager.get()); !installed) {
    return fail(installed.error().message);
  }

  w->view = WEBKIT_WEB_VIEW(make_view(context, manager.get(), automation));
  apply_view_settings(w->view, config);
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_size(w->window, config);
  apply_window_behaviour(w->window, config);
  if (config.transparent) w->connections.push_back(follow_compositing(w->window, w->view));
  apply_icon(w->window, shell.context().default_window_icon);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  connect_window_signals(*w, config);
  show(*w, config);
  return w;
}

} // namespace quorvell::detail
