/*
 * Tests how a command call is answered. A Responder wraps a callback that takes an ok flag and a
 * text, plus an optional sink for long-text answers, and must answer exactly once: a second answer
 * is ignored and dropping it unanswered rejects. The argument tests read a string argument from a
 * call's payload and check the exact shell message for each kind of failure. The task tests run a
 * call through spawn_command_task with a given thread-creating function and check that the call is
 * answered whether the task answers, throws, returns silently or never gets a thread, and that
 * idle threads are reused without making one task wait for another.
 */
#include "shell/command_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "shell/task.hpp"

namespace quorvell {
namespace {

// Records what the responder's callback received: how many times it ran and the last flag and
// text, so a test can tell a single answer from a repeated one.
struct Captured {
  int calls = 0;
  bool ok = false;
  std::string text;
};

// The callback holds a reference to c, so each test keeps the Responder in an inner block that
// closes before c is checked.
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
    // Comes after resolve, so it must be ignored: c.calls stays at 1 and the text stays the
    // resolved JSON.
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
    // After the move only b can answer; if a also answered when destroyed, c.calls would be 2.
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
  // The empty braces give a default Responder, since these tests only read the payload.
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

// A non-object payload is reported like a missing key, and a bytes payload gets its own message;
// each wrong JSON type is named with its value, so 5.0 shows as floating point rather than
// integer.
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
        ArgCase{"bytes", BinaryPayload{1, 2, 3},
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
    // These two bytes are not valid UTF-8, so the answer cannot be written as JSON and resolve
    // must reject instead, with the message starting with the prefix checked below.
    r.resolve(std::string("\xff\xfe"));
  }
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(c.text.starts_with("the answer cannot be written as JSON: ")) << c.text;
}

LongTextAnswer body_answer() {
  // The members hold null where the long text goes; the text has a quote and the two-byte é, so
  // escaping and UTF-8 are both exercised.
  return {nlohmann::ordered_json{{"a", 1}, {"body", nullptr}, {"z", 2}}, "body", "x\"y\xC3\xA9"};
}

TEST(Responder, AnswersALongTextInItsWholeTextWhereNoOneTakesItApart) {
  Captured c;
  {
    Responder r = capture(c);
    r.resolve_with_long_text(body_answer());
  }
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(c.ok);
  // With no long-text sink, the text replaces the null at "body", escaped, and the member order a,
  // body, z is kept.
  EXPECT_EQ(c.text, "{\"a\":1,\"body\":\"x\\\"y\xC3\xA9\",\"z\":2}");
}

TEST(Responder, HandsALongTextOnApartOnceToTheSinkThatTakesIt) {
  Captured c;
  std::vector<LongTextAnswer> apart;
  {
    Responder r(
        [&c](bool ok, std::string text) {
          ++c.calls;
          c.ok = ok;
          c.text = std::move(text);
        },
        [&apart](LongTextAnswer answer) { apart.push_back(std::move(answer)); });
    // Moving the Responder must carry the sink along with the callback.
    Responder moved = std::move(r);
    moved.resolve_with_long_text(body_answer());
    // Both later answers are ignored, so the sink receives one answer and the callback never runs.
    moved.reject("late");
    moved.resolve_with_long_text(body_answer());
  }
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0].text, body_answer().text);
  EXPECT_EQ(apart[0].members, body_answer().members);
  EXPECT_EQ(apart[0].member, "body");
  // Handing the text to the sink counts as the answer, so destroying the Responder does not
  // reject.
  EXPECT_EQ(c.calls, 0); // not rejected as dropped either
}

TEST(Responder, ALongTextSinkTakesNothingOnceTheCallIsAnswered) {
  Captured c;
  int apart = 0;
  {
    Responder r(
        [&c](bool ok, std::string text) {
          c = {c.calls + 1, ok, std::move(text)};
        },
        [&apart](const LongTextAnswer&) { ++apart; });
    // The call is already answered here, so the long text that follows must not reach the sink.
    r.reject("refused");
    r.resolve_with_long_text(body_answer());
  }
  EXPECT_EQ(apart, 0);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.text, "refused");
}

TEST(CommandTask, PassesALongTextOnApartFromItsThread) {
  auto done = std::make_shared<std::promise<LongTextAnswer>>();
  auto answered = done->get_future();
  CommandCall call{"probe", nlohmann::json::object(), "main",
                   Responder(
                       [done](bool, std::string text) {
                         // If this callback fired, member would be "whole", so the member check
                         // below shows the answer went through the sink even from the task's
                         // thread.
                         done->set_value({{}, "whole", std::move(text)});
                       },
                       [done](LongTextAnswer answer) { done->set_value(std::move(answer)); })};
  spawn_command_task(std::move(call),
                     [](CommandCall& c) { c.responder.resolve_with_long_text(body_answer()); });
  // A bounded wait turns a lost answer into a failure rather than a hang.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto answer = answered.get();
  EXPECT_EQ(answer.member, "body");
  EXPECT_EQ(answer.text, body_answer().text);
}

// A thread for the task that the system refuses, as it does when the
// process has run out of threads or memory for their stacks.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

struct TaskCase {
  const char* name;
  CommandTask task;
  // Stands in for pthread_create, so a test can count threads or refuse one.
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
  // Only the thread-creating function and the task differ between cases; the call and its callback
  // are the same.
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
                   // The task keeps the responder and then throws; the call must still be rejected
                   // with the exception's text rather than the dropped message.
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

// Threads made for tasks, counted; each test that counts has a function of
// its own, since a thread only takes calls of the function that made it.
template <int Which> std::atomic<int> threads_made{0};
// Counts each thread it starts for its own Which, then starts it with pthread_create.
template <int Which>
int counted_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*), void* arg) {
  ++threads_made<Which>;
  return pthread_create(thread, attr, run, arg);
}

// Runs a task and waits for it to have run.
void run_a_task(ThreadCreateFn create) {
  auto ran = std::make_shared<std::promise<void>>();
  auto done = ran->get_future();
  // The task only signals that it ran; its Responder is default-made and never answered.
  spawn_command_task(
      CommandCall{"probe", nlohmann::json::object(), "main", Responder()},
      [ran](CommandCall&) { ran->set_value(); }, create);
  EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// A thread whose task is done takes the next call rather than a new one
// being started. It waits for it from a moment after its task ran, so the
// next call is tried again after a pause until it finds it.
TEST(CommandTask, ACallTakesTheThreadAnEarlierOneLeftWaiting) {
  constexpr ThreadCreateFn create = &counted_thread<0>;
  run_a_task(create);
  bool taken = false;
  // Up to 200 tries with 10 ms pauses, about two seconds in all, for the finished thread to be
  // waiting again; the call is reused once a run starts no new thread.
  for (int attempt = 0; attempt < 200 && !taken; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int made = threads_made<0>.load();
    run_a_task(create);
    taken = threads_made<0>.load() == made;
  }
  EXPECT_TRUE(taken);
}

// No task waits for another: a call that comes while every thread is busy
// gets a thread of its own, even from a task that waits for it.
TEST(CommandTask, ACallWhileTheOthersRunGetsAThreadOfItsOwn) {
  constexpr ThreadCreateFn create = &counted_thread<1>;
  // A thread left waiting by a first task.
  run_a_task(create);
  auto inner_ran = std::make_shared<std::promise<void>>();
  auto outer_done = std::make_shared<std::promise<bool>>();
  auto outer = outer_done->get_future();
  // The outer task waits for an inner call it spawns itself; if the inner call had to wait for the
  // outer's thread, the wait would time out and outer would give false.
  spawn_command_task(
      CommandCall{"outer", nlohmann::json::object(), "main", Responder()},
      [=](CommandCall&) {
        auto ran = inner_ran->get_future();
        spawn_command_task(
            CommandCall{"inner", nlohmann::json::object(), "main", Responder()},
            [=](CommandCall&) { inner_ran->set_value(); }, create);
        outer_done->set_value(ran.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
      },
      create);
  ASSERT_EQ(outer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(outer.get());
  // The outer and inner tasks run at the same time, so at least two threads were made even though
  // one was already waiting.
  EXPECT_GE(threads_made<1>.load(), 2);
}

} // namespace
} // namespace quorvell
