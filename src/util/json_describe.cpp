/*
 * Turns a JSON value into the short phrase that argument errors use to name what they met: each
 * kind gets a name, and scalars add their value, in backquotes or, for strings, escaped double
 * quotes. invalid_type_detail wraps that phrase with the expected kind; lists and maps name only
 * their kind.
 */
#include "util/json_describe.hpp"

#include <charconv>
#include <cmath>

namespace quorvell {
namespace {

// NaN and the infinities are named in words; any other double takes to_chars' shortest form, so 5
// becomes "5.0" and 1e300 keeps its exponent as written.
std::string describe_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string text(buf, ec == std::errc{} ? end : buf);
  // A float that happens to be whole still reads as a float: "5.0", not "5".
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// Double quotes with backslash escapes, as a debug print of a text would give.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\0': out += "\\0"; break;
    default:
      if (c < 0x20 || c == 0x7f) {
        static const char* hex = "0123456789abcdef";
        out += "\\u{";
        if (c >= 0x10) out += hex[c >> 4];
        out += hex[c & 0xf];
        out += "}";
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

} // namespace

std::string describe_json_value(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
  case T::null: return "null";
  case T::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
  case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
  case T::number_float: return "floating point `" + describe_float(value.get<double>()) + "`";
  case T::string: return "string " + quote(value.get_ref<const std::string&>());
  case T::array: return "sequence";
  case T::object: return "map";
  case T::binary: return "byte array";
  case T::discarded: return "unit value";
  }
  // Reached only when the type matches none of the cases above.
  return "unit value";
}

std::string invalid_type_detail(const nlohmann::json& value, const std::string& expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

} // namespace quorvell
