// Letter case and UTF-8 well-formedness, which protocol texts, paths and
// bodies are judged by.
#include <gtest/gtest.h>

#include <string>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace {

TEST(Ascii, FoldsOnlyTheAsciiLetters) {
  // The neighbours of the letter ranges and bytes above 0x7F stay as they are,
  // whatever the process locale would say of them.
  EXPECT_EQ(ascii_lower("AZaz@[`{09-"), "azaz@[`{09-");
  EXPECT_EQ(ascii_upper("AZaz@[`{09-"), "AZAZ@[`{09-");
  EXPECT_EQ(ascii_lower("\xC9\xC3\x89I"), "\xC9\xC3\x89i");
  EXPECT_EQ(ascii_upper("\xE9\xC3\xA9i"), "\xE9\xC3\xA9I");
}

TEST(Ascii, ComparesWithoutLetterCase) {
  EXPECT_TRUE(ascii_iequals("Content-Type", "content-type"));
  EXPECT_FALSE(ascii_iequals("content-type", "content-typ"));
  EXPECT_FALSE(ascii_iequals("\xC9", "\xE9")); // Latin-1 letters are not ASCII
  EXPECT_FALSE(ascii_iequals("[", "{"));       // 0x5B and 0x7B differ by the case bit only
  EXPECT_TRUE(ascii_istarts_with("HTTPS://x", "https://"));
  EXPECT_FALSE(ascii_istarts_with("http", "https://"));
}

TEST(Ascii, ReadsHexDigits) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('g'), -1);
  EXPECT_EQ(hex_digit_value('/'), -1);
  EXPECT_EQ(hex_digit_value(-1), -1); // the end of input
}

struct Utf8Case {
  const char* why;
  std::string bytes;
  bool well_formed;
};

class Utf8Form : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Form, IsJudgedByTheStandardsRanges) {
  EXPECT_EQ(is_utf8(GetParam().bytes), GetParam().well_formed);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Form,
    testing::Values(
        Utf8Case{"empty", "", true}, Utf8Case{"ascii_with_nul", std::string("a\0b", 3), true},
        Utf8Case{"two_bytes", "caf\xC3\xA9", true},
        Utf8Case{"three_bytes_lowest", "\xE0\xA0\x80", true},
        Utf8Case{"four_bytes_highest", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"overlong_two", "\xC0\x80", false}, Utf8Case{"overlong_two_c1", "\xC1\xBF", false},
        Utf8Case{"overlong_three", "\xE0\x9F\xBF", false},
        Utf8Case{"overlong_four", "\xF0\x8F\xBF\xBF", false},
        Utf8Case{"surrogate", "\xED\xA0\x80", false},
        Utf8Case{"last_before_surrogates", "\xED\x9F\xBF", true},
        Utf8Case{"past_u10ffff", "\xF4\x90\x80\x80", false},
        Utf8Case{"lead_f5", "\xF5\x80\x80\x80", false},
        Utf8Case{"stray_continuation", "a\x80", false},
        Utf8Case{"cut_at_the_end", "a\xE2\x82", false},
        Utf8Case{"ascii_inside_a_sequence",
                 "\xE2\x82"
                 "A",
                 false},
        Utf8Case{"latin1", "caf\xE9", false},
        // Past whole blocks of ASCII, and in the last one.
        Utf8Case{"stray_after_blocks", std::string(200, 'a') + "\x80", false},
        Utf8Case{"stray_in_a_block", std::string(70, 'a') + "\x80" + std::string(70, 'a'), false},
        Utf8Case{"sequence_across_a_block",
                 std::string(63, 'a') + "\xE2\x82\xAC" + std::string(70, 'a'), true}),
    [](const auto& info) { return std::string(info.param.why); });

TEST(Utf8Form, AnIllFormedSequenceTakesItsLongestStartAndNoMore) {
  // The byte that ends an ill-formed sequence begins the next one.
  const std::string text = "\xE2\x82"
                           "A\xF0\x9F\x98\x80\xC3";
  EXPECT_EQ(utf8_sequence_at(text, 0).length, 2u);
  EXPECT_FALSE(utf8_sequence_at(text, 0).valid);
  EXPECT_TRUE(utf8_sequence_at(text, 2).valid);
  EXPECT_EQ(utf8_sequence_at(text, 3).length, 4u);
  EXPECT_TRUE(utf8_sequence_at(text, 3).valid);
  EXPECT_EQ(utf8_sequence_at(text, 7).length, 1u);
  EXPECT_FALSE(utf8_sequence_at(text, 7).valid);
  // A lead that cannot start a sequence is one byte alone.
  EXPECT_EQ(utf8_sequence_at("\xC0\x80", 0).length, 1u);
}

} // namespace
} // namespace quorvell
