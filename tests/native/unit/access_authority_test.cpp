// The permission tables the program is built with, and the check of one call.
#include <gtest/gtest.h>

#include "context/application_context.hpp"
#include "fake_runtime.hpp"
#include "shell/access.hpp"
#include "shell/shell.hpp"
#include "shell_test_support.hpp"

namespace quorvell {
namespace {

using testing_support::PendingAnswer;

// The tables are built once through a function-local static and shared by every test here.
const AccessAuthority& authority() {
  static const AccessAuthority a = build_access_authority();
  return a;
}

TEST(AccessTables, HoldTheResolvedGrantsOfTheCapability) {
  const auto& r = authority().resolved;
  // 133 is the number of distinct command keys, and each maps to a list of grants.
  EXPECT_EQ(r.grants.size(), 133u);
  std::size_t grants = 0;
  // Every grant must be of the local context, have an empty second field, name only the "main"
  // window, and leave its last two fields empty.
  const CommandGrant expected{CommandGrant::Context::Local, "", {"main"}, {}, std::nullopt};
  for (const auto& [key, list] : r.grants) {
    EXPECT_TRUE(key.starts_with("plugin:")) << key;
    for (const auto& g : list) EXPECT_EQ(g, expected) << key;
    grants += list.size();
  }
  // 216 is the sum of the list lengths over the 133 keys, so some keys carry several grants, such
  // as read_text_file with 6 in the table below.
  EXPECT_EQ(grants, 216u);
  EXPECT_TRUE(r.denials.empty());
  EXPECT_TRUE(r.command_scopes.empty());
  EXPECT_FALSE(r.checks_program_commands);
}

struct GrantCount {
  const char* key;
  std::size_t count;
};

// Each parameter pairs a key with the number of grants its list must hold.
class GrantCounts : public testing::TestWithParam<GrantCount> {};

TEST_P(GrantCounts, OneGrantPerPermissionThatAllowsTheCommand) {
  const auto& grants = authority().resolved.grants;
  const auto it = grants.find(GetParam().key);
  // This is an ASSERT, so a missing key stops the test before end() is dereferenced.
  ASSERT_NE(it, grants.end()) << GetParam().key;
  EXPECT_EQ(it->second.size(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GrantCounts,
    testing::Values(GrantCount{"plugin:fs|read_text_file", 6},
                    GrantCount{"plugin:fs|write_text_file", 5}, GrantCount{"plugin:fs|exists", 5},
                    GrantCount{"plugin:fs|mkdir", 5}, GrantCount{"plugin:fs|copy_file", 4},
                    GrantCount{"plugin:fs|scope-app-index", 1},
                    GrantCount{"plugin:process|restart", 2}, GrantCount{"plugin:updater|check", 2},
                    GrantCount{"plugin:updater|download_and_install", 1},
                    GrantCount{"plugin:resources|close", 1},
                    GrantCount{"plugin:window|start_dragging", 1},
                    GrantCount{"plugin:window|internal_toggle_maximize", 1},
                    GrantCount{"plugin:app|bundle_type", 1}, GrantCount{"plugin:event|listen", 1},
                    GrantCount{"plugin:http|fetch", 1}, GrantCount{"plugin:opener|open_url", 1}));

// There are exactly two global scopes, fs and opener.
TEST(AccessTables, GlobalScopesAreTheFourFoldersTwiceTheDataFolderAndTheFourAddressKinds) {
  const auto& scopes = authority().resolved.global_scopes;
  ASSERT_EQ(scopes.size(), 2u);
  std::vector<std::string> fs;
  // Entries are collected in table order with duplicates kept, which is how each of the four user
  // folders appears twice.
  for (const auto& v : scopes.at("fs").allow) fs.push_back(v.at("path").get<std::string>());
  EXPECT_EQ(fs, (std::vector<std::string>{"$HOME", "$HOME/*", "$HOME", "$HOME/*", "$DESKTOP",
                                          "$DESKTOP/*", "$DESKTOP", "$DESKTOP/*", "$DOWNLOAD",
                                          "$DOWNLOAD/*", "$DOWNLOAD", "$DOWNLOAD/*", "$DOCUMENT",
                                          "$DOCUMENT/*", "$DOCUMENT", "$DOCUMENT/*", "$APPDATA",
                                          "$APPDATA/*"}));
  std::vector<std::string> opener;
  for (const auto& v : scopes.at("opener").allow) opener.push_back(v.at("url").get<std::string>());
  EXPECT_EQ(opener, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(scopes.at("fs").deny.empty());
  EXPECT_TRUE(scopes.at("opener").deny.empty());
}

TEST(AccessTables, KeepTheSeventeenManifests) {
  const auto& m = authority().manifests;
  std::vector<std::string> names;
  // Names are compared in the order the manifests are iterated.
  for (const auto& [name, _] : m) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                       "core:resources", "core:tray", "core:webview", "core:window", "deep-link",
                       "dialog", "fs", "http", "opener", "process", "updater"}));
  // "core" has no permissions of its own, only a default set of 9.
  EXPECT_TRUE(m.at("core").permissions.empty());
  EXPECT_EQ(m.at("core").default_set.size(), 9u);
  EXPECT_EQ(m.at("fs").permissions.size(), 136u);
  EXPECT_EQ(m.at("fs").sets.size(), 151u);
  std::size_t core_permissions = 0;
  for (const auto& [name, manifest] : m) {
    // The prefix test leaves out "core" itself, which adds nothing anyway since its permissions
    // are empty.
    if (name.starts_with("core:")) core_permissions += manifest.permissions.size();
  }
  EXPECT_EQ(core_permissions, 318u);
  EXPECT_EQ(m.at("deep-link").default_set, (std::vector<std::string>{"allow-get-current"}));
}

struct CheckCase {
  const char* name;
  CallOrigin origin;
  bool allowed;
};

// The main window, marked as its own page, at the own-page address.
const CallOrigin kOwn{"main", "main", true, "app://localhost/index.html"};

class AccessCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(AccessCheck, ComparesTheExactKeyTheWindowAndTheOrigin) {
  const auto& p = GetParam();
  // The check gets the full key and the origin; a refusal carries an error value.
  const auto result = check_plugin_call(authority(), p.name, p.origin);
  EXPECT_EQ(result.has_value(), p.allowed) << p.name;
  if (!p.allowed) {
    // The refusal text repeats the whole key exactly as given.
    EXPECT_EQ(result.error().message, std::string("Command ") + p.name + " not allowed by ACL");
  }
}

// The first three keys are granted. The next six have no grant, and the rest show that matching is
// exact.
INSTANTIATE_TEST_SUITE_P(
    Keys, AccessCheck,
    testing::Values(
        CheckCase{"plugin:fs|read_text_file", kOwn, true},
        CheckCase{"plugin:dialog|save", kOwn, true},
        CheckCase{"plugin:window|start_dragging", kOwn, true},
        CheckCase{"plugin:deep-link|get_current", kOwn, false},
        CheckCase{"plugin:fs|size", kOwn, false}, CheckCase{"plugin:opener|open_path", kOwn, false},
        CheckCase{"plugin:window|close", kOwn, false},
        CheckCase{"plugin:window|set_title", kOwn, false},
        CheckCase{"plugin:app|set_app_theme", kOwn, false},
        CheckCase{"plugin:FS|read_text_file", kOwn, false},
        CheckCase{"plugin:fs|read_text_file ", kOwn, false}, CheckCase{"plugin:fs", kOwn, false},
        CheckCase{"plugin:", kOwn, false},
        CheckCase{
            "plugin:fs|read_text_file", {"main", "main", false, "https://evil.example/"}, false},
        CheckCase{"plugin:fs|read_text_file", {"mainx", "mainx", true, "app://localhost/"}, false},
        CheckCase{"plugin:fs|read_text_file", {"Main", "Main", true, "app://localhost/"}, false}));

struct Invoked {
  const char* name;
  nlohmann::json args;
  bool ok;
  std::string text;
};

class ServiceAnswers : public testing::TestWithParam<Invoked> {};

// The whole road of a call through the real tables and plug-ins.
TEST_P(ServiceAnswers, AnswerOrRefuseWithTheirTexts) {
  // The real context and tables are used with no extra plug-ins; the command handler returns false
  // for every call.
  auto ctx = build_app_context();
  std::vector<std::unique_ptr<Plugin>> none;
  Shell shell(
      std::move(ctx), std::move(none), nullptr, [](CommandCall) { return false; },
      std::make_unique<testing_support::FakeRuntime>());
  const auto& p = GetParam();
  PendingAnswer a;
  // The call is made from kOwn, so refusals come from the tables and not from the origin.
  shell.invoke(a.call(p.name, p.args), kOwn);
  const auto answer = a.get();
  EXPECT_EQ(answer.ok, p.ok);
  EXPECT_EQ(answer.text, p.text);
}

// A call that passes the tables but has no handler names only the part after the pipe. An ACL
// refusal names the full key, and bad arguments name the argument and the command.
INSTANTIATE_TEST_SUITE_P(
    Road, ServiceAnswers,
    testing::Values(
        Invoked{"plugin:app|name", {}, true, "\"Quorvell\""},
        Invoked{"plugin:app|version", {}, true, "\"0.1.0\""},
        Invoked{"plugin:app|identifier", {}, true, "\"com.quorvell.desktop\""},
        Invoked{"plugin:app|bundle_type", {}, true, "\"nsis\""},
        Invoked{"plugin:app|shell_version", {}, false, "Command shell_version not found"},
        Invoked{"plugin:fs|scope-app-index", {}, false, "Command scope-app-index not found"},
        Invoked{"plugin:menu|new", {}, false, "Command new not found"},
        Invoked{"plugin:deep-link|get_current",
                {},
                false,
                "Command plugin:deep-link|get_current not allowed by ACL"},
        Invoked{
            "plugin:event|listen",
            {{"event", "bad event"}, {"handler", 1}},
            false,
            "invalid args `event` for command `plugin:event|listen`: Event name must include only "
            "alphanumeric characters, `-`, `/`, `:` and `_`."},
        Invoked{
            "plugin:event|listen",
            {{"event", "deeplink-auth"}},
            false,
            "invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen "
            "missing required key handler"}));

} // namespace
} // namespace quorvell
