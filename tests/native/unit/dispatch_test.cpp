#include "lib/dispatch.hpp"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

namespace quorvell {
namespace {

struct Answer {
  bool ok;
  std::string text;
};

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

INSTANTIATE_TEST_SUITE_P(Dispatch, UnknownNames,
                         testing::Values("Handle_api_request", "handle_api_request ",
                                         "handle_api_reques", "", "HANDLE_API_REQUEST",
                                         "plugin:fs|read_text_file"));

TEST(Dispatch, KnownNameStartsATaskThatReadsItsOwnArguments) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  EXPECT_TRUE(dispatch_command_shim(make_call("handle_api_request", {{"other", 1}}, done)));
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto answer = answered.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "invalid args `req` for command `handle_api_request`: "
                         "command handle_api_request missing required key req");
}

} // namespace
} // namespace quorvell
