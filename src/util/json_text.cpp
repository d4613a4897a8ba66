#include "util/json_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "util/utf8.hpp"

namespace quorvell {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The letter of a short escape, or 0 for a byte that has none.
constexpr char short_escape(unsigned char c) {
  switch (c) {
  case '"': return '"';
  case '\\': return '\\';
  case '\b': return 'b';
  case '\f': return 'f';
  case '\n': return 'n';
  case '\r': return 'r';
  case '\t': return 't';
  default: return 0;
  }
}

constexpr bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// What a byte's escape adds to its length.
constexpr std::size_t escape_growth(unsigned char c) {
  if (plain(c)) return 0;
  return short_escape(c) ? 1 : 5;
}

// Eight bytes at a time: texts are mostly plain, and a word of them is
// passed over at once.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;
constexpr std::uint64_t kLows = ~kHighs;

std::uint64_t word_at(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether any of the word's bytes is not plain: a control, a quote or a
// backslash. Each sum stays within its byte's low seven bits, so no byte
// disturbs another; bytes beyond ASCII are plain.
constexpr bool has_escapes(std::uint64_t word) {
  const std::uint64_t not_control = (word & kLows) + kOnes * (0x80 - 0x20);
  const std::uint64_t not_quote = ((word ^ (kOnes * '"')) & kLows) + kLows;
  const std::uint64_t not_backslash = ((word ^ (kOnes * '\\')) & kLows) + kLows;
  return (~(not_control & not_quote & not_backslash) & ~word & kHighs) != 0;
}

} // namespace

std::size_t json_string_size(std::string_view text) {
  std::size_t length = text.size() + 2;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    if (!has_escapes(word_at(text.data() + i))) continue;
    for (std::size_t j = i; j < i + 8; ++j) length += escape_growth(text[j]);
  }
  for (; i < text.size(); ++i) length += escape_growth(text[i]);
  return length;
}

void append_json_string(std::string& out, std::string_view text) {
  if (!is_utf8(text)) {
    out += nlohmann::ordered_json(std::string(text))
               .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return;
  }
  // One pass finds the length, so the text is written in place without
  // the string growing on the way.
  const std::size_t length = json_string_size(text);
  if (length == text.size() + 2) {
    // Nothing to escape.
    out.reserve(out.size() + length);
    out += '"';
    out += text;
    out += '"';
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + length);
  char* o = out.data() + start;
  *o++ = '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (plain(c)) {
      *o++ = ch;
      continue;
    }
    *o++ = '\\';
    if (const char letter = short_escape(c)) {
      *o++ = letter;
    } else {
      *o++ = 'u';
      *o++ = '0';
      *o++ = '0';
      *o++ = kHex[c >> 4];
      *o++ = kHex[c & 0xF];
    }
  }
  *o = '"';
}

std::string json_string_in_place(std::string text, std::string_view before,
                                 std::string_view after) {
  if (!is_utf8(text)) {
    std::string out(before);
    append_json_string(out, text);
    out += after;
    return out;
  }
  // The text is escaped where it lies, from its end: each byte's escape
  // lands at or after the byte itself, so nothing is overwritten before it
  // is read.
  std::string out = std::move(text);
  const std::size_t length = out.size();
  const std::size_t quoted = json_string_size(out);
  // Exactly the room needed: a resize alone would double the buffer.
  out.reserve(before.size() + quoted + after.size());
  out.resize(before.size() + quoted + after.size());
  char* d = out.data();
  std::copy(after.begin(), after.end(), d + before.size() + quoted);
  std::size_t w = before.size() + quoted;
  d[--w] = '"';
  for (std::size_t r = length; r-- > 0;) {
    // A word without escapes moves as a whole; it is read before it is
    // written, and what is read next lies below both.
    if (r >= 7 && !has_escapes(word_at(d + r - 7))) {
      const std::uint64_t word = word_at(d + r - 7);
      w -= 8;
      std::memcpy(d + w, &word, sizeof word);
      r -= 7;
      continue;
    }
    const char ch = d[r];
    const auto c = static_cast<unsigned char>(ch);
    if (plain(c)) {
      d[--w] = ch;
      continue;
    }
    if (const char letter = short_escape(c)) {
      d[--w] = letter;
    } else {
      d[--w] = kHex[c & 0xF];
      d[--w] = kHex[c >> 4];
      d[--w] = '0';
      d[--w] = '0';
      d[--w] = 'u';
    }
    d[--w] = '\\';
  }
  d[--w] = '"';
  std::copy(before.begin(), before.end(), d);
  return out;
}

} // namespace quorvell
