// "sync_project" against servers on 127.0.0.1: the request it posts however
// the arguments come, what it makes of each reply, and its failure texts.
#include "lib/commands/sync_project.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "command_answer.hpp"
#include "raw_server.hpp"
#include "shell/call_message.hpp"
#include "shell/task.hpp"

namespace quorvell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::http_reply;
using test::RawReply;
using test::RawRequest;
using test::RawServer;

// Lets gtest print any parameter row that has a name field by that name alone in test output,
// instead of dumping its bytes.
template <class Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A handler that gives every request a 200 with a small JSON body holding success and lastSync;
// several tests reuse it as it is or add a delay.
RawReply accepted(const RawRequest&) {
  return RawReply{http_reply("200 OK", {"Content-Type: application/json"},
                             R"({"success":true,"lastSync":"2026-01-02T03:04:05Z"})")};
}

using Answer = test::CommandAnswer;

// No upload here stalls by accident, however busy the machine.
constexpr std::chrono::seconds kPatient{600};

// Calls sync_project directly with a fixed email, project id and name, so only the data, base URL
// and stall limit vary between tests. The third argument is left value-initialised.
Result<json> upload(std::string_view base_url, json data = nullptr,
                    std::chrono::seconds stall_limit = kPatient) {
  return sync_project({"a@b.c", "p", "n", std::move(data)}, base_url, {}, stall_limit);
}

// Runs the command's task on this thread for a message as the page's script
// posts it, with the arguments still unread, as the bridge hands them over.
Answer run_command(const std::string& args_text, std::string_view base_url,
                   std::chrono::seconds stall_limit = kPatient) {
  // args_text is pasted in as raw JSON text, so key order, spacing and escapes reach the command
  // exactly as the page wrote them.
  auto message = read_bridge_message(R"({"cmd":"sync_project","args":)" + args_text + "}");
  // A message that cannot be read becomes a failed answer with marked text, so the test fails on a
  // comparison rather than on an exception.
  if (!message) return {false, "<unreadable message: " + message.error().message + ">"};
  Answer answer;
  bool answered = false;
  // The responder stores the answer the command gives. answered tells a command that never replied
  // apart from one that replied with a failure.
  CommandCall call{"sync_project", std::move(message->args), "main",
                   Responder([&](bool ok, std::string text) {
                     answered = true;
                     answer = {ok, std::move(text)};
                   })};
  detail::run_command_task(call,
                           [&](CommandCall& c) { run_sync_project(c, base_url, stall_limit); });
  // A task that ends without calling the responder shows up as a distinct failed text.
  if (!answered) return {false, "<no answer>"};
  return answer;
}

// Flattens a result into one comparable line: "ok: " followed by the JSON dumped compactly, or
// "error: " followed by the error message.
std::string outcome(const Result<json>& reply) {
  return reply ? "ok: " + reply->dump() : "error: " + reply.error().message;
}

struct ShapeCase {
  const char* name;
  std::string args; // the arguments' JSON text, as the page sends it
  std::string body; // what is posted
};

class SyncProjectRequest : public testing::TestWithParam<ShapeCase> {};

// Checks the exact bytes on the wire: one POST to the sync path, exactly these four header lines
// in this order and letter case, and a body with no spaces whose keys are sorted at every level.
TEST_P(SyncProjectRequest, PostsOneCompactBodyWithKeysInByteOrder) {
  const auto& c = GetParam();
  RawServer server(&accepted);
  const auto answer = run_command(c.args, server.origin());
  EXPECT_TRUE(answer.ok) << answer.text;
  // The reply's keys come back in sorted order, lastSync before success, which shows the command
  // writes the reply out again rather than passing its text through.
  EXPECT_EQ(answer.text, R"({"lastSync":"2026-01-02T03:04:05Z","success":true})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(), "POST /api/desktop/sync HTTP/1.1");
  // The Host header carries the server's port, and Content-Length must equal the exact byte length
  // of the expected body.
  EXPECT_EQ(requests[0].header_lines(),
            (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.port()),
                                      "content-type: application/json", "accept: */*",
                                      "Content-Length: " + std::to_string(c.body.size())}));
  EXPECT_EQ(requests[0].body, c.body);
}

// Each expected body is the arguments written compactly with keys sorted by byte value. That puts
// uppercase Z and the underscore before lowercase a, and a non-ASCII key after every ASCII one.
// Escaped code points come out as raw UTF-8, control characters below 0x20 stay escaped, and 0x7f
// is written as a raw byte. Keys other than the four known ones are dropped.
INSTANTIATE_TEST_SUITE_P(
    SyncProject, SyncProjectRequest,
    testing::Values(
        ShapeCase{
            "the_page_s_payload",
            R"({"email":"a@b.c","projectId":"p1","projectName":"One","projectData":{"encrypted":true,"payload":"QUJD"}})",
            R"({"email":"a@b.c","projectData":{"encrypted":true,"payload":"QUJD"},"projectId":"p1","projectName":"One"})"},
        ShapeCase{
            "arguments_in_reverse_and_payload_first",
            R"({ "projectName" : "One", "projectId":"p1", "projectData": {"payload":"QUJD", "encrypted":true}, "email":"a@b.c" })",
            R"({"email":"a@b.c","projectData":{"encrypted":true,"payload":"QUJD"},"projectId":"p1","projectName":"One"})"},
        ShapeCase{
            "nested_keys_in_byte_order_at_every_level",
            R"({"email":"e","projectId":"i","projectName":"n","projectData":{"b":{"z":[{"y":1,"x":2}],"a":0},"\u00e9":3,"a":4,"_":5,"Z":6}})",
            "{\"email\":\"e\",\"projectData\":{\"Z\":6,\"_\":5,\"a\":4,\"b\":{\"a\":0,\"z\":[{"
            "\"x\":2,\"y\":1}]},"
            "\"\xC3\xA9\":3},\"projectId\":\"i\",\"projectName\":\"n\"}"},
        ShapeCase{"project_data_null_is_posted_as_null",
                  R"({"email":"a@b.c","projectId":"p","projectName":"n","projectData":null})",
                  R"({"email":"a@b.c","projectData":null,"projectId":"p","projectName":"n"})"},
        ShapeCase{
            "empty_texts_and_other_values_pass_through",
            R"({"email":"","projectId":"","projectName":"","projectData":[1.5,-7,18446744073709551615,false,"",{}]})",
            R"({"email":"","projectData":[1.5,-7,18446744073709551615,false,"",{}],"projectId":"","projectName":""})"},
        ShapeCase{
            "quotes_backslashes_and_non_ascii",
            R"({"email":"\"o'neil\"@b\u00fccher.de","projectId":"p\\1","projectName":"\u6771\u4eac \ud83d\ude80","projectData":{}})",
            "{\"email\":\"\\\"o'neil\\\"@b\xC3\xBC"
            "cher.de\",\"projectData\":{},\"projectId\":\"p\\\\1\","
            "\"projectName\":\"\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9A\x80\"}"},
        ShapeCase{
            "control_characters_are_escaped",
            R"({"email":"a@b.c","projectId":"p","projectName":"a\u0000b\u0001\t\n\u001f\u007f","projectData":"x"})",
            "{\"email\":\"a@b.c\",\"projectData\":\"x\",\"projectId\":\"p\","
            "\"projectName\":\"a\\u0000b\\u0001\\t\\n\\u001f\x7f\"}"},
        ShapeCase{
            "other_arguments_are_ignored",
            R"({"extra":1,"email":"a@b.c","projectId":"p","projectName":"n","projectData":true,"version":2})",
            R"({"email":"a@b.c","projectData":true,"projectId":"p","projectName":"n"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A project of several megabytes, control characters and all, is posted
// whole and byte for byte.
TEST(SyncProject, ALargeProjectIsPostedWhole) {
  // Appends numbered rows, each holding a tab, a control byte and a newline, until the text
  // reaches 5 << 20 = 5,242,880 bytes. The last row can pass that mark.
  std::string payload;
  for (int i = 0; payload.size() < (5u << 20); ++i)
    payload += "row " + std::to_string(i) + "\t\x01\n";
  const json data{{"payload", payload}, {"encrypted", true}};
  RawServer server(&accepted);
  const auto reply = upload(server.origin(), data);
  EXPECT_TRUE(reply) << reply.error().message;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The expected body is assembled with the library's own dump of the data, so the escaping of the
  // control bytes has to match it exactly.
  EXPECT_EQ(requests[0].body, R"({"email":"a@b.c","projectData":)" + data.dump() +
                                  R"(,"projectId":"p","projectName":"n"})");
  EXPECT_GT(requests[0].body.size(), 5u << 20);
}

using test::ReplyCase;

class SyncProjectReply : public testing::TestWithParam<ReplyCase> {};

// Each table row scripts one status, set of header lines and body, and the flattened result is
// compared with the row's text. Exactly one recorded request shows the command sent the upload
// once per row.
TEST_P(SyncProjectReply, AnswersByTheTable) {
  const auto& c = GetParam();
  RawServer server(
      [&](const RawRequest&) { return RawReply{http_reply(c.status, c.headers, c.body)}; });
  EXPECT_EQ(outcome(upload(server.origin())), c.expected);
  EXPECT_EQ(server.requests().size(), 1u);
}

const auto& kJson = test::kJsonContentType;

// Builds depth arrays nested inside one another; depth 3 gives "[[[]]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Within 2xx, a body that is exactly one complete JSON value is written again with sorted keys
// whatever its content type. An empty body, a non-JSON body, trailing text, invalid UTF-8, or
// nesting past kJsonDepthLimit, even inside an ignored member, gives the decoding error. Outside
// 2xx the body is never parsed: it follows "Sync failed: " as text, decoded by its declared
// charset or byte-order mark, with malformed UTF-8 replaced.
INSTANTIATE_TEST_SUITE_P(
    SyncProject, SyncProjectReply,
    testing::Values(
        ReplyCase{"accepted_reply_is_written_again_in_byte_order", "200 OK", kJson,
                  "{ \"success\" : true,\n \"lastSync\" : 1767323045000, \"b\":{\"y\":1,\"x\":2} }",
                  R"(ok: {"b":{"x":2,"y":1},"lastSync":1767323045000,"success":true})"},
        ReplyCase{"success_false_is_passed_on", "200 OK", kJson,
                  R"({"success":false,"error":"quota"})",
                  R"(ok: {"error":"quota","success":false})"},
        ReplyCase{"status_201", "201 Created", kJson, R"({"success":true})",
                  R"(ok: {"success":true})"},
        ReplyCase{"status_299", "299 Whatever", kJson, R"({"success":true})",
                  R"(ok: {"success":true})"},
        ReplyCase{"json_under_text_plain",
                  "200 OK",
                  {"Content-Type: text/plain"},
                  R"({"success":true})",
                  R"(ok: {"success":true})"},
        ReplyCase{"json_null", "200 OK", kJson, "null", "ok: null"},
        ReplyCase{"an_array", "200 OK", kJson, R"([1,"a",{"b":2,"a":1}])",
                  R"(ok: [1,"a",{"a":1,"b":2}])"},
        ReplyCase{"a_json_text", "200 OK", kJson, R"("done")", R"(ok: "done")"},
        ReplyCase{"nested_to_the_limit", "200 OK", kJson, nested(kJsonDepthLimit),
                  "ok: " + nested(kJsonDepthLimit)},
        ReplyCase{"nested_past_the_limit", "200 OK", kJson, nested(kJsonDepthLimit + 1),
                  "error: error decoding response body"},
        ReplyCase{"an_ignored_member_nested_80000_deep", "200 OK", kJson,
                  R"({"success":true,"extra":)" + nested(80'000) + "}",
                  "error: error decoding response body"},
        ReplyCase{"status_204", "204 No Content", {}, "", "error: error decoding response body"},
        ReplyCase{"empty_body", "200 OK", kJson, "", "error: error decoding response body"},
        ReplyCase{"an_html_page",
                  "200 OK",
                  {"Content-Type: text/html"},
                  "<html><body>hi</body></html>",
                  "error: error decoding response body"},
        ReplyCase{"json_then_more", "200 OK", kJson, R"({"success":true} x)",
                  "error: error decoding response body"},
        ReplyCase{"not_utf8_json", "200 OK", kJson, "{\"a\":\"\xFF\"}",
                  "error: error decoding response body"},
        ReplyCase{"status_300", "300 Multiple Choices", kJson, R"({"success":true})",
                  R"(error: Sync failed: {"success":true})"},
        ReplyCase{"status_500_text",
                  "500 Internal Server Error",
                  {"Content-Type: text/plain"},
                  "oops",
                  "error: Sync failed: oops"},
        ReplyCase{"status_500_empty", "500 Internal Server Error", {}, "", "error: Sync failed: "},
        ReplyCase{"status_404_json_is_not_parsed", "404 Not Found", kJson,
                  "{ \"error\" : \"no such user\" }",
                  "error: Sync failed: { \"error\" : \"no such user\" }"},
        ReplyCase{"status_404_windows_1252",
                  "404 Not Found",
                  {"Content-Type: text/plain; charset=windows-1252"},
                  "Caf\xE9 \x80 ferm\xE9",
                  "error: Sync failed: Caf\xC3\xA9 \xE2\x82\xAC ferm\xC3\xA9"},
        ReplyCase{"status_403_shift_jis_html",
                  "403 Forbidden",
                  {"Content-Type: text/html; charset=\"Shift_JIS\""},
                  "<p>\x93\x8C\x8B\x9E</p>",
                  "error: Sync failed: <p>\xE6\x9D\xB1\xE4\xBA\xAC</p>"},
        ReplyCase{"status_400_utf16_by_its_mark",
                  "400 Bad Request",
                  {"Content-Type: text/plain"},
                  std::string("\xFF\xFEo\0k\0", 6),
                  "error: Sync failed: ok"},
        ReplyCase{"status_502_malformed_utf8_is_replaced",
                  "502 Bad Gateway",
                  {},
                  "bad \xC3 gateway",
                  "error: Sync failed: bad \xEF\xBF\xBD gateway"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncProject, AServiceThatIsDownGivesTheClientsText) {
  test::RefusingPort port;
  // Takes the URL for "/" and drops the final slash, leaving a bare origin; the expected text
  // repeats the full URL the client tried.
  auto base = port.url("/");
  base.pop_back();
  EXPECT_EQ(outcome(upload(base)),
            "error: error sending request for url (" + base + "/api/desktop/sync)");
}

TEST(SyncProject, ABodyCutShortGivesTheClientsText) {
  RawServer server([](const RawRequest&) {
    // The head promises 100 body bytes, but only 11 arrive before the server closes the
    // connection.
    return RawReply{
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"success\":"};
  });
  EXPECT_EQ(outcome(upload(server.origin())), "error: request or response body error");
}

TEST(SyncProject, ARefusalWhoseBodyBreaksOffHasAnEmptyText) {
  RawServer server([](const RawRequest&) {
    return RawReply{"HTTP/1.1 500 Oops\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial"};
  });
  // A failure status whose body breaks off yields an empty text after the prefix, not the partial
  // bytes received.
  EXPECT_EQ(outcome(upload(server.origin())), "error: Sync failed: ");
}

// No time limit of its own: a slow service is waited for.
TEST(SyncProject, ASlowServiceIsWaitedFor) {
  RawServer server([](const RawRequest& r) {
    auto reply = accepted(r);
    // The reply is held back for 1.5 seconds before any byte is sent, and the upload still
    // succeeds.
    reply.delay = 1500ms;
    return reply;
  });
  EXPECT_EQ(outcome(upload(server.origin())),
            R"(ok: {"lastSync":"2026-01-02T03:04:05Z","success":true})");
}

// What a service does to an upload that it takes and then stops answering.
struct StallCase {
  const char* name;
  std::string bytes; // sent before it falls silent
  std::string expected;
};

class SyncProjectStall : public testing::TestWithParam<StallCase> {};

// A service that falls silent ends the upload once nothing has moved for
// the stall limit, and the next upload goes through.
TEST_P(SyncProjectStall, EndsTheUploadAndTheNextOneGoesThrough) {
  // The counter is atomic because the handler runs on a separate worker thread for each
  // connection.
  std::atomic<int> seen{0};
  RawServer server([&](const RawRequest& r) {
    // Only the first connection stalls; every later connection gets the normal reply.
    if (seen++ > 0) return accepted(r);
    // The scripted bytes are sent, then the connection is held open and silent until the server is
    // destroyed.
    return RawReply{.bytes = GetParam().bytes, .never_answer = true};
  });
  const std::string args =
      R"({"email":"a@b.c","projectId":"p","projectName":"n","projectData":null})";
  // A one-second stall limit keeps the stalled run short.
  const auto stalled = run_command(args, server.origin(), std::chrono::seconds(1));
  EXPECT_FALSE(stalled.ok);
  auto expected = GetParam().expected;
  // The token ORIGIN in the expected text is replaced with this server's origin, which is only
  // known once its port exists; 6 is the token's length.
  if (const auto at = expected.find("ORIGIN"); at != std::string::npos)
    expected.replace(at, 6, server.origin());
  EXPECT_EQ(stalled.text, expected);
  // A second run over a new connection must succeed, which shows the stalled upload left nothing
  // behind that blocks the next one.
  const auto next = run_command(args, server.origin(), std::chrono::seconds(1));
  EXPECT_TRUE(next.ok) << next.text;
  // Two requests are recorded, because the stalled connection's request was read in full before
  // its reply stopped.
  EXPECT_EQ(server.requests().size(), 2u);
}

// Silence before any reply byte ends as a send error naming the URL. Silence inside an accepted
// reply's body ends as a body error. Silence inside a failure reply's body ends as an empty
// failure text.
INSTANTIATE_TEST_SUITE_P(
    SyncProject, SyncProjectStall,
    testing::Values(StallCase{"no_head_ever_comes", "",
                              "error sending request for url (ORIGIN/api/desktop/sync)"},
                    StallCase{"an_accepted_body_stops",
                              "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"succ",
                              "request or response body error"},
                    StallCase{"a_refusal_s_body_stops",
                              "HTTP/1.1 500 Oops\r\nContent-Length: 100\r\n\r\nquota",
                              "Sync failed: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is on silence, not on the whole upload: an answer that keeps
// trickling in is read to its end, however long past the limit it takes.
TEST(SyncProject, AnAnswerThatKeepsMovingIsWaitedFor) {
  // A 16-byte JSON value padded with 24 spaces makes a 40-byte body. At 100 ms per byte it takes
  // about 4 seconds, four times the stall limit, yet it must succeed.
  const std::string body = std::string(R"({"success":true})") + std::string(24, ' ');
  RawServer server([&](const RawRequest&) {
    return RawReply{.bytes = http_reply("200 OK", kJson, body),
                    .byte_gap = std::chrono::milliseconds(100)};
  });
  EXPECT_EQ(outcome(upload(server.origin(), nullptr, std::chrono::seconds(1))),
            R"(ok: {"success":true})");
}

struct ArgumentCase {
  const char* name;
  std::string args;
  std::string message;
};

class SyncProjectArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SyncProjectArguments, AreRejectedBeforeAnythingIsSent) {
  RawServer server(&accepted);
  const auto answer = run_command(GetParam().args, server.origin());
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, GetParam().message);
  // A count of zero connections shows that validation ended the command before any socket was
  // opened.
  EXPECT_EQ(server.connections(), 0);
}

// Builds the exact validation message expected for one argument key.
std::string invalid(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `sync_project`: " + reason;
}
std::string missing(const std::string& key) {
  return invalid(key, "command sync_project missing required key " + key);
}

// In the last case, both projectName and email are wrong and projectName is written first, yet the
// message names email. Arguments are therefore not checked in the order the text gives them.
INSTANTIATE_TEST_SUITE_P(
    SyncProject, SyncProjectArguments,
    testing::Values(
        ArgumentCase{"no_arguments", "{}", missing("email")},
        ArgumentCase{"project_data_missing", R"({"email":"a","projectId":"p","projectName":"n"})",
                     missing("projectData")},
        ArgumentCase{"project_name_missing", R"({"email":"a","projectId":"p","projectData":null})",
                     missing("projectName")},
        ArgumentCase{"email_a_number",
                     R"({"email":5,"projectId":"p","projectName":"n","projectData":{}})",
                     invalid("email", "invalid type: integer `5`, expected a string")},
        ArgumentCase{"project_id_null",
                     R"({"email":"a","projectId":null,"projectName":"n","projectData":{}})",
                     invalid("projectId", "invalid type: null, expected a string")},
        ArgumentCase{"project_name_a_list",
                     R"({"email":"a","projectId":"p","projectName":["n"],"projectData":{}})",
                     invalid("projectName", "invalid type: sequence, expected a string")},
        ArgumentCase{"the_first_bad_argument_is_named", R"({"projectName":1,"email":false})",
                     invalid("email", "invalid type: boolean `false`, expected a string")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncProject, TheUrlIsTheBaseThenThePath) {
  // The path is appended directly to the base, so the base is expected without a trailing slash.
  EXPECT_EQ(sync_project_url("https://h.example"), "https://h.example/api/desktop/sync");
}

} // namespace
} // namespace quorvell
