#pragma once
// How a long answer goes to the page. An answer of a piece's size or more
// stays here and goes as the number of its pieces, which the isolated world
// then fetches one message each: handing the engine one long answer holds up
// the window's thread for a noticeable while, and the page parses pieced
// answers in a worker. An answer whose long text goes apart sends only that
// text in pieces, as it is, beside the rest of its JSON text with null in
// the text's place, which the page parses and then sets the text in. Names
// and sizes are the bridge's protocol (shell/page/bridge_protocol.json).
// Pure C++: shell/gtk/bridge_messages.cpp carries the messages.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/bridge_protocol.hpp"
#include "shell/long_text_answer.hpp"

namespace quorvell {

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

// An answer with a long text, made ready on the thread that gave it: its
// long text apart, with the rest of its JSON text (null in the text's
// place), or, where the text does not go apart, its whole JSON text.
struct TextApart {
  std::string rest;
  std::string member;
  std::string text;
};
using ReadyAnswer = std::variant<std::string, TextApart>;

// A text shorter than a piece goes in its answer's whole text, as any
// answer; so does one that is not UTF-8, which the engine could not take as
// it is.
ReadyAnswer ready_answer(LongTextAnswer answer,
                         std::size_t piece_bytes = bridge_protocol::kAnswerPieceBytes);

// What the page is handed for an answer: its JSON text...
struct WholeAnswer {
  std::string json_text;
};
// ...or the number it is kept under here and the count of its pieces, which
// make `bytes`; with `rest`, the pieces are the text of the member `member`.
struct PiecedAnswer {
  std::uint64_t answer = 0;
  std::size_t pieces = 0;
  std::size_t bytes = 0;
  std::optional<std::string> rest;
  std::string member;
};
using AnswerPassage = std::variant<WholeAnswer, PiecedAnswer>;

// The large answers of one window that wait for their pieces to be fetched.
// Each piece is given once; an answer is dropped with its last piece.
class LargeAnswers {
public:
  explicit LargeAnswers(std::size_t piece_bytes = bridge_protocol::kAnswerPieceBytes)
      : piece_bytes_(piece_bytes) {}

  // How an answer's JSON text, or an answer made ready, goes to the page;
  // what goes in pieces is kept here until they are taken.
  AnswerPassage pass(std::string json_text);
  AnswerPassage pass(ReadyAnswer answer);

  struct Added {
    std::uint64_t answer;
    std::size_t pieces;
  };
  Added add(std::string text);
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
  std::size_t piece_bytes_;
  std::map<std::uint64_t, Answer> answers_;
  std::uint64_t next_ = 1;
};

} // namespace quorvell
