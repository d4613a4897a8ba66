#include "shell/command_call.hpp"

#include <gtest/gtest.h>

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
  const char* expected;  // nullptr: the read succeeds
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

} // namespace
} // namespace quorvell
