#pragma once
// Decoding of response bodies to UTF-8 text, by the labels and decoders of the
// WHATWG Encoding Standard. Decoding never fails: what a decoder cannot read
// becomes U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvell {

enum class Encoding : std::uint8_t {
  utf_8,
  ibm866,
  iso_8859_2,
  iso_8859_3,
  iso_8859_4,
  iso_8859_5,
  iso_8859_6,
  iso_8859_7,
  iso_8859_8,
  iso_8859_8_i,
  iso_8859_10,
  iso_8859_13,
  iso_8859_14,
  iso_8859_15,
  iso_8859_16,
  koi8_r,
  koi8_u,
  macintosh,
  windows_874,
  windows_1250,
  windows_1251,
  windows_1252,
  windows_1253,
  windows_1254,
  windows_1255,
  windows_1256,
  windows_1257,
  windows_1258,
  x_mac_cyrillic,
  gbk,
  gb18030,
  big5,
  euc_jp,
  iso_2022_jp,
  shift_jis,
  euc_kr,
  replacement,
  utf_16be,
  utf_16le,
  x_user_defined,
};

// The encoding a label names: ASCII white space around it is ignored, and
// letter case too. Unknown labels give nothing.
std::optional<Encoding> encoding_for_label(std::string_view label);

// The value of the "charset" parameter of a Content-Type value, when the value
// parses as a media type ("type/subtype", then "; name=value" parameters whose
// values are tokens or quoted strings) and has one.
std::optional<std::string> charset_parameter(std::string_view content_type);

// The encoding of a body with this Content-Type value (none: no header). UTF-8
// unless the value is readable text, parses, and names a known charset.
Encoding encoding_for_content_type(std::optional<std::string_view> content_type);

// Decodes a body. A byte-order mark at its start (EF BB BF, FF FE, FE FF)
// chooses UTF-8, UTF-16LE or UTF-16BE over the given encoding and is dropped.
std::string decode_text(std::string_view bytes, Encoding encoding);

// The same for a body that is no longer needed as bytes, when the text may
// take at most max_bytes: nothing when it would take more, found without
// building the whole text. A body that is already well-formed UTF-8 becomes
// the text in its own buffer, without a copy.
std::optional<std::string> decode_text(std::string bytes, Encoding encoding, std::size_t max_bytes);

// UTF-8 to UTF-8 with every ill-formed sequence replaced by U+FFFD, as the
// standard's UTF-8 decoder does; a byte-order mark is kept.
std::string decode_utf8(std::string_view bytes);

} // namespace quorvell
