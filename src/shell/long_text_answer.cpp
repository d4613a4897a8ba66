/*
 * Splits an answer's JSON object at one member so that its long text can stand between the two
 * halves as a JSON string. The members before the marked one, and the marked member's name, go to
 * `before`. The remaining members and the closing brace go to `after`.
 */
#include "shell/long_text_answer.hpp"

#include "util/json_text.hpp"

namespace quorvell {
namespace {

void append_json(std::string& out, const nlohmann::ordered_json& value) {
  out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

TextSurroundings text_surroundings(const LongTextAnswer& answer) {
  TextSurroundings around{"{", ""};
  std::string* side = &around.before;
  bool first = true;
  // Commas carry across the switch of sides. For example, members {"a":1,"t":…,"b":2} with member
  // "t" give before `{"a":1,"t":` and after `,"b":2}`.
  const auto name = [&](const std::string& key) {
    if (!first) *side += ',';
    first = false;
    append_json(*side, key);
    *side += ':';
  };
  for (const auto& [key, value] : answer.members.items()) {
    if (side == &around.before && key == answer.member) {
      name(key);
      side = &around.after;
      continue;
    }
    name(key);
    append_json(*side, value);
  }
  // A member that is not among the keys gets its name written last, so `after` is only "}".
  if (side == &around.before) {
    name(answer.member);
    side = &around.after;
  }
  *side += '}';
  return around;
}

std::string long_text_answer_json(LongTextAnswer answer) {
  const auto around = text_surroundings(answer);
  return json_string_in_place(std::move(answer.text), around.before, around.after);
}

} // namespace quorvell
