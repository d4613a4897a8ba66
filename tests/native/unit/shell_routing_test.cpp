// The shell's builder and its routing of the page's calls.
#include <gtest/gtest.h>

#include <system_error>

#include "fake_runtime.hpp"
#include "lib/run.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/shell.hpp"
#include "shell_test_support.hpp"

namespace quorvell {
namespace {

using testing_support::PendingAnswer;

// The expected list is the full result of register_plugins, order included, so adding, dropping or
// reordering a plug-in there means updating this list too.
TEST(Registration, AddsTheSevenPluginsInTheirOrder) {
  ShellBuilder builder;
  register_plugins(builder);
  std::vector<std::string> names;
  for (const auto& p : builder.plugins()) names.emplace_back(p->name());
  EXPECT_EQ(names, (std::vector<std::string>{"fs", "dialog", "opener", "deep-link", "updater",
                                             "process", "http"}));
}

// A plug-in with only a name and a tag; the tag tells apart two instances that share a name, so a
// test can see which one the builder kept.
class Named final : public Plugin {
public:
  Named(std::string name, int tag) : name_(std::move(name)), tag(tag) {}
  std::string_view name() const override { return name_; }
  std::string name_;
  int tag;
};

// Adding a taken name removes the earlier plug-in and puts the new one at the end: after a(1),
// b(2), a(3) the list is b then a with tag 3, not a(3) left in the first slot.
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
  // The authority is replaced wholesale, so a call reaches a plug-in only through the grants the
  // test passes; the only plug-in is http, and the runtime is the fake one, so no window system is
  // needed.
  auto ctx = build_app_context();
  ctx.authority = std::move(authority);
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_http_plugin());
  return std::make_unique<Shell>(std::move(ctx), std::move(plugins), nullptr, std::move(handler),
                                 std::make_unique<testing_support::FakeRuntime>());
}

// The program's own page in window main; kForeignPage below differs only in the flag and the
// address, and kOtherWindow only in the window.
const CallOrigin kOwnPage{"main", "main", true, "app://localhost/index.html"};

// Through invoke, a program command reaches the handler even from an origin whose flag is false
// and whose address is a web site; the handler sees the window label the call carries, and
// resolve(42) reaches the page as the text 42.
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

// When the handler returns false the call is refused as not found, and the name is quoted exactly,
// so its trailing space shows up as a double space in the answer.
TEST(Routing, ANameTheHandlerDoesNotTakeIsNotFound) {
  auto shell = make_shell({}, [](CommandCall) { return false; });
  PendingAnswer a;
  shell->invoke(a.call("handle_api_request "), kOwnPage);
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Command handle_api_request  not found");
}

// The handler answers before it returns true; the shell must not answer a second time or lose this
// rejection.
TEST(Routing, AnAnswerGivenWhileTheHandlerDecidesStillReachesThePage) {
  auto shell = make_shell({}, [](CommandCall call) {
    call.responder.reject("early");
    return true;
  });
  PendingAnswer a;
  shell->invoke(a.call("verify_user"), kOwnPage);
  EXPECT_EQ(a.get().text, "early");
}

// Gives each key, written as plugin:<name>|<command>, one local grant that names window main; the
// other windows and origins get nothing.
AccessAuthority grant(const std::vector<std::string>& keys) {
  AccessAuthority authority;
  for (const auto& k : keys) {
    authority.resolved.grants[k].push_back(
        CommandGrant{CommandGrant::Context::Local, "", {"main"}, {}, std::nullopt});
  }
  return authority;
}

// One routing case: the command name, where the call comes from, and the failure text the page
// must get.
struct PluginRoute {
  const char* name;
  CallOrigin origin;
  const char* answer;
};

class PluginRouting : public testing::TestWithParam<PluginRoute> {};

// Every case fails, and the text shows which check refused it. A granted fetch from the own page
// passes the table and is refused by the http plug-in's own scope; a foreign page or another
// window is refused by the table; a granted name that no plug-in command answers is reported as
// not found.
TEST_P(PluginRouting, ChecksTheTableThenThePluginsOwnTable) {
  auto shell = make_shell(grant({"plugin:http|fetch", "plugin:http|nothing", "plugin:menu|new"}),
                          [](CommandCall) { return false; });
  const auto& p = GetParam();
  PendingAnswer a;
  // The window label in the call matches the origin's, so only the origin decides the outcome.
  shell->invoke(a.call(p.name, {{"clientConfig", {{"url", "https://example.com/a b"}}}},
                       p.origin.window_label),
                p.origin);
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, p.answer);
}

// Same window as the own page, but the flag is false and the address is a web site.
const CallOrigin kForeignPage{"main", "main", false, "https://example.com/"};
// The program's own page, but shown in a second window that no grant names.
const CallOrigin kOtherWindow{"second", "second", true, "app://localhost/index.html"};

// The table match is exact: an upper-case plug-in name, a trailing space or a missing |command are
// all refused by the table. In the first case the URL comes back normalised, with the space
// written as %20.
INSTANTIATE_TEST_SUITE_P(
    Check, PluginRouting,
    testing::Values(
        PluginRoute{"plugin:http|fetch", kOwnPage,
                    "url not allowed on the configured scope: https://example.com/a%20b"},
        PluginRoute{"plugin:http|fetch", kForeignPage,
                    "Command plugin:http|fetch not allowed by ACL"},
        PluginRoute{"plugin:http|fetch", kOtherWindow,
                    "Command plugin:http|fetch not allowed by ACL"},
        PluginRoute{"plugin:HTTP|fetch", kOwnPage, "Command plugin:HTTP|fetch not allowed by ACL"},
        PluginRoute{"plugin:http|fetch ", kOwnPage,
                    "Command plugin:http|fetch  not allowed by ACL"},
        PluginRoute{"plugin:http", kOwnPage, "Command plugin:http not allowed by ACL"},
        PluginRoute{"plugin:http|nothing", kOwnPage, "Command nothing not found"},
        PluginRoute{"plugin:menu|new", kOwnPage, "Command new not found"}));

// One fetch case: the address, whether the fetch should succeed, and the expected text.
struct FetchCase {
  const char* url;
  bool ok;
  const char* answer; // the error, or the body of a data address
};

// Grants both fetch and fetch_read_body, because a successful fetch answers only with a resource
// id and the body has to be read by a second call.
class HttpPluginFetch : public testing::TestWithParam<FetchCase> {};

// The HTTP service refuses every web address; a data address is answered locally.
TEST_P(HttpPluginFetch, RefusesWebAddressesAndAnswersDataLocally) {
  auto shell = make_shell(grant({"plugin:http|fetch", "plugin:http|fetch_read_body"}),
                          [](CommandCall) { return false; });
  const auto& p = GetParam();
  PendingAnswer a;
  shell->invoke(a.call("plugin:http|fetch", {{"clientConfig", {{"url", p.url}}}}), kOwnPage);
  const auto fetched = a.get();
  // On a mismatch the answer text is printed, so an unexpected error or id shows in the failure.
  ASSERT_EQ(fetched.ok, p.ok) << fetched.text;
  if (!p.ok) {
    EXPECT_EQ(fetched.text, p.answer);
    return;
  }
  // The id from fetch is passed back as rid; the body comes back as a JSON array of byte values,
  // which is turned into a string to compare.
  PendingAnswer body;
  shell->invoke(
      body.call("plugin:http|fetch_read_body", {{"rid", nlohmann::json::parse(fetched.text)}}),
      kOwnPage);
  const auto bytes = nlohmann::json::parse(body.get().text).get<std::vector<std::uint8_t>>();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), p.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Scope, HttpPluginFetch,
    testing::Values(FetchCase{"http://127.0.0.1:1/x", false,
                              "url not allowed on the configured scope: http://127.0.0.1:1/x"},
                    FetchCase{"HTTPS://Example.COM", false,
                              "url not allowed on the configured scope: https://example.com/"},
                    FetchCase{"ftp://example.com/", false, "scheme ftp not supported"},
                    FetchCase{"data:text/plain,hello%20there", true, "hello there"},
                    FetchCase{"data:;base64,aGk=", true, "hi"}));

// A plug-in whose commands fail in the ways a handler can.
class Failing final : public Plugin {
public:
  // The grants in make_probe_shell use this name, so renaming it means renaming those keys too.
  std::string_view name() const override { return "probe"; }
  // Each command fails in its own way; any other command returns false, which the shell reports as
  // not found.
  bool handle(PluginCall& call) override {
    if (call.command == "throws") throw std::runtime_error("the probe broke");
    if (call.command == "reads_badly") {
      // What an unchecked argument read does with a number where a text belongs.
      const auto& args = call_arguments(call.call);
      // Reading a number as a string makes nlohmann throw type_error 302, and the exception's text
      // becomes the call's answer.
      call.call.responder.resolve(args.at("kind").get<std::string>());
      return true;
    }
    if (call.command == "throws_after_handing_on") {
      // The responder is moved out of the call before the throw. The expected answer is still the
      // error's own text, not the dropped-call message.
      auto kept = std::make_shared<Responder>(std::move(call.call.responder));
      static_cast<void>(kept);
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread");
    }
    if (call.command == "answers_then_throws") {
      // The call is already answered, so the later throw must not replace that answer; the case
      // expects success with "done".
      call.call.responder.resolve("done");
      throw std::runtime_error("too late to matter");
    }
    // A thrown value that is not an exception has no message, so the answer is the generic "The
    // command failed".
    if (call.command == "throws_a_number") throw 7;
    return false;
  }
};

// Grants every probe command and the dialog's message and confirm commands, and installs the probe
// next to a dialog plug-in with a fresh, empty file scope.
std::unique_ptr<Shell> make_probe_shell(CommandHandler handler = nullptr) {
  auto ctx = build_app_context();
  ctx.authority =
      grant({"plugin:probe|throws", "plugin:probe|reads_badly",
             "plugin:probe|throws_after_handing_on", "plugin:probe|answers_then_throws",
             "plugin:probe|throws_a_number", "plugin:dialog|message", "plugin:dialog|confirm"});
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<Failing>());
  plugins.push_back(make_dialog_plugin(std::make_shared<FsScope>()));
  return std::make_unique<Shell>(std::move(ctx), std::move(plugins), nullptr, std::move(handler),
                                 std::make_unique<testing_support::FakeRuntime>());
}

// The name only labels the generated test; ok and answer are the expected outcome of calling the
// command with args.
struct FailureCase {
  const char* name;
  const char* command;
  nlohmann::json args;
  bool ok;
  const char* answer;
};

class FailingCall : public testing::TestWithParam<FailureCase> {};

// Whatever a plug-in throws becomes that call's answer, and the next call
// is routed as usual.
TEST_P(FailingCall, IsAnsweredWithTheFailure) {
  // After each failing call a second call must still route and answer normally, so a throw leaves
  // the shell usable.
  auto shell = make_probe_shell();
  const auto& p = GetParam();
  PendingAnswer a;
  shell->invoke(a.call(p.command, p.args), kOwnPage);
  const auto answer = a.get();
  EXPECT_EQ(answer.ok, p.ok);
  EXPECT_EQ(answer.text, p.answer);
  PendingAnswer next;
  shell->invoke(next.call("plugin:probe|answers_then_throws"), kOwnPage);
  EXPECT_EQ(next.get().text, "\"done\"");
}

// The dialog cases show the other way to read arguments: each field is checked by type, and a
// mismatch is reported with the field, the command, and the JSON kind found, such as integer,
// sequence, floating point, map or boolean.
INSTANTIATE_TEST_SUITE_P(
    Boundary, FailingCall,
    testing::Values(
        FailureCase{"throws", "plugin:probe|throws", nlohmann::json::object(), false,
                    "the probe broke"},
        FailureCase{"unchecked_read",
                    "plugin:probe|reads_badly",
                    {{"kind", 5}},
                    false,
                    "[json.exception.type_error.302] type must be string, but is number"},
        FailureCase{"answer_dropped_on_the_way_out", "plugin:probe|throws_after_handing_on",
                    nlohmann::json::object(), false, "thread: Resource temporarily unavailable"},
        FailureCase{"answered_first", "plugin:probe|answers_then_throws", nlohmann::json::object(),
                    true, "\"done\""},
        FailureCase{"not_an_exception", "plugin:probe|throws_a_number", nlohmann::json::object(),
                    false, "The command failed"},
        // The message box reads every argument by its type: none throws.
        FailureCase{"message_kind_number",
                    "plugin:dialog|message",
                    {{"message", "hi"}, {"kind", 5}},
                    false,
                    "invalid args `kind` for command `plugin:dialog|message`: invalid type: "
                    "integer `5`, expected a string"},
        FailureCase{"confirm_kind_list",
                    "plugin:dialog|confirm",
                    {{"message", "hi"}, {"kind", {1}}},
                    false,
                    "invalid args `kind` for command `plugin:dialog|confirm`: invalid type: "
                    "sequence, expected a string"},
        FailureCase{"message_title_number",
                    "plugin:dialog|message",
                    {{"message", "hi"}, {"title", 1.5}},
                    false,
                    "invalid args `title` for command `plugin:dialog|message`: invalid type: "
                    "floating point `1.5`, expected a string"},
        FailureCase{"message_ok_label_object",
                    "plugin:dialog|message",
                    {{"message", "hi"}, {"okLabel", nlohmann::json::object()}},
                    false,
                    "invalid args `okLabel` for command `plugin:dialog|message`: invalid type: "
                    "map, expected a string"},
        FailureCase{"message_not_text",
                    "plugin:dialog|message",
                    {{"message", false}},
                    false,
                    "invalid args `message` for command `plugin:dialog|message`: invalid type: "
                    "boolean `false`, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// The call is moved into the task's capture before the throw, the same way a handler hands a call
// to a thread. The exception's text, "what" plus the errno description, still becomes the page's
// answer.
TEST(Routing, AProgramCommandThatThrowsIsAnsweredWithTheFailure) {
  auto shell = make_probe_shell([](CommandCall call) -> bool {
    // A task that cannot be started after the call was handed to it.
    auto task = [call = std::move(call)] {};
    static_cast<void>(task);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread for the command");
  });
  PendingAnswer a;
  shell->invoke(a.call("verify_user"), kOwnPage);
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "no thread for the command: Resource temporarily unavailable");
}

// One bridge case: a test name, the raw message text, its origin, and the refusal text.
struct MessageCase {
  const char* name;
  std::string message;
  CallOrigin origin;
  const char* answer;
};

class ReceivedMessage : public testing::TestWithParam<MessageCase> {};

// Every message is answered, a refused one with the reason: the depth is
// checked before anything else reads the message, the origin included.
TEST_P(ReceivedMessage, IsAnsweredWithTheReasonItIsRefused) {
  // The handler accepts and echoes any program command, so every refusal below comes from the
  // shell itself.
  auto shell = make_probe_shell([](CommandCall call) {
    call.responder.resolve(call.name);
    return true;
  });
  const auto& p = GetParam();
  PendingAnswer a;
  // The call is made only to get its responder; receive parses the command name from the message,
  // so "unused" is never routed.
  auto call = a.call("unused");
  shell->receive(p.message, p.origin, std::move(call.responder));
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, p.answer);
}

// Builds {"cmd":…,"args":{"kind":…}} with levels opening and levels closing brackets; for example,
// levels 2 gives "kind":[[]]. The two enclosing objects add two more levels, so 500 stays under
// 512 and 600 does not.
std::string deep_message(const char* cmd, std::size_t levels) {
  return std::string(R"({"cmd":")") + cmd + R"(","args":{"kind":)" + std::string(levels, '[') +
         std::string(levels, ']') + "}}";
}

// The deep message from the foreign page gets the depth refusal, not the origin refusal, so depth
// is checked first. At 500 levels the message passes and reaches the dialog, which refuses it
// because the message key is missing.
INSTANTIATE_TEST_SUITE_P(
    Bridge, ReceivedMessage,
    testing::Values(
        MessageCase{"deep_from_own_page", deep_message("plugin:dialog|message", 200'000), kOwnPage,
                    "the message is nested more than 512 levels deep"},
        MessageCase{"deep_from_another_page", deep_message("verify_user", 200'000), kForeignPage,
                    "the message is nested more than 512 levels deep"},
        MessageCase{"program_command_from_another_page", R"({"cmd":"verify_user"})", kForeignPage,
                    "Command verify_user not allowed from a page other than the program's own"},
        MessageCase{"not_json", "{\"cmd\":", kOwnPage, "malformed bridge message"},
        MessageCase{"kind_number",
                    R"({"cmd":"plugin:dialog|message","args":{"message":"x","kind":5}})", kOwnPage,
                    "invalid args `kind` for command `plugin:dialog|message`: invalid type: "
                    "integer `5`, expected a string"},
        MessageCase{"kind_deep_within_the_limit", deep_message("plugin:dialog|message", 500),
                    kOwnPage,
                    "invalid args `message` for command `plugin:dialog|message`: command "
                    "plugin:dialog|message missing required key message"}),
    [](const auto& info) { return std::string(info.param.name); });

// The command gets its arguments unread: the main thread reads only the
// name, and the command reads the rest where it runs.
TEST(Routing, AReceivedMessageReachesItsCommandWithItsArguments) {
  // The handler reads the arguments itself with read_call_arguments and returns false if that read
  // fails; the payload has to be still unread when the call arrives.
  std::string seen;
  bool unread = false;
  auto shell = make_probe_shell([&](CommandCall call) {
    unread = std::holds_alternative<UnreadArguments>(call.payload);
    if (auto read = read_call_arguments(call); !read) return false;
    seen = call.name + " " + call_arguments(call).dump() + " @" + call.window_label;
    call.responder.resolve(true);
    return true;
  });
  PendingAnswer a;
  auto call = a.call("unused");
  // Sent from window second, so the label that reaches the command is the one from the origin.
  shell->receive(R"({"cmd":"verify_user","args":{"email":"a@b.c"}})", kOtherWindow,
                 std::move(call.responder));
  EXPECT_EQ(a.get().text, "true");
  EXPECT_EQ(seen, R"(verify_user {"email":"a@b.c"} @second)");
  EXPECT_TRUE(unread);
}

// Same shape as MessageCase: the test name, the raw message, the origin, and the refusal text.
struct RefusedUnreadCase {
  const char* name;
  std::string message;
  CallOrigin origin;
  const char* answer;
};

class RefusedUnread : public testing::TestWithParam<RefusedUnreadCase> {};

// A call refused before its arguments were read is refused for a message
// that cannot be read first, as when the whole message was read at once.
TEST_P(RefusedUnread, IsRefusedForTheMessageFirst) {
  // Only "known" is accepted; any other name is not found.
  auto shell = make_probe_shell([](CommandCall call) { return call.name == "known"; });
  const auto& p = GetParam();
  PendingAnswer a;
  auto call = a.call("unused");
  shell->receive(p.message, p.origin, std::move(call.responder));
  const auto answer = a.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, p.answer);
}

// Unreadable arguments beat every other refusal: an unknown name, a foreign page and an ungranted
// plug-in call with bad arguments all get "malformed bridge message". The same unknown name with
// readable arguments is reported as not found, and excess depth still wins over not found.
INSTANTIATE_TEST_SUITE_P(
    Bridge, RefusedUnread,
    testing::Values(RefusedUnreadCase{"unknown_name", R"({"cmd":"nope","args":{"a":tru}})",
                                      kOwnPage, "malformed bridge message"},
                    RefusedUnreadCase{"unknown_name_readable",
                                      R"({"cmd":"nope","args":{"a":true}})", kOwnPage,
                                      "Command nope not found"},
                    RefusedUnreadCase{"unknown_name_deep", deep_message("nope", 600), kOwnPage,
                                      "the message is nested more than 512 levels deep"},
                    RefusedUnreadCase{"from_another_page", R"({"cmd":"known","args":{"a":tru}})",
                                      kForeignPage, "malformed bridge message"},
                    RefusedUnreadCase{"plugin_call_not_granted",
                                      R"({"cmd":"plugin:dialog|ask","args":{"a":tru}})", kOwnPage,
                                      "malformed bridge message"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvell
