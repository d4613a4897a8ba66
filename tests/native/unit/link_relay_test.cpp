// The relay of sign-in links: how links are read, and when they reach the
// page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "context/application_context.hpp"
#include "lib/link_relay.hpp"
#include "lib/link_url.hpp"
#include "lib/run.hpp"
#include "lib/setup_hook.hpp"
#include "shell/plugins/core_plugins.hpp"
#include "shell/plugins/deep_link.hpp"
#include "shell/shell.hpp"
#include "shell_test_support.hpp"

namespace quorvell {
namespace {

using testing_support::PendingAnswer;

// Records what would reach the page; nothing else of the shell is used.
class RecordingServices : public Runtime {
public:
  // Every emit in call order, as event name and payload; links() reads only the sign-in events
  // from it.
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  std::set<std::pair<std::string, std::uint64_t>> listeners;
  bool throw_on_emit_of_b = false;

  Result<void> create_event_loop() override { return {}; }
  Result<void> create_window(Shell&, const WindowConfig&) override { return {}; }
  // The tests drive the shell by hand and never enter its loop, so reaching run ends the process.
  [[noreturn]] void run(Shell&, RunEventCallback) override { std::abort(); }
  // The task runs at once on the calling thread, so whatever the shell or relay posts is done
  // before their call returns and the test can check emitted right away.
  void post_to_main(std::function<void()> task) override { task(); }
  void emit(const std::string& event, const nlohmann::json& payload) override {
    if (throw_on_emit_of_b && payload == "quorvell://b") throw std::runtime_error("no view");
    emitted.emplace_back(event, payload);
  }
  std::uint64_t listen(const std::string&, const std::string& event,
                       std::uint64_t handler) override {
    listeners.insert({event, handler});
    // The handler number is handed back as the listener's id; the set drops a repeated event and
    // handler pair.
    return handler;
  }
  void unlisten(const std::string&, const std::string&, std::uint64_t) override {}
  void show_file_dialog(const std::string&, const FileDialogOptions&, PathsCallback) override {}
  void show_message_dialog(const std::string&, const MessageDialogOptions&,
                           std::function<void(bool)>) override {}
  bool start_dragging(const std::string&) override { return false; }
  bool toggle_maximize(const std::string&) override { return false; }
  std::optional<std::string> launch_default_for_uri(const std::string&) override { return {}; }
  std::optional<std::string> reveal_items(const std::vector<std::string>&) override { return {}; }

  // Calls get<std::string> on each sign-in payload, which throws if a payload is not a JSON
  // string.
  std::vector<std::string> links() const {
    std::vector<std::string> out;
    for (const auto& [event, payload] : emitted) {
      if (event == kSignInLinkEvent) out.push_back(payload.get<std::string>());
    }
    return out;
  }
};

// --- Reading links -------------------------------------------------------

struct UrlCase {
  std::string input;
  std::optional<std::string> href;
};

std::vector<UrlCase> load_url_cases() {
  // The fixture directory macro is joined to the path as adjacent string literals, and the whole
  // file is read into one string.
  std::ifstream in(QUORVELL_FIXTURES_DIR "/url/link_url_cases.json");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<UrlCase> cases;
  for (const auto& c : nlohmann::json::parse(text.str())) {
    UrlCase one{c["input"].get<std::string>(), std::nullopt};
    // An href that is not a string leaves nullopt, which means normalize_link_url must refuse that
    // input.
    if (c["href"].is_string()) one.href = c["href"].get<std::string>();
    cases.push_back(std::move(one));
  }
  return cases;
}

TEST(LinkUrl, ReadsLinksAsNodesUrlDoes) {
  const auto cases = load_url_cases();
  // Needs more than 40 cases, so a short or cut fixture cannot pass with few checks.
  ASSERT_GT(cases.size(), 40u);
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_link_url(c.input), c.href) << "input: " << c.input;
  }
}

struct PayloadCase {
  const char* name;
  std::string payload;
  std::optional<std::vector<std::string>> links;
};

class LinkPayload : public testing::TestWithParam<PayloadCase> {};

// A payload gives either every link, normalized, or nullopt: the cases show one bad element drops
// the whole array.
TEST_P(LinkPayload, IsReadWholeOrDropped) {
  EXPECT_EQ(read_link_payload(GetParam().payload), GetParam().links);
}

using Links = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Relay, LinkPayload,
    testing::Values(
        PayloadCase{"one_link", R"(["quorvell://auth?email=a@b.c"])",
                    Links{"quorvell://auth?email=a@b.c"}},
        PayloadCase{"two_links_in_order", R"(["quorvell://b","QUORVELL://a"])",
                    Links{"quorvell://b", "quorvell://a"}},
        PayloadCase{"blanks_around_the_array", " \n[\"quorvell://a\"]\t ", Links{"quorvell://a"}},
        PayloadCase{"empty_array", "[]", Links{}},
        PayloadCase{"not_json", "quorvell://auth?email=a", std::nullopt},
        PayloadCase{"a_bare_text", R"("quorvell://a")", std::nullopt},
        PayloadCase{"an_object", R"({"url":"quorvell://a"})", std::nullopt},
        PayloadCase{"an_element_that_is_no_text", R"(["quorvell://a",7])", std::nullopt},
        PayloadCase{"an_element_that_is_no_url", R"(["quorvell://a","not a url"])", std::nullopt},
        PayloadCase{"text_after_the_array", R"(["quorvell://a"] x)", std::nullopt},
        PayloadCase{"two_arrays", R"(["quorvell://a"]["quorvell://b"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Delivery ------------------------------------------------------------

TEST(LinkRelayDelivery, LinksWaitForThePageThenGoAtOnce) {
  RecordingServices shell;
  LinkRelay relay(shell);
  // Before the page listens, good links are held and a payload that reads as nothing is dropped;
  // listening to another event does not release them.
  relay.relay(R"(["quorvell://a","quorvell://b"])");
  relay.relay("broken");
  relay.page_listened("deep-link://new-url");
  EXPECT_TRUE(shell.emitted.empty());

  // Listening to the relay's own event hands over the held links at once, in the order they came.
  relay.page_listened(kSignInLinkEvent);
  EXPECT_EQ(shell.links(), (Links{"quorvell://a", "quorvell://b"}));
  // A second subscription (a reloaded page) does not hand them over again.
  relay.page_listened(kSignInLinkEvent);
  // Once the page has listened, a link goes out at once; only the scheme is lowered, so "C" stays
  // upper case.
  relay.relay(R"(["Quorvell://C"])");
  EXPECT_EQ(shell.links(), (Links{"quorvell://a", "quorvell://b", "quorvell://C"}));
}

// The emit for b throws, yet a and c still arrive in order, so one failed emit does not stop the
// rest of the payload.
TEST(LinkRelayDelivery, AFailedEmitDropsOnlyThatLink) {
  RecordingServices shell;
  shell.throw_on_emit_of_b = true;
  LinkRelay relay(shell);
  relay.page_listened(kSignInLinkEvent);
  relay.relay(R"(["quorvell://a","quorvell://b","quorvell://c"])");
  EXPECT_EQ(shell.links(), (Links{"quorvell://a", "quorvell://c"}));
}

// The real setup hook in a shell built with the deep-link service, given a
// command line; the page subscribes through the event plug-in.
struct Started {
  std::unique_ptr<Shell> shell;
  // Points into the runtime that the shell owns after build, so it is valid only while shell
  // lives.
  RecordingServices* services = nullptr;
};

// Builds a shell with the deep-link plug-in fed the given arguments and the real setup hook, then
// runs ready(), which is what calls the hook.
Started start_with(const std::vector<std::string>& arguments) {
  auto runtime = std::make_unique<RecordingServices>();
  auto* services = runtime.get();
  ShellBuilder builder;
  // The lambda holds its own copy of the arguments, so the plug-in does not depend on the caller's
  // vector.
  builder.add_plugin(std::make_unique<DeepLinkPlugin>([arguments] { return arguments; }));
  builder.set_setup_hook(&setup_hook);
  auto built = builder.build(build_app_context(), std::move(runtime));
  EXPECT_TRUE(built) << (built ? "" : built.error().message);
  auto shell = std::move(*built);
  const auto ready = shell->ready();
  EXPECT_TRUE(ready) << (ready ? "" : ready.error().message);
  return {std::move(shell), services};
}

// The origin that every page_listens call is made from, with the app's own page URL.
const CallOrigin kOwnPage{"main", "main", true, "app://localhost/index.html"};

// Subscribes the way the page would, through plugin:event|listen with the event and a handler
// number; the answer must come back ok.
void page_listens(Shell& shell, const std::string& event, std::uint64_t handler) {
  PendingAnswer a;
  shell.invoke(a.call("plugin:event|listen", {{"event", event}, {"handler", handler}}), kOwnPage);
  const auto answer = a.get();
  ASSERT_TRUE(answer.ok) << answer.text;
}

TEST(SetupHook, TheStartLinkReachesThePageOnceAfterItListens) {
  // An upper-case scheme and a percent escape: the link arrives with the scheme lowered and %40
  // kept as it is.
  auto started = start_with({"QUORVELL://auth?email=a%40b.c"});
  auto& services = *started.services;
  EXPECT_TRUE(services.links().empty());

  // Listening to the deep-link event does not release the link; the relay's event does, and a
  // second listen with a new handler does not send it again.
  page_listens(*started.shell, "deep-link://new-url", 1);
  EXPECT_TRUE(services.links().empty());
  page_listens(*started.shell, kSignInLinkEvent, 2);
  EXPECT_EQ(services.links(), (Links{"quorvell://auth?email=a%40b.c"}));
  page_listens(*started.shell, kSignInLinkEvent, 3);
  EXPECT_EQ(services.links().size(), 1u);
}

// A later start hands its link over while the page listens: it reaches the
// page at once, and only as the relay's event, so the page takes it once.
TEST(SetupHook, ALinkOfALaterStartReachesTheListeningPageOnce) {
  auto started = start_with({"quorvell://auth?email=first"});
  auto& services = *started.services;
  page_listens(*started.shell, "deep-link://new-url", 1);
  page_listens(*started.shell, kSignInLinkEvent, 2);
  // A second start with one link reaches the page at once, while an empty list and a list of two
  // links give none.
  started.shell->started_again({"quorvell://auth?email=second"});
  started.shell->started_again({});
  started.shell->started_again({"quorvell://auth?email=x", "quorvell://auth?email=y"});
  EXPECT_EQ(services.links(),
            (Links{"quorvell://auth?email=first", "quorvell://auth?email=second"}));
  // Only two emits in all, so nothing went out on the deep-link event even though the page listens
  // to it.
  EXPECT_EQ(services.emitted.size(), 2u);
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
};

class SetupHookCommandLine : public testing::TestWithParam<CommandLineCase> {};

// Each of these command lines leaves the page with no link, even after it listens to the relay's
// event.
TEST_P(SetupHookCommandLine, GivesNoLink) {
  auto started = start_with(GetParam().arguments);
  page_listens(*started.shell, kSignInLinkEvent, 1);
  EXPECT_TRUE(started.services->links().empty());
}

INSTANTIATE_TEST_SUITE_P(
    SetupHook, SetupHookCommandLine,
    testing::Values(CommandLineCase{"no_argument", {}},
                    CommandLineCase{"two_links",
                                    {"quorvell://auth?email=a", "quorvell://auth?email=b"}},
                    CommandLineCase{"another_scheme", {"https://auth?email=a"}},
                    CommandLineCase{"not_a_url", {"quorvell"}}),
    [](const auto& info) { return std::string(info.param.name); });

// link_arguments drops "--automation" only when it comes first; in any other place it is kept as
// an argument.
TEST(SetupHook, TheDriversAutomationFlagIsNoLinkArgument) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(link_arguments({"--automation", "quorvell://auth"}), (Args{"quorvell://auth"}));
  EXPECT_EQ(link_arguments({"quorvell://auth", "--automation"}),
            (Args{"quorvell://auth", "--automation"}));
  EXPECT_EQ(link_arguments({"quorvell://auth"}), (Args{"quorvell://auth"}));
  EXPECT_EQ(link_arguments({}), Args{});
}

// Without the deep-link plug-in the hook's state lookup fails, so ready() returns that error
// rather than crashing.
TEST(SetupHook, FailsPlainlyWithoutTheDeepLinkService) {
  ShellBuilder builder;
  builder.set_setup_hook(&setup_hook);
  auto built = builder.build(build_app_context(), std::make_unique<RecordingServices>());
  ASSERT_TRUE(built);
  const auto ready = (*built)->ready();
  ASSERT_FALSE(ready);
  EXPECT_TRUE(ready.error().message.starts_with("state() called before manage() for"));
}

} // namespace
} // namespace quorvell
