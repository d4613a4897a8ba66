#include "shell/command_call.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "shell/task.hpp"

namespace quorvell {
namespace {

struct Captured {
  int calls = 0;
  bool ok = false;
  std::string text;
};

Responder capture(Captured& c) {
  return Responder([&c](bool ok, std::string text) {
    ++c.calls;
    c.ok = ok;
    c.text = std::move(text);
  });
}

TEST(Responder, AnswersExactlyOnce) {
  Captured c;
  {
    Responder r = capture(c);
    r.resolve({{"a", 1}});
    r.reject("late");
  }
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.text, R"({"a":1})");
}

TEST(Responder, RejectsWhenDroppedUnanswered) {
  Captured c;
  { Responder r = capture(c); }
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.ok);
}

TEST(Responder, MovedFromDoesNotAnswer) {
  Captured c;
  {
    Responder a = capture(c);
    Responder b = std::move(a);
    b.reject("once");
  }
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.text, "once");
}

struct ArgCase {
  const char* name;
  CommandPayload payload;
  const char* expected; // nullptr: the read succeeds
};

class ReadArgument : public testing::TestWithParam<ArgCase> {};

TEST_P(ReadArgument, GivesValueOrShellMessage) {
  const auto& param = GetParam();
  CommandCall call{"verify_user", param.payload, "main", {}};
  auto result = read_string_argument(call, "email");
  if (param.expected == nullptr) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, "a@b.c");
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, param.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadArgument,
    testing::Values(
        ArgCase{"present", nlohmann::json{{"email", "a@b.c"}, {"extra", 1}}, nullptr},
        ArgCase{"missing", nlohmann::json::object(),
                "invalid args `email` for command `verify_user`: command verify_user missing "
                "required key email"},
        ArgCase{"not_object", nlohmann::json::array({"a@b.c"}),
                "invalid args `email` for command `verify_user`: command verify_user missing "
                "required key email"},
        ArgCase{"bytes", RawBytes{1, 2, 3},
                "invalid args `email` for command `verify_user`: command verify_user expected a "
                "value for key email but the IPC call used a bytes payload"},
        ArgCase{"integer", nlohmann::json{{"email", -5}},
                "invalid args `email` for command `verify_user`: invalid type: integer `-5`, "
                "expected a string"},
        ArgCase{"float", nlohmann::json::parse(R"({"email": 5.0})"),
                "invalid args `email` for command `verify_user`: invalid type: floating point "
                "`5.0`, expected a string"},
        ArgCase{"bool", nlohmann::json{{"email", true}},
                "invalid args `email` for command `verify_user`: invalid type: boolean `true`, "
                "expected a string"},
        ArgCase{"null", nlohmann::json{{"email", nullptr}},
                "invalid args `email` for command `verify_user`: invalid type: null, expected a "
                "string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Responder, RejectsAnAnswerThatCannotBeWrittenAsJson) {
  Captured c;
  {
    Responder r = capture(c);
    r.resolve(std::string("\xff\xfe"));
  }
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(c.text.starts_with("the answer cannot be written as JSON: ")) << c.text;
}

// A thread for the task that the system refuses, as it does when the
// process has run out of threads or memory for their stacks.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

struct TaskCase {
  const char* name;
  CommandTask task;
  ThreadCreateFn create;
  bool ok;
  const char* answer;
};

class CommandTaskBoundary : public testing::TestWithParam<TaskCase> {};

TEST_P(CommandTaskBoundary, AnswersTheCallWhateverTheTaskDoes) {
  const auto& p = GetParam();
  auto done = std::make_shared<std::promise<Captured>>();
  auto answered = done->get_future();
  CommandCall call{"probe", nlohmann::json::object(), "main",
                   Responder([done](bool ok, std::string text) {
                     done->set_value({1, ok, std::move(text)});
                   })};
  spawn_command_task(std::move(call), p.task, p.create);
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto answer = answered.get();
  EXPECT_EQ(answer.ok, p.ok);
  EXPECT_EQ(answer.text, p.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, CommandTaskBoundary,
    testing::Values(
        TaskCase{"answers", [](CommandCall& c) { c.responder.resolve(c.name); }, &pthread_create,
                 true, "\"probe\""},
        TaskCase{"throws", [](CommandCall&) { throw std::runtime_error("disk gone"); },
                 &pthread_create, false, "disk gone"},
        TaskCase{"throws_after_handing_its_answer_on",
                 [](CommandCall& c) {
                   auto kept = std::make_unique<Responder>(std::move(c.responder));
                   static_cast<void>(nlohmann::json(5).get<std::string>());
                 },
                 &pthread_create, false,
                 "[json.exception.type_error.302] type must be string, but is number"},
        TaskCase{"ends_without_answering", [](CommandCall&) {}, &pthread_create, false,
                 Responder::kDroppedMessage},
        TaskCase{"no_thread", [](CommandCall& c) { c.responder.resolve("never"); }, &refuse_thread,
                 false, "the command probe could not start: Resource temporarily unavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvell
