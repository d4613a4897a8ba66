// The shell between the page and the platform, over a runtime without a
// display: calls cross the bridge to their command and back, events reach
// the windows that listen, and what the plug-ins ask of the desktop arrives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "context/application_context.hpp"
#include "fake_runtime.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/shell.hpp"
#include "shell/task.hpp"

namespace quorvell {
namespace {

using testing_support::FakeRuntime;
using Reply = FakeRuntime::Reply;

// The program's own tables and context around the given plug-ins and
// command handler; the fake runtime stays reachable beside the shell.
struct ShellOverFake {
  // The raw pointer is taken before the runtime is moved into the shell, which then owns it; fake
  // stays valid only while shell lives.
  explicit ShellOverFake(CommandHandler handler, std::vector<std::unique_ptr<Plugin>> plugins = {},
                         ApplicationContext context = build_app_context()) {
    auto runtime = std::make_unique<FakeRuntime>();
    fake = runtime.get();
    shell = std::make_unique<Shell>(std::move(context), std::move(plugins), nullptr,
                                    std::move(handler), std::move(runtime));
  }

  // Sends one message from the window's page and runs the main loop until
  // one more answer reached any window.
  bool send_and_wait(const std::string& window, std::string message) const {
    // Counts the replies first, so the wait ends on a new reply, not on one already there; the
    // test asserts run_until's result.
    const auto before = fake->replies().size();
    fake->send(*shell, window, std::move(message));
    return fake->run_until([&] { return fake->replies().size() > before; });
  }
  // Only valid after at least one reply has arrived.
  const Reply& last_reply() const { return fake->replies().back(); }

  FakeRuntime* fake = nullptr;
  std::unique_ptr<Shell> shell;
};

// Answers from a task of its own thread, as the program's commands do.
bool answer_in_a_task(CommandCall call) {
  // The answer joins the email argument, or "none" if it is missing, with the window label, and is
  // given from the spawned task, not from inside the handler.
  spawn_command_task(std::move(call), [](CommandCall& c) {
    c.responder.resolve(call_arguments(c).value("email", "none") + " " + c.window_label);
  });
  return true;
}

// One origin case: a test name, the page shown in window main, and the single reply expected.
struct OriginCase {
  const char* name;
  const char* page;
  Reply reply;
};

class BridgeOrigin : public testing::TestWithParam<OriginCase> {};

// Where a call comes from is the page the window shows, whatever the message says.
TEST_P(BridgeOrigin, AProgramCommandAnswersOnlyTheProgramsOwnPage) {
  // The message is the same in every case; only the page the window shows changes, and that alone
  // decides the origin.
  ShellOverFake s(&answer_in_a_task);
  const auto& p = GetParam();
  s.fake->show_page("main", p.page);
  ASSERT_TRUE(s.send_and_wait("main", R"({"cmd":"verify_user","args":{"email":"a@b.c"}})"));
  EXPECT_EQ(s.fake->replies(), std::vector<Reply>{p.reply});
}

// A host that only starts like the program's own, localhost.example, is refused like any other
// site.
INSTANTIATE_TEST_SUITE_P(
    Pages, BridgeOrigin,
    testing::Values(
        OriginCase{"own_page", testing_support::kOwnPageUri, {"main", true, "\"a@b.c main\""}},
        OriginCase{"another_site",
                   "https://example.com/",
                   {"main", false,
                    "Command verify_user not allowed from a page other than the program's own"}},
        OriginCase{"look_alike_host",
                   "app://localhost.example/index.html",
                   {"main", false,
                    "Command verify_user not allowed from a page other than the program's own"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls parked by the command handler until the test answers them.
struct Parked {
  // The handler captures this, so a Parked must outlive every call the shell routes to it.
  std::vector<CommandCall> calls;
  CommandHandler handler() {
    return [this](CommandCall call) {
      calls.push_back(std::move(call));
      return true;
    };
  }
  // Answers every parked call from a thread other than the main one.
  void answer_from_another_thread() {
    // The thread is joined, so every resolve has happened when this returns, but the answers reach
    // the windows only when the main loop runs.
    std::thread([this] {
      for (auto& c : calls) c.responder.resolve(c.window_label);
    }).join();
  }
};

// The main window closes and a new one with the same label opens before the answers come. Only
// second's answer may arrive; run_pending flushes whatever is still queued after the first reply,
// so a stray answer to main would show.
TEST(BridgeReply, AnAnswerForAWindowThatIsGoneIsDroppedAndTheOthersArrive) {
  Parked parked;
  ShellOverFake s(parked.handler());
  s.fake->show_page("main");
  s.fake->show_page("second");
  s.fake->send(*s.shell, "main", R"({"cmd":"verify_user"})");
  s.fake->send(*s.shell, "second", R"({"cmd":"verify_user"})");
  ASSERT_EQ(parked.calls.size(), 2u);
  // The window goes and one of the same label takes its place before the answers come.
  s.fake->close_window("main");
  s.fake->show_page("main");
  parked.answer_from_another_thread();
  ASSERT_TRUE(s.fake->run_until([&] { return !s.fake->replies().empty(); }));
  s.fake->run_pending();
  EXPECT_EQ(s.fake->replies(), (std::vector<Reply>{{"second", true, "\"second\""}}));
}

TEST(BridgeReply, ACallDroppedUnansweredIsRefusedInsteadOfLeftHanging) {
  // The call is moved into a thread that does nothing and then ends, so its responder is destroyed
  // unanswered, and the page gets Responder::kDroppedMessage.
  ShellOverFake s([](CommandCall call) {
    std::thread([taken = std::move(call)] {}).join();
    return true;
  });
  s.fake->show_page("main");
  ASSERT_TRUE(s.send_and_wait("main", R"({"cmd":"verify_user"})"));
  EXPECT_EQ(s.last_reply(), (Reply{"main", false, Responder::kDroppedMessage}));
}

TEST(Events, ReachOnlyTheListenersOfWindowsThatAreStillThere) {
  ShellOverFake s([](CommandCall) { return false; });
  auto& fake = *s.fake;
  fake.show_page("main");
  fake.show_page("second");
  // The page subscribes through the bridge, past the permission check.
  ASSERT_TRUE(s.send_and_wait(
      "main",
      R"({"cmd":"plugin:event|listen","args":{"event":"deep-link://new-url","handler":7}})"));
  // The listen call answers with the handler id it registered, 7.
  ASSERT_EQ(s.last_reply(), (Reply{"main", true, "7"}));
  // Registered directly for window second on a different event, so the deep-link emit below must
  // reach main only.
  s.shell->services().listen("second", "other", 9);

  const nlohmann::json links = {"quorvell://auth?email=a"};
  s.shell->services().emit("deep-link://new-url", links);
  ASSERT_EQ(fake.delivered().size(), 1u);
  EXPECT_EQ(fake.delivered()[0].window, "main");
  EXPECT_EQ(fake.delivered()[0].handler, 7u);
  EXPECT_EQ(fake.delivered()[0].payload, links);

  // Emitted from another thread, the event waits for the main loop.
  std::thread([&] { s.shell->services().emit("deep-link://new-url", links); }).join();
  EXPECT_EQ(fake.delivered().size(), 1u);
  fake.run_pending();
  EXPECT_EQ(fake.delivered().size(), 2u);

  // A window that is gone hears nothing, nor does the one that takes its label.
  fake.close_window("main");
  s.shell->services().emit("deep-link://new-url", links);
  fake.show_page("main");
  s.shell->services().emit("deep-link://new-url", links);
  EXPECT_EQ(fake.delivered().size(), 2u);
}

TEST(Events, AListenerThatUnsubscribedHearsNothing) {
  ShellOverFake s([](CommandCall) { return false; });
  s.fake->show_page("main");
  // The eventId in unlisten is the handler number given to listen, 3 in both calls; after it, the
  // emit delivers nothing.
  ASSERT_TRUE(s.send_and_wait(
      "main", R"({"cmd":"plugin:event|listen","args":{"event":"sync","handler":3}})"));
  ASSERT_TRUE(s.send_and_wait(
      "main", R"({"cmd":"plugin:event|unlisten","args":{"event":"sync","eventId":3}})"));
  EXPECT_EQ(s.last_reply(), (Reply{"main", true, "null"}));
  s.shell->services().emit("sync", nullptr);
  EXPECT_TRUE(s.fake->delivered().empty());
}

// A folder of the test's own, outside every folder the file service admits.
std::filesystem::path scratch_folder() {
  // mkdtemp fills in the XXXXXX of the writable array in place and creates the folder; the path is
  // copied from it before the array goes out of scope.
  char pattern[] = "/tmp/quorvell-shell-runtime-XXXXXX";
  return mkdtemp(pattern);
}

// The fs and dialog plug-ins share one FsScope: a read of the file is forbidden until the user
// picks it in the dialog, and then the same read succeeds.
TEST(Dialogs, AFileTheUserPicksBecomesReadableBeforeThePageHearsOfIt) {
  auto scope = std::make_shared<FsScope>();
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_fs_plugin(scope));
  plugins.push_back(make_dialog_plugin(scope));
  ShellOverFake s([](CommandCall) { return false; }, std::move(plugins));
  s.fake->show_page("main");
  const auto file = scratch_folder() / "picked.json";
  std::ofstream(file) << "{}";
  const std::string read =
      nlohmann::json{{"cmd", "plugin:fs|read_text_file"}, {"args", {{"path", file.string()}}}}
          .dump();

  ASSERT_TRUE(s.send_and_wait("main", read));
  EXPECT_EQ(s.last_reply(), (Reply{"main", false, "forbidden path: " + file.string()}));

  // send, not send_and_wait: the answer comes only after the dialog is completed below.
  s.fake->send(*s.shell, "main",
               R"({"cmd":"plugin:dialog|open","args":{"options":{"title":"Import"}}})");
  auto& dialogs = s.fake->file_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].window, "main");
  EXPECT_EQ(dialogs[0].options.title, "Import");
  // Completing the dialog answers the open call; waiting for exactly two replies covers the
  // forbidden read and this one.
  dialogs[0].done({file.string()});
  ASSERT_TRUE(s.fake->run_until([&] { return s.fake->replies().size() == 2; }));
  EXPECT_EQ(s.last_reply(), (Reply{"main", true, nlohmann::json(file.string()).dump()}));

  ASSERT_TRUE(s.send_and_wait("main", read));
  EXPECT_EQ(s.last_reply(), (Reply{"main", true, "\"{}\""}));
  // Removes the mkdtemp folder along with the file.
  std::filesystem::remove_all(file.parent_path());
}

// After dialog.done the reply is checked without running the loop, so the confirm answer is given
// during done itself: true for OK, false otherwise.
TEST(Dialogs, AConfirmAnswersWhichButtonWasPressed) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_dialog_plugin(std::make_shared<FsScope>()));
  ShellOverFake s([](CommandCall) { return false; }, std::move(plugins));
  s.fake->show_page("main");
  for (const bool ok : {true, false}) {
    s.fake->send(
        *s.shell, "main",
        R"({"cmd":"plugin:dialog|confirm","args":{"message":"Delete?","okLabel":"Delete"}})");
    auto& dialog = s.fake->message_dialogs().back();
    EXPECT_TRUE(dialog.options.ask);
    EXPECT_EQ(dialog.options.ok_label, "Delete");
    dialog.done(ok);
    EXPECT_EQ(s.last_reply(), (Reply{"main", true, ok ? "true" : "false"}));
  }
}

// A first launch succeeds and answers null; after fail_launches_with, the launcher's error text
// becomes the answer. A file address is refused before any launch, so launched holds only the two
// https attempts.
TEST(Opener, AnAddressInScopeGoesToTheDesktopWhoseFailureIsTheAnswer) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_opener_plugin());
  ShellOverFake s([](CommandCall) { return false; }, std::move(plugins));
  s.fake->show_page("main");
  const std::string open =
      R"({"cmd":"plugin:opener|open_url","args":{"url":"https://quorvell.app/docs"}})";
  ASSERT_TRUE(s.send_and_wait("main", open));
  EXPECT_EQ(s.last_reply(), (Reply{"main", true, "null"}));
  s.fake->fail_launches_with("no application handles https");
  ASSERT_TRUE(s.send_and_wait("main", open));
  EXPECT_EQ(s.last_reply(), (Reply{"main", false, "no application handles https"}));
  ASSERT_TRUE(s.send_and_wait(
      "main", R"({"cmd":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}})"));
  EXPECT_EQ(s.last_reply(), (Reply{"main", false, "Not allowed to open url file:///etc/passwd"}));
  EXPECT_EQ(s.fake->launched(),
            (std::vector<std::string>{"https://quorvell.app/docs", "https://quorvell.app/docs"}));
}

// The extra window has create set to false, so ready must not open it; the hook runs after ready
// has created the windows, and it sees only main.
TEST(Ready, CreatesTheWindowsMarkedForCreationThenRunsTheSetupHook) {
  auto context = build_app_context();
  WindowConfig later;
  later.label = "later";
  later.create = false;
  context.config.windows.push_back(later);
  ShellBuilder builder;
  std::string seen;
  // The cast holds because the shell was built over a FakeRuntime.
  builder.set_setup_hook([&seen](Shell& shell) -> Result<void> {
    auto& fake = static_cast<FakeRuntime&>(shell.runtime());
    seen = std::string(fake.has_window("main") ? "main" : "") +
           (fake.has_window("later") ? "later" : "");
    return {};
  });
  auto built = builder.build(std::move(context), std::make_unique<FakeRuntime>());
  ASSERT_TRUE(built) << built.error().message;
  ASSERT_TRUE((*built)->ready());
  EXPECT_EQ(seen, "main");
}

// The hook's error message is passed through unchanged as ready's error.
TEST(Ready, AFailingSetupHookFailsTheReadySteps) {
  ShellBuilder builder;
  builder.set_setup_hook(
      [](Shell&) -> Result<void> { return fail("the relay could not subscribe"); });
  auto built = builder.build(build_app_context(), std::make_unique<FakeRuntime>());
  ASSERT_TRUE(built) << built.error().message;
  const auto ready = (*built)->ready();
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error().message, "the relay could not subscribe");
}

// An updater endpoint over plain http makes the plug-in fail to initialise, and build fails with
// the plug-in's name added in front of its message.
TEST(Build, APluginThatFailsToInitialiseStopsTheBuildWithItsName) {
  auto context = build_app_context();
  context.config.plugins["updater"]["endpoints"] = {"http://127.0.0.1:1/update"};
  ShellBuilder builder;
  builder.add_plugin(std::make_unique<UpdaterPlugin>());
  const auto built = builder.build(std::move(context), std::make_unique<FakeRuntime>());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message,
            "failed to initialise plugin `updater`: The configured updater endpoint must use a "
            "secure protocol like `https`.");
}

} // namespace
} // namespace quorvell
