// The shell's builder and its routing of the page's calls.
#include <gtest/gtest.h>

#include "lib/run.hpp"
#include "shell/gtk/gtk_runtime.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/shell.hpp"
#include "shell_test_support.hpp"

namespace quorvell {
namespace {

using testing_support::PendingAnswer;

TEST(Registration, AddsTheSevenPluginsInTheirOrder) {
  ShellBuilder builder;
  register_plugins(builder);
  std::vector<std::string> names;
  for (const auto& p : builder.plugins()) names.emplace_back(p->name());
  EXPECT_EQ(names, (std::vector<std::string>{"fs", "dialog", "opener", "deep-link", "updater",
                                             "process", "http"}));
}

class Named final : public Plugin {
public:
  Named(std::string name, int tag) : name_(std::move(name)), tag(tag) {}
  std::string_view name() const override { return name_; }
  std::string name_;
  int tag;
};

TEST(Registration, APluginOfATakenNameReplacesTheEarlierOne) {
  ShellBuilder builder;
  builder.add_plugin(std::make_unique<Named>("a", 1));
  builder.add_plugin(std::make_unique<Named>("b", 2));
  builder.add_plugin(std::make_unique<Named>("a", 3));
  ASSERT_EQ(builder.plugins().size(), 2u);
  EXPECT_EQ(builder.plugins()[0]->name(), "b");
  EXPECT_EQ(static_cast<Named&>(*builder.plugins()[1]).tag, 3);
}

// A shell built around the real runtime object; routing never touches GTK.
std::unique_ptr<Shell> make_shell(AccessAuthority authority, CommandHandler handler) {
  auto ctx = build_app_context();
  ctx.authority = std::move(authority);
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_http_plugin());
  return std::make_unique<Shell>(std::move(ctx), std::move(plugins), nullptr, std::move(handler),
                                 make_gtk_runtime({}));
}

const CallOrigin kOwnPage{"main", "main", true, "app://localhost/index.html"};

TEST(Routing, ProgramCommandsGoToTheHandlerWhateverTheOrigin) {
  std::vector<std::string> seen;
  auto shell = make_shell({}, [&](CommandCall call) {
    seen.push_back(call.name + "@" + call.window_label);
    call.responder.resolve(42);
    return true;
  });
  PendingAnswer a;
  shell->invoke(a.call("handle_api_request", {}, "other"), {"other", "other", false, "https://x/"});
  EXPECT_EQ(a.get().text, "42");
  EXPECT_EQ(seen, (std::vector<std::string>{"handle_api_request@other"}));
}

TEST(Routing, ANameTheHandlerDoesNotTakeIsNotFound) {
  auto shell = make_shell({}, [](CommandCall) { return false; });
  PendingAnswer a;
  shell->invoke(a.call("handle_api_request "), kOwnPage);
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Command handle_api_request  not found");
}

TEST(Routing, AnAnswerGivenWhileTheHandlerDecidesStillReachesThePage) {
  auto shell = make_shell({}, [](CommandCall call) {
    call.responder.reject("early");
    return true;
  });
  PendingAnswer a;
  shell->invoke(a.call("verify_user"), kOwnPage);
  EXPECT_EQ(a.get().text, "early");
}

AccessAuthority grant(std::vector<std::string> keys) {
  AccessAuthority authority;
  for (auto& k : keys) {
    authority.resolved.grants[k].push_back(
        CommandGrant{CommandGrant::Context::Local, "", {"main"}, {}, std::nullopt});
  }
  return authority;
}

struct PluginRoute {
  const char* name;
  CallOrigin origin;
  const char* answer;
};

class PluginRouting : public testing::TestWithParam<PluginRoute> {};

TEST_P(PluginRouting, ChecksTheTableThenThePluginsOwnTable) {
  auto shell = make_shell(grant({"plugin:http|fetch", "plugin:http|nothing", "plugin:menu|new"}),
                          [](CommandCall) { return false; });
  const auto& p = GetParam();
  PendingAnswer a;
  shell->invoke(a.call(p.name, {{"clientConfig", {{"url", "https://example.com/a b"}}}},
                       p.origin.window_label),
                p.origin);
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, p.answer);
}

const CallOrigin kForeignPage{"main", "main", false, "https://example.com/"};
const CallOrigin kOtherWindow{"second", "second", true, "app://localhost/index.html"};

INSTANTIATE_TEST_SUITE_P(
    Check, PluginRouting,
    testing::Values(
        PluginRoute{"plugin:http|fetch", kOwnPage,
                    "url not allowed on the configured scope: https://example.com/a%20b"},
        PluginRoute{"plugin:http|fetch", kForeignPage, "Command plugin:http|fetch not allowed by ACL"},
        PluginRoute{"plugin:http|fetch", kOtherWindow, "Command plugin:http|fetch not allowed by ACL"},
        PluginRoute{"plugin:HTTP|fetch", kOwnPage, "Command plugin:HTTP|fetch not allowed by ACL"},
        PluginRoute{"plugin:http|fetch ", kOwnPage, "Command plugin:http|fetch  not allowed by ACL"},
        PluginRoute{"plugin:http", kOwnPage, "Command plugin:http not allowed by ACL"},
        PluginRoute{"plugin:http|nothing", kOwnPage, "Command nothing not found"},
        PluginRoute{"plugin:menu|new", kOwnPage, "Command new not found"}));

struct FetchCase {
  const char* url;
  bool ok;
  const char* answer; // the error, or the body of a data address
};

class HttpPluginFetch : public testing::TestWithParam<FetchCase> {};

// The HTTP service refuses every web address; a data address is answered locally.
TEST_P(HttpPluginFetch, RefusesWebAddressesAndAnswersDataLocally) {
  auto shell = make_shell(grant({"plugin:http|fetch", "plugin:http|fetch_read_body"}),
                          [](CommandCall) { return false; });
  const auto& p = GetParam();
  PendingAnswer a;
  shell->invoke(a.call("plugin:http|fetch", {{"clientConfig", {{"url", p.url}}}}), kOwnPage);
  const auto fetched = a.get();
  ASSERT_EQ(fetched.ok, p.ok) << fetched.text;
  if (!p.ok) {
    EXPECT_EQ(fetched.text, p.answer);
    return;
  }
  PendingAnswer body;
  shell->invoke(body.call("plugin:http|fetch_read_body", {{"rid", nlohmann::json::parse(fetched.text)}}),
                kOwnPage);
  const auto bytes = nlohmann::json::parse(body.get().text).get<std::vector<std::uint8_t>>();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), p.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Scope, HttpPluginFetch,
    testing::Values(
        FetchCase{"http://127.0.0.1:1/x", false, "url not allowed on the configured scope: http://127.0.0.1:1/x"},
        FetchCase{"HTTPS://Example.COM", false, "url not allowed on the configured scope: https://example.com/"},
        FetchCase{"ftp://example.com/", false, "scheme ftp not supported"},
        FetchCase{"data:text/plain,hello%20there", true, "hello there"},
        FetchCase{"data:;base64,aGk=", true, "hi"}));

} // namespace
} // namespace quorvell
