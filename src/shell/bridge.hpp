#pragma once
// The page side of the bridge and the checks on what crosses it. Pure text
// and logic; the GTK side injects the scripts and carries the messages.
//
// The script message handlers live in an isolated script world that only
// the shell's own script (top frame only) runs in, so no page script of any
// frame can post to them. The page's global object talks to that world
// through DOM events whose details are texts: a call's id with its message, a
// reply's id with its answer (or a piece of it) or error message. The names
// of the world, the handlers, the events and the kinds of message, and the
// sizes of pieces and parts, are the protocol's (shell/page/bridge_protocol.json),
// which both sides take them from: here as bridge_protocol::k..., in the
// scripts as the object they are given. Long answers: shell/long_answers.hpp.
//
// The handlers: bridge_protocol::kCallHandler takes a call and answers it
// (with a text, or a large answer's number and count of pieces);
// kPieceHandler takes "<answer>:<index>" and gives that piece;
// kCallPartHandler takes a long call in parts (below).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/bridge_protocol.hpp"
#include "shell/call_message.hpp"
#include "util/result.hpp"

namespace quorvell {

inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";

// Whether a top-level address is the program's own page.
bool is_own_page(std::string_view uri);

// Whether a frame may navigate to the address: the program's page, or a
// document made inside it (about:, data: and blob: addresses).
bool is_navigable_in_page(std::string_view uri);

// The address the window opens for a configured page ("index.html").
std::string page_url(std::string_view configured);

// The calls of one window that arrive in parts, joined in order. A long call
// comes from the isolated world one part a message: "<call>:<more><part>"
// for a part that more follow (call 0 opens a new one, the answer is the
// call's number), "<call>:<last><part>" for the last, which is answered as
// the whole call would be; <more> and <last> are the protocol's
// callPart kinds. The engine hands a message over in one go on the window's
// thread, so a call of many megabytes in one message would hold the window
// up; in parts, other calls are served in between. The isolated world cuts
// calls longer than bridge_protocol::kCallPartUnits UTF-16 units.
class CallParts {
public:
  // The number of a call that waits for more parts, or the whole call once
  // its last part came; a part of no open call, or not in the form, fails.
  Result<std::variant<std::uint64_t, std::string>> add(std::string_view message);
  void clear() { calls_.clear(); }
  std::size_t waiting() const { return calls_.size(); }

private:
  std::map<std::uint64_t, std::string> calls_;
  std::uint64_t next_ = 1;
};

// The script of the isolated world (top frame, document start), built in
// from shell/page/bridge_world.js, run with the protocol.
const std::string& bridge_world_script();
// The page's global __QUORVELL__ (main world, top frame, document start),
// built in from shell/page/bridge_page.js, run with the protocol and the
// text of the worker that joins pieced answers (shell/page/joiner_worker.js).
const std::string& bridge_page_script();
// Delivers one event to one page listener; run in the isolated world.
std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload);

} // namespace quorvell
