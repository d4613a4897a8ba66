#include "shell/gtk/bridge_messages.hpp"

#include <functional>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_runtime.hpp"
#include "shell/gtk/webkit_ptr.hpp"

namespace quorvell::detail {

namespace {

// What a reply needs once the call's answer comes, from any thread.
struct PendingReply {
  ScriptMessageReplyPtr reply;
  // Reply values are made in the context of the message they answer: values
  // from a context of the program's own made the engine abort now and then
  // when many replies followed each other (the pieces of a large answer).
  GObjectPtr<JSCContext> context;
};

// Answers a call: a success with what the page is handed for the answer
// (shell/long_answers.hpp), a failure with its message, which rejects the
// page's promise. A large answer stays here and goes as the number of its
// pieces, which the isolated world then fetches one message at a time.
void return_bridge_reply(WebWindow& w, const PendingReply& pending, AnswerPassage passage) {
  JSCContext* ctx = pending.context.get();
  GObjectPtr<JSCValue> answer;
  if (auto* whole = std::get_if<WholeAnswer>(&passage)) {
    answer.reset(jsc_value_new_string(ctx, whole->json_text.c_str()));
  } else {
    const auto& pieced = std::get<PiecedAnswer>(passage);
    if (pieced.bytes >= kLargeAnswerBytes) w.garbage.large_answer();
    answer.reset(jsc_value_new_object(ctx, nullptr, nullptr));
    const auto set = [&](const char* name, JSCValue* value) {
      GObjectPtr<JSCValue> owned(value);
      jsc_value_object_set_property(answer.get(), name, owned.get());
    };
    set("answer", jsc_value_new_number(ctx, static_cast<double>(pieced.answer)));
    set("pieces", jsc_value_new_number(ctx, static_cast<double>(pieced.pieces)));
    if (pieced.rest) {
      set("rest", jsc_value_new_string(ctx, pieced.rest->c_str()));
      set("member", jsc_value_new_string(ctx, pieced.member.c_str()));
    }
  }
  webkit_script_message_reply_return_value(pending.reply.get(), answer.get());
}

void return_bridge_failure(const PendingReply& pending, const std::string& message) {
  webkit_script_message_reply_return_error_message(pending.reply.get(), message.c_str());
}

// Hands one whole call to the shell; the reply goes back when it is answered.
void deliver_call(WebWindow& w, JSCValue* value, WebKitScriptMessageReply* reply,
                  std::string text) {
  // Where the call comes from is read from the view itself, never from the message.
  const char* current = webkit_web_view_get_uri(w.view);
  const std::string uri = current ? current : "";
  auto pending = std::make_shared<PendingReply>(
      PendingReply{ScriptMessageReplyPtr(webkit_script_message_reply_ref(reply)),
                   take_ref(jsc_value_get_context(value))});
  // The answer moves the reply on to the main thread, which alone lets it go;
  // what can be done before, on the thread that answers, is done there.
  const std::weak_ptr<bool> alive = w.alive;
  auto on_main = [window = &w, alive, pending](auto give) {
    post_to_main([window, alive, pending, give = std::move(give)]() mutable {
      // The window lives as long as `alive` holds.
      if (const auto live = alive.lock(); live && *live) give(*window, *pending);
    });
  };
  Responder responder(
      [on_main](bool ok, std::string answer_text) {
        on_main([ok, answer_text = std::move(answer_text)](WebWindow& w,
                                                           const PendingReply& p) mutable {
          if (!ok) return return_bridge_failure(p, answer_text);
          return_bridge_reply(w, p, w.large_answers.pass(std::move(answer_text)));
        });
      },
      [on_main](LongTextAnswer answer) {
        // Written here, on the thread that answers; only the hand-over
        // waits for the window's thread.
        on_main(
            [ready = ready_answer(std::move(answer))](WebWindow& w, const PendingReply& p) mutable {
              return_bridge_reply(w, p, w.large_answers.pass(std::move(ready)));
            });
      });
  const CallOrigin origin{w.label, w.label, is_own_page(uri), uri};
  w.shell->receive(std::move(text), origin, std::move(responder));
}

// The isolated world posts texts only. A text crosses as it is; any other
// value would be walked by the engine, so it is refused unread.
bool refuse_unless_text(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (jsc_value_is_string(value)) return false;
  webkit_script_message_reply_return_error_message(reply, "a bridge message must be a text");
  return true;
}

std::string text_of(JSCValue* value) {
  GCharPtr text(jsc_value_to_string(value));
  return text ? text.get() : "";
}

gboolean on_bridge_message(WebWindow* w, WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply) {
  if (refuse_unless_text(value, reply)) return TRUE;
  deliver_call(*w, value, reply, text_of(value));
  return TRUE;
}

// Gives one piece of a large answer; only the isolated world can ask.
gboolean on_piece_message(WebWindow* w, WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* reply) {
  const auto request = parse_piece_request(text_of(value));
  auto piece = request ? w->large_answers.take(*request) : std::nullopt;
  if (!piece) {
    webkit_script_message_reply_return_error_message(reply, "no such piece of an answer");
    return TRUE;
  }
  // The engine reads a piece given with its length in one step where it is
  // ASCII, as an answer's JSON mostly is; a C string it would first widen
  // to UTF-16 whole. The bytes own the piece from here on.
  auto* text = new std::string(std::move(*piece));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text));
  GObjectPtr<JSCValue> answer(
      jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes.get()));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// Takes one part of a long call; the last part delivers the whole call.
gboolean on_call_part_message(WebWindow* w, WebKitUserContentManager*, JSCValue* value,
                              WebKitScriptMessageReply* reply) {
  if (refuse_unless_text(value, reply)) return TRUE;
  auto part = w->call_parts.add(text_of(value));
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
  deliver_call(*w, value, reply, std::move(std::get<std::string>(*part)));
  return TRUE;
}

using MessageHandler = gboolean(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*);

using WindowMessageHandler = gboolean (*)(WebWindow*, WebKitUserContentManager*, JSCValue*,
                                          WebKitScriptMessageReply*);

Result<void> add_message_handler(WebWindow& w, WebKitUserContentManager* manager, const char* name,
                                 WindowMessageHandler handler) {
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager, name, bridge_protocol::kWorld)) {
    return fail("cannot register the bridge of window `" + w.label + "`");
  }
  const std::string signal = std::string("script-message-with-reply-received::") + name;
  w.connections.push_back(
      connect_function<MessageHandler>(manager, signal.c_str(), std::bind_front(handler, &w)));
  return {};
}

void add_user_script(WebKitUserContentManager* manager, const std::string& source,
                     const char* world) {
  UserScriptPtr script(
      world
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

} // namespace

Result<void> install_bridge(WebWindow& w, WebKitUserContentManager* manager) {
  using bridge_protocol::kCallHandler, bridge_protocol::kPieceHandler,
      bridge_protocol::kCallPartHandler;
  for (const auto& [name, handler] :
       {std::pair<const char*, WindowMessageHandler>{kCallHandler, &on_bridge_message},
        std::pair<const char*, WindowMessageHandler>{kPieceHandler, &on_piece_message},
        std::pair<const char*, WindowMessageHandler>{kCallPartHandler, &on_call_part_message}}) {
    if (auto added = add_message_handler(w, manager, name, handler); !added) return added;
  }
  add_user_script(manager, bridge_world_script(), bridge_protocol::kWorld);
  add_user_script(manager, bridge_page_script(), nullptr);
  if (const auto scripts = w.shell->plugin_page_scripts(); !scripts.empty()) {
    add_user_script(manager, scripts, nullptr);
  }
  return {};
}

} // namespace quorvell::detail
