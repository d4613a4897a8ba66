/*
 * Implements the answer-once Responder, the reading of a call's arguments out of its three payload
 * forms, and the guard that every call passes through. A Responder clears its sink before calling
 * it, so only the first answer reaches the page, and one destroyed or replaced while still pending
 * rejects with kDroppedMessage. Unread arguments are parsed only when a command asks:
 * read_call_arguments replaces them in the call, read_command_argument parses a private copy, and
 * take_command_argument moves a value out. guard_call puts its own Responder in front of the
 * page's so that a refusal or a thrown exception becomes the call's error text.
 */
#include "shell/command_call.hpp"

#include <memory>
#include <mutex>

#include "shell/call_message.hpp"
#include "util/json_describe.hpp"

namespace quorvell {

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // A pending answer being overwritten is rejected first, so the page's promise for it does not
    // hang.
    if (sink_) answer(false, kDroppedMessage);
    sink_ = std::exchange(other.sink_, nullptr);
    long_text_sink_ = std::exchange(other.long_text_sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) answer(false, kDroppedMessage);
}

void Responder::resolve(const nlohmann::json& value) {
  std::string text;
  try {
    text = value.dump();
  } catch (const nlohmann::json::exception& e) {
    return answer(false, std::string("the answer cannot be written as JSON: ") + e.what());
  }
  answer(true, std::move(text));
}

void Responder::resolve_json_text(std::string json_text) { answer(true, std::move(json_text)); }

void Responder::resolve_with_long_text(LongTextAnswer reply) {
  // The long text sink is cleared whether or not it is used, and it is used only while the call is
  // unanswered.
  auto long_text_sink = std::exchange(long_text_sink_, nullptr);
  if (long_text_sink && sink_) {
    // Clearing the sink first stops the destructor from rejecting a call that was answered through
    // the long text sink.
    sink_ = nullptr;
    long_text_sink(std::move(reply));
    return;
  }
  answer(true, long_text_answer_json(std::move(reply)));
}

void Responder::reject(std::string message) { answer(false, std::move(message)); }

void Responder::answer(bool ok, std::string text) {
  long_text_sink_ = nullptr;
  // Taking the sink before calling it means a sink that answers again, or this responder's
  // destructor, finds nothing pending.
  auto sink = std::exchange(sink_, nullptr);
  if (sink) sink(ok, std::move(text));
}

std::string invalid_args_message(const std::string& key, const std::string& command,
                                 const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

Result<void> read_call_arguments(CommandCall& call) {
  auto* unread = std::get_if<UnreadArguments>(&call.payload);
  if (!unread) return {};
  // Moving the unread arguments out lets take_unread_arguments keep the message's buffer instead
  // of copying it.
  auto args = take_unread_arguments(std::move(*unread));
  if (!args) return Unexpected<Error>{std::move(args).error()};
  call.payload = std::move(*args);
  return {};
}

const nlohmann::json& call_arguments(const CommandCall& call) {
  // A static empty object is returned by reference, so the reference outlives the call.
  static const nlohmann::json kNone = nlohmann::json::object();
  const auto* args = std::get_if<nlohmann::json>(&call.payload);
  return args ? *args : kNone;
}

namespace {

Error missing_argument(const CommandCall& call, const std::string& key) {
  return Error{invalid_args_message(key, call.name,
                                    "command " + call.name + " missing required key " + key)};
}

// The argument copied out of the call's own arguments.
Result<nlohmann::json> find_argument(const nlohmann::json& args, const CommandCall& call,
                                     const std::string& key) {
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return *it;
  }
  return Unexpected<Error>{missing_argument(call, key)};
}

// The argument moved out of arguments that are read for it alone, or that
// give it up.
Result<nlohmann::json> find_argument(nlohmann::json&& args, const CommandCall& call,
                                     const std::string& key) {
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return std::move(*it);
  }
  return Unexpected<Error>{missing_argument(call, key)};
}

} // namespace

Result<nlohmann::json> read_command_argument(const CommandCall& call, const std::string& key) {
  if (std::holds_alternative<BinaryPayload>(call.payload)) {
    return fail(invalid_args_message(key, call.name,
                                     "command " + call.name + " expected a value for key " + key +
                                         " but the IPC call used a bytes payload"));
  }
  if (const auto* unread = std::get_if<UnreadArguments>(&call.payload)) {
    // The call is const and stays unread, so every argument read this way parses the arguments
    // again.
    auto args = read_unread_arguments(*unread);
    if (!args) return Unexpected<Error>{std::move(args).error()};
    return find_argument(std::move(*args), call, key);
  }
  return find_argument(call_arguments(call), call, key);
}

Result<nlohmann::json> take_command_argument(CommandCall& call, const std::string& key) {
  // The value is moved out, so a second take or read of the same key does not give it back.
  if (auto* args = std::get_if<nlohmann::json>(&call.payload)) {
    return find_argument(std::move(*args), call, key);
  }
  return read_command_argument(call, key);
}

Result<std::string> read_string_argument(const CommandCall& call, const std::string& key) {
  auto found = read_command_argument(call, key);
  if (!found) return Unexpected<Error>{std::move(found).error()};
  auto& value = *found;
  if (!value.is_string()) {
    return fail(invalid_args_message(key, call.name, invalid_type_detail(value, "a string")));
  }
  return std::move(value.get_ref<std::string&>());
}

std::string failure_text(const std::exception_ptr& failure) {
  if (!failure) return "The command failed";
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "not enough memory to finish the command";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "The command failed";
  }
}

namespace detail {

void guard_call(CommandCall call, const CallStep& step) {
  struct Gate {
    std::mutex mutex;
    bool stepping = true;
    bool dropped = false;
    Responder page;
  };
  // The gate is shared with the new responder's sinks, which a task may still hold and call after
  // guard_call has returned.
  auto gate = std::make_shared<Gate>();
  gate->page = std::move(call.responder);
  // Answers pass on at once, under the lock, since a task's thread may answer
  // while the step is still on its own. A drop during the step waits: the
  // step's outcome says what the page hears instead.
  call.responder = Responder(
      [gate](bool ok, std::string text) {
        std::lock_guard lock(gate->mutex);
        // Only a drop while the step is still running is held back; a drop after it ends rejects
        // the page at once.
        if (gate->stepping && !ok && text == Responder::kDroppedMessage) {
          gate->dropped = true;
        } else if (ok) {
          gate->page.resolve_json_text(std::move(text));
        } else {
          gate->page.reject(std::move(text));
        }
      },
      [gate](LongTextAnswer answer) {
        std::lock_guard lock(gate->mutex);
        gate->page.resolve_with_long_text(std::move(answer));
      });
  CallOutcome refusal;
  try {
    // If the step drops the call, the Responder's destructor reaches the gate here, while stepping
    // is still true.
    refusal = step(std::move(call));
  } catch (...) {
    refusal = failure_text(std::current_exception());
  }
  // Taking the lock before ending the step keeps a task's answer on another thread from slipping
  // between the end of the step and the final verdict. Example: a step releases the call and
  // returns nullopt, so the page hears kDroppedMessage; a step that throws after releasing it
  // sends the exception's text instead.
  std::lock_guard lock(gate->mutex);
  gate->stepping = false;
  // Refusing a call that was answered does nothing: it answers once.
  if (refusal) gate->page.reject(std::move(*refusal));
  else if (gate->dropped) gate->page.reject(Responder::kDroppedMessage);
}

} // namespace detail

} // namespace quorvell
