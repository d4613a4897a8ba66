#pragma once
// An answer that carries one long text, such as a response body, apart from
// its other members. A command hands it over as it is and the bridge decides
// how it travels (shell/long_answers.hpp): the text is never escaped for JSON
// where it can go as it is, nor read back as JSON on the page. No GTK types
// here: commands build it.

#include <string>

#include <nlohmann/json.hpp>

namespace quorvell {

struct LongTextAnswer {
  // The answer's members in their order. The one named `member` marks where
  // the text stands; its value here is not written. A `member` that is not
  // among them stands last.
  nlohmann::ordered_json members = nlohmann::ordered_json::object();
  std::string member;
  // UTF-8 as a rule; other bytes are written as U+FFFD, as the JSON library
  // writes them.
  std::string text;
};

// The answer's JSON text on either side of the long text, which stands
// between the two as a JSON string. Member names and values that are not
// UTF-8 are written with U+FFFD for the bad bytes.
struct TextSurroundings {
  std::string before;
  std::string after;
};
TextSurroundings text_surroundings(const LongTextAnswer& answer);

// The answer's whole JSON text. UTF-8 text is escaped in its own buffer,
// which the result takes, so a long text is never held twice.
std::string long_text_answer_json(LongTextAnswer answer);

} // namespace quorvell
