#pragma once
// JSON string literals written byte for byte as the JSON library writes them
// (UTF-8 kept as it is, the short escapes, \u00XX for other controls), but in
// plain loops over the bytes: the library's writer takes a noticeable while
// on a text of many megabytes (a third of a second for 20 MB).

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvell {

// The length of UTF-8 `text` written as a JSON string, quotes included.
std::size_t json_string_size(std::string_view text);

// Appends `text` as a JSON string. Text that is not UTF-8 is left to the
// library, which writes U+FFFD for the bad bytes rather than failing (header
// names come from servers as bytes).
void append_json_string(std::string& out, std::string_view text);

// `before`, then `text` as a JSON string, then `after`. UTF-8 text is
// escaped in its own buffer, which the result takes, so a large text is
// never held twice.
std::string json_string_in_place(std::string text, std::string_view before, std::string_view after);

} // namespace quorvell
