#include "util/json_read.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/utf8.hpp"

namespace quorvell {
namespace {

using Json = nlohmann::json;

// Bytes that stand for themselves in a JSON string: printable ASCII other
// than the quote and the backslash.
constexpr auto kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Eight bytes at a time, as a word whose low byte is the first in the text.
// A mask flags bytes of a kind in their high bits; the lowest flag it holds
// is exactly the first byte of that kind (a flag above it may be false).
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

std::uint64_t eight_bytes(const char* at) {
  std::uint64_t w = 0;
  std::memcpy(&w, at, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t reversed = 0;
    for (int i = 0; i < 8; ++i) reversed = reversed << 8 | (w >> (8 * i) & 0xFF);
    w = reversed;
  }
  return w;
}

constexpr std::uint64_t zero_bytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

constexpr std::uint64_t quotes_and_backslashes(std::uint64_t w) {
  return zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\'));
}

// Bytes that a string's reading must stop at: controls, quotes,
// backslashes and bytes beyond ASCII. A subtraction sets the high bit of a
// byte below what it takes away, a byte's own high bit stands for those
// beyond ASCII, and a borrow only ever carries from a flagged byte upwards.
constexpr std::uint64_t bytes_to_read(std::uint64_t w) {
  return ((w - kOnes * 0x20) | ((w ^ (kOnes * '"')) - kOnes) | ((w ^ (kOnes * '\\')) - kOnes) | w) &
         kHighs;
}

// How many bytes come before the first one flagged; eight when none is.
std::size_t before_first(std::uint64_t mask) {
  return mask == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

constexpr int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The four hex digits at `at`, or none.
std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
  if (at > text.size() || text.size() - at < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

char* write_utf8(std::uint32_t cp, char* out) {
  const auto byte = [](std::uint32_t b) { return static_cast<char>(b); };
  if (cp < 0x80) {
    *out++ = byte(cp);
  } else if (cp < 0x800) {
    *out++ = byte(0xC0 | cp >> 6);
    *out++ = byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = byte(0xE0 | cp >> 12);
    *out++ = byte(0x80 | (cp >> 6 & 0x3F));
    *out++ = byte(0x80 | (cp & 0x3F));
  } else {
    *out++ = byte(0xF0 | cp >> 18);
    *out++ = byte(0x80 | (cp >> 12 & 0x3F));
    *out++ = byte(0x80 | (cp >> 6 & 0x3F));
    *out++ = byte(0x80 | (cp & 0x3F));
  }
  return out;
}

// The \u escape at `at` (its backslash), a surrogate pair taken whole, as
// the library reads it: a high surrogate must be followed by an escaped low
// one, and a low one alone is refused. Every escape is at least as long as
// what it writes.
bool read_unicode_escape(std::string_view text, std::size_t& at, char*& out) {
  const auto first = hex4(text, at + 2);
  if (!first) return false;
  std::uint32_t cp = *first;
  std::size_t length = 6;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (text.substr(at + 6, 2) != "\\u") return false;
    const auto second = hex4(text, at + 8);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    length = 12;
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return false;
  }
  out = write_utf8(cp, out);
  at += length;
  return true;
}

// What each short escape stands for ("\\n" for a line feed); 0 for a
// letter that is no short escape.
constexpr auto kShortEscapes = [] {
  std::array<char, 256> meaning{};
  meaning['"'] = '"';
  meaning['\\'] = '\\';
  meaning['/'] = '/';
  meaning['b'] = '\b';
  meaning['f'] = '\f';
  meaning['n'] = '\n';
  meaning['r'] = '\r';
  meaning['t'] = '\t';
  return meaning;
}();

// The escape at `at` (its backslash); `at` moves past it.
bool read_escape(std::string_view text, std::size_t& at, char*& out) {
  if (at + 1 >= text.size()) return false;
  const char letter = text[at + 1];
  if (letter == 'u') return read_unicode_escape(text, at, out);
  const char meaning = kShortEscapes[static_cast<unsigned char>(letter)];
  if (meaning == 0) return false;
  *out++ = meaning;
  at += 2;
  return true;
}

// Blocks of 64 bytes are read while this many remain, so that the 16-byte
// copies of a block's last run stay inside the text.
constexpr std::size_t kBlock = 64;
constexpr std::size_t kBlockRoom = kBlock + 16;

// Bit i flags the block's byte i when a string's reading must stop at it:
// a control, a quote, a backslash or a byte beyond ASCII. Exact, unlike
// bytes_to_read: every flag is such a byte.
#if defined(__SSE2__)
std::uint64_t block_stops(const char* at) {
  std::uint64_t stops = 0;
  for (std::size_t part = 0; part < kBlock / 16; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    // Compared as signed bytes, those beyond ASCII are below 0x20 too.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stop)))
             << (16 * part);
  }
  return stops;
}
#else
std::uint64_t block_stops(const char* at) {
  std::uint64_t stops = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (!kPlainBytes[static_cast<unsigned char>(at[i])]) stops |= std::uint64_t{1} << i;
  }
  return stops;
}
#endif

// Copies `length` bytes, at most a block's, sixteen at a time: up to 15
// more are read and written after them, which the caller has room for.
void copy_run(char* out, const char* in, std::size_t length) {
  std::memcpy(out, in, 16);
  for (std::size_t done = 16; done < length; done += 16) std::memcpy(out + done, in + done, 16);
}

// Decodes the plain bytes and short escapes of blocks from `at` on, as long
// as kBlockRoom bytes remain, and leaves `at` at the first byte that it
// does not read itself: the closing quote, a control, a byte beyond ASCII,
// a \u escape, an unknown one, or a backslash that ends a block. A JSON
// body inside a message has an escape every few bytes; they are found in
// the block's flags rather than by reading again from each.
char* decode_blocks(std::string_view text, std::size_t& at, char* out) {
  while (text.size() - at >= kBlockRoom) {
    const char* const in = text.data() + at;
    std::uint64_t stops = block_stops(in);
    std::size_t from = 0; // the block's first byte not yet written
    while (stops != 0) {
      const auto stop = static_cast<std::size_t>(std::countr_zero(stops));
      copy_run(out, in + from, stop - from);
      out += stop - from;
      const char meaning = stop + 1 < kBlock && in[stop] == '\\'
                               ? kShortEscapes[static_cast<unsigned char>(in[stop + 1])]
                               : '\0';
      if (meaning == '\0') {
        at += stop;
        return out;
      }
      *out++ = meaning;
      from = stop + 2;
      // The escaped byte is no stop of its own.
      stops &= ~(std::uint64_t{3} << stop);
    }
    copy_run(out, in + from, kBlock - from);
    out += kBlock - from;
    at += kBlock;
  }
  return out;
}

// Decodes the string whose first byte after its opening quote is at `at`
// into `out` as the library's reading would, up to its closing quote, where
// `at` is left; gives the length written, or none for a string the library
// refuses (a control byte, an unknown escape, ill-formed UTF-8, no closing
// quote). `out` has room for the string as it is written in the text and
// 16 bytes more, as no escape is shorter than what it writes and plain
// bytes are copied by whole words, up to 16 bytes past the last one.
std::optional<std::size_t> decode_string_at(std::string_view text, std::size_t& at, char* out) {
  char* const start = out;
  for (;;) {
    if (text.size() - at >= kBlockRoom) {
      out = decode_blocks(text, at, out);
      if (text.size() - at < kBlockRoom) continue;
    } else if (text.size() - at >= 8) {
      // Near the end, plain bytes are copied eight at a time; the bytes
      // after the first one to read are copied too, and written over as it
      // is read.
      std::memcpy(out, text.data() + at, 8);
      const std::size_t plain = before_first(bytes_to_read(eight_bytes(text.data() + at)));
      out += plain;
      at += plain;
      if (plain == 8) continue;
    } else if (at == text.size()) {
      return std::nullopt;
    } else if (kPlainBytes[static_cast<unsigned char>(text[at])]) {
      *out++ = text[at++];
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') return static_cast<std::size_t>(out - start);
    if (c == '\\') {
      if (!read_escape(text, at, out)) return std::nullopt;
    } else if (c < 0x20) {
      return std::nullopt;
    } else {
      const auto sequence = utf8_sequence_at(text, at);
      if (!sequence.valid) return std::nullopt;
      out = std::copy_n(text.data() + at, sequence.length, out);
      at += sequence.length;
    }
  }
}

// Reads texts of objects, lists, strings, true, false, null and integers,
// which most messages are, in one pass of its own; gives none for any other
// text (a fraction or an exponent, an integer past the library's types, a
// byte order mark, anything out of place, nesting past `depth_limit`),
// which the library then reads. What it gives is the library's value: a
// later member of the same name replaces an earlier one, an integer from 0
// up is unsigned and a negative one signed.
class PlainReader {
public:
  PlainReader(std::string_view text, std::size_t depth_limit)
      : text_(text), depth_limit_(depth_limit) {}

  std::optional<Json> read() {
    Json root;
    std::vector<Json*> open; // the lists and objects being filled, innermost last
    Json* slot = &root;      // where the next value goes
    for (;;) {
      skip_blanks();
      if (at_ == text_.size()) return std::nullopt;
      const char c = text_[at_];
      if (c == '{' || c == '[') {
        if (open.size() >= depth_limit_) return std::nullopt;
        *slot = c == '{' ? Json::object() : Json::array();
        open.push_back(slot);
        ++at_;
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == (c == '{' ? '}' : ']')) {
          ++at_;
          open.pop_back();
        } else {
          slot = next_slot(*open.back());
          if (slot == nullptr) return std::nullopt;
          continue;
        }
      } else if (!read_scalar(*slot)) {
        return std::nullopt;
      }
      // After a value: the next one in its list or object, or the end of
      // one or more of them, or of the text.
      for (;;) {
        skip_blanks();
        if (open.empty()) {
          if (at_ != text_.size()) return std::nullopt;
          return root;
        }
        if (at_ == text_.size()) return std::nullopt;
        Json& container = *open.back();
        if (text_[at_] == (container.is_object() ? '}' : ']')) {
          ++at_;
          open.pop_back();
          continue;
        }
        if (text_[at_] != ',') return std::nullopt;
        ++at_;
        skip_blanks();
        slot = next_slot(container);
        if (slot == nullptr) return std::nullopt;
        break;
      }
    }
  }

private:
  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // The place of the next value in a list, or of the next member, after its
  // name and colon, in an object; none when the name is not there.
  Json* next_slot(Json& container) {
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
      items.emplace_back();
      return &items.back();
    }
    std::string name;
    if (at_ == text_.size() || text_[at_] != '"' || !read_string(name)) return nullptr;
    skip_blanks();
    if (at_ == text_.size() || text_[at_] != ':') return nullptr;
    ++at_;
    return &container.get_ref<Json::object_t&>()[std::move(name)];
  }

  // The string whose opening quote is at at_. It is decoded as its end is
  // looked for, into a buffer made once for the text and left uninitialised,
  // then copied out at its length: finding the end first would read an
  // escaped body twice.
  bool read_string(std::string& out) {
    if (!scratch_) scratch_ = std::make_unique_for_overwrite<char[]>(text_.size() + 16);
    std::size_t at = at_ + 1;
    const auto length = decode_string_at(text_, at, scratch_.get());
    if (!length) return false;
    out.assign(scratch_.get(), *length);
    at_ = at + 1;
    return true;
  }

  bool read_literal(std::string_view literal) {
    if (text_.substr(at_, literal.size()) != literal) return false;
    at_ += literal.size();
    return true;
  }

  bool read_scalar(Json& out) {
    switch (text_[at_]) {
    case '"': {
      std::string text;
      if (!read_string(text)) return false;
      out = std::move(text);
      return true;
    }
    case 't': out = true; return read_literal("true");
    case 'f': out = false; return read_literal("false");
    case 'n': out = nullptr; return read_literal("null");
    default: return read_integer(out);
    }
  }

  // "-"? then "0" or a digit from 1 on and more digits. A fraction, an
  // exponent or a digit after a leading 0 is no separator or closer, so the
  // text is left to the library when one follows.
  bool read_integer(Json& out) {
    const bool negative = text_[at_] == '-';
    if (negative) ++at_;
    if (at_ == text_.size() || !is_digit(text_[at_])) return false;
    std::uint64_t magnitude = 0;
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (at_ < text_.size() && is_digit(text_[at_])) {
        const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
        ++at_;
      }
    }
    if (!negative) {
      out = static_cast<Json::number_unsigned_t>(magnitude);
      return true;
    }
    constexpr auto kMostNegative = std::uint64_t{1} << 63;
    if (magnitude > kMostNegative) return false;
    out = magnitude == kMostNegative ? INT64_MIN : -static_cast<Json::number_integer_t>(magnitude);
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t depth_limit_;
  std::size_t at_ = 0;
  std::unique_ptr<char[]> scratch_;
};

// Whether the string that ended before `at` is an object's key.
bool followed_by_colon(std::string_view text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
    ++at;
  }
  return at < text.size() && text[at] == ':';
}

// A string value taken out of the text: the how-manieth string value it is.
struct TakenString {
  std::size_t ordinal;
  std::string text;
};

// Builds the value from the library's reading of the text with the long
// strings emptied, putting each taken string back in its place. Values are
// placed as the library's own builder places them: a later member of the
// same name replaces an earlier one.
class Builder {
public:
  explicit Builder(std::vector<TakenString> taken) : taken_(std::move(taken)) {}

  Json take() { return std::move(root_); }

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(Json::number_integer_t value) { return place(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return place(value); }
  bool string(std::string& value) {
    if (next_ < taken_.size() && taken_[next_].ordinal == strings_) {
      value = std::move(taken_[next_++].text);
    }
    ++strings_;
    return place(std::move(value));
  }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    open_.push_back(place_at(Json::object()));
    return true;
  }
  bool key(std::string& name) {
    member_ = &open_.back()->get_ref<Json::object_t&>()[std::move(name)];
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back(place_at(Json::array()));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

private:
  template <class Value> bool place(Value&& value) {
    place_at(Json(std::forward<Value>(value)));
    return true;
  }

  Json* place_at(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  std::vector<TakenString> taken_;
  std::size_t next_ = 0;    // the next taken string to put back
  std::size_t strings_ = 0; // string values met so far
  Json root_;
  std::vector<Json*> open_; // the lists and objects being filled, innermost last
  Json* member_ = nullptr;  // where the object's next member goes
};

// Counts lists and objects byte by byte outside strings; a closer with
// nothing open is passed over.
struct NestingCount {
  std::size_t depth = 0;
  std::size_t deepest = 0;

  void see(char c) {
    if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
};

Unexpected<Error> refused(JsonRefusal refusal, std::string text) {
  return fail(std::move(text), static_cast<int>(refusal));
}

std::string too_deep_text(std::size_t depth_limit) {
  return "nested more than " + std::to_string(depth_limit) + " levels deep";
}

} // namespace

std::size_t json_string_end(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    if (text.size() - at >= 8) {
      const std::size_t plain = before_first(quotes_and_backslashes(eight_bytes(text.data() + at)));
      at += plain;
      if (plain == 8) continue;
    } else if (text[at] != '"' && text[at] != '\\') {
      ++at;
      continue;
    }
    if (text[at] == '"') return at;
    at += 2; // the escaped byte cannot end the string
  }
  return text.size();
}

std::size_t json_nesting_depth(std::string_view text, std::size_t stop_after) {
  NestingCount nesting;
  for (std::size_t at = 0; at < text.size() && nesting.deepest <= stop_after; ++at) {
    if (text[at] == '"') {
      at = json_string_end(text, at + 1);
    } else {
      nesting.see(text[at]);
    }
  }
  return nesting.deepest;
}

std::optional<nlohmann::json> detail::read_plain_json(std::string_view text,
                                                      std::size_t depth_limit) {
  return PlainReader(text, depth_limit).read();
}

Result<Json> read_json(std::string_view text, std::size_t depth_limit) {
  if (auto plain = detail::read_plain_json(text, depth_limit)) return std::move(*plain);
  // One pass counts the nesting and finds the strings, which end where the
  // library's reading ends them in any text it reads as far as them. A long
  // string value is decoded here; one the library would refuse makes the
  // whole text no JSON, since the library stops there or before. The other
  // strings it reads itself.
  NestingCount nesting;
  bool not_json = false;
  std::vector<TakenString> taken;
  std::string rest; // the text with the taken strings emptied
  std::size_t copied = 0;
  std::size_t values = 0;
  std::unique_ptr<char[]> scratch;
  for (std::size_t at = 0; at < text.size() && nesting.deepest <= depth_limit; ++at) {
    if (text[at] != '"') {
      nesting.see(text[at]);
      continue;
    }
    const std::size_t open = at;
    // A string that ends within its first bytes is short: the library reads it.
    const auto head = text.substr(0, std::min(text.size(), open + 1 + kLongJsonString));
    at = json_string_end(head, open + 1);
    if (at < head.size() || not_json) {
      if (at == head.size()) at = json_string_end(text, open + 1);
      if (at < text.size() && !followed_by_colon(text, at + 1)) ++values;
      continue;
    }
    // A long one is decoded as its end is looked for, in one pass, into a
    // buffer made once for the text and left uninitialised, then copied out
    // at its length: a fresh buffer the size of a body, grown or zeroed, would
    // cost more in page faults than a copy does.
    if (!scratch) scratch = std::make_unique_for_overwrite<char[]>(text.size() - open + 16);
    at = open + 1;
    const auto length = decode_string_at(text, at, scratch.get());
    // The nesting is still counted to the end: a text too deep is refused
    // for that, whatever else it holds.
    if (!length) {
      not_json = true;
      at = json_string_end(text, open + 1);
      continue;
    }
    // A long key is left to the library too.
    if (followed_by_colon(text, at + 1)) continue;
    taken.push_back({values++, std::string(scratch.get(), *length)});
    rest.append(text.substr(copied, open + 1 - copied));
    copied = at;
  }
  if (nesting.deepest > depth_limit) {
    return refused(JsonRefusal::too_deep, too_deep_text(depth_limit));
  }
  const auto not_a_value = [] { return refused(JsonRefusal::not_json, "not JSON"); };
  if (not_json) return not_a_value();
  if (taken.empty()) {
    auto value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return not_a_value();
    return value;
  }
  rest.append(text.substr(copied));
  Builder builder(std::move(taken));
  if (!Json::sax_parse(rest, &builder)) return not_a_value();
  return builder.take();
}

Result<Json> read_received_json(std::string_view text) { return read_json(text, kJsonDepthLimit); }

Result<nlohmann::ordered_json> read_received_ordered_json(std::string_view text) {
  if (json_nesting_depth(text, kJsonDepthLimit) > kJsonDepthLimit) {
    return refused(JsonRefusal::too_deep, too_deep_text(kJsonDepthLimit));
  }
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return refused(JsonRefusal::not_json, e.what());
  }
}

} // namespace quorvell
