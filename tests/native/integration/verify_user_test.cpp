// "verify_user" against servers on 127.0.0.1: the request it sends, what it
// makes of each reply, and its failure texts.
#include "lib/commands/verify_user.hpp"

#include <gtest/gtest.h>

#include "command_answer.hpp"
#include "lib/dispatch.hpp"
#include "raw_server.hpp"

namespace quorvell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::http_reply;
using test::RawReply;
using test::RawRequest;
using test::RawServer;

// Found by GoogleTest through this namespace for any parameter struct with a `name` member, so a
// failing parameterised case is reported by its name rather than by its raw bytes.
template <class Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string outcome(const Result<std::string>& answer) {
  return answer ? "email=" + *answer : "error: " + answer.error().message;
}

// A fixed 200 reply whose JSON `email` is "x", for tests that look at the request rather than the
// reply; a correct call then always ends as "email=x".
RawReply json_reply(const RawRequest&) {
  return RawReply{http_reply("200 OK", {"Content-Type: application/json"}, R"({"email":"x"})")};
}

// `email` is the argument passed in, and `query_value` is the exact text expected after "email="
// in the request line.
struct EncodingCase {
  const char* name;
  std::string email;
  std::string query_value;
};

class VerifyUserRequest : public testing::TestWithParam<EncodingCase> {};

// The header list is compared whole and in order, so any header the call added itself, such as a
// content type, would fail the case; Host carries the port the server was given.
TEST_P(VerifyUserRequest, SendsOneGetWithTheAddressEncodedAndNoHeaderOfItsOwn) {
  const auto& c = GetParam();
  RawServer server(&json_reply);
  EXPECT_EQ(outcome(verify_user(c.email, server.origin())), "email=x");
  const auto requests = server.requests();
  // ASSERT rather than EXPECT, because the checks below index `requests[0]`.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(),
            "GET /api/desktop/verify?email=" + c.query_value + " HTTP/1.1");
  EXPECT_EQ(requests[0].header_lines(),
            (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.port()),
                                      "accept: */*"}));
  EXPECT_EQ(requests[0].body, "");
}

// Only letters, digits and -._~ stay as they are; every other byte becomes %XX in uppercase hex,
// with a space as %20 rather than "+", multi-byte UTF-8 encoded byte by byte, and a NUL kept (the
// controls string is built with explicit lengths so the NUL is not cut off).
INSTANTIATE_TEST_SUITE_P(
    VerifyUser, VerifyUserRequest,
    testing::Values(
        EncodingCase{"plain_address", "ada@example.com", "ada%40example.com"},
        EncodingCase{"empty", "", ""},
        EncodingCase{"unreserved_bytes_stay", "AZaz09-._~", "AZaz09-._~"},
        EncodingCase{"blanks_at_the_ends_are_sent", " a@b.c ", "%20a%40b.c%20"},
        EncodingCase{"plus_ampersand_number_sign_percent", "a+b&c=d#e%f", "a%2Bb%26c%3Dd%23e%25f"},
        EncodingCase{"reserved_and_quotes", "/?:@!$'()*,;[]\"<>\\^`{|}",
                     "%2F%3F%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
        EncodingCase{"non_ascii_letters", "j\xC3\xB6rg@\xE6\x9D\xB1.jp",
                     "j%C3%B6rg%40%E6%9D%B1.jp"},
        EncodingCase{"controls", std::string("a\tb\nc\x7f", 6) + std::string(1, '\0'),
                     "a%09b%0Ac%7F%00"}),
    [](const auto& info) { return std::string(info.param.name); });

using test::ReplyCase;

class VerifyUserReply : public testing::TestWithParam<ReplyCase> {};

// The count check shows that one call sends exactly one request, with no retry even after a
// failing status.
TEST_P(VerifyUserReply, AnswersByTheTable) {
  const auto& c = GetParam();
  RawServer server(
      [&](const RawRequest&) { return RawReply{http_reply(c.status, c.headers, c.body)}; });
  EXPECT_EQ(outcome(verify_user("a@b.c", server.origin())), c.expected);
  EXPECT_EQ(server.requests().size(), 1u);
}

const auto& kJson = test::kJsonContentType;

// Any 2xx status is read as JSON whatever the Content-Type. Only a top-level object's "email"
// string is taken, and any other shape gives an empty address, not an error. A body that is not
// exactly one complete JSON value fails decoding, which includes trailing text, the empty body of
// a 204, and 80,000 nested brackets inside a member that is never read. A status of 300 or above
// gives the refusal text whatever the body holds.
INSTANTIATE_TEST_SUITE_P(
    VerifyUser, VerifyUserReply,
    testing::Values(
        ReplyCase{"the_same_address", "200 OK", kJson, R"({"email":"a@b.c"})", "email=a@b.c"},
        ReplyCase{"another_address", "200 OK", kJson, R"({"email":"Other@B.C","id":7})",
                  "email=Other@B.C"},
        ReplyCase{"other_members_are_not_read", "200 OK", kJson,
                  R"({"Email":"x","user":{"email":"y"}})", "email="},
        ReplyCase{"email_null", "200 OK", kJson, R"({"email":null})", "email="},
        ReplyCase{"email_a_number", "200 OK", kJson, R"({"email":5})", "email="},
        ReplyCase{"email_an_object", "200 OK", kJson, R"({"email":{"a":"b"}})", "email="},
        ReplyCase{"no_email", "200 OK", kJson, R"({})", "email="},
        ReplyCase{"an_array", "200 OK", kJson, R"(["a@b.c"])", "email="},
        ReplyCase{"a_json_text", "200 OK", kJson, R"("a@b.c")", "email="},
        ReplyCase{"json_under_another_content_type",
                  "200 OK",
                  {"Content-Type: text/html"},
                  R"({"email":"a@b.c"})",
                  "email=a@b.c"},
        ReplyCase{"status_201", "201 Created", kJson, R"({"email":"a@b.c"})", "email=a@b.c"},
        ReplyCase{"status_202", "202 Accepted", kJson, R"({"email":"a@b.c"})", "email=a@b.c"},
        ReplyCase{"status_299", "299 Whatever", kJson, R"({"email":"a@b.c"})", "email=a@b.c"},
        ReplyCase{"empty_body", "200 OK", kJson, "", "error: error decoding response body"},
        ReplyCase{"an_html_page",
                  "200 OK",
                  {"Content-Type: text/html"},
                  "<html><body>hi</body></html>",
                  "error: error decoding response body"},
        ReplyCase{"json_then_more", "200 OK", kJson, R"({"email":"a"} x)",
                  "error: error decoding response body"},
        ReplyCase{"status_204", "204 No Content", {}, "", "error: error decoding response body"},
        ReplyCase{"an_ignored_member_nested_80000_deep", "200 OK", kJson,
                  R"({"email":"a@b.c","extra":)" + std::string(80'000, '[') +
                      std::string(80'000, ']') + "}",
                  "error: error decoding response body"},
        ReplyCase{"status_300", "300 Multiple Choices", kJson, R"({"email":"a@b.c"})",
                  "error: Verification failed at server"},
        ReplyCase{"status_404", "404 Not Found", kJson, R"({"email":"a@b.c"})",
                  "error: Verification failed at server"},
        ReplyCase{"status_500",
                  "500 Internal Server Error",
                  {"Content-Type: text/html"},
                  "<h1>oops</h1>",
                  "error: Verification failed at server"}),
    [](const auto& info) { return std::string(info.param.name); });

// `url("/")` ends in a slash, and `pop_back` removes it so that `base` has none. The expected text
// then shows the full URL the client built, with its encoded query, inside the client's own
// message.
TEST(VerifyUser, AServiceThatIsDownGivesTheClientsText) {
  test::RefusingPort port;
  auto base = port.url("/");
  base.pop_back();
  const auto answer = verify_user("a@b.c", base);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message,
            "error sending request for url (" + base + "/api/desktop/verify?email=a%40b.c)");
}

TEST(VerifyUser, ABodyCutShortGivesTheClientsText) {
  // The head promises 100 body bytes but fewer arrive before the close, so reading the body fails;
  // the error keeps the client's body kind and text instead of becoming the decoding text.
  RawServer server([](const RawRequest&) {
    return RawReply{
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"email\":"};
  });
  const auto answer = verify_user("a@b.c", server.origin());
  ASSERT_FALSE(answer);
  // The client's own failure, passed on untouched.
  EXPECT_EQ(http_error_kind(answer.error()), HttpErrorKind::body);
  EXPECT_EQ(answer.error().message, "request or response body error");
}

// A refusal is answered at its head, whatever its body then does.
struct RefusalCase {
  const char* name;
  // The raw bytes the server writes back, with the options the server reads beside them.
  RawReply reply;
};

class VerifyUserRefusal : public testing::TestWithParam<RefusalCase> {};

// Both bodies can never be read in full, one cut short and one chunked body left unfinished. The
// refusal text still comes back, so the status is judged before any body is read, and the
// unfinished body is never waited on.
TEST_P(VerifyUserRefusal, IsAnsweredAtItsHead) {
  RawServer server([&](const RawRequest&) { return GetParam().reply; });
  EXPECT_EQ(outcome(verify_user("a@b.c", server.origin())), "error: Verification failed at server");
}

INSTANTIATE_TEST_SUITE_P(
    VerifyUser, VerifyUserRefusal,
    testing::Values(RefusalCase{"a_404_whose_body_breaks_off",
                                {.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n"
                                          "Connection: close\r\n\r\n{\"error\":"}},
                    RefusalCase{"a_500_whose_body_never_ends",
                                {.bytes = "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n"
                                          "5\r\nstill\r\n",
                                 .never_answer = true}}),
    [](const auto& info) { return std::string(info.param.name); });

// No time limit of its own: a slow service is waited for.
TEST(VerifyUser, ASlowServiceIsWaitedFor) {
  // The reply is held back 1.5 s before it is sent; getting "email=x" shows the call keeps waiting
  // past that.
  RawServer server([](const RawRequest& r) {
    auto reply = json_reply(r);
    reply.delay = 1500ms;
    return reply;
  });
  EXPECT_EQ(outcome(verify_user("a@b.c", server.origin())), "email=x");
}

// Runs the command through the dispatcher under its name, as the page calls it, returning the ok
// flag and the answer text.
test::CommandAnswer call_command(json args) {
  return test::call_through_dispatcher("verify_user", std::move(args));
}

// `detail` is the text expected after the fixed "invalid args" prefix.
struct ArgumentCase {
  const char* name;
  json args;
  std::string detail;
};

class VerifyUserArguments : public testing::TestWithParam<ArgumentCase> {};

// The program's own base address is not on loopback, so a call that got past
// its argument would fail with a connection text, not the argument message.
TEST_P(VerifyUserArguments, AreRejectedBeforeAnythingIsSent) {
  // A missing key, null, a number and a list each fail before any request is made, and each gives
  // the same prefix with its own detail.
  const auto answer = call_command(GetParam().args);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "invalid args `email` for command `verify_user`: " + GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    VerifyUser, VerifyUserArguments,
    testing::Values(
        ArgumentCase{"missing", json::object(), "command verify_user missing required key email"},
        ArgumentCase{"null", {{"email", nullptr}}, "invalid type: null, expected a string"},
        ArgumentCase{"a_number", {{"email", 5}}, "invalid type: integer `5`, expected a string"},
        ArgumentCase{"a_list",
                     {{"email", json::array({"a@b.c"})}},
                     "invalid type: sequence, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// "a b@c" becomes "a%20b%40c" because the space and "@" are both percent-encoded, and it follows
// the base and the fixed path with no slash added between them.
TEST(VerifyUser, TheUrlIsTheBaseThenThePathThenTheValue) {
  EXPECT_EQ(verify_user_url("https://h.example", "a b@c"),
            "https://h.example/api/desktop/verify?email=a%20b%40c");
}

} // namespace
} // namespace quorvell
