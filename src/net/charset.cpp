#include "net/charset.hpp"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>

#include "net/http_token.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace detail {
namespace {

struct LabelEntry {
  std::string_view label;
  Encoding encoding;
};

struct SingleByteIndex {
  Encoding encoding;
  const std::uint16_t* high_half; // code points of the bytes 0x80 to 0xFF
};

#include "net/charset_tables.inc"

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Each decoder stops early, with more than `limit` bytes, once its text
// passes `limit`: the caller then refuses the text without building it whole.
std::string decode_utf16(std::string_view bytes, bool big_endian, std::size_t limit) {
  std::string out;
  out.reserve(std::min(bytes.size(), limit));
  std::optional<std::uint32_t> lead_surrogate;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    if (out.size() > limit) return out;
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    const std::uint32_t unit = big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (lead_surrogate) {
      const auto lead = *lead_surrogate;
      lead_surrogate.reset();
      if (unit >= 0xdc00 && unit <= 0xdfff) {
        append_code_point(out, 0x10000 + ((lead - 0xd800) << 10) + (unit - 0xdc00));
        continue;
      }
      // The lead stands alone; the unit after it is read on its own.
      out += kReplacement;
    }
    if (unit >= 0xd800 && unit <= 0xdbff) {
      lead_surrogate = unit;
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      out += kReplacement;
    } else {
      append_code_point(out, unit);
    }
  }
  // A lead surrogate or a lone byte at the end is one error.
  if (lead_surrogate || i < bytes.size()) out += kReplacement;
  return out;
}

std::string decode_single_byte(std::string_view bytes, const std::uint16_t* high_half,
                               std::size_t limit) {
  std::string out;
  out.reserve(std::min(bytes.size(), limit));
  for (unsigned char b : bytes) {
    if (out.size() > limit) return out;
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      append_code_point(out, high_half[b - 0x80]);
    }
  }
  return out;
}

std::string decode_x_user_defined(std::string_view bytes, std::size_t limit) {
  std::string out;
  for (unsigned char b : bytes) {
    if (out.size() > limit) return out;
    append_code_point(out, b < 0x80 ? b : 0xf780 + b - 0x80);
  }
  return out;
}

struct IconvClose {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvClose>;

// glibc's converter closest to each legacy decoder of the standard: the
// Windows code pages where the standard follows them.
const char* iconv_name(Encoding encoding) {
  switch (encoding) {
  case Encoding::gbk:
  case Encoding::gb18030: return "GB18030";
  case Encoding::big5: return "BIG5-HKSCS";
  case Encoding::euc_jp: return "EUC-JP-MS";
  case Encoding::iso_2022_jp: return "ISO-2022-JP-3";
  case Encoding::shift_jis: return "CP932";
  case Encoding::euc_kr: return "CP949";
  default: return nullptr;
  }
}

// Decodes a legacy multi-byte encoding with iconv. A sequence it refuses
// becomes U+FFFD and decoding goes on with the next byte; a sequence cut off
// at the end becomes one U+FFFD. The one-byte euro sign 0x80 of GBK and
// gb18030 is the standard's own, which glibc lacks.
std::string decode_utf8_within(std::string_view in, std::size_t limit);

std::string decode_with_iconv(std::string_view bytes, const char* name, bool euro_0x80,
                              std::size_t limit) {
  IconvHandle cd(iconv_open("UTF-8", name));
  if (cd.get() == reinterpret_cast<void*>(-1)) {
    static_cast<void>(cd.release());
    return decode_utf8_within(bytes, limit); // Not expected with glibc; keeps decoding total.
  }
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[16384];
  while (in_left > 0) {
    if (out.size() > limit) return out;
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const auto rc = iconv(static_cast<iconv_t>(cd.get()), &in, &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    out += euro_0x80 && *in == '\x80' ? "\xE2\x82\xAC" : kReplacement;
    if (errno == EINVAL) break;
    ++in;
    --in_left;
  }
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  return out;
}

std::string decode_utf8_within(std::string_view in, std::size_t limit) {
  std::string out;
  out.reserve(std::min(in.size(), limit));
  std::size_t i = 0;
  while (i < in.size()) {
    // Runs of ASCII are copied as they are, up to just past the limit.
    std::size_t ascii_end = i;
    while (ascii_end < in.size() && static_cast<unsigned char>(in[ascii_end]) < 0x80) ++ascii_end;
    const std::size_t room = limit - std::min(limit, out.size());
    if (ascii_end - i > room) {
      out.append(in.substr(i, room + 1));
      return out;
    }
    out.append(in.substr(i, ascii_end - i));
    i = ascii_end;
    if (i == in.size()) break;

    // An ill-formed sequence becomes one U+FFFD; the byte that ended it is
    // read again on its own.
    const auto sequence = utf8_sequence_at(in, i);
    if (sequence.valid) {
      out.append(in.substr(i, sequence.length));
    } else {
      out += kReplacement;
    }
    i += sequence.length;
  }
  return out;
}

// The decoding after the byte-order mark was dealt with.
std::string decode_within(std::string_view bytes, Encoding encoding, std::size_t limit) {
  switch (encoding) {
  case Encoding::utf_8: return decode_utf8_within(bytes, limit);
  case Encoding::utf_16le: return decode_utf16(bytes, false, limit);
  case Encoding::utf_16be: return decode_utf16(bytes, true, limit);
  case Encoding::replacement: return bytes.empty() ? "" : std::string(kReplacement);
  case Encoding::x_user_defined: return decode_x_user_defined(bytes, limit);
  default: break;
  }
  if (const char* name = iconv_name(encoding)) {
    const bool gb = encoding == Encoding::gbk || encoding == Encoding::gb18030;
    return decode_with_iconv(bytes, name, gb, limit);
  }
  for (const auto& index : kSingleByte) {
    if (index.encoding == encoding) return decode_single_byte(bytes, index.high_half, limit);
  }
  return decode_utf8_within(bytes, limit);
}

// How many bytes of byte-order mark begin `bytes`, and the encoding it chooses.
std::size_t take_byte_order_mark(std::string_view bytes, Encoding& encoding) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = Encoding::utf_8;
    return 3;
  }
  if (bytes.substr(0, 2) == "\xFF\xFE") {
    encoding = Encoding::utf_16le;
    return 2;
  }
  if (bytes.substr(0, 2) == "\xFE\xFF") {
    encoding = Encoding::utf_16be;
    return 2;
  }
  return 0;
}

} // namespace
} // namespace detail

std::string decode_utf8(std::string_view in) {
  return detail::decode_utf8_within(in, std::string::npos);
}

std::optional<Encoding> encoding_for_label(std::string_view label) {
  while (!label.empty() && detail::is_ascii_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && detail::is_ascii_whitespace(label.back())) label.remove_suffix(1);
  const std::string lower = ascii_lower(label);
  const auto* begin = std::begin(detail::kLabels);
  const auto* end = std::end(detail::kLabels);
  const auto* it = std::lower_bound(begin, end, lower, [](const auto& entry, const auto& key) {
    return entry.label < std::string_view(key);
  });
  if (it == end || it->label != lower) return std::nullopt;
  return it->encoding;
}

std::optional<std::string> charset_parameter(std::string_view value) {
  using detail::is_token_char;
  auto is_ows = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t p = 0;
  const std::size_t n = value.size();
  auto skip_ows = [&] {
    while (p < n && is_ows(value[p])) ++p;
  };
  auto token = [&] {
    const auto start = p;
    while (p < n && is_token_char(value[p])) ++p;
    return value.substr(start, p - start);
  };

  skip_ows();
  if (token().empty() || p >= n || value[p] != '/') return std::nullopt;
  ++p;
  if (token().empty()) return std::nullopt;

  std::optional<std::string> charset;
  while (true) {
    skip_ows();
    if (p >= n) return charset;
    if (value[p] != ';') return std::nullopt;
    ++p;
    skip_ows();
    if (p >= n || value[p] == ';') continue; // An empty parameter is passed over.
    const auto name = token();
    if (name.empty() || p >= n || value[p] != '=') return std::nullopt;
    ++p;
    std::string param_value;
    if (p < n && value[p] == '"') {
      ++p;
      bool closed = false;
      while (p < n) {
        const char c = value[p++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && p < n) {
          param_value += value[p++];
        } else {
          param_value += c;
        }
      }
      if (!closed) return std::nullopt;
    } else {
      param_value = token();
      if (param_value.empty()) return std::nullopt;
    }
    if (ascii_iequals(name, "charset") && !charset) charset = std::move(param_value);
  }
}

Encoding encoding_for_content_type(std::optional<std::string_view> content_type) {
  if (!content_type) return Encoding::utf_8;
  for (unsigned char c : *content_type) {
    if (c != '\t' && (c < 32 || c > 126)) return Encoding::utf_8;
  }
  const auto charset = charset_parameter(*content_type);
  if (!charset) return Encoding::utf_8;
  return encoding_for_label(*charset).value_or(Encoding::utf_8);
}

std::string decode_text(std::string_view bytes, Encoding encoding) {
  bytes.remove_prefix(detail::take_byte_order_mark(bytes, encoding));
  return detail::decode_within(bytes, encoding, std::string::npos);
}

std::optional<std::string> decode_text(std::string bytes, Encoding encoding,
                                       std::size_t max_bytes) {
  const auto mark = detail::take_byte_order_mark(bytes, encoding);
  const std::string_view rest = std::string_view(bytes).substr(mark);
  if (encoding == Encoding::utf_8 && is_utf8(rest)) {
    // Already the text it decodes to: the buffer is kept, not copied.
    if (rest.size() > max_bytes) return std::nullopt;
    bytes.erase(0, mark);
    return bytes;
  }
  auto text = detail::decode_within(rest, encoding, max_bytes);
  if (text.size() > max_bytes) return std::nullopt;
  return text;
}

} // namespace quorvell
