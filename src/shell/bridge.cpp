#include "shell/bridge.hpp"

#include <algorithm>
#include <charconv>

#include "shell/page/bridge_page.js.hpp"
#include "shell/page/bridge_world.js.hpp"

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

std::vector<std::pair<std::size_t, std::size_t>> utf8_pieces(std::string_view text,
                                                             std::size_t most) {
  // A UTF-8 sequence is at most four bytes, so a piece of four can always end
  // before the next sequence starts.
  most = std::max<std::size_t>(most, 4);
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.size(), at + most);
    if (end < text.size()) {
      // Back to the first byte of the sequence that the cut would split.
      std::size_t start = end;
      while (start > at && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      if (start > at) end = start;
    }
    pieces.emplace_back(at, end - at);
    at = end;
  }
  return pieces;
}

std::optional<PieceRequest> parse_piece_request(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
  };
  const auto answer = number(text.substr(0, colon));
  const auto index = number(text.substr(colon + 1));
  if (!answer || !index) return std::nullopt;
  return PieceRequest{*answer, static_cast<std::size_t>(*index)};
}

LargeAnswers::Added LargeAnswers::add(std::string text, std::size_t piece_bytes) {
  const auto handle = next_++;
  Answer answer;
  answer.pieces = utf8_pieces(text, piece_bytes);
  answer.text = std::move(text);
  answer.given.assign(answer.pieces.size(), false);
  answer.left = answer.pieces.size();
  const auto count = answer.pieces.size();
  answers_.emplace(handle, std::move(answer));
  return {handle, count};
}

std::optional<std::string> LargeAnswers::take(const PieceRequest& request) {
  const auto it = answers_.find(request.answer);
  if (it == answers_.end()) return std::nullopt;
  auto& answer = it->second;
  if (request.index >= answer.pieces.size() || answer.given[request.index]) return std::nullopt;
  const auto [offset, length] = answer.pieces[request.index];
  std::string piece = answer.text.substr(offset, length);
  answer.given[request.index] = true;
  if (--answer.left == 0) answers_.erase(it);
  return piece;
}

Result<std::variant<std::uint64_t, std::string>> CallParts::add(std::string_view message) {
  const auto colon = message.find(':');
  std::uint64_t call = 0;
  const auto number = message.substr(0, colon);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), call);
  if (colon == std::string_view::npos || number.empty() || error != std::errc{} ||
      end != number.data() + number.size() || colon + 1 >= message.size() ||
      (message[colon + 1] != '0' && message[colon + 1] != '1')) {
    return fail("malformed part of a call");
  }
  const bool last = message[colon + 1] == '1';
  const auto part = message.substr(colon + 2);
  auto it = calls_.end();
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

// The number a script gives a constant, as in "const NAME = 123;", or 0.
constexpr std::size_t script_constant(std::string_view script, std::string_view name) {
  const std::string_view before = "const ";
  std::size_t at = 0;
  while ((at = script.find(before, at)) != std::string_view::npos) {
    at += before.size();
    if (!script.substr(at).starts_with(name) || !script.substr(at + name.size()).starts_with(" = "))
      continue;
    std::size_t value = 0;
    bool digits = false;
    for (at += name.size() + 3; at < script.size() && script[at] >= '0' && script[at] <= '9';
         ++at) {
      value = value * 10 + static_cast<std::size_t>(script[at] - '0');
      digits = true;
    }
    return digits && at < script.size() && script[at] == ';' ? value : 0;
  }
  return 0;
}

// The isolated world's script cuts long calls itself; its length must be
// the one the header documents.
static_assert(script_constant(embedded::kBridgeWorldScript, "PART") == kBridgeCallPartUnits);

} // namespace

const std::string& bridge_world_script() {
  static const std::string script(embedded::kBridgeWorldScript);
  return script;
}

const std::string& bridge_page_script() {
  static const std::string script(embedded::kBridgePageScript);
  return script;
}

std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  return "window.__quorvellEmit(" + std::to_string(handler) + "," +
         nlohmann::json(std::string(event)).dump(-1, ' ', false, kReplace) + "," +
         nlohmann::json(payload.dump(-1, ' ', false, kReplace)).dump() + ");";
}

} // namespace quorvell
