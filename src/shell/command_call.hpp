#pragma once
// One call of the page, as the shell hands it to a command handler: the name,
// the arguments, and a means of answering that can be used once.
// No GTK types here: the dispatcher and the commands include this header.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/long_text_answer.hpp"
#include "util/result.hpp"

namespace quorvell {

// Arguments that are still part of the text of the message that carried
// them, shared with whoever holds the call; read where the command runs
// (shell/call_message.hpp), so that a large call is not parsed on the
// window's thread.
struct UnreadArguments {
  // Changed only by the one who holds it alone, as it is read.
  std::shared_ptr<std::string> message;
  std::size_t offset = 0; // where the arguments' own text begins in the message
};

// Arguments arrive as JSON, or (for calls that carry binary data) as raw
// bytes, or still unread.
using BinaryPayload = std::vector<std::uint8_t>;
using CommandPayload = std::variant<nlohmann::json, BinaryPayload, UnreadArguments>;

// Answers one call exactly once. If it is dropped unanswered (a task that
// failed to answer), it rejects so that no promise of the page hangs.
class Responder {
public:
  // ok == true: text is the JSON text of the result; false: the error message.
  using Sink = std::function<void(bool ok, std::string text)>;
  // Takes an answer with a long text as it is; without one, such an answer
  // goes to the sink as its whole JSON text.
  using LongTextSink = std::function<void(LongTextAnswer answer)>;

  Responder() = default;
  explicit Responder(Sink sink, LongTextSink long_text_sink = nullptr)
      : sink_(std::move(sink)), long_text_sink_(std::move(long_text_sink)) {}
  Responder(Responder&& other) noexcept
      : sink_(std::exchange(other.sink_, nullptr)),
        long_text_sink_(std::exchange(other.long_text_sink_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  // A value that cannot be written as JSON (a text that is not UTF-8)
  // rejects the call with the reason instead.
  void resolve(const nlohmann::json& value);
  void resolve_json_text(std::string json_text);
  void resolve_with_long_text(LongTextAnswer answer);
  void reject(std::string message);
  bool pending() const { return static_cast<bool>(sink_); }

  static constexpr const char* kDroppedMessage = "The command ended without an answer";

private:
  void answer(bool ok, std::string text);
  Sink sink_;
  LongTextSink long_text_sink_;
};

struct CommandCall {
  std::string name;
  CommandPayload payload = nlohmann::json::object();
  std::string window_label;
  Responder responder;
};

// The shell's argument message: "invalid args `KEY` for command `CMD`: DETAIL".
std::string invalid_args_message(const std::string& key, const std::string& command,
                                 const std::string& detail);

// Turns arguments that are still unread into the call's JSON arguments; the
// refusal is the text the page is answered with (a malformed message, or one
// nested too deeply). Arguments already read are left as they are.
Result<void> read_call_arguments(CommandCall& call);

// The call's JSON arguments; a bytes payload, or arguments not read yet, read
// as an empty object, so an optional argument of such a call is absent.
const nlohmann::json& call_arguments(const CommandCall& call);

// Reads one named argument of a call as any JSON value. A missing key,
// arguments that are not an object, or a bytes payload fail with the shell's
// argument message. Arguments not read yet are read for this one value.
Result<nlohmann::json> read_command_argument(const CommandCall& call, const std::string& key);

// The same, but the value must be a JSON text.
Result<std::string> read_string_argument(const CommandCall& call, const std::string& key);

// Reads one named argument as read_command_argument does, but moves it out of
// the call's arguments instead of copying it: for a command that reads each
// argument once, such as one carrying a request body of megabytes.
Result<nlohmann::json> take_command_argument(CommandCall& call, const std::string& key);

namespace detail {

// What a step of a call came to: nothing when it took the call (it is, or
// will be, answered), else the text that refuses the call it released.
using CallOutcome = std::optional<std::string>;
using CallStep = std::function<CallOutcome(CommandCall call)>;

// A boundary of the program's calls: the bridge's routing and each command
// task run their call through here. Whatever the step throws becomes the
// call's error text; so does a refusal, in place of the answer of the call
// the step released or dropped on the way out. Any other answer reaches the
// page as it is given, from any thread.
void guard_call(CommandCall call, const CallStep& step);

} // namespace detail

// The error text of a failure that escaped a handler. The bridge and every
// command task turn such a failure into its call's answer through this one
// filter, given std::current_exception() in their catch block.
std::string failure_text(const std::exception_ptr& failure);

} // namespace quorvell
