// The JSON string writer against the JSON library's own output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace {

// One parameter of the JsonText suite; its name becomes the test's suffix through the lambda
// passed to the instantiation.
struct TextCase {
  const char* name;
  std::string text;
};

// The expected text is the library's compact dump with ensure_ascii off, so multi-byte UTF-8 stays
// as raw bytes, and with the replace handler, so invalid bytes come out as U+FFFD instead of
// throwing.
std::string library_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class JsonText : public testing::TestWithParam<TextCase> {};

// One expectation checks both writers: append_json_string must keep the "[" already there and add
// after it, and json_string_in_place must put the quoted text between the given prefix and suffix.
TEST_P(JsonText, IsWrittenAsTheLibraryWritesIt) {
  const auto& text = GetParam().text;
  const auto expected = library_text(text);
  std::string appended = "[";
  append_json_string(appended, text);
  EXPECT_EQ(appended, "[" + expected);
  EXPECT_EQ(json_string_in_place(text, "{\"a\":", "}"), "{\"a\":" + expected + "}");
}

// The text is read eight bytes at a time: each case at every place in a word.
TEST_P(JsonText, IsWrittenAsTheLibraryWritesItAtEveryPlace) {
  // pad runs from 0 to 8, which moves each copy of the case through every offset of an eight-byte
  // word and changes where the whole text ends within one.
  for (std::size_t pad = 0; pad < 9; ++pad) {
    const auto text = std::string(pad, 'x') + GetParam().text + std::string(17, 'y') +
                      GetParam().text + std::string(pad, 'z');
    const auto expected = library_text(text);
    std::string appended = "[";
    append_json_string(appended, text);
    EXPECT_EQ(appended, "[" + expected) << "pad " << pad;
    EXPECT_EQ(json_string_in_place(text, "{\"a\":", "}"), "{\"a\":" + expected + "}")
        << "pad " << pad;
    // The size is compared only for valid UTF-8, because otherwise the expected text carries
    // replacement characters.
    if (is_utf8(text)) {
      EXPECT_EQ(json_string_size(text), expected.size()) << "pad " << pad;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonText,
    testing::Values(TextCase{"empty", ""}, TextCase{"plain", "hello"},
                    TextCase{"short_escapes", "\"\\\b\f\n\r\t"},
                    TextCase{"other_controls", std::string("\x00\x01\x1f\x7f", 4)},
                    TextCase{"escapes_at_both_ends", "\n" + std::string(100, 'x') + "\x01"},
                    TextCase{"escaped_json", R"({"id":1,"tags":["a\tb","c\\d"]})"},
                    TextCase{"lone_backslash", "path\\to"}, TextCase{"lone_quote", "say \"hi"},
                    TextCase{"multi_byte", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                    TextCase{"not_utf8", "a\xFF"
                                         "b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonText, SizeCountsQuotesAndEscapes) {
  EXPECT_EQ(json_string_size(""), 2u);
  EXPECT_EQ(json_string_size("a\n"), 5u);                  // "a\n"
  EXPECT_EQ(json_string_size(std::string("\x01", 1)), 8u); // "\u0001"
  EXPECT_EQ(json_string_size("\xC3\xA9"), 4u);             // kept as it is
}

} // namespace
} // namespace quorvell
