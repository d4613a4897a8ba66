#include "shell/gtk/gtk_runtime.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <set>

#include "platform/thread.hpp"
#include "platform/user_dirs.hpp"
#include "shell/asset_server.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace quorvell {

void post_to_main(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GtkRuntimeOptions gtk_runtime_options_from_arguments(const std::vector<std::string>& args) {
  GtkRuntimeOptions options;
  for (const auto& a : args) {
    if (a == "--automation") options.automation = true;
  }
  return options;
}

namespace {

class GtkRuntime;
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);

// One window with its web view. Lives until GTK destroys the window.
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
};

class GtkRuntime final : public Runtime {
public:
  explicit GtkRuntime(GtkRuntimeOptions options) : options_(std::move(options)) {}

  Result<void> create_event_loop() override {
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display for the window");
    return {};
  }

  Result<void> create_window(Shell& shell, const WindowConfig& config) override;
  [[noreturn]] void run(Shell& shell, RunEventCallback on_event) override;

  void post_to_main(std::function<void()> task) override { quorvell::post_to_main(std::move(task)); }

  void emit(const std::string& event, const nlohmann::json& payload) override {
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
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, kBridgeWorld, nullptr,
                                            nullptr, nullptr, nullptr);
      }
    }
  }

  std::uint64_t listen(const std::string& window, const std::string& event,
                       std::uint64_t handler) override {
    if (auto* w = find(window)) w->listeners[event].insert(handler);
    return handler;
  }

  void unlisten(const std::string& window, const std::string& event,
                std::uint64_t handler) override {
    if (auto* w = find(window)) {
      if (auto it = w->listeners.find(event); it != w->listeners.end()) it->second.erase(handler);
    }
  }

  void show_file_dialog(const std::string& window, const FileDialogOptions& options,
                        PathsCallback done) override;
  void show_message_dialog(const std::string& window, const MessageDialogOptions& options,
                           std::function<void(bool)> done) override;

  bool start_dragging(const std::string& window) override {
    auto* w = find(window);
    if (!w) return false;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w->window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return true;
  }

  bool toggle_maximize(const std::string& window) override {
    auto* w = find(window);
    if (!w) return false;
    if (gtk_window_is_maximized(w->window)) gtk_window_unmaximize(w->window);
    else gtk_window_maximize(w->window);
    return true;
  }

  std::optional<std::string> launch_default_for_uri(const std::string& uri) override {
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, out_ptr(error))) return std::nullopt;
    return error ? std::string(error->message) : std::string("failed to open ") + uri;
  }

  std::optional<std::string> reveal_items(const std::vector<std::string>& paths) override;

  WebWindow* find(const std::string& label) {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void window_destroyed(const std::string& label) {
    windows_.erase(label);
    // The process ends with its last window.
    if (windows_.empty()) gtk_main_quit();
  }

  const GtkRuntimeOptions& options() const { return options_; }

  void close_windows_then(std::function<void()> after) override {
    after_loop_ = std::move(after);
    if (windows_.empty()) {
      gtk_main_quit();
      return;
    }
    // Each window goes once its page has stored; the last one ends the loop.
    for (auto& [label, w] : windows_) on_delete_event(nullptr, nullptr, w.get());
  }

private:
  WebKitWebContext* web_context(Shell& shell);

  std::function<void()> after_loop_; // what runs once the loop has ended
  GtkRuntimeOptions options_;
  GObjectPtr<WebKitWebContext> context_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  WebKitAutomationSession* automation_ = nullptr;
};

// --- Page scheme -----------------------------------------------------------

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  AssetResponse answer;
  if (!is_own_page(uri)) {
    const std::string_view text = "Not found";
    answer = AssetResponse{404, "text/plain", {text.begin(), text.end()}};
  } else {
    const char* path = webkit_uri_scheme_request_get_path(request);
    answer = serve_asset(*shell->context().assets, path ? path : "/");
  }
  const auto size = static_cast<gssize>(answer.body.size());
  auto* bytes = new std::vector<std::uint8_t>(std::move(answer.body));
  // The GBytes owns the vector from here on.
  GBytes* owned = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(owned));
  g_bytes_unref(owned);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebContext* GtkRuntime::web_context(Shell& shell) {
  if (context_) return context_.get();
  // Local storage and the rest of the site data persist under the user's data
  // folder; the context is never ephemeral.
  const std::string data_dir = user_folder("$APPDATA").value_or("");
  const std::string cache_dir = user_folder("$APPCACHE").value_or("");
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr)));
  context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  WebKitWebContext* ctx = context_.get();
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(ctx, scheme.c_str(), &serve_page_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  // Secure: the page gets Web Crypto and the clipboard. CORS-enabled: module
  // scripts with the crossorigin attribute load from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
                       auto* self = static_cast<GtkRuntime*>(data);
                       self->automation_ = session;
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "Quorvell");
                       webkit_application_info_set_version(info, 0, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       // The session drives the program's own window.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d)
                                                       -> WebKitWebView* {
                                          auto* rt = static_cast<GtkRuntime*>(d);
                                          auto* w = rt->find("main");
                                          return w ? w->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }
  return ctx;
}

// --- Bridge ------------------------------------------------------------------

// Answers a call: a success with the answer text, which the page script
// parses, a failure with its message, which rejects the page's promise. A
// large answer stays here and goes as the number of its pieces, which the
// isolated world then fetches one message at a time.
void return_bridge_reply(WebWindow* w, JSCContext* ctx, WebKitScriptMessageReply* reply, bool ok,
                         std::string text) {
  if (!ok) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
    return;
  }
  GObjectPtr<JSCValue> answer;
  if (text.size() < kBridgePieceBytes) {
    answer.reset(jsc_value_new_string(ctx, text.c_str()));
  } else {
    const auto added = w->large_answers.add(std::move(text));
    answer.reset(jsc_value_new_object(ctx, nullptr, nullptr));
    GObjectPtr<JSCValue> handle(jsc_value_new_number(ctx, static_cast<double>(added.answer)));
    GObjectPtr<JSCValue> pieces(jsc_value_new_number(ctx, static_cast<double>(added.pieces)));
    jsc_value_object_set_property(answer.get(), "answer", handle.get());
    jsc_value_object_set_property(answer.get(), "pieces", pieces.get());
  }
  webkit_script_message_reply_return_value(reply, answer.get());
}

// Gives one piece of a large answer; only the isolated world can ask.
gboolean on_piece_message(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  GCharPtr text(jsc_value_to_string(value));
  const auto request = parse_piece_request(text ? text.get() : "");
  auto piece = request ? w->large_answers.take(*request) : std::nullopt;
  if (!piece) {
    webkit_script_message_reply_return_error_message(reply, "no such piece of an answer");
    return TRUE;
  }
  GObjectPtr<JSCValue> answer(
      jsc_value_new_string(jsc_value_get_context(value), piece->c_str()));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// Hands one whole call to the shell; the reply goes back when it is answered.
void deliver_call(WebWindow* w, JSCValue* value, WebKitScriptMessageReply* reply,
                  std::string text) {
  // Where the call comes from is read from the view itself, never from the message.
  const char* current = webkit_web_view_get_uri(w->view);
  const std::string uri = current ? current : "";
  webkit_script_message_reply_ref(reply);
  std::weak_ptr<bool> alive = w->alive;
  // Reply values are made in the context of the message they answer: values
  // from a context of the program's own made the engine abort now and then
  // when many replies followed each other (the pieces of a large answer).
  auto* ctx = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)));
  Responder responder([w, alive, reply, ctx](bool ok, std::string answer_text) {
    post_to_main([w, alive, reply, ctx, ok, answer_text = std::move(answer_text)]() mutable {
      // The window, and `w` with it, lives as long as `alive` holds.
      if (const auto live = alive.lock(); live && *live)
        return_bridge_reply(w, ctx, reply, ok, std::move(answer_text));
      webkit_script_message_reply_unref(reply);
      g_object_unref(ctx);
    });
  });
  const CallOrigin origin{w->label, w->label, is_own_page(uri), uri};
  w->shell->receive(std::move(text), origin, std::move(responder));
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  // The isolated world posts texts only. A text crosses as it is; any other
  // value would be walked by the engine, so it is refused unread.
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "a bridge message must be a text");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  deliver_call(w, value, reply, text ? text.get() : "");
  return TRUE;
}

// Takes one part of a long call; the last part delivers the whole call.
gboolean on_call_part_message(WebKitUserContentManager*, JSCValue* value,
                              WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "a bridge message must be a text");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  auto part = w->call_parts.add(text ? text.get() : "");
  if (!part) {
    webkit_script_message_reply_return_error_message(reply, part.error().message.c_str());
    return TRUE;
  }
  if (const auto* call = std::get_if<std::uint64_t>(&*part)) {
    GObjectPtr<JSCValue> number(
        jsc_value_new_number(jsc_value_get_context(value), static_cast<double>(*call)));
    webkit_script_message_reply_return_value(reply, number.get());
    return TRUE;
  }
  deliver_call(w, value, reply, std::move(std::get<std::string>(*part)));
  return TRUE;
}

// --- Closing -----------------------------------------------------------------

// How long a closing window waits for its page to store what it holds.
constexpr guint kCloseFlushLimitMs = 1000;

// The page stores some changes only after a pause; before the window goes, it
// is asked to store them at once. Waiting ends when the page has done so or
// when the time is up, whichever comes first, so a page that hangs cannot
// keep the window open.
struct FlushWait {
  guint timer = 0;
  bool script_done = false;
  bool timer_done = false;
  std::function<void()> then;

  // Runs `then` once, at the first of the two ends; the last end frees it.
  static void ended(FlushWait* wait, bool by_script) {
    (by_script ? wait->script_done : wait->timer_done) = true;
    if (by_script && !wait->timer_done) {
      g_source_remove(wait->timer);
      wait->timer_done = true;
    }
    if (auto then = std::move(wait->then))
      then();
    if (wait->script_done && wait->timer_done)
      delete wait;
  }
};

void flush_page(WebWindow* w, std::function<void()> then) {
  auto* wait = new FlushWait{0, false, false, std::move(then)};
  wait->timer = g_timeout_add(
      kCloseFlushLimitMs,
      [](gpointer data) -> gboolean {
        FlushWait::ended(static_cast<FlushWait*>(data), false);
        return G_SOURCE_REMOVE;
      },
      wait);
  webkit_web_view_evaluate_javascript(
      w->view, "window.__quorvellFlush?.(); true", -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        GErrorPtr error;
        GObjectPtr<JSCValue> ignored(webkit_web_view_evaluate_javascript_finish(
            WEBKIT_WEB_VIEW(view), result, out_ptr(error)));
        FlushWait::ended(static_cast<FlushWait*>(data), true);
      },
      wait);
}

void destroy_if_alive(const std::weak_ptr<bool>& alive, GtkWidget* window) {
  if (const auto live = alive.lock(); live && *live)
    gtk_widget_destroy(window);
}

// The window manager's close: the window goes once the page has stored.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (w->closing)
    return TRUE;
  w->closing = true;
  flush_page(w, [alive = std::weak_ptr<bool>(w->alive), window = GTK_WIDGET(w->window)] {
    destroy_if_alive(alive, window);
  });
  return TRUE;
}

// A close asked for by the page or by an automation session, which looks for
// the window again as soon as the request returns: the window is gone by
// then, so the main loop runs here until the page has stored or the time is up.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (w->closing)
    return;
  w->closing = true;
  auto done = std::make_shared<bool>(false);
  flush_page(w, [done] { *done = true; });
  while (!*done)
    g_main_context_iteration(nullptr, TRUE);
  destroy_if_alive(w->alive, GTK_WIDGET(w->window));
}

// --- Script dialogs ----------------------------------------------------------

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  // Shown without a nested loop: the main loop keeps running, the page's call
  // waits for the answer in its own process.
  webkit_script_dialog_ref(dialog);
  GtkWidget* box = gtk_message_dialog_new(
      w->window, GTK_DIALOG_DESTROY_WITH_PARENT,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  g_signal_connect(box, "response",
                   G_CALLBACK(+[](GtkDialog* self, gint response, gpointer d) {
                     auto* script_dialog = static_cast<WebKitScriptDialog*>(d);
                     if (webkit_script_dialog_get_dialog_type(script_dialog) ==
                         WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                       webkit_script_dialog_confirm_set_confirmed(script_dialog,
                                                                  response == GTK_RESPONSE_OK);
                     }
                     webkit_script_dialog_close(script_dialog);
                     webkit_script_dialog_unref(script_dialog);
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   dialog);
  gtk_widget_show(box);
  return TRUE;
}

// --- Navigation --------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No second window: links for the system browser go through the opener.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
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

void add_user_script(WebKitUserContentManager* manager, const std::string& source,
                     const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

Result<void> GtkRuntime::create_window(Shell& shell, const WindowConfig& config) {
  if (find(config.label)) return fail("a window with the label `" + config.label + "` already exists");
  auto w = std::make_unique<WebWindow>();
  w->runtime = this;
  w->shell = &shell;
  w->label = config.label;

  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager.get(), kBridgeHandler, kBridgeWorld)) {
    return fail("cannot register the bridge of window `" + config.label + "`");
  }
  g_signal_connect(manager.get(), "script-message-with-reply-received::quorvell",
                   G_CALLBACK(on_bridge_message), w.get());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager.get(), kBridgePieceHandler, kBridgeWorld)) {
    return fail("cannot register the bridge of window `" + config.label + "`");
  }
  g_signal_connect(manager.get(), "script-message-with-reply-received::quorvellPiece",
                   G_CALLBACK(on_piece_message), w.get());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager.get(), kBridgeCallPartHandler, kBridgeWorld)) {
    return fail("cannot register the bridge of window `" + config.label + "`");
  }
  g_signal_connect(manager.get(), "script-message-with-reply-received::quorvellCallPart",
                   G_CALLBACK(on_call_part_message), w.get());
  add_user_script(manager.get(), bridge_world_script(), kBridgeWorld);
  add_user_script(manager.get(), bridge_page_script(), nullptr);
  if (const auto scripts = shell.plugin_page_scripts(); !scripts.empty()) {
    add_user_script(manager.get(), scripts, nullptr);
  }

  WebKitWebContext* ctx = web_context(shell);
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx,
                                         "user-content-manager", manager.get(),
                                         "is-controlled-by-automation",
                                         options_.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_javascript(settings, config.javascript_disabled ? FALSE : TRUE);
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window, config.title.c_str());
  gtk_window_set_default_size(w->window, static_cast<gint>(config.width),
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
  if (mask) gtk_window_set_geometry_hints(w->window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  gtk_window_set_resizable(w->window, config.resizable);
  gtk_window_set_decorated(w->window, config.decorations);
  gtk_window_set_deletable(w->window, config.closable);
  gtk_window_set_keep_above(w->window, config.always_on_top);
  gtk_window_set_keep_below(w->window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(w->window, config.skip_taskbar);
  gtk_window_set_accept_focus(w->window, config.focusable);
  if (config.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  if (config.x && config.y) {
    gtk_window_move(w->window, static_cast<gint>(*config.x), static_cast<gint>(*config.y));
  }
  if (config.transparent) {
    // An RGBA visual and a clear view background: what shows is what the page paints.
    GdkScreen* screen = gtk_window_get_screen(w->window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(w->window), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(w->window), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  const auto& icon = shell.context().default_window_icon;
  if (!icon.rgba.empty()) {
    // The pixels are borrowed from read-only data for the life of the process.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
    gtk_window_set_icon(w->window, pixbuf.get());
  }

  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(w->view, "script-dialog", G_CALLBACK(on_script_dialog), w.get());
  g_signal_connect(w->view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
                     // A new document has no listeners, answers or calls of the old one.
                     if (event != WEBKIT_LOAD_COMMITTED)
                       return;
                     static_cast<WebWindow*>(d)->listeners.clear();
                     static_cast<WebWindow*>(d)->large_answers.clear();
                     static_cast<WebWindow*>(d)->call_parts.clear();
                   }),
                   w.get());
  if (config.drag_drop_enabled) {
    // Runs before the engine's own handling, which goes on to give the page its drop.
    g_signal_connect(w->view, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data,
                                    guint, guint, gpointer d) {
                       gchar** uris = gtk_selection_data_get_uris(data);
                       if (!uris) return;
                       std::vector<std::string> paths;
                       for (gchar** u = uris; *u; ++u) {
                         if (GCharPtr path{g_filename_from_uri(*u, nullptr, nullptr)}) {
                           paths.emplace_back(path.get());
                         }
                       }
                       g_strfreev(uris);
                       static_cast<WebWindow*>(d)->shell->files_dropped(paths);
                     }),
                     w.get());
  }
  // Both closes let the page store what waits first.
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w.get());
  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete_event), w.get());
  g_signal_connect(w->window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* self = static_cast<WebWindow*>(d);
                     *self->alive = false;
                     self->runtime->window_destroyed(self->label);
                   }),
                   w.get());

  webkit_web_view_load_uri(w->view, page_url(config.url).c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (config.maximized) gtk_window_maximize(w->window);
  if (config.fullscreen) gtk_window_fullscreen(w->window);
  if (config.visible) gtk_widget_show(GTK_WIDGET(w->window));
  windows_.emplace(config.label, std::move(w));
  return {};
}

// --- Dialog services ---------------------------------------------------------

void GtkRuntime::show_file_dialog(const std::string& window, const FileDialogOptions& options,
                                  PathsCallback done) {
  auto* w = find(window);
  const auto action = options.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title.empty() ? nullptr : options.title.c_str(), w ? w->window : nullptr, action,
      "_Cancel", GTK_RESPONSE_CANCEL, options.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
      nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple && !options.save);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  for (const auto& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (!options.default_path.empty()) {
    const std::string& p = options.default_path;
    if (g_path_is_absolute(p.c_str()) && g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else if (g_path_is_absolute(p.c_str())) {
      GCharPtr dir(g_path_get_dirname(p.c_str()));
      GCharPtr base(g_path_get_basename(p.c_str()));
      gtk_file_chooser_set_current_folder(chooser, dir.get());
      if (options.save) gtk_file_chooser_set_current_name(chooser, base.get());
      else gtk_file_chooser_set_filename(chooser, p.c_str());
    } else if (options.save) {
      gtk_file_chooser_set_current_name(chooser, p.c_str());
    }
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* boxed = new PathsCallback(std::move(done));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* self, gint response, gpointer d) {
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
          for (GSList* it = files; it; it = it->next) {
            paths.emplace_back(static_cast<char*>(it->data));
            g_free(it->data);
          }
          g_slist_free(files);
        }
        auto callback = std::move(*static_cast<PathsCallback*>(d));
        gtk_widget_destroy(GTK_WIDGET(self));
        callback(std::move(paths));
      }),
      boxed, [](gpointer d, GClosure*) { delete static_cast<PathsCallback*>(d); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
}

void GtkRuntime::show_message_dialog(const std::string& window, const MessageDialogOptions& options,
                                     std::function<void(bool)> done) {
  auto* w = find(window);
  const GtkMessageType type = options.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                              : options.kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                              : options.ask                        ? GTK_MESSAGE_QUESTION
                                                                   : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(w ? w->window : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             type, GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  if (options.ask) {
    gtk_dialog_add_button(GTK_DIALOG(dialog),
                          options.cancel_label.empty() ? "_Cancel" : options.cancel_label.c_str(),
                          GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.empty() ? "_OK" : options.ok_label.c_str(),
                        GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* boxed = new std::function<void(bool)>(std::move(done));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* self, gint response, gpointer d) {
        auto callback = std::move(*static_cast<std::function<void(bool)>*>(d));
        gtk_widget_destroy(GTK_WIDGET(self));
        callback(response == GTK_RESPONSE_OK);
      }),
      boxed, [](gpointer d, GClosure*) { delete static_cast<std::function<void(bool)>*>(d); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
}

std::optional<std::string> GtkRuntime::reveal_items(const std::vector<std::string>& paths) {
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) {
    GObjectPtr<GFile> file(g_file_new_for_path(p.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    g_variant_builder_add(&uris, "s", uri.get());
  }
  GErrorPtr error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out_ptr(error)));
  if (!bus) {
    g_variant_builder_clear(&uris);
    return error ? std::string(error->message) : std::string("no session bus");
  }
  GVariant* result = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, out_ptr(error));
  if (!result) return error ? std::string(error->message) : std::string("the file manager did not answer");
  g_variant_unref(result);
  return std::nullopt;
}

void GtkRuntime::run(Shell& shell, RunEventCallback on_event) {
  struct ReadyState {
    Shell* shell;
    RunEventCallback on_event;
  };
  auto* state = new ReadyState{&shell, std::move(on_event)};
  // The Ready steps run once, as the loop's first work.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer d) -> gboolean {
        auto* s = static_cast<ReadyState*>(d);
        if (auto ok = s->shell->ready(); !ok) {
          print_stderr("Failed to setup app: " + ok.error().message + "\n");
          exit_process(101);
        }
        if (s->on_event) s->on_event(*s->shell, RunEvent::Ready);
        return G_SOURCE_REMOVE;
      },
      state, nullptr);
  gtk_main();
  if (state->on_event) {
    state->on_event(shell, RunEvent::ExitRequested);
    state->on_event(shell, RunEvent::Exit);
  }
  if (after_loop_) after_loop_();
  exit_process(0);
}

} // namespace

std::unique_ptr<Runtime> make_gtk_runtime(GtkRuntimeOptions options) {
  return std::make_unique<GtkRuntime>(std::move(options));
}

} // namespace quorvell
