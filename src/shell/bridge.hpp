#pragma once
// The page side of the bridge and the checks on what crosses it. Pure text
// and logic; the GTK side injects the scripts and carries the messages.
//
// The script message handler lives in an isolated script world that only
// the shell's own script (top frame only) runs in, so no page script of any
// frame can post to it. The page's global object talks to that world through
// DOM events whose details are JSON texts.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace quorvell {

inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";
inline constexpr const char* kBridgeWorld = "quorvell-bridge";
inline constexpr const char* kBridgeHandler = "quorvell";

// Whether a top-level address is the program's own page.
bool is_own_page(std::string_view uri);

// Whether a frame may navigate to the address: the program's page, or a
// document made inside it (about:, data: and blob: addresses).
bool is_navigable_in_page(std::string_view uri);

// The address the window opens for a configured page ("index.html").
std::string page_url(std::string_view configured);

struct BridgeMessage {
  std::string cmd;
  nlohmann::json args;
};

// Reads one message of the isolated world: {"cmd": text, "args": any}.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply text the isolated world turns into a settled promise.
std::string bridge_reply(bool ok, std::string_view text);

// The script of the isolated world (top frame, document start).
const std::string& bridge_world_script();
// The page's global __QUORVELL__ (main world, top frame, document start).
const std::string& bridge_page_script();
// Delivers one event to one page listener; run in the isolated world.
std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload);

} // namespace quorvell
