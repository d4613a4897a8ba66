/*
 * Cuts long answers into byte pieces that never split a UTF-8 sequence, keeps each under a fresh
 * handle, and serves each piece once. ready_answer sets a long text apart, pass pieces what
 * reaches piece_bytes through add, and take serves requests read by parse_piece_request.
 */
#include "shell/long_answers.hpp"

#include <algorithm>
#include <charconv>

#include "util/utf8.hpp"

namespace quorvell {

std::vector<std::pair<std::size_t, std::size_t>> utf8_pieces(std::string_view text,
                                                             std::size_t most) {
  // A UTF-8 sequence is at most four bytes, so a piece of four can always end
  // before the next sequence starts.
  most = std::max<std::size_t>(most, 4);
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    // With most 4 on "ab€" (bytes 61 62 E2 82 AC), the cut at 4 falls inside €, so it backs up to
    // 2, giving pieces {0,2} and {2,3}.
    std::size_t end = std::min(text.size(), at + most);
    if (end < text.size()) {
      // Back to the first byte of the sequence that the cut would split.
      std::size_t start = end;
      while (start > at && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      // If the scan reaches `at`, the span holds only continuation bytes; the cut stays where it
      // is, so the loop still advances.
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
    // Empty digits, overflow, a sign or trailing characters, as in "3:1x" or "1:2:3", reject the
    // request.
    if (digits.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
  };
  const auto answer = number(text.substr(0, colon));
  const auto index = number(text.substr(colon + 1));
  if (!answer || !index) return std::nullopt;
  return PieceRequest{*answer, static_cast<std::size_t>(*index)};
}

ReadyAnswer ready_answer(LongTextAnswer answer, std::size_t piece_bytes) {
  // The comparison is strict, so a text of exactly piece_bytes goes apart.
  if (answer.text.size() < piece_bytes || !is_utf8(answer.text)) {
    return long_text_answer_json(std::move(answer));
  }
  auto around = text_surroundings(answer);
  return TextApart{std::move(around.before) + "null" + around.after, std::move(answer.member),
                   std::move(answer.text)};
}

AnswerPassage LargeAnswers::pass(std::string json_text) {
  if (json_text.size() < piece_bytes_) return WholeAnswer{std::move(json_text)};
  const auto bytes = json_text.size();
  const auto added = add(std::move(json_text));
  return PiecedAnswer{added.answer, added.pieces, bytes, std::nullopt, {}};
}

AnswerPassage LargeAnswers::pass(ReadyAnswer answer) {
  // A ready answer that stayed whole takes the JSON path, so it is still pieced once its own size
  // reaches piece_bytes.
  if (auto* whole = std::get_if<std::string>(&answer)) return pass(std::move(*whole));
  auto& apart = std::get<TextApart>(answer);
  const auto bytes = apart.text.size();
  const auto added = add(std::move(apart.text));
  return PiecedAnswer{added.answer, added.pieces, bytes, std::move(apart.rest),
                      std::move(apart.member)};
}

LargeAnswers::Added LargeAnswers::add(std::string text) {
  // Handles start at 1 and only grow; clear does not reset them, so a handle is never reused.
  const auto handle = next_++;
  Answer answer;
  answer.pieces = utf8_pieces(text, piece_bytes_);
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
  // An out-of-range or already served index yields nothing and changes nothing.
  if (request.index >= answer.pieces.size() || answer.given[request.index]) return std::nullopt;
  const auto [offset, length] = answer.pieces[request.index];
  std::string piece = answer.text.substr(offset, length);
  answer.given[request.index] = true;
  // Once the last piece goes, the handle is unknown to later requests.
  if (--answer.left == 0) answers_.erase(it);
  return piece;
}

} // namespace quorvell
