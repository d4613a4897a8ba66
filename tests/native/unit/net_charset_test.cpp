/*
 * Tests the character-set layer in three parts: finding an encoding by its label, reading the
 * charset parameter of a Content-Type value, and decoding bytes to UTF-8 text. A JSON table of hex
 * bytes and expected texts drives two parameterised decoding tests, one without a bound and one
 * with a size bound; hand-written tables cover labels and Content-Type values. load_cases reads
 * that table through from_hex when the suite is set up, before any of its tests run. The last
 * tests feed invalid bytes to every decoder and check that well-formed UTF-8 keeps its own buffer.
 */
#include "net/charset.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvell {
namespace {

// Turns each pair of hex digits into one byte, so "4142" gives "AB"; the loop needs two digits
// left, so an odd last digit is dropped.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// One row of the decoding table (tools/fixtures/charset_tables.mjs). Its
// single-byte texts come from iconv-lite, not from the index data the
// program's tables were made from, and its multi-byte texts from Node.
struct DecodeCase {
  std::string group;
  std::string why;
  std::string label;
  std::string bytes;
  std::string text;
};

// Found by argument-dependent lookup, so GoogleTest shows a failing row by its group, reason and
// label rather than by its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.group << ": " << c.why << " (" << c.label << ")";
}

std::vector<DecodeCase> load_cases() {
  std::ifstream file(QUORVELL_FIXTURES_DIR "/charset/decode_cases.json");
  // Throws if the file is missing or is not JSON, and at() throws on a row without one of the five
  // keys, so a bad fixture stops the suite rather than skipping rows.
  const auto doc = nlohmann::json::parse(file);
  std::vector<DecodeCase> cases;
  for (const auto& c : doc.at("cases")) {
    cases.push_back(
        {c.at("group"), c.at("why"), c.at("label"), from_hex(c.at("hex")), c.at("text")});
  }
  return cases;
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAsABrowserDoes) {
  const auto& row = GetParam();
  const auto encoding = encoding_for_label(row.label).value_or(Encoding::utf_8);
  // Comparing JSON dumps shows control characters escaped in a failure message, and dump throws on
  // ill-formed UTF-8, so a decoder that produced such output fails the row too.
  EXPECT_EQ(nlohmann::json(decode_text(row.bytes, encoding)).dump(),
            nlohmann::json(row.text).dump());
}

// With a bound, every decoder gives the same text when it fits exactly and
// nothing when it is one byte too long.
TEST_P(DecodeTable, BoundedDecodingGivesTheTextOrNothing) {
  const auto& row = GetParam();
  const auto encoding = encoding_for_label(row.label).value_or(Encoding::utf_8);
  // The bound counts bytes of UTF-8 output, which is why text.size() is the exact fit.
  const auto exact = decode_text(row.bytes, encoding, row.text.size());
  ASSERT_TRUE(exact);
  EXPECT_EQ(nlohmann::json(*exact).dump(), nlohmann::json(row.text).dump());
  // With an empty text, size() - 1 would wrap to the largest size_t, which bounds nothing, so such
  // a row checks only the exact fit.
  if (!row.text.empty()) {
    EXPECT_FALSE(decode_text(row.bytes, encoding, row.text.size() - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Charset, DecodeTable, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           // The index keeps names unique when labels repeat, and every other
                           // character becomes '_', so the label "iso-8859-1" at index 3 gives
                           // "3_iso_8859_1".
                           std::string name = std::to_string(info.index) + "_";
                           for (char c : info.param.label) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// The Encoding Standard reads these labels as windows-1252, whose 0x80 to 0x9F
// are printable (quotes, the euro sign), not the C1 controls of ISO-8859-1.
TEST(Charset, LatinLabelsDecodeAsWindows1252) {
  for (const char* label : {"windows-1252", "iso-8859-1", "latin1", "ascii", "us-ascii"}) {
    const auto encoding = encoding_for_label(label);
    ASSERT_TRUE(encoding.has_value()) << label;
    EXPECT_EQ(decode_text("\x93Hi\x94 \x80", *encoding), "\u201cHi\u201d \u20ac") << label;
  }
}

struct LabelCase {
  const char* label;
  std::optional<Encoding> encoding;
};

class Labels : public testing::TestWithParam<LabelCase> {};

TEST_P(Labels, AreFoundIgnoringCaseAndSurroundingWhiteSpace) {
  EXPECT_EQ(encoding_for_label(GetParam().label), GetParam().encoding);
}

// Surrounding space, tab, line feed, form feed and carriage return are trimmed, but a trailing
// vertical tab, an inner space, the spelling "latin-1" or non-ASCII bytes in place of a letter
// leave the label unknown.
INSTANTIATE_TEST_SUITE_P(
    Charset, Labels,
    testing::Values(LabelCase{"utf-8", Encoding::utf_8}, LabelCase{"UTF8", Encoding::utf_8},
                    LabelCase{" \t\n\f\rLatin1\r\n", Encoding::windows_1252},
                    LabelCase{"ISO-8859-1", Encoding::windows_1252},
                    LabelCase{"US-ASCII", Encoding::windows_1252},
                    LabelCase{"Shift_JIS", Encoding::shift_jis}, LabelCase{"gb2312", Encoding::gbk},
                    LabelCase{"utf-16", Encoding::utf_16le},
                    LabelCase{"iso-2022-kr", Encoding::replacement},
                    LabelCase{"x-user-defined", Encoding::x_user_defined},
                    LabelCase{"866", Encoding::ibm866}, LabelCase{"zzzz", std::nullopt},
                    LabelCase{"", std::nullopt}, LabelCase{"utf-8\v", std::nullopt},
                    LabelCase{"utf 8", std::nullopt}, LabelCase{"latin-1", std::nullopt},
                    LabelCase{"\xC5\xBFhift_jis", std::nullopt}));

struct ContentTypeCase {
  const char* value;
  // nullopt when no usable charset parameter is read; encoding is what the whole value resolves
  // to, UTF-8 when nothing resolves.
  std::optional<std::string> charset;
  Encoding encoding;
};

class ContentTypes : public testing::TestWithParam<ContentTypeCase> {};

TEST_P(ContentTypes, NameTheCharset) {
  const auto& c = GetParam();
  EXPECT_EQ(charset_parameter(c.value), c.charset);
  EXPECT_EQ(encoding_for_content_type(std::string_view(c.value)), c.encoding);
}

// Quotes are removed along with their backslash escapes, spaces inside quotes are kept, and the
// first charset wins. An unterminated quote, a missing '=', trailing words, a missing type or
// subtype, or a control byte give no parameter, and an unknown name is read but still gives UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Charset, ContentTypes,
    testing::Values(
        ContentTypeCase{"text/html; charset=iso-8859-1", "iso-8859-1", Encoding::windows_1252},
        ContentTypeCase{"text/html;charset=ISO-8859-2", "ISO-8859-2", Encoding::iso_8859_2},
        ContentTypeCase{" text/plain ; CharSet=\"koi8-r\" ", "koi8-r", Encoding::koi8_r},
        ContentTypeCase{"text/plain; charset=\"sh\\ift_jis\"", "shift_jis", Encoding::shift_jis},
        ContentTypeCase{"text/plain; charset=\" latin1 \"", " latin1 ", Encoding::windows_1252},
        ContentTypeCase{"text/plain; format=flowed; charset=big5", "big5", Encoding::big5},
        ContentTypeCase{"text/plain; charset=big5; charset=koi8-r", "big5", Encoding::big5},
        ContentTypeCase{"text/plain; charset=koi8-r;", "koi8-r", Encoding::koi8_r},
        ContentTypeCase{"text/plain;; charset=koi8-r", "koi8-r", Encoding::koi8_r},
        ContentTypeCase{"application/json", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/plain; charset=nonsense", "nonsense", Encoding::utf_8},
        ContentTypeCase{"text/plain; charset=", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/plain; charset=\"koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/plain; charset koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/plain; charset=koi8-r x", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"charset=koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text; charset=koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/; charset=koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"/plain; charset=koi8-r", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"", std::nullopt, Encoding::utf_8},
        ContentTypeCase{"text/plain; charset=koi8-r\x01", std::nullopt, Encoding::utf_8},
        // Readable by the media-type rules, but not all tab or 32 to 126.
        ContentTypeCase{"text/plain; charset=\"koi8-r\xC3\xA9\"", "koi8-r\xC3\xA9",
                        Encoding::utf_8}));

TEST(Charset, NoContentTypeMeansUtf8) {
  EXPECT_EQ(encoding_for_content_type(std::nullopt), Encoding::utf_8);
}

// A large body of invalid bytes decodes without failing, each bad byte one
// U+FFFD, and every encoding gives valid UTF-8 for any input.
TEST(Charset, ArbitraryBytesGiveValidUtf8) {
  std::string junk;
  // 65,536 bytes, each (i * 7919 + i / 256) & 0xff: i = 1 gives 239, and the i / 256 term shifts
  // the run in each block of 256, so i = 256 gives 1.
  for (int i = 0; i < 1 << 16; ++i) junk += static_cast<char>((i * 7919 + i / 256) & 0xff);
  for (auto encoding :
       {Encoding::utf_8, Encoding::utf_16le, Encoding::utf_16be, Encoding::shift_jis,
        Encoding::euc_jp, Encoding::iso_2022_jp, Encoding::gb18030, Encoding::big5,
        Encoding::euc_kr, Encoding::koi8_r, Encoding::x_user_defined}) {
    const auto text = decode_text(junk, encoding);
    // Decoding the result again as UTF-8 must return it unchanged, which holds only if it has no
    // ill-formed sequence left to replace.
    EXPECT_EQ(decode_utf8(text), text) << static_cast<int>(encoding);
    // A second check: nlohmann::json throws when asked to dump ill-formed UTF-8.
    EXPECT_NO_THROW((void)nlohmann::json(text).dump()) << static_cast<int>(encoding);
  }
  const std::string bad(1 << 20, '\xff');
  const auto text = decode_text(bad, Encoding::utf_8);
  // Each 0xFF byte becomes one U+FFFD of three bytes, so 1,048,576 bytes give 3,145,728.
  EXPECT_EQ(text.size(), 3u << 20);
}

// Well-formed UTF-8 is its own text: the body's buffer becomes the text,
// so a large body is not held twice (a byte-order mark only moves it).
TEST(Charset, WellFormedUtf8KeepsItsBuffer) {
  for (const std::string prefix : {"", "\xEF\xBB\xBF"}) {
    // The 4096 one-byte characters put the string well past any small-string buffer, so after the
    // move its heap storage can be handed on and compared by address.
    std::string bytes = prefix + std::string(4096, '\x01') + "caf\xC3\xA9";
    const char* buffer = bytes.data();
    const auto text = decode_text(std::move(bytes), Encoding::utf_8, 1 << 20);
    ASSERT_TRUE(text);
    // The address is the same even when the mark was present, so the mark is removed inside that
    // buffer rather than by copying the rest out.
    EXPECT_EQ(text->data(), buffer);
    EXPECT_EQ(*text, std::string(4096, '\x01') + "caf\xC3\xA9");
  }
}

} // namespace
} // namespace quorvell
