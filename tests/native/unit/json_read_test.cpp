// The JSON reader against the JSON library's own reading: the same texts
// accepted, with the same values, and the same refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"

namespace quorvell {
namespace {

using nlohmann::json;

// A value written with the kind of each number: unsigned, signed or
// floating point.
std::string typed(const json& value) {
  std::string out;
  switch (value.type()) {
  case json::value_t::object:
    out = "{";
    for (const auto& [name, member] : value.items())
      out += json(name).dump() + ":" + typed(member) + ",";
    return out + "}";
  case json::value_t::array:
    out = "[";
    for (const auto& item : value) out += typed(item) + ",";
    return out + "]";
  case json::value_t::number_unsigned: return "u" + value.dump();
  case json::value_t::number_integer: return "i" + value.dump();
  case json::value_t::number_float: return "f" + value.dump();
  default: return value.dump();
  }
}

// What a reading came to, in a form that tells the kinds of numbers apart
// and shows the order of an object's members.
std::string outcome(const std::optional<json>& value) {
  return value ? "value " + typed(*value) : "refused";
}

std::string library_reading(const std::string& text) {
  auto value = json::parse(text, nullptr, false);
  return outcome(value.is_discarded() ? std::nullopt : std::optional<json>(std::move(value)));
}

std::string our_reading(const std::string& text) {
  auto value = read_json(text);
  return outcome(value ? std::optional<json>(std::move(*value)) : std::nullopt);
}

struct StringCase {
  const char* name;
  std::string raw; // between the quotes, as it stands in the text
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

// Texts that hold the string as values long enough to be read here, and as
// a key, which the library reads itself; `pad` moves the string's bytes
// against the eight-byte steps of the reading near a text's end.
std::vector<std::string> texts_holding(const std::string& raw, std::size_t pad) {
  const std::string value = std::string(kLongJsonString + pad, 'x') + raw;
  const std::string quoted = "\"" + value + "\"";
  return {
      quoted,
      "[1,\"short\"," + quoted + ",\"\"," + quoted + ",{\"k\":" + quoted + "},null]",
      R"({"a":)" + quoted + R"(,"a":"again","b":{"c":)" + quoted + R"(,"d":[2.5,true]}})",
      "\xEF\xBB\xBF[" + quoted + "]",
      "{" + quoted + " \n\t: " + quoted + "}",
      "[" + quoted + "] x",
  };
}

class LongStrings : public testing::TestWithParam<StringCase> {};

TEST_P(LongStrings, ReadAsTheLibraryReadsThem) {
  for (std::size_t pad = 0; pad < 9; ++pad) {
    for (const auto& text : texts_holding(GetParam().raw, pad)) {
      EXPECT_EQ(our_reading(text), library_reading(text)) << "pad " << pad << ": " << text;
    }
  }
}

// Long enough that the string is read in blocks of 64 bytes: each case's
// bytes at every place in a block, and across the end of one.
TEST_P(LongStrings, ReadAsTheLibraryReadsThemInBlocks) {
  for (std::size_t pad = 0; pad < 80; ++pad) {
    std::string value = std::string(pad, 'x');
    value += GetParam().raw;
    value += std::string(200, 'y');
    std::string twice = "[\"";
    twice += value;
    twice += "\\n";
    twice += value;
    twice += "\",1]";
    for (const auto& text : {"\"" + value + "\"", twice}) {
      EXPECT_EQ(our_reading(text), library_reading(text)) << "pad " << pad << ": " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Json, LongStrings,
    testing::Values(
        StringCase{"plain", "hello, world"}, StringCase{"nothing_more", ""},
        StringCase{"short_escapes", R"(\"\\\/\b\f\n\r\t)"},
        StringCase{"escaped_json", R"({\"id\":1,\"name\":\"a \\\"b\\\"\"})"},
        StringCase{"ends_in_an_escaped_backslash", R"(a\\)"},
        StringCase{
            "escapes_longer_than_a_block",
            R"(\n\"\\\"\t\"\"\\\\\"\n\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\/\/\b\f\r)"},
        StringCase{"unicode_escapes", R"(\u0041\u00e9\u20AC\uFFFF\u0000)"},
        StringCase{"surrogate_pair", R"(\ud83d\ude00\uD83D\uDE00)"},
        StringCase{"utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\x7F"},
        StringCase{"unknown_escape", R"(\x41)"}, StringCase{"short_unicode_escape", R"(\u12)"},
        StringCase{"unicode_escape_not_hex", R"(\u12G4)"},
        StringCase{"lone_high_surrogate", R"(\ud800)"},
        StringCase{"high_surrogate_then_text", R"(\ud800abcdef)"},
        StringCase{"high_surrogate_then_no_low", R"(\ud800\u0041)"},
        StringCase{"lone_low_surrogate", R"(\udc00)"}, StringCase{"control_byte", "a\x01z"},
        StringCase{"line_feed", "a\nz"}, StringCase{"stray_continuation", "a\x80z"},
        StringCase{"overlong", "\xC0\xAF"}, StringCase{"encoded_surrogate", "\xED\xA0\x80"},
        StringCase{"past_the_last_code_point", "\xF4\x90\x80\x80"},
        StringCase{"cut_short", "\xE2\x82"}, StringCase{"not_utf8_at_all", "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadJson, ReadsTextsWithoutLongStringsAsTheLibraryDoes) {
  for (const std::string text :
       {"", " ", "1", "-0", "1e400", "18446744073709551615", "-9223372036854775809", "[1,]",
        R"({"a":1,"a":2})", R"({"a":[1,{"b":null}]})", R"(["\ud800"])", "nul", "[1] [2]",
        "\"unclosed"}) {
    EXPECT_EQ(our_reading(text), library_reading(text)) << text;
  }
}

// Texts changed a byte at a time, read as the library reads them, and each
// seed itself read in the one pass for plain texts.
TEST(ReadJson, ReadsChangedTextsAsTheLibraryDoes) {
  const std::vector<std::string> seeds = {
      R"({"cmd":"handle_api_request","args":{"req":{"method":"GET","url":"http://h/x","headers":{"Accept":"*/*"},"body":null}}})",
      R"([0,-0,12,-34,18446744073709551615,-9223372036854775808,true,false,null,"a\"\\\/\b\f\n\r\t\u00e9"])",
      " { \"a\" : [ { } , [ ] , \"\" ] , \"a\" : { \"b\" :\t\n\r1 } } ",
      "[\"caf\xC3\xA9 \xE2\x82\xAC\",\"\\ud83d\\ude00\",{\"\\u0000k\":\"v\"}]",
  };
  const std::string changes = "{}[]\":,\\ -+.0129eEtrufalsn/\t\n\x01\x7f\x80\xC3\xFF";
  for (const auto& seed : seeds) {
    EXPECT_TRUE(detail::read_plain_json(seed, SIZE_MAX)) << seed;
    EXPECT_EQ(our_reading(seed), library_reading(seed)) << seed;
    for (std::size_t at = 0; at <= seed.size(); ++at) {
      std::vector<std::string> texts;
      if (at < seed.size()) texts.push_back(seed.substr(0, at) + seed.substr(at + 1));
      for (const char c : changes) {
        texts.push_back(seed.substr(0, at) + c + seed.substr(at));
        if (at < seed.size()) texts.push_back(seed.substr(0, at) + c + seed.substr(at + 1));
      }
      for (const auto& text : texts) EXPECT_EQ(our_reading(text), library_reading(text)) << text;
    }
  }
  // Integers past the library's types, fractions and exponents are left to it.
  for (const std::string text :
       {"18446744073709551616", "-9223372036854775809", "1.5", "1e2", "[-1E-2]", "{\"a\":0.0}"}) {
    EXPECT_FALSE(detail::read_plain_json(text, SIZE_MAX)) << text;
    EXPECT_EQ(our_reading(text), library_reading(text)) << text;
  }
}

TEST(ReadJson, AnUnclosedLongStringIsNoJson) {
  const std::string text = "[\"" + std::string(4 * kLongJsonString, 'x');
  EXPECT_EQ(our_reading(text), "refused");
  EXPECT_EQ(read_json(text).error().code, static_cast<int>(JsonRefusal::not_json));
}

// The depth is judged before anything else: a text too deep is refused for
// that even where a string in it, or its very form, is not JSON.
TEST(ReadJson, RefusesATextTooDeepForItsDepthFirst) {
  const std::string bad_long = "\"" + std::string(kLongJsonString, 'x') + "\x01\"";
  for (const std::string& before : {std::string("["), "[" + bad_long + ",", std::string("[1,,")}) {
    const auto deep = read_json(before + std::string(600, '['), 512);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().code, static_cast<int>(JsonRefusal::too_deep)) << before;
  }
  const std::string at_limit = std::string(512, '[') + bad_long + std::string(512, ']');
  const auto refused = read_json(at_limit, 512);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, static_cast<int>(JsonRefusal::not_json));
  const std::string good_long = "\"" + std::string(kLongJsonString, 'x') + "\"";
  const auto read = read_json(std::string(512, '[') + good_long + std::string(512, ']'), 512);
  ASSERT_TRUE(read);
  EXPECT_EQ(json_nesting_depth(read->dump()), 512u);
}

// Received JSON is refused past the one limit, in both forms, and the
// ordered form keeps the members in the order they came.
TEST(ReadReceivedJson, RefusesPastTheLimitAndKeepsTheOrderItIsAskedTo) {
  const auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(read_received_json(nested(kJsonDepthLimit)));
  EXPECT_TRUE(read_received_ordered_json(nested(kJsonDepthLimit)));
  for (const std::size_t levels : {kJsonDepthLimit + 1, std::size_t{80'000}}) {
    for (const auto& error : {read_received_json(nested(levels)).error(),
                              read_received_ordered_json(nested(levels)).error()}) {
      EXPECT_EQ(error.code, static_cast<int>(JsonRefusal::too_deep));
      EXPECT_EQ(error.message,
                "nested more than " + std::to_string(kJsonDepthLimit) + " levels deep");
    }
  }
  const auto ordered = read_received_ordered_json(R"({"z":1,"a":{"y":2,"b":3}})");
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->dump(), R"({"z":1,"a":{"y":2,"b":3}})");
  const auto not_json = read_received_ordered_json("{\"a\":");
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error().code, static_cast<int>(JsonRefusal::not_json));
  EXPECT_NE(not_json.error().message.find("parse error"), std::string::npos);
}

} // namespace
} // namespace quorvell
