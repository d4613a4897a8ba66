// The three pattern kinds of the permission tables on the same texts, so
// that where they differ is seen at a glance.
#include <gtest/gtest.h>

#include "util/pattern_match.hpp"

namespace quorvell {
namespace {

struct PatternCase {
  const char* pattern;
  const char* text;
  bool wildcard; // wildcard_match: URL scopes
  bool path;     // path_pattern_match: the file scope
  bool glob;     // glob_match: grants' labels and remote URLs
};

class PatternKinds : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternKinds, MatchTheWholeTextEachByItsOwnRules) {
  const auto& c = GetParam();
  EXPECT_EQ(wildcard_match(c.pattern, c.text), c.wildcard) << "wildcard";
  EXPECT_EQ(path_pattern_match(c.pattern, c.text), c.path) << "path";
  EXPECT_EQ(glob_match(c.pattern, c.text), c.glob) << "glob";
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternKinds,
    testing::Values(
        //          pattern        text          wildcard path   glob
        PatternCase{"/h/*", "/h/a", true, true, true},
        PatternCase{"/h/*", "/h/.a", true, true, true},
        PatternCase{"/h/*", "/h/a/b", true, false, false},
        PatternCase{"/h/*", "/h", false, false, false}, PatternCase{"/h", "/h", true, true, true},
        PatternCase{"/h", "/h/", false, true, false},
        PatternCase{"/h/**", "/h/a/b/c", true, true, true},
        PatternCase{"/h/**", "/h", false, true, false},
        PatternCase{"/h/*.json", "/h/a.json", true, true, true},
        PatternCase{"/h/*.json", "/h/a.txt", false, false, false},
        PatternCase{"/h/*", "/H/a", false, false, false},
        PatternCase{"/h/*", "h/a", false, false, false},
        PatternCase{"/h/*/b", "/h//b", true, false, true},
        PatternCase{"https://x.app/*", "https://x.app/a/b", true, false, false},
        PatternCase{"a**b", "a/x/b", true, false, true}, PatternCase{"*", "", true, false, true},
        PatternCase{"main?", "main1", false, false, true},
        PatternCase{"win[0-9]", "win7", false, false, true},
        PatternCase{"win[!0-9]", "win7", false, false, false},
        PatternCase{"win[!0-9]", "winx", false, false, true}),
    [](const auto& info) {
      std::string name =
          std::to_string(info.index) + "_" + info.param.pattern + "_" + info.param.text;
      for (auto& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

} // namespace
} // namespace quorvell
