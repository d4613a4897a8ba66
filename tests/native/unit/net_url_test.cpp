#include "net/url.hpp"

#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvell {
namespace {

// One row of the table that Node's URL produced (tools/fixtures/url_cases.mjs).
struct NodeCase {
  std::string group;
  std::string input;
  std::optional<std::string> base;
  nlohmann::json expected;
};

void PrintTo(const NodeCase& c, std::ostream* os) {
  *os << nlohmann::json(c.input) << (c.base ? " against " + *c.base : "");
}

std::vector<NodeCase> load_cases() {
  std::ifstream file(QUORVELL_FIXTURES_DIR "/url/url_cases.json");
  const auto doc = nlohmann::json::parse(file);
  std::vector<NodeCase> cases;
  for (const auto& c : doc.at("cases")) {
    NodeCase row{c.at("group"), c.at("input"), std::nullopt, c};
    if (c.contains("base")) row.base = c.at("base").get<std::string>();
    cases.push_back(std::move(row));
  }
  return cases;
}

class NodeUrlTable : public testing::TestWithParam<NodeCase> {};

// Hosts that Node's URL takes but this parser refuses, each for a stated
// reason: the rest of the table must agree with Node.
bool refused_here_though_node_takes(const std::string& input) {
  static const std::set<std::string> refused = {
      // Labels with symbols or emoji, which libidn2 (IDNA2008) disallows
      // although UTS #46 accepts them.
      "http://%E2%98%83.net/",
      "http://\xF0\x9F\x92\xA9.la/",
      // Punycode labels that Node 20 still takes but the current UTS #46
      // refuses: "abc-" and "ss-" decode to ASCII alone, "xn--a-0hc" ("a"
      // then a Hebrew letter) breaks the bidi rule, and "xn--xn---3ra"
      // decodes to a label that itself begins with "xn--".
      "http://xn--abc-/",
      "http://xn--ss-/",
      "http://xn--a-0hc.com/",
      "http://xn--xn---3ra.com/",
  };
  return refused.contains(input);
}

TEST_P(NodeUrlTable, ParsesAsNodeDoes) {
  const auto& row = GetParam();
  std::optional<Url> base;
  if (row.base) {
    auto parsed = parse_url(*row.base);
    ASSERT_TRUE(parsed) << "base " << *row.base;
    base = *parsed;
  }
  auto url = parse_url(row.input, base ? &*base : nullptr);
  const auto& e = row.expected;
  if (e.at("href").is_null() || refused_here_though_node_takes(row.input)) {
    EXPECT_FALSE(url) << "input " << nlohmann::json(row.input) << " gave " << url->href()
                      << "; Node: " << e.at("why");
    return;
  }
  ASSERT_TRUE(url) << "input " << nlohmann::json(row.input) << ": " << url.error().message;
  EXPECT_EQ(url->href(), e.at("href"));
  EXPECT_EQ(url->origin(), e.at("origin"));
  EXPECT_EQ(url->username, e.at("username"));
  EXPECT_EQ(url->password, e.at("password"));
  EXPECT_EQ(url->host, e.at("hostname"));
  EXPECT_EQ(url->port ? std::to_string(*url->port) : "", e.at("port"));
  EXPECT_EQ(url->path, e.at("pathname"));
  // A written URL reads back as itself.
  auto again = parse_url(url->href());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *url);
}

INSTANTIATE_TEST_SUITE_P(Url, NodeUrlTable, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<NodeCase>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (char c : info.param.group) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// The one-pass reading of plain URLs gives what the full parser gives, or
// leaves the input to it: for the whole table, and for each byte put into
// or over each place of a few plain URLs.
TEST(Url, PlainUrlsReadAsTheFullParserReadsThem) {
  std::size_t taken = 0;
  auto check = [&](const std::string& input) {
    const auto plain = detail::parse_plain_url(input);
    if (!plain) return;
    ++taken;
    const auto full = detail::parse_url_in_full(input);
    ASSERT_TRUE(full) << nlohmann::json(input) << " read plainly as " << plain->href();
    EXPECT_EQ(*plain, *full) << nlohmann::json(input) << ": " << plain->href() << " against "
                             << full->href();
  };
  for (const auto& row : load_cases()) check(row.input);
  const std::vector<std::string> plain_urls = {
      "http://Example.COM:8080/a/b.c/%2f?q=1&r=%7B%22x%22%7D#top",
      "https://api.example.com/v1/items",
      "http://127.0.0.1:47873/x?y",
      "https://a-b.c.d-./%E2%82%AC/..a/.b./x.?#",
  };
  std::vector<char> bytes;
  for (int b = 0; b < 0x80; ++b) bytes.push_back(static_cast<char>(b));
  for (const char b : {'\x80', '\xC3', '\xFF'}) bytes.push_back(b);
  for (const auto& url : plain_urls) {
    check(url);
    for (std::size_t at = 0; at <= url.size(); ++at) {
      for (const char b : bytes) {
        check(url.substr(0, at) + b + url.substr(at));
        if (at < url.size()) check(url.substr(0, at) + b + url.substr(at + 1));
      }
    }
  }
  // Each form the one pass is for is read by it, so the comparison above
  // cannot pass by leaving everything to the full parser.
  for (const char* input :
       {"http://h", "https://h:443", "http://h:80/", "http://h:/", "http://h:0", "http://H.x.",
        "http://h?", "http://h#", "http://h/?#", "http://1.2.3.4/", "http://255.0.10.99:1/",
        "http://a.b1/", "http://-/", "http://h/a%2/b/%2e%2f/.../a..b",
        "http://h/<\"{`}>?'\"<>`#\"<>`{}", "https://h//a//b/", "http://h/@:;=[]^|?@#@"}) {
    const auto plain = detail::parse_plain_url(input);
    ASSERT_TRUE(plain) << input;
    EXPECT_EQ(*plain, *detail::parse_url_in_full(input)) << input;
  }
  EXPECT_GT(taken, 1000u);
}

// The parts a caller reads, for the kinds of host the table covers.
TEST(Url, MembersHoldSerialisedParts) {
  auto url = parse_url("HTTPS://Us%65r:p@[2001:DB8::1]:8443/a b?x y#z w");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "Us%65r");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "[2001:db8::1]");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->effective_port(), 8443);
  EXPECT_EQ(url->path, "/a%20b");
  EXPECT_EQ(url->query, "x%20y");
  EXPECT_EQ(url->fragment, "z%20w");
  EXPECT_EQ(url->origin(), "https://[2001:db8::1]:8443");

  auto plain = parse_url("http://h");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->port, std::nullopt);
  EXPECT_EQ(plain->effective_port(), 80);
  EXPECT_EQ(plain->query, std::nullopt);
  EXPECT_EQ(plain->fragment, std::nullopt);
  auto empty_query = parse_url("http://h/?#");
  ASSERT_TRUE(empty_query);
  EXPECT_EQ(empty_query->query, "");
  EXPECT_EQ(empty_query->fragment, "");
}

// Bytes that are not UTF-8 never break the parser: they are percent-encoded
// in the path and make a host invalid.
TEST(Url, InvalidUtf8) {
  auto url = parse_url("http://h/\xff\xc3?\x80#\xfe");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "http://h/%FF%C3?%80#%FE");
  EXPECT_FALSE(parse_url("http://h\xff/"));
  EXPECT_FALSE(parse_url("http://%ff/"));
}

struct SchemeCase {
  const char* why;
  std::string text;
  std::optional<std::string> leading;  // leading_scheme
  std::optional<std::string> absolute; // absolute_url_scheme
};

class Schemes : public testing::TestWithParam<SchemeCase> {};

TEST_P(Schemes, AreReadInAsciiAlone) {
  const auto& c = GetParam();
  EXPECT_EQ(leading_scheme(c.text), c.leading);
  EXPECT_EQ(absolute_url_scheme(c.text), c.absolute);
}

INSTANTIATE_TEST_SUITE_P(
    Url, Schemes,
    testing::Values(SchemeCase{"web", "https://x/", "https", "https"},
                    SchemeCase{"upper_case", "HTTPS://x/", "https", "https"},
                    SchemeCase{"every_kind_of_character", "a1+b-c.d:x", "a1+b-c.d", "a1+b-c.d"},
                    SchemeCase{"without_authority", "mailto:a@b", "mailto", "mailto"},
                    SchemeCase{"drive_letter", "C:\\x", "c", "c"},
                    SchemeCase{"blanks_around", " \tquorvell://auth?x \n", std::nullopt,
                               "quorvell"},
                    SchemeCase{"digit_first", "1http://x", std::nullopt, std::nullopt},
                    SchemeCase{"empty_scheme", ":x", std::nullopt, std::nullopt},
                    SchemeCase{"no_colon", "example.com/a", std::nullopt, std::nullopt},
                    SchemeCase{"non_ascii_letter", "\xC3\xA9://x", std::nullopt, std::nullopt},
                    SchemeCase{"port_too_large", "http://h:65536/", "http", std::nullopt},
                    SchemeCase{"port_not_a_number", "http://h:8a/", "http", std::nullopt},
                    SchemeCase{"blank_in_host", "http://h st/", "http", std::nullopt},
                    SchemeCase{"bracketed_host_and_port", "http://u@[::1]:8080/", "http", "http"}),
    [](const auto& info) { return std::string(info.param.why); });

TEST(Url, PercentDecodingKeepsWhatIsNoEscape) {
  EXPECT_EQ(percent_decode("%41%2f%C3%A9"), "A/\xC3\xA9");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
  EXPECT_EQ(percent_decode("%%41"), "%A");
  for (const char* kept : {"%4", "a%", "%zz", "%4g", "%"}) EXPECT_EQ(percent_decode(kept), kept);
}

} // namespace
} // namespace quorvell
