#pragma once
// Signal connections that own their handler and disconnect it when they go,
// beside the owners for GLib handles that the platform's side shares.

#include <glib-object.h>

#include <functional>
#include <memory>

#include "platform/linux/glib_ptr.hpp"

namespace quorvell {

namespace detail {

// One connected handler. The instance is held weakly: an object that went
// first took its handlers with it, and there is nothing left to disconnect.
struct SignalHandler {
  GWeakRef instance;
  gulong id = 0;
};

struct SignalDisconnect {
  void operator()(SignalHandler* handler) const {
    if (auto* instance = static_cast<GObject*>(g_weak_ref_get(&handler->instance))) {
      if (g_signal_handler_is_connected(instance, handler->id))
        g_signal_handler_disconnect(instance, handler->id);
      g_object_unref(instance);
    }
    g_weak_ref_clear(&handler->instance);
    delete handler;
  }
};

template <class Signature> struct SignalTrampoline;

// Calls the handler with the signal's own arguments; GLib adds the handler
// as the last one, where C handlers take their user data.
template <class R, class... Args> struct SignalTrampoline<R(Args...)> {
  using Function = std::function<R(Args...)>;
  static R call(Args... args, gpointer data) { return (*static_cast<Function*>(data))(args...); }
  static void destroy(gpointer data, GClosure*) { delete static_cast<Function*>(data); }
};

} // namespace detail

// Disconnects its handler when it goes; empty when nothing was connected.
using SignalConnection = std::unique_ptr<detail::SignalHandler, detail::SignalDisconnect>;

namespace detail {

// The id of the connected handler, 0 when GLib refused the signal's name.
template <class Signature>
gulong connect_owned(gpointer instance, const char* signal, std::function<Signature> handler) {
  using Trampoline = SignalTrampoline<Signature>;
  auto* owned = new typename Trampoline::Function(std::move(handler));
  const gulong id = g_signal_connect_data(instance, signal, G_CALLBACK(&Trampoline::call), owned,
                                          &Trampoline::destroy, static_cast<GConnectFlags>(0));
  // A refused connection took nothing.
  if (id == 0) delete owned;
  return id;
}

} // namespace detail

// Connects `handler` to `signal` of `instance`. `Signature` is the signal's
// C handler type without its trailing user data, for example
// `void(WebKitWebView*, WebKitLoadEvent)`. GLib owns the handler and frees
// it when the handle disconnects it or when the instance goes first.
template <class Signature>
SignalConnection connect_function(gpointer instance, const char* signal,
                                  std::function<Signature> handler) {
  const gulong id = detail::connect_owned(instance, signal, std::move(handler));
  if (id == 0) return {};
  SignalConnection connection(new detail::SignalHandler{});
  g_weak_ref_init(&connection->instance, instance);
  connection->id = id;
  return connection;
}

// The same for a handler that lives exactly as long as its instance, such
// as a dialog's answer: the instance takes it along when it goes.
template <class Signature>
void attach_function(gpointer instance, const char* signal, std::function<Signature> handler) {
  detail::connect_owned(instance, signal, std::move(handler));
}

} // namespace quorvell
