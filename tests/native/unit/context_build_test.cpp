// The context the program builds from its configuration.
#include <gtest/gtest.h>

#include "context/app_identity.hpp"
#include "context/application_context.hpp"

namespace quorvell {
namespace {

// Each identity field is pinned to a fixed value: the product name, the identifier, and a package
// version of 0.1.0 with empty pre-release and build parts. The assets check compares addresses, so
// the context must point at the very object that embedded_assets() returns.
TEST(BuildAppContext, HoldsThePackageIdentityAndVersion) {
  const auto ctx = build_app_context();
  EXPECT_EQ(ctx.config.product_name, "Quorvell");
  EXPECT_EQ(ctx.config.identifier, "com.quorvell.desktop");
  EXPECT_EQ(ctx.package.name, "Quorvell");
  // The SemVer is wrapped in parentheses so that the commas inside its braces are not split into
  // extra macro arguments by EXPECT_EQ.
  EXPECT_EQ(ctx.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(ctx.package.version.to_string(), "0.1.0");
  EXPECT_EQ(ctx.assets, &embedded_assets());
  // Code without a context reads the same name and version.
  EXPECT_EQ(app_identity::kProductName, ctx.package.name);
  // The constants are checked against two different sides of the context: the name against
  // package.name and the version against config.version.
  EXPECT_EQ(app_identity::kVersion, ctx.config.version);
}

TEST(BuildAppContext, DefinesTheOneWindowWithTheKeysItSets) {
  const auto ctx = build_app_context();
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& w = ctx.config.windows[0];
  // A default-constructed WindowConfig is used only to show that a definition without a title gets
  // a non-empty caption.
  const WindowConfig defaults;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 1000);
  EXPECT_EQ(w.min_height, 650);
  // An empty title, not the default caption a definition without one gets.
  EXPECT_EQ(w.title, "");
  EXPECT_NE(defaults.title, "");
  EXPECT_TRUE(w.transparent);
  EXPECT_EQ(w.title_bar_style, "overlay");
  // Each of these fields must test false when converted to bool. Because they are joined with ||,
  // a failure does not say which member was set.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y || w.user_agent || w.devtools);
  EXPECT_TRUE(w.decorations && w.resizable && w.visible && w.drag_drop_enabled);
  EXPECT_FALSE(w.center || w.maximized || w.fullscreen || w.always_on_top || w.incognito);
}

TEST(BuildAppContext, CarriesThePluginSettingsAndTheIcon) {
  const auto ctx = build_app_context();
  const auto& plugins = ctx.config.plugins;
  // Exactly two plugin entries are expected, deep-link and updater.
  EXPECT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins["deep-link"]["desktop"]["schemes"], nlohmann::json::array({"quorvell"}));
  EXPECT_EQ(plugins["updater"]["endpoints"],
            nlohmann::json::array({std::string(QUORVELL_TEST_SERVER_BASE_URL) +
                                   "/api/updates/{{target}}/{{current_version}}"}));
  EXPECT_EQ(plugins["updater"]["dialog"], true);
  // Only the length of the key text, 152 characters, is checked, not its content.
  EXPECT_EQ(plugins["updater"]["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(ctx.default_window_icon.width, 32u);
  EXPECT_EQ(ctx.default_window_icon.height, 32u);
  // 4096 bytes is 32 × 32 pixels × 4 RGBA bytes per pixel.
  EXPECT_EQ(ctx.default_window_icon.rgba.size(), 4096u);
  EXPECT_FALSE(ctx.config.security.csp.has_value());
  EXPECT_EQ(ctx.config.bundle.icons.front(), "icons/32x32.png");
}

// A kind of nullopt means the text must be refused.
struct MarkerCase {
  std::string text;
  std::optional<PackageKind> kind;
};

class PackageKindMarkers : public testing::TestWithParam<MarkerCase> {};

TEST_P(PackageKindMarkers, AreReadByTheTable) {
  const auto& p = GetParam();
  EXPECT_EQ(read_package_kind({p.text.data(), p.text.size()}), p.kind);
}

// Matching is exact and case sensitive. Lower-case "nss", an extra trailing letter, a two-letter
// prefix, empty text and an unknown three-letter word all yield nullopt.
INSTANTIATE_TEST_SUITE_P(
    Marker, PackageKindMarkers,
    testing::Values(MarkerCase{"DEB", PackageKind::Deb}, MarkerCase{"RPM", PackageKind::Rpm},
                    MarkerCase{"APP", PackageKind::AppImage}, MarkerCase{"MSI", PackageKind::Msi},
                    MarkerCase{"NSS", PackageKind::Nsis}, MarkerCase{"nss", std::nullopt},
                    MarkerCase{"NSSX", std::nullopt}, MarkerCase{"NS", std::nullopt},
                    MarkerCase{"", std::nullopt}, MarkerCase{"EXE", std::nullopt}));

TEST(PackageKindMarkers, ThisProgramSaysNsis) {
  EXPECT_EQ(read_package_kind(package_kind_marker()), PackageKind::Nsis);
  // A null pointer with a length of 3 is refused instead of read.
  EXPECT_EQ(read_package_kind({nullptr, 3}), std::nullopt);
}

struct VersionCase {
  const char* text;
  bool ok;
  SemVer value;
};

class SemVerParse : public testing::TestWithParam<VersionCase> {};

TEST_P(SemVerParse, ReadsSemanticVersions) {
  const auto& p = GetParam();
  const auto v = parse_semver(p.text);
  // The ASSERT stops the case before *v is dereferenced when the parse outcome is wrong. The text
  // is streamed so that the failing row is named.
  ASSERT_EQ(v.has_value(), p.ok) << p.text;
  if (p.ok) {
    EXPECT_EQ(*v, p.value);
    // Every accepted text must print back unchanged, so parsing and to_string are checked as
    // inverses.
    EXPECT_EQ(v->to_string(), p.text);
  }
}

// The rejected texts are: a leading zero in a number, a missing patch part, an empty pre-release
// after "-", a pre-release number with a leading zero, a "v" prefix, an empty build after "+", and
// an empty identifier between two dots.
INSTANTIATE_TEST_SUITE_P(
    Versions, SemVerParse,
    testing::Values(VersionCase{"0.1.0", true, {0, 1, 0, "", ""}},
                    VersionCase{"1.0.0+build.1", true, {1, 0, 0, "", "build.1"}},
                    VersionCase{"0.2.0-beta.1", true, {0, 2, 0, "beta.1", ""}},
                    VersionCase{"1.2.3-rc.1+x-y", true, {1, 2, 3, "rc.1", "x-y"}},
                    VersionCase{"01.1.0", false, {}}, VersionCase{"1.1", false, {}},
                    VersionCase{"1.1.0-", false, {}}, VersionCase{"1.1.0-01", false, {}},
                    VersionCase{"v1.1.0", false, {}}, VersionCase{"1.1.0+", false, {}},
                    VersionCase{"1.1.0-a..b", false, {}}));

} // namespace
} // namespace quorvell
