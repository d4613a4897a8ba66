#pragma once
// The text of one call as the page's script posts it, {"cmd": text, "args":
// any}, and how it is read. The window's thread reads only the command's
// name; the arguments stay text until the command reads them where it runs,
// so a large call (a request body of many megabytes) is parsed off that
// thread. No GTK types here: command tasks read their arguments through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_call.hpp"
#include "util/json_read.hpp"
#include "util/result.hpp"

namespace quorvell {

// The refusal of a message that is not the JSON object of a call.
inline constexpr const char* kMalformedBridgeMessage = "malformed bridge message";

struct BridgeMessage {
  std::string cmd;
  nlohmann::json args;
};

// Reads a whole message at once. A message nested deeper than
// kJsonDepthLimit is refused unread: the page's own calls hold a few levels,
// and files travel as texts, whatever their depth.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

struct ReceivedMessage {
  std::string cmd;
  CommandPayload args;
};

// Reads a message for routing. A message in the form the page's script
// writes, {"cmd":"NAME","args":...}, gives its name at the cost of the name
// alone and keeps its arguments unread; any other text is read whole, as
// parse_bridge_message does.
// The text is kept, not copied, while its arguments wait to be read.
Result<ReceivedMessage> read_bridge_message(std::string text);

// The arguments of a message that read_bridge_message left unread, or the
// refusal that reading the whole message at once would have given.
Result<nlohmann::json> read_unread_arguments(const UnreadArguments& unread);

// The same for arguments read once: a long text sent after the call keeps
// the message's own buffer where no one else holds the message.
Result<nlohmann::json> take_unread_arguments(UnreadArguments&& unread);

} // namespace quorvell
