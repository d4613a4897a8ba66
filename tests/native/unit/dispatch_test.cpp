/*
 * Checks the command dispatcher in three ways: names outside its table are refused, known names
 * start a task that answers through the call's Responder, and a throwing command becomes a
 * rejection that carries the exception text. Each call's Responder fulfils a promise, and the test
 * waits on the matching future. A future that is ready after a zero-length wait shows the answer
 * came synchronously. Every known-name case sends bad arguments, so the answer is an argument
 * error and no real command work is exercised.
 */
#include "lib/dispatch.hpp"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

namespace quorvell {
namespace {

// Records exactly what the Responder was called with.
struct Answer {
  bool ok;
  std::string text;
};

// The Responder captures done by reference, so the promise must outlive the call.
// std::promise::set_value throws if it is called twice, so a second answer would surface as an
// exception.
CommandCall make_call(std::string name, nlohmann::json args, std::promise<Answer>& done) {
  return CommandCall{std::move(name), std::move(args), "main",
                     Responder([&done](bool ok, std::string text) {
                       done.set_value({ok, std::move(text)});
                     })};
}

class UnknownNames : public testing::TestWithParam<const char*> {};

TEST_P(UnknownNames, AreRefusedAndReleasedWithoutATask) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  EXPECT_FALSE(dispatch_command(make_call(GetParam(), nlohmann::json::object(), done)));
  // Released at once: the Responder's drop answers synchronously, on this thread.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(answered.get().ok);
}

// The near-misses differ only by case, a trailing space or a dropped last letter, so a known name
// must match exactly. The empty name and a plugin-style name with a colon and a bar are also
// unknown.
INSTANTIATE_TEST_SUITE_P(Dispatch, UnknownNames,
                         testing::Values("Handle_api_request", "handle_api_request ",
                                         "handle_api_reques", "", "HANDLE_API_REQUEST",
                                         "Verify_user", "verify_user ", "verify_use",
                                         "plugin:fs|read_text_file"));

struct KnownCase {
  const char* name;
  nlohmann::json args;
  const char* expected;
};

class KnownNames : public testing::TestWithParam<KnownCase> {};

// Each known command reads its own arguments inside its task, in table order.
TEST_P(KnownNames, StartATaskThatAnswersOnce) {
  const auto& param = GetParam();
  std::promise<Answer> done;
  auto answered = done.get_future();
  EXPECT_TRUE(dispatch_command(make_call(param.name, param.args, done)));
  // Ten seconds bounds the wait, so a task that never answers fails the test instead of hanging
  // it.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto answer = answered.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, param.expected);
}

// In the sync_project case, email is accepted and the error is on projectId: an integer where a
// string is required. The name lambda turns each command name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, KnownNames,
    testing::Values(
        KnownCase{"verify_user", nlohmann::json::object(),
                  "invalid args `email` for command `verify_user`: command verify_user missing "
                  "required key email"},
        KnownCase{"sync_project",
                  {{"email", "a@b.c"}, {"projectId", 7}},
                  "invalid args `projectId` for command `sync_project`: invalid type: integer "
                  "`7`, expected a string"},
        KnownCase{"save_master_key", nlohmann::json::object(),
                  "invalid args `key` for command `save_master_key`: command save_master_key "
                  "missing required key key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, ThrowingCommandIsRejectedWithItsText) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  auto call = make_call("any", nlohmann::json::object(), done);
  // run_guarded is called directly with a throwing lambda, so the catch path is checked without
  // going through the dispatch table.
  detail::run_guarded([](CommandCall&) { throw std::runtime_error("boom"); }, call);
  auto answer = answered.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "boom");
}

TEST(Dispatch, KnownNameStartsATaskThatReadsItsOwnArguments) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  // The arguments are an object without req. The task therefore answers with the missing-key error
  // before any request could be made.
  EXPECT_TRUE(dispatch_command(make_call("handle_api_request", {{"other", 1}}, done)));
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto answer = answered.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "invalid args `req` for command `handle_api_request`: "
                         "command handle_api_request missing required key req");
}

} // namespace
} // namespace quorvell
