#include "platform/secret_store.hpp"

// The session's D-Bus path, which closing it needs, is in the part of
// libsecret marked as subject to change; it has stayed the same since 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/linux/glib_ptr.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace {

// The libsecret records that are not GObjects.
using SchemaPtr = std::unique_ptr<SecretSchema, ReleasedBy<&secret_schema_unref>>;
using ValuePtr = std::unique_ptr<SecretValue, ReleasedBy<&secret_value_unref>>;

// How long a call may go on after it was cancelled at the limit.
constexpr std::chrono::seconds kAbandonAfter{5};

std::string seconds_text(std::chrono::milliseconds limit);

// A keyring that waits for its password on a prompt nobody sees looks just
// like a service that hangs, so the text names both.
std::string timed_out_text(std::chrono::milliseconds limit) {
  return "the Secret Service did not answer within " + seconds_text(limit) +
         " (a locked keyring may be waiting for its password)";
}

Unexpected<Error> store_failure(SecretStoreErrorKind kind, std::string text) {
  return fail(std::move(text), static_cast<int>(kind));
}

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto tenths = (limit.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

// A main context of the calling thread's own, in which the asynchronous
// calls of one operation run, so nothing waits on the window's thread and a
// limit can cancel them. Should a call ignore the cancellation, it is
// abandoned: the context is never run again and deliberately leaked, since
// the call still refers to it and to its callback's data.
class PrivateLoop {
public:
  explicit PrivateLoop(std::chrono::milliseconds limit)
      : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    g_main_context_push_thread_default(context_);
    cancel_at_ = add_timeout(limit, &PrivateLoop::on_limit);
    abandon_at_ = add_timeout(limit + kAbandonAfter, &PrivateLoop::on_abandon);
  }
  PrivateLoop(const PrivateLoop&) = delete;
  PrivateLoop& operator=(const PrivateLoop&) = delete;

  ~PrivateLoop() {
    for (GSource* source : {cancel_at_, abandon_at_}) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    if (!abandoned_) {
      // What the finished calls left queued (replies to released proxies)
      // runs out before the context goes; the bound keeps this finite.
      for (int i = 0; i < 1000 && g_main_context_iteration(context_, FALSE); ++i) {
      }
    }
    g_main_context_pop_thread_default(context_);
    if (!abandoned_) {
      g_object_unref(cancellable_);
      g_main_context_unref(context_);
    }
  }

  GCancellable* cancellable() const { return cancellable_; }
  bool cancelled() const { return g_cancellable_is_cancelled(cancellable_); }

  // Starts one asynchronous call, start(cancellable, callback, data), and
  // runs the context until it completes: its result, or none once the call
  // has been abandoned.
  template <class Start> GObjectPtr<GAsyncResult> await(Start start) {
    GAsyncResult* result = nullptr;
    if (abandoned_) return nullptr;
    start(cancellable_, &PrivateLoop::on_ready, &result);
    while (result == nullptr && !abandoned_) g_main_context_iteration(context_, TRUE);
    return GObjectPtr<GAsyncResult>(result);
  }

private:
  GSource* add_timeout(std::chrono::milliseconds after, GSourceFunc fn) {
    GSource* source = g_timeout_source_new(static_cast<guint>(after.count()));
    g_source_set_callback(source, fn, this, nullptr);
    g_source_attach(source, context_);
    return source;
  }
  static void on_ready(GObject*, GAsyncResult* result, gpointer slot) {
    *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
  }
  static gboolean on_limit(gpointer self) {
    g_cancellable_cancel(static_cast<PrivateLoop*>(self)->cancellable_);
    return G_SOURCE_REMOVE;
  }
  static gboolean on_abandon(gpointer self) {
    static_cast<PrivateLoop*>(self)->abandoned_ = true;
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* cancel_at_ = nullptr;
  GSource* abandon_at_ = nullptr;
  bool abandoned_ = false;
};

bool is_timeout(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

std::string error_text(GError* error) {
  // "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: ..." reads
  // better without the remote error's name.
  g_dbus_error_strip_remote_error(error);
  return error->message ? error->message : "unknown error";
}

// The failure of one step; `opening` tells the step that reaches the
// service, where any failure means that no service answers.
Unexpected<Error> step_failure(const PrivateLoop& loop, GError* raw, bool opening,
                               std::chrono::milliseconds limit) {
  GErrorPtr error(raw);
  if (loop.cancelled() || (error && is_timeout(error.get()))) {
    return store_failure(SecretStoreErrorKind::timed_out, timed_out_text(limit));
  }
  if (!error) {
    // libsecret reports a dismissed unlock prompt as a failure without error.
    return store_failure(SecretStoreErrorKind::locked, "the keyring was not unlocked");
  }
  if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    return store_failure(SecretStoreErrorKind::locked,
                         "the keyring is locked: " + error_text(error.get()));
  }
  if (opening) {
    return store_failure(SecretStoreErrorKind::unavailable,
                         "no Secret Service is available on the session bus (is a keyring such as "
                         "gnome-keyring running?): " +
                             error_text(error.get()));
  }
  return store_failure(SecretStoreErrorKind::failed, error_text(error.get()));
}

Unexpected<Error> abandoned(std::chrono::milliseconds limit) {
  return store_failure(SecretStoreErrorKind::timed_out, timed_out_text(limit));
}

SchemaPtr schema_of(const SecretItemId& id) {
  return SchemaPtr(secret_schema_new(id.schema.c_str(), SECRET_SCHEMA_NONE, "application",
                                     SECRET_SCHEMA_ATTRIBUTE_STRING, "user",
                                     SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr));
}

// Borrows the id's texts, which outlive the operation.
GHashTablePtr attributes_of(const SecretItemId& id) {
  GHashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("application"),
                      const_cast<char*>(id.application.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("user"), const_cast<char*>(id.user.c_str()));
  return table;
}

// The service's proxy for one operation, with its session. The service keeps
// a session until it is closed or the bus connection ends, and this
// program's connection lasts as long as the program, so it is closed here.
struct ServiceSession {
  GObjectPtr<SecretService> service;

  ServiceSession(GObjectPtr<SecretService> proxy) : service(std::move(proxy)) {}
  ServiceSession(ServiceSession&&) noexcept = default;
  ServiceSession& operator=(ServiceSession&&) noexcept = default;
  ~ServiceSession() {
    if (!service) return;
    const gchar* path = secret_service_get_session_dbus_path(service.get());
    if (!path) return;
    // Without a callback no answer is awaited, so this needs no main loop.
    g_dbus_connection_call(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get())),
                           g_dbus_proxy_get_name(G_DBUS_PROXY(service.get())), path,
                           "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  }
  SecretService* get() const { return service.get(); }
};

// A proxy of its own for this operation, not libsecret's shared one, whose
// signals would otherwise go on being queued to a context nobody runs.
Result<ServiceSession> open_service(PrivateLoop& loop, std::chrono::milliseconds limit) {
  auto done = loop.await([](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, data);
  });
  if (!done) return abandoned(limit);
  GError* error = nullptr;
  GObjectPtr<SecretService> service(secret_service_open_finish(done.get(), &error));
  if (!service) return step_failure(loop, error, true, limit);
  if (error) g_error_free(error);
  return ServiceSession(std::move(service));
}

// What each call on one item begins with: a loop of its own and the item's
// schema and attributes.
struct ItemOperation {
  ItemOperation(const SecretItemId& id, std::chrono::milliseconds limit)
      : loop(limit), schema(schema_of(id)), attributes(attributes_of(id)) {}
  PrivateLoop loop;
  SchemaPtr schema;
  GHashTablePtr attributes;
};

} // namespace

SecretStoreErrorKind secret_store_error_kind(const Error& error) {
  return static_cast<SecretStoreErrorKind>(error.code);
}

std::string current_user_name() {
  const uid_t uid = getuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

Result<std::optional<std::string>> load_secret(const SecretItemId& id,
                                               std::chrono::milliseconds limit) {
  ItemOperation op(id, limit);
  auto service = open_service(op.loop, limit);
  if (!service) return Unexpected<Error>{std::move(service).error()};
  auto done = op.loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    // Locked items are unlocked (the service may ask the user), so that a
    // key in a locked keyring is never taken for no key at all.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      SECRET_SEARCH_LOAD_SECRETS);
    secret_service_search(service->get(), op.schema.get(), op.attributes.get(), flags, c, cb, data);
  });
  if (!done) return abandoned(limit);
  GError* error = nullptr;
  GListOfObjectsPtr items(secret_service_search_finish(service->get(), done.get(), &error));
  if (error) return step_failure(op.loop, error, false, limit);
  if (!items) return std::optional<std::string>{};

  SecretItem* newest = nullptr;
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    if (secret_item_get_locked(item)) {
      return store_failure(SecretStoreErrorKind::locked,
                           "the keyring that holds the item is locked and was not unlocked");
    }
    if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) newest = item;
  }
  const ValuePtr value(secret_item_get_secret(newest));
  if (!value) {
    return store_failure(SecretStoreErrorKind::unreadable,
                         "the stored item's secret could not be read");
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  const std::string_view text(bytes ? bytes : "", bytes ? length : 0);
  if (!is_utf8(text)) {
    return store_failure(SecretStoreErrorKind::unreadable,
                         "the stored item's secret is not UTF-8 text");
  }
  return std::optional<std::string>{std::string(text)};
}

Result<void> store_secret(const SecretItemId& id, std::string_view label, std::string_view secret,
                          std::chrono::milliseconds limit) {
  ItemOperation op(id, limit);
  auto service = open_service(op.loop, limit);
  if (!service) return Unexpected<Error>{std::move(service).error()};
  // The value keeps its copy in libsecret's non-swappable memory.
  const ValuePtr value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label_text(label);
  auto done = op.loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    // The service replaces an item with the same attributes in one step, so
    // a reader sees the earlier secret or the new one, never neither.
    secret_service_store(service->get(), op.schema.get(), op.attributes.get(),
                         SECRET_COLLECTION_DEFAULT, label_text.c_str(), value.get(), c, cb, data);
  });
  if (!done) return abandoned(limit);
  GError* error = nullptr;
  if (!secret_service_store_finish(service->get(), done.get(), &error)) {
    return step_failure(op.loop, error, false, limit);
  }
  return {};
}

} // namespace quorvell
