// The readers that turn the build's generated data into the context.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "context/app_data.hpp"

namespace quorvell {
namespace {

TEST(ReadWindowConfig, SetsOnlyTheKeysTheDefinitionHolds) {
  // Only the listed keys are read. Every other field must keep the value a default WindowConfig
  // has.
  const auto w = read_window_config(
      R"({"width":1200,"minWidth":1000,"title":"","transparent":true,"titleBarStyle":"Overlay",)"
      R"("devtools":false,"userAgent":"agent","trafficLightPosition":{"x":4,"y":"5"}})");
  const WindowConfig defaults;
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, defaults.height);
  EXPECT_EQ(w.min_width, 1000);
  // min_height is optional and stays empty when the definition does not hold it.
  EXPECT_FALSE(w.min_height.has_value());
  // An empty title counts as set and is kept as empty.
  EXPECT_EQ(w.title, "");
  EXPECT_TRUE(w.transparent);
  // The reader of the title bar style ignores case; the context holds one.
  EXPECT_EQ(w.title_bar_style, "overlay");
  EXPECT_EQ(w.devtools, false);
  EXPECT_EQ(w.user_agent, "agent");
  // The position is kept as raw JSON, so a string next to a number is passed through unchanged.
  EXPECT_EQ(w.traffic_light_position, nlohmann::json::parse(R"({"x":4,"y":"5"})"));
  EXPECT_EQ(w.label, defaults.label);
  EXPECT_EQ(w.url, defaults.url);
}

struct BadWindow {
  const char* json;
  const char* message;
};

class ReadWindowConfigRefuses : public testing::TestWithParam<BadWindow> {};

// read_window_config must throw std::runtime_error. Any other exception escapes the catch and
// fails the test.
TEST_P(ReadWindowConfigRefuses, NamingTheKey) {
  try {
    read_window_config(GetParam().json);
    // FAIL ends the test when the reader accepts a bad definition.
    FAIL() << "read " << GetParam().json;
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// An unknown key is named as it was spelled, null does not count as a number, and a top level that
// is not an object is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Definitions, ReadWindowConfigRefuses,
    testing::Values(BadWindow{R"({"widht":10})", "unknown window key widht"},
                    BadWindow{R"({"width":"10"})", "window key width must be a number"},
                    BadWindow{R"({"minWidth":null})", "window key minWidth must be a number"},
                    BadWindow{R"({"title":1})", "window key title must be a string"},
                    BadWindow{R"({"userAgent":false})", "window key userAgent must be a string"},
                    BadWindow{R"({"resizable":"yes"})", "window key resizable must be a boolean"},
                    BadWindow{R"({"devtools":0})", "window key devtools must be a boolean"},
                    BadWindow{R"([])", "a window definition must be an object"}));

TEST(ReadAccessAuthority, ExpandsTheRowsIntoAlikeGrants) {
  constexpr std::string_view windows[] = {"main", "second"};
  // Each row is a key and a count, and the count becomes that many identical grants.
  constexpr KeyGrantCount grants[] = {{"plugin:a|x", 2}, {"plugin:b|y", 1}};
  constexpr KeyGrantCount denials[] = {{"plugin:a|z", 1}};
  const AuthorityData data{
      R"({"a":{"default":["allow-x"],"permissions":{"allow-x":{"commands":{"allow":["x"]}},)"
      R"("scope-x":{"scope":{"allow":[{"path":"$HOME"}]}}},"sets":{"both":["allow-x","scope-x"]}}})",
      false,
      windows,
      {},
      grants,
      denials,
      R"({"a":{"allow":[{"path":"$HOME"}],"deny":[]}})"};
  // The manifests text, the windows, the rows and the scopes text are read in one call.
  const auto authority = read_access_authority(data);

  // Every expanded grant has the remote context, an empty second field, both windows, and empty
  // last fields.
  const CommandGrant grant{CommandGrant::Context::Remote, "", {"main", "second"}, {}, std::nullopt};
  // The row {"plugin:a|x", 2} becomes a list of two equal grants.
  EXPECT_EQ(authority.resolved.grants.at("plugin:a|x"), std::vector<CommandGrant>(2, grant));
  EXPECT_EQ(authority.resolved.grants.at("plugin:b|y"), std::vector<CommandGrant>(1, grant));
  // Denial rows expand the same way into the denial map.
  EXPECT_EQ(authority.resolved.denials.at("plugin:a|z"), std::vector<CommandGrant>(1, grant));
  EXPECT_EQ(authority.resolved.global_scopes.at("a").allow.size(), 1u);
  EXPECT_FALSE(authority.resolved.checks_program_commands);

  const auto& manifest = authority.manifests.at("a");
  EXPECT_EQ(manifest.default_set, std::vector<std::string>{"allow-x"});
  EXPECT_EQ(manifest.permissions.at("allow-x").allow_commands, std::vector<std::string>{"x"});
  EXPECT_TRUE(manifest.permissions.at("allow-x").deny_commands.empty());
  EXPECT_EQ(manifest.permissions.at("scope-x").allow_scope.size(), 1u);
  // The set "both" keeps its two member names.
  EXPECT_EQ(manifest.sets.at("both").size(), 2u);
}

TEST(ReadAppContext, RefusesAVersionThatIsNotSemantic) {
  AppData data;
  data.product_name = "P";
  // "1.0" has no patch number, so the version is not semantic and reading the context throws.
  data.version = "1.0";
  data.plugins_json = "{}";
  data.authority.manifests_json = "{}";
  data.authority.global_scopes_json = "{}";
  const AssetTable assets{};
  EXPECT_THROW(read_app_context(data, assets), std::runtime_error);
  data.version = "1.2.3";
  const auto ctx = read_app_context(data, assets);
  // "1.2.3" becomes the three numbers with the last two strings empty.
  EXPECT_EQ(ctx.package.version, (SemVer{1, 2, 3, "", ""}));
  EXPECT_EQ(ctx.package.name, "P");
  // The context points at the table it was given; the comparison is of addresses.
  EXPECT_EQ(ctx.assets, &assets);
  EXPECT_TRUE(ctx.config.windows.empty());
  EXPECT_FALSE(ctx.config.security.csp.has_value());
}

} // namespace
} // namespace quorvell
