#include "shell/call_message.hpp"

#include <memory>
#include <optional>

#include "util/json_read.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace {

// The page's script writes every call in this form: the name first, then
// the arguments, which run to the closing brace.
constexpr std::string_view kNameBefore = R"({"cmd":")";
constexpr std::string_view kArgsBefore = R"(","args":)";

// A call with one long text among its arguments may send that text after
// the call, as it is, rather than escaped inside it: "\n", the path to the
// text's place in the arguments as a JSON list of member names, "\n", the
// call, which holds an empty text in that place, "\n", then the text up to
// the end. A call written as JSON holds no line feed of its own.
constexpr char kTextApart = '\n';

struct CallParts {
  std::string_view call;       // the call's JSON text
  std::size_t call_offset = 0; // where it begins in the message
  std::optional<std::string_view> path;
  std::string_view text;
};

// The parts of a message; none for a message that starts as one with a text
// apart and lacks a part.
std::optional<CallParts> call_parts(std::string_view message) {
  if (!message.starts_with(kTextApart)) return CallParts{message, 0, std::nullopt, {}};
  const auto path_end = message.find(kTextApart, 1);
  if (path_end == std::string_view::npos) return std::nullopt;
  const auto call_end = message.find(kTextApart, path_end + 1);
  if (call_end == std::string_view::npos) return std::nullopt;
  return CallParts{message.substr(path_end + 1, call_end - path_end - 1), path_end + 1,
                   message.substr(1, path_end - 1), message.substr(call_end + 1)};
}

// Puts the text in the place that `path` names in the arguments, which must
// hold an empty text there; false when it does not, or when the text is no
// UTF-8, which a text read from JSON always is. With `owner`, the message
// that holds the text at its end and that no one else reads, the text
// keeps that buffer: a fresh one the size of a body would cost more in
// page faults than moving the text to its start does.
bool place_text(nlohmann::json& args, std::string_view path_text, std::string_view text,
                std::string* owner) {
  auto path = read_json(path_text, 1);
  if (!path || !path->is_array() || path->empty()) return false;
  nlohmann::json* at = &args;
  for (const auto& name : *path) {
    if (!name.is_string() || !at->is_object()) return false;
    const auto member = at->find(name.get_ref<const std::string&>());
    if (member == at->end()) return false;
    at = &*member;
  }
  if (!at->is_string() || !at->get_ref<const std::string&>().empty() || !is_utf8(text)) {
    return false;
  }
  if (owner == nullptr) {
    *at = std::string(text);
    return true;
  }
  owner->erase(0, static_cast<std::size_t>(text.data() - owner->data()));
  *at = std::move(*owner);
  return true;
}

Unexpected<Error> too_deep() {
  return fail("the message is nested more than " + std::to_string(kJsonDepthLimit) +
              " levels deep");
}

// The name of a message in the page's form when it reads as it stands: no
// escapes, no control characters and nothing beyond ASCII, which a whole
// reading would have to check or decode. Empty when the message has
// another form.
std::string_view plain_name(std::string_view text) {
  if (!text.starts_with(kNameBefore) || !text.ends_with('}')) return {};
  for (std::size_t i = kNameBefore.size(); i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      const auto name = text.substr(kNameBefore.size(), i - kNameBefore.size());
      // The arguments must leave room for the closing brace.
      if (!text.substr(i).starts_with(kArgsBefore) || i + kArgsBefore.size() >= text.size())
        return {};
      return name;
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) return {};
  }
  return {};
}

} // namespace

namespace {

// Reads a whole message; with `owner`, the message itself, whose text apart
// may keep its buffer.
Result<BridgeMessage> read_message(std::string_view message, std::string* owner) {
  const auto parts = call_parts(message);
  if (!parts) return fail(kMalformedBridgeMessage);
  const auto text = parts->call;
  auto parsed = read_received_json(text);
  if (!parsed && parsed.error().code == static_cast<int>(JsonRefusal::too_deep)) return too_deep();
  if (!parsed || !parsed->is_object()) return fail(kMalformedBridgeMessage);
  const auto cmd = parsed->find("cmd");
  if (cmd == parsed->end() || !cmd->is_string()) return fail("the command name must be a text");
  BridgeMessage out;
  out.cmd = std::move(cmd->get_ref<std::string&>());
  // The arguments are moved out of the parsed message, never copied.
  const auto args = parsed->find("args");
  out.args = args == parsed->end() ? nlohmann::json::object() : std::move(*args);
  if (parts->path && !place_text(out.args, *parts->path, parts->text, owner)) {
    return fail(kMalformedBridgeMessage);
  }
  return out;
}

// The arguments of a message routed by the name at the front of its call,
// which reading it whole must give again.
Result<nlohmann::json> routed_arguments(const UnreadArguments& unread, std::string* owner) {
  if (!unread.message) return fail(kMalformedBridgeMessage);
  // The message is read whole: where the arguments are one value, it comes
  // to reading them alone; where more members follow them, it reads those
  // too. Read whole, the message must still name the command it was routed
  // by.
  const std::string_view text = *unread.message;
  const auto parts = call_parts(text);
  if (!parts) return fail(kMalformedBridgeMessage);
  const auto name_at = parts->call_offset + kNameBefore.size();
  // Kept before the message's buffer may go to the text.
  const std::string routed(text.substr(name_at, unread.offset - name_at - kArgsBefore.size()));
  auto whole = read_message(text, owner);
  if (!whole) return Unexpected<Error>{std::move(whole).error()};
  if (whole->cmd != routed) return fail(kMalformedBridgeMessage);
  return std::move(whole->args);
}

} // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view message) {
  return read_message(message, nullptr);
}

Result<ReceivedMessage> read_bridge_message(std::string message) {
  const std::string_view text = message;
  const auto parts = call_parts(text);
  const auto name = parts ? plain_name(parts->call) : std::string_view();
  if (name.empty()) {
    auto whole = parse_bridge_message(text);
    if (!whole) return Unexpected<Error>{std::move(whole).error()};
    return ReceivedMessage{std::move(whole->cmd), std::move(whole->args)};
  }
  const std::size_t offset =
      parts->call_offset + kNameBefore.size() + name.size() + kArgsBefore.size();
  std::string cmd(name);
  UnreadArguments unread{std::make_shared<std::string>(std::move(message)), offset};
  return ReceivedMessage{std::move(cmd), std::move(unread)};
}

Result<nlohmann::json> read_unread_arguments(const UnreadArguments& unread) {
  return routed_arguments(unread, nullptr);
}

Result<nlohmann::json> take_unread_arguments(UnreadArguments&& unread) {
  // Only a message that no one else holds can give its buffer away; none
  // can take a share of it once no one else does.
  std::string* owner = unread.message.use_count() == 1 ? unread.message.get() : nullptr;
  auto args = routed_arguments(unread, owner);
  unread.message.reset();
  return args;
}

} // namespace quorvell
