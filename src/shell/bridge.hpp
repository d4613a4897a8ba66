#pragma once
// The page side of the bridge and the checks on what crosses it. Pure text
// and logic; the GTK side injects the scripts and carries the messages.
//
// The script message handlers live in an isolated script world that only
// the shell's own script (top frame only) runs in, so no page script of any
// frame can post to them. The page's global object talks to that world
// through DOM events whose details are texts: a call's id with its message, a
// reply's id with its answer (or a piece of it) or error message.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <variant>

#include <nlohmann/json.hpp>

#include "shell/call_message.hpp"
#include "util/result.hpp"

namespace quorvell {

inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";
inline constexpr const char* kBridgeWorld = "quorvell-bridge";
inline constexpr const char* kBridgeHandler = "quorvell";
// Fetches the pieces of a large answer: "<answer>:<index>" in, the piece out.
inline constexpr const char* kBridgePieceHandler = "quorvellPiece";
// Answers from this many bytes on go to the page in pieces of at most this
// size, each in a message of its own: handing the engine one long answer
// holds up the window's thread for a noticeable while, and the page parses
// pieced answers in a worker.
inline constexpr std::size_t kBridgePieceBytes = std::size_t{1} << 20;
// Takes a long call from the isolated world in parts, one message each:
// "<call>:0<part>" for a part that more follow (call 0 opens a new one, the
// answer is the call's number), "<call>:1<part>" for the last, which is
// answered as the whole call would be. The engine hands a message over in
// one go on the window's thread, so a call of many megabytes in one message
// would hold the window up; in parts, other calls are served in between.
inline constexpr const char* kBridgeCallPartHandler = "quorvellCallPart";
// Calls longer than this many UTF-16 units are sent in parts of this size.
// The isolated world's script holds the number itself; the build checks
// that the two agree.
inline constexpr std::size_t kBridgeCallPartUnits = std::size_t{1} << 16;

// Whether a top-level address is the program's own page.
bool is_own_page(std::string_view uri);

// Whether a frame may navigate to the address: the program's page, or a
// document made inside it (about:, data: and blob: addresses).
bool is_navigable_in_page(std::string_view uri);

// The address the window opens for a configured page ("index.html").
std::string page_url(std::string_view configured);

// Byte ranges {offset, length} of at most `most` bytes each (at least 4)
// that together make `text`, never cut inside a UTF-8 sequence, so that each
// piece reads as text on its own.
std::vector<std::pair<std::size_t, std::size_t>> utf8_pieces(std::string_view text,
                                                             std::size_t most);

struct PieceRequest {
  std::uint64_t answer = 0;
  std::size_t index = 0;
};

// Reads a piece request, "<answer>:<index>" in decimal digits.
std::optional<PieceRequest> parse_piece_request(std::string_view text);

// The large answers of one window that wait for their pieces to be fetched.
// Each piece is given once; an answer is dropped with its last piece.
class LargeAnswers {
public:
  struct Added {
    std::uint64_t answer;
    std::size_t pieces;
  };
  Added add(std::string text, std::size_t piece_bytes = kBridgePieceBytes);
  // The piece, or nothing for an unknown answer, piece or one already given.
  std::optional<std::string> take(const PieceRequest& request);
  void clear() { answers_.clear(); }
  std::size_t waiting() const { return answers_.size(); }

private:
  struct Answer {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::vector<bool> given;
    std::size_t left = 0;
  };
  std::map<std::uint64_t, Answer> answers_;
  std::uint64_t next_ = 1;
};

// The calls of one window that arrive in parts, joined in order.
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
// from shell/page/bridge_world.js.
const std::string& bridge_world_script();
// The page's global __QUORVELL__ (main world, top frame, document start),
// built in from shell/page/bridge_page.js.
const std::string& bridge_page_script();
// Delivers one event to one page listener; run in the isolated world.
std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload);

} // namespace quorvell
