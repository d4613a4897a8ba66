#pragma once
// Reads a JSON text into a value, accepting and refusing exactly the texts
// that nlohmann::json::parse does and giving the same values. The library
// reads a string byte by byte and keeps each byte twice on the way (about a
// hundred instructions a byte: tens of milliseconds for a request body of a
// megabyte); long string values are read here eight bytes at a time instead
// and moved into the value, and the library reads the rest of the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace quorvell {

// Shorter string values are left to the library.
inline constexpr std::size_t kLongJsonString = 128;

// The closing quote of the JSON string whose first byte after its opening
// quote is at `at`, or the text's end when it is not closed: a quote ends it
// unless a backslash escapes it.
std::size_t json_string_end(std::string_view text, std::size_t at);

// How deeply the lists and objects of a JSON text nest, counted without
// recursion and without parsing; brackets inside strings do not count, nor
// does a closer with nothing open. The count stops once it passes
// `stop_after`.
std::size_t json_nesting_depth(std::string_view text, std::size_t stop_after = SIZE_MAX);

// Why read_json gives no value, in Error::code.
enum class JsonRefusal {
  too_deep = 1, // nested deeper than the limit, as json_nesting_depth counts
  not_json,
};

namespace detail {

// The value of a text of objects, lists, strings, true, false, null and
// integers, read in one pass of its own; none for any other text, and for
// one nested deeper than the limit. read_json tries it first; apart for its
// tests.
std::optional<nlohmann::json> read_plain_json(std::string_view text, std::size_t depth_limit);

} // namespace detail

// The value of `text`. A text nested deeper than `depth_limit` is refused
// for that before anything else, whatever else it holds, and unparsed, since
// copying, comparing or destroying a deep value recurses once per level.
Result<nlohmann::json> read_json(std::string_view text, std::size_t depth_limit = SIZE_MAX);

#ifndef QUORVELL_JSON_DEPTH_LIMIT
#error "QUORVELL_JSON_DEPTH_LIMIT is set by the build from configuration/limits.json"
#endif

// The deepest nesting of lists and objects taken from JSON that the program
// does not write itself: the page's messages and every reply from the
// network. The page reads the same number for what it fetches itself. A
// text that nests deeper is refused before a value is built: a hostile or
// broken peer cannot end the program through the recursion in copying,
// comparing or writing out a deep value.
inline constexpr std::size_t kJsonDepthLimit = QUORVELL_JSON_DEPTH_LIMIT;

// A JSON text received from outside the program, read as read_json reads it
// and refused (JsonRefusal::too_deep) past kJsonDepthLimit.
Result<nlohmann::json> read_received_json(std::string_view text);

// The same, keeping each object's members in the order they came; the
// library's own message says why a text is no JSON.
Result<nlohmann::ordered_json> read_received_ordered_json(std::string_view text);

} // namespace quorvell
