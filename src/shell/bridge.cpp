/*
 * Holds the page side of the bridge: checks on addresses of the program's own origin, the joining
 * of calls sent in parts, and the building of scripts that run in the page. CallParts keeps one
 * growing text per open call, keyed by a number it hands out itself. The page scripts are built
 * once from embedded sources, wrapped so their function runs at once with the protocol text.
 * bridge_emit_script builds the line the isolated world runs to deliver one event.
 */
#include "shell/bridge.hpp"

#include <charconv>
#include <initializer_list>

#include "shell/page/bridge_page.js.hpp"
#include "shell/page/bridge_protocol.json.hpp"
#include "shell/page/bridge_world.js.hpp"
#include "shell/page/joiner_worker.js.hpp"

namespace quorvell {

bool is_own_page(std::string_view uri) { return uri.starts_with(std::string(kPageOrigin) + "/"); }

bool is_navigable_in_page(std::string_view uri) {
  return is_own_page(uri) || uri.starts_with("about:") || uri.starts_with("data:") ||
         uri.starts_with("blob:");
}

std::string page_url(std::string_view configured) {
  std::string path(configured);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(kPageOrigin) + "/" + path;
}

Result<std::variant<std::uint64_t, std::string>> CallParts::add(std::string_view message) {
  // sizeof a string literal counts its terminating null, so a size of 2 means one character.
  static_assert(sizeof bridge_protocol::kCallPartMore == 2 &&
                    sizeof bridge_protocol::kCallPartLast == 2,
                "a kind of part is one character");
  constexpr char kMore = bridge_protocol::kCallPartMore[0];
  constexpr char kLast = bridge_protocol::kCallPartLast[0];
  const auto colon = message.find(':');
  std::uint64_t call = 0;
  const auto number = message.substr(0, colon);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), call);
  // Refused: no colon, an empty or non-digit number (from_chars takes no sign), trailing text such
  // as "12x", a number beyond 64 bits, or no known kind after the colon.
  if (colon == std::string_view::npos || number.empty() || error != std::errc{} ||
      end != number.data() + number.size() || colon + 1 >= message.size() ||
      (message[colon + 1] != kMore && message[colon + 1] != kLast)) {
    return fail("malformed part of a call");
  }
  const bool last = message[colon + 1] == kLast;
  const auto part = message.substr(colon + 2);
  auto it = calls_.end();
  // Numbers start at 1, so 0 never names an open call. For example, "0:<more>ab" opens call 1 and
  // answers 1; "1:<last>c" then gives "abc" and closes the call.
  if (call == 0) {
    it = calls_.emplace(next_++, std::string()).first;
  } else {
    it = calls_.find(call);
    if (it == calls_.end()) return fail("no such call in parts");
  }
  it->second.append(part);
  using Part = std::variant<std::uint64_t, std::string>;
  if (!last) return Part{std::in_place_index<0>, it->first};
  std::string whole = std::move(it->second);
  calls_.erase(it);
  return Part{std::in_place_index<1>, std::move(whole)};
}

namespace {

// A page script's text, which declares the function `name`, run with the
// given arguments (each a JavaScript expression) inside a function of its
// own, so that the name does not reach the page's global scope.
std::string run_script_function(std::string_view script, std::string_view name,
                                std::initializer_list<std::string_view> arguments) {
  std::string text = "(() => {\n";
  text += script;
  text += "\n";
  text += name;
  text += '(';
  for (const auto argument : arguments) {
    if (text.back() != '(') text += ", ";
    text += argument;
  }
  text += ");\n})();\n";
  return text;
}

} // namespace

const std::string& bridge_world_script() {
  static const std::string script = run_script_function(embedded::kBridgeWorldScript, "bridgeWorld",
                                                        {embedded::kBridgeProtocolText});
  return script;
}

const std::string& bridge_page_script() {
  static const std::string joiner =
      nlohmann::json(std::string(embedded::kJoinerWorkerScript)).dump();
  static const std::string script = run_script_function(embedded::kBridgePageScript, "bridgePage",
                                                        {embedded::kBridgeProtocolText, joiner});
  return script;
}

// Invalid UTF-8 in the event or payload becomes the replacement character instead of throwing. The
// payload is sent as a JSON string holding its JSON text: handler 3, event "x" and payload {"a":1}
// give the arguments 3,"x","{\"a\":1}".
std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  return std::string("window.") + bridge_protocol::kEmitFunction + "(" + std::to_string(handler) +
         "," + nlohmann::json(std::string(event)).dump(-1, ' ', false, kReplace) + "," +
         nlohmann::json(payload.dump(-1, ' ', false, kReplace)).dump() + ");";
}

} // namespace quorvell
