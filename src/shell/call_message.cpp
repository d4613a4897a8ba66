#include "shell/call_message.hpp"

#include <memory>

#include "util/json_read.hpp"

namespace quorvell {
namespace {

// The page's script writes every call in this form: the name first, then
// the arguments, which run to the closing brace.
constexpr std::string_view kNameBefore = R"({"cmd":")";
constexpr std::string_view kArgsBefore = R"(","args":)";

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

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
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
  return out;
}

Result<ReceivedMessage> read_bridge_message(std::string message) {
  const std::string_view text = message;
  const auto name = plain_name(text);
  if (name.empty()) {
    auto whole = parse_bridge_message(text);
    if (!whole) return Unexpected<Error>{std::move(whole).error()};
    return ReceivedMessage{std::move(whole->cmd), std::move(whole->args)};
  }
  const std::size_t offset = kNameBefore.size() + name.size() + kArgsBefore.size();
  std::string cmd(name);
  UnreadArguments unread{std::make_shared<const std::string>(std::move(message)), offset};
  return ReceivedMessage{std::move(cmd), std::move(unread)};
}

Result<nlohmann::json> read_unread_arguments(const UnreadArguments& unread) {
  if (!unread.message) return fail(kMalformedBridgeMessage);
  // The message is read whole: where the arguments are one value, it comes
  // to reading them alone; where more members follow them, it reads those
  // too. Read whole, the message must still name the command it was routed
  // by.
  const std::string_view text = *unread.message;
  auto whole = parse_bridge_message(text);
  if (!whole) return Unexpected<Error>{std::move(whole).error()};
  const auto routed =
      text.substr(kNameBefore.size(), unread.offset - kNameBefore.size() - kArgsBefore.size());
  if (whole->cmd != routed) return fail(kMalformedBridgeMessage);
  return std::move(whole->args);
}

} // namespace quorvell
