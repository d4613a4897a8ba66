// "handle_api_request" end to end against servers on 127.0.0.1: what travels
// on the wire, what the answer holds, and every failure text.
#include "lib/commands/handle_api_request.hpp"

#include <future>
#include <map>
#include <regex>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "command_answer.hpp"
#include "lib/dispatch.hpp"
#include "local_http_server.hpp"
#include "raw_server.hpp"
#include "util/json_text.hpp"

namespace quorvell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::http_reply;
using test::LocalHttpServer;
using test::RawReply;
using test::RawRequest;
using test::RawServer;

// Table rows print as their names when a case fails.
template <class Row>
requires requires(const Row& row) { row.name; }
// Found by argument-dependent lookup for any row type that has a `name` member. A failing
// parameterised case then prints its row's name instead of the row's raw bytes. Types without
// `name` keep gtest's default printer.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Builds an HttpRequest in field order. When no body is given, the optional stays empty, and the
// request then carries no body at all. The post_null and length_without_body rows rely on this: no
// body arrives and no Content-Length is sent.
HttpRequest request(std::string method, std::string url, HttpHeaders headers = {},
                    std::optional<std::string> body = std::nullopt) {
  return {std::move(method), std::move(url), std::move(headers), std::move(body)};
}

// Turns either outcome into one string that can be compared. An answer becomes "status N" and a
// failure becomes its message. An EXPECT_EQ on a failure text therefore still fails readably when
// the call succeeds, showing for example "status 200" beside the expected error.
std::string failure(const Result<ApiResponse>& answer) {
  return answer ? "status " + std::to_string(answer->status) : answer.error().message;
}

// Answers every request with 200 and "ok".
RawReply ok_reply(const RawRequest&) { return RawReply{http_reply("200 OK", {}, "ok")}; }

using Answer = test::CommandAnswer;

// Runs a whole call through the dispatcher, as the page's call would.
Answer call(json args) {
  // The arguments are the JSON the page would send, with the request itself under the key "req".
  // The dispatcher parses them before `handle_api_request` sees anything.
  return test::call_through_dispatcher("handle_api_request", std::move(args));
}

TEST(HandleApiRequest, MainPathThroughTheDispatcher) {
  LocalHttpServer<> server;
  // The route wraps the raw request body in a JSON object. A body of {"a":1} comes back as
  // {"got":{"a":1}}, which shows it reached the server byte for byte.
  server.routes().Post("/items", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-Request-Id", "42");
    res.set_content(R"({"got":)" + req.body + "}", "application/json");
  });
  server.start();

  const auto answer = call({{"req",
                             {{"method", "POST"},
                              {"url", server.origin() + "/items"},
                              {"headers", {{"Content-Type", "application/json"}}},
                              {"body", R"({"a":1})"}}}});
  // Asserted rather than expected, because the parsing below needs the answer's JSON text and not
  // a failure message.
  ASSERT_TRUE(answer.ok) << answer.text;
  // The keys come in the order the page relies on.
  EXPECT_TRUE(std::regex_match(
      answer.text,
      std::regex(
          R"(\{"status":201,"body":".*","headers":\{.*\},"time":"\d+ms","size":"0\.01 KB"\})")))
      << answer.text;
  // The size in the text above comes from the 15-byte body {"got":{"a":1}}. 15 / 1024 is about
  // 0.0146, which rounds to two places as 0.01 KB.
  const auto parsed = json::parse(answer.text);
  EXPECT_EQ(parsed["status"], 201);
  EXPECT_EQ(parsed["body"], R"({"got":{"a":1}})");
  // The server set "X-Request-Id"; the answer holds it under its lower-case name.
  EXPECT_EQ(parsed["headers"]["x-request-id"], "42");
  EXPECT_EQ(parsed["headers"]["content-type"], "application/json");
}

TEST(HandleApiRequest, ArgumentErrorsSendNothing) {
  RawServer server(ok_reply);
  // The `req` object lacks `method`, so the dispatcher's argument check fails. The server counting
  // zero connections shows that this check comes before any network work.
  const auto answer = call({{"req", {{"url", server.url()}, {"headers", json::object()}}}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text,
            "invalid args `req` for command `handle_api_request`: missing field `method`");
  EXPECT_EQ(server.connections(), 0);
}

// What reaches the server: the method, the path and the headers, with names
// in lower case and nothing added but Accept.
TEST(HandleApiRequest, SendsHeadersAsGiven) {
  RawServer server(ok_reply);
  // Each header probes one rule: a tab inside a value, an empty value, UTF-8 bytes, a second
  // spelling of one name, a value of blanks alone, and a blank Host.
  auto answer = handle_api_request(request("PATCH", server.url("/p"),
                                           {{"X-Custom", "A b\tc"},
                                            {"X-Empty", ""},
                                            {"X-Latin", "caf\xC3\xA9"},
                                            {"x-custom", "second"},
                                            {"X-Blank", " \t "},
                                            {"Host", " "}}));
  ASSERT_TRUE(answer) << failure(answer);
  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.request_line(), "PATCH /p HTTP/1.1");
  // "X-Custom" and "x-custom" both travel under the one lower-cased name, in the order given, and
  // the tab inside the first value is kept.
  EXPECT_EQ(sent.lines_named("x-custom"),
            (std::vector<std::string>{"x-custom: A b\tc", "x-custom: second"}));
  // An empty value is sent with nothing after the colon.
  EXPECT_EQ(sent.lines_named("x-empty"), std::vector<std::string>{"x-empty:"});
  // A value of blanks alone is sent empty rather than dropping the header,
  // which for Host would leave the request without one.
  EXPECT_EQ(sent.lines_named("x-blank"), std::vector<std::string>{"x-blank:"});
  // Exactly one Host line, ending at the colon, shows that the caller's blank Host took the place
  // of the one the URL would give.
  const auto host = sent.lines_named("host");
  ASSERT_EQ(host.size(), 1u);
  EXPECT_TRUE(host[0].ends_with(":")) << host[0];
  EXPECT_EQ(sent.lines_named("x-latin"), std::vector<std::string>{"x-latin: caf\xC3\xA9"});
  EXPECT_EQ(sent.lines_named("accept"), std::vector<std::string>{"accept: */*"});
  // None of these is added on the caller's behalf, even though the request has no body and no
  // cookies.
  for (const char* absent : {"user-agent", "content-type", "expect", "accept-encoding", "cookie"}) {
    EXPECT_TRUE(sent.lines_named(absent).empty()) << absent;
  }
}

TEST(HandleApiRequest, AcceptOfTheCallerReplacesTheDefault) {
  RawServer server(ok_reply);
  auto answer = handle_api_request(
      request("GET", server.url(), {{"Accept", "text/a"}, {"accept", "text/b"}}));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(server.requests().at(0).lines_named("accept"),
            (std::vector<std::string>{"accept: text/a", "accept: text/b"}));
}

class FiveMethods : public testing::TestWithParam<const char*> {};

TEST_P(FiveMethods, TravelAsGiven) {
  RawServer server(ok_reply);
  // Each method name travels unchanged as the first word of the request line, with the path from
  // the URL.
  auto answer = handle_api_request(request(GetParam(), server.url("/m")));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(server.requests().at(0).request_line(), std::string(GetParam()) + " /m HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(HandleApiRequest, FiveMethods,
                         testing::Values("GET", "POST", "PUT", "PATCH", "DELETE"));

struct BodyCase {
  const char* name;
  const char* method;
  std::optional<std::string> body;
  std::optional<std::string> content_length; // the header line's value, none when absent
};

class Bodies : public testing::TestWithParam<BodyCase> {};

TEST_P(Bodies, AreSentForAnyMethodAndNothingIsAdded) {
  const auto& c = GetParam();
  RawServer server(ok_reply);
  // The body is passed for every method, including GET and DELETE, which often carry none.
  auto answer = handle_api_request(request(c.method, server.url(), {}, c.body));
  ASSERT_TRUE(answer) << failure(answer);
  const auto sent = server.requests().at(0);
  // A missing body arrives as zero bytes, the same as an empty one; the difference shows only in
  // Content-Length.
  EXPECT_EQ(sent.body, c.body.value_or(""));
  // `lines_named` matches the name whatever its case. The libcurl_length_when_none_given row
  // relies on this, finding "Content-Length: 35" by asking for "content-length".
  const auto length = sent.lines_named("content-length");
  if (c.content_length) {
    ASSERT_EQ(length.size(), 1u);
    // Skips the colon and the single blank after it, so "content-length: 7" yields "7".
    EXPECT_EQ(length[0].substr(length[0].find(':') + 2), *c.content_length);
  } else {
    EXPECT_TRUE(length.empty());
  }
  // A body gets no Content-Type and no Expect header, however large it is.
  EXPECT_TRUE(sent.lines_named("content-type").empty());
  EXPECT_TRUE(sent.lines_named("expect").empty());
}

// An empty text body still sends "Content-Length: 0", while no body sends none. 2 << 20 is
// 2,097,152 bytes, the length the two-mebibyte row expects.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, Bodies,
    testing::Values(BodyCase{"post_empty_text", "POST", "", "0"},
                    BodyCase{"post_null", "POST", std::nullopt, std::nullopt},
                    BodyCase{"get_with_body", "GET", "query=1", "7"},
                    BodyCase{"delete_with_body", "DELETE", "{\"id\":1}", "8"},
                    // Past 1 MiB libcurl would ask for 100-continue; it must not.
                    BodyCase{"put_two_mebibytes", "PUT", std::string(2 << 20, 'b'), "2097152"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadHeaderCase {
  const char* name;
  HttpHeaders headers;
};

class BadHeaders : public testing::TestWithParam<BadHeaderCase> {};

TEST_P(BadHeaders, AreRefusedAndNothingIsSent) {
  RawServer server(ok_reply);
  // A one-byte body is sent so that a refused header, not the body, is what stops the request.
  auto answer = handle_api_request(request("POST", server.url(), GetParam().headers, "b"));
  // Every bad header gets the same bare text, with no reason after it, unlike the framing refusals
  // below.
  EXPECT_EQ(failure(answer), "Invalid URL or Request structure: builder error");
  EXPECT_EQ(server.connections(), 0);
}

// bad_after_good shows that every header is checked before sending, so a good first header does
// not let a partial request out.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, BadHeaders,
    testing::Values(BadHeaderCase{"line_break_in_value", {{"X-A", "1\r\nX-Injected: 2"}}},
                    BadHeaderCase{"newline_in_value", {{"X-A", "1\n2"}}},
                    BadHeaderCase{"control_byte_in_value", {{"X-A", "1\x01"}}},
                    BadHeaderCase{"delete_byte_in_value", {{"X-A", "1\x7f"}}},
                    BadHeaderCase{"blank_in_name", {{"X A", "1"}}},
                    BadHeaderCase{"colon_in_name", {{"X:A", "1"}}},
                    BadHeaderCase{"empty_name", {{"", "1"}}},
                    BadHeaderCase{"non_ascii_name", {{"X-\xC3\xA9", "1"}}},
                    BadHeaderCase{"bad_after_good", {{"A-Good", "1"}, {"B-Bad", "\r"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a caller's Content-Length and Transfer-Encoding may say: a request
// whose framing contradicts its body is refused and never reaches the server.
struct FramingRefusal {
  const char* name;
  const char* method;
  HttpHeaders headers;
  std::optional<std::string> body;
  std::string reason; // after "Invalid URL or Request structure: builder error: "
};

class FramingRefusals : public testing::TestWithParam<FramingRefusal> {};

TEST_P(FramingRefusals, AreRefusedBeforeSending) {
  const auto& c = GetParam();
  RawServer server(ok_reply);
  auto answer = handle_api_request(request(c.method, server.url(), c.headers, c.body));
  // The reason is appended to the fixed prefix after a colon and a blank.
  EXPECT_EQ(failure(answer), "Invalid URL or Request structure: builder error: " + c.reason);
  EXPECT_EQ(server.connections(), 0);
}

// A whole second request used as a body, 35 bytes long: 24 for the request line with its line end,
// 9 for the Host line and 2 for the blank line. The refusal texts below count it that way.
const std::string kSmuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, FramingRefusals,
    testing::Values(
        // The body would be read as a second request.
        FramingRefusal{"zero_length_with_body",
                       "POST",
                       {{"Content-Length", "0"}},
                       kSmuggled,
                       "Content-Length \"0\" does not match the body of 35 bytes; remove the "
                       "header and the body's own length is sent"},
        // The server would wait for bytes that never come.
        FramingRefusal{"length_past_the_body",
                       "POST",
                       {{"Content-Length", "100"}},
                       "short",
                       "Content-Length \"100\" does not match the body of 5 bytes; remove the "
                       "header and the body's own length is sent"},
        FramingRefusal{"length_without_body",
                       "GET",
                       {{"Content-Length", "5"}},
                       std::nullopt,
                       "Content-Length \"5\" does not match the body of 0 bytes; remove the "
                       "header and the body's own length is sent"},
        FramingRefusal{"length_list",
                       "PUT",
                       {{"Content-Length", "5, 5"}},
                       "hello",
                       "Content-Length \"5, 5\" does not match the body of 5 bytes; remove the "
                       "header and the body's own length is sent"},
        FramingRefusal{"empty_length",
                       "PUT",
                       {{"Content-Length", ""}},
                       "",
                       "Content-Length \"\" does not match the body of 0 bytes; remove the "
                       "header and the body's own length is sent"},
        // Names that differ in letter case are two lines of one header.
        FramingRefusal{"length_twice",
                       "POST",
                       {{"Content-Length", "5"}, {"content-length", "5"}},
                       "hello",
                       "Content-Length is given more than once"},
        FramingRefusal{"coding_twice",
                       "POST",
                       {{"Transfer-Encoding", "chunked"}, {"TRANSFER-ENCODING", "chunked"}},
                       "hello",
                       "Transfer-Encoding is given more than once"},
        FramingRefusal{"length_and_chunked",
                       "POST",
                       {{"Content-Length", "5"}, {"Transfer-Encoding", "chunked"}},
                       "hello",
                       "Content-Length and Transfer-Encoding cannot both be given"},
        FramingRefusal{"coding_not_applied",
                       "POST",
                       {{"Transfer-Encoding", "gzip, chunked"}},
                       "hello",
                       "Transfer-Encoding \"gzip, chunked\" cannot be sent: only chunked is "
                       "applied to the body"},
        FramingRefusal{"chunked_without_body",
                       "GET",
                       {{"Transfer-Encoding", "chunked"}},
                       std::nullopt,
                       "Transfer-Encoding chunked needs a body"},
        // Read as the framing header by servers that take an underscore for
        // a hyphen, beside the length libcurl sends.
        FramingRefusal{"length_with_underscore",
                       "POST",
                       {{"Content_Length", "0"}},
                       kSmuggled,
                       "\"Content_Length\" cannot be sent: a server may read it as Content-Length, "
                       "beside the body's own framing"},
        FramingRefusal{"coding_with_underscore",
                       "POST",
                       {{"transfer_ENCODING", "chunked"}},
                       "hello",
                       "\"transfer_ENCODING\" cannot be sent: a server may read it as "
                       "Transfer-Encoding, beside the body's own framing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The head and what followed it on the connection.
std::pair<std::string, std::string> split_wire(const std::string& wire) {
  // The head ends with the blank line that closes it, so it keeps all four bytes "\r\n\r\n". For
  // "A\r\n\r\nbody", end is 1, the head is "A\r\n\r\n" and the rest is "body". Without a blank
  // line, everything counts as head.
  const auto end = wire.find("\r\n\r\n");
  if (end == std::string::npos) return {wire, ""};
  return {wire.substr(0, end + 4), wire.substr(end + 4)};
}

struct FramingSent {
  const char* name;
  const char* method;
  HttpHeaders headers;
  std::optional<std::string> body;
  std::vector<std::string> framing; // the content-length and transfer-encoding lines sent
  std::string after_head;           // every byte after the head, to the connection's end
};

class FramingSentAsGiven : public testing::TestWithParam<FramingSent> {};

TEST_P(FramingSentAsGiven, OnTheWire) {
  const auto& c = GetParam();
  RawServer server(ok_reply);
  auto answer = handle_api_request(request(c.method, server.url(), c.headers, c.body));
  ASSERT_TRUE(answer) << failure(answer);
  // Compares raw connection bytes rather than a parsed request, so that chunk markers and any
  // trailing bytes can be checked exactly.
  const auto wire = server.wire(1);
  ASSERT_EQ(wire.size(), 1u);
  const auto [head, rest] = split_wire(wire[0]);
  // Built from the head alone with an empty body, so `lines_named` reads only header lines.
  const RawRequest sent{head, {}};
  auto framing = sent.lines_named("content-length");
  // Length lines are collected before coding lines, the order each row's `framing` lists them in.
  for (auto& line : sent.lines_named("transfer-encoding")) framing.push_back(line);
  EXPECT_EQ(framing, c.framing);
  EXPECT_EQ(rest, c.after_head);
}

// The caller's headers come back lower-cased, while a length that was not given appears as
// "Content-Length: 35" in its own spelling. In the chunked row, "5\r\nhello\r\n" is one chunk of
// five bytes and "0\r\n\r\n" ends the body.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, FramingSentAsGiven,
    testing::Values(FramingSent{"true_length",
                                "POST",
                                {{"Content-Length", "5"}},
                                "hello",
                                {"content-length: 5"},
                                "hello"},
                    FramingSent{"zero_length_without_body",
                                "GET",
                                {{"Content-Length", "0"}},
                                std::nullopt,
                                {"content-length: 0"},
                                ""},
                    FramingSent{"libcurl_length_when_none_given",
                                "POST",
                                {},
                                kSmuggled,
                                {"Content-Length: 35"},
                                kSmuggled},
                    // libcurl frames the body in chunks and adds no length of its own.
                    FramingSent{"chunked",
                                "PUT",
                                {{"Transfer-Encoding", "Chunked"}},
                                "hello",
                                {"transfer-encoding: Chunked"},
                                "5\r\nhello\r\n0\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A redirect that turns a POST into a GET drops the body and the header
// that framed it, or the GET would announce chunks that never come.
TEST(HandleApiRequest, RedirectToGetDropsTheChunkedFraming) {
  // Any POST gets a 302 to /next and anything else gets "done", so exactly one redirect is
  // followed.
  RawServer server([](const RawRequest& req) {
    if (req.request_line().starts_with("POST")) {
      return RawReply{http_reply("302 Found", {"Location: /next"}, "")};
    }
    return RawReply{http_reply("200 OK", {}, "done")};
  });
  auto answer = handle_api_request(
      request("POST", server.url("/form"), {{"Transfer-Encoding", "chunked"}}, "a=1"));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->body, "done");
  const auto sent = server.requests();
  // Two requests in all: the original POST to /form and the GET that the 302 turned it into.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].request_line(), "GET /next HTTP/1.1");
  EXPECT_TRUE(sent[1].lines_named("transfer-encoding").empty());
  EXPECT_TRUE(sent[1].lines_named("content-length").empty());
}

struct UrlCase {
  const char* name;
  // "{}" stands for the server's host and port, and "{port}" for its port.
  std::string url;      // "{}" stands for the server's host and port, "{port}" for its port
  // A value starting with "/" is the request line's target; anything else is the failure text.
  std::string expected; // the request line's target, or the failure text
};

class Urls : public testing::TestWithParam<UrlCase> {};

TEST_P(Urls, AreSentOrRefusedAsTheSchemeRuleSays) {
  const auto& c = GetParam();
  RawServer server(ok_reply);
  auto url = c.url;
  const auto authority = "127.0.0.1:" + std::to_string(server.port());
  // Only the first occurrence of each placeholder is replaced; no row uses one twice.
  if (auto at = url.find("{}"); at != std::string::npos) url.replace(at, 2, authority);
  if (auto at = url.find("{port}"); at != std::string::npos) {
    url.replace(at, 6, std::to_string(server.port()));
  }
  auto expected = c.expected;
  if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, authority);

  auto answer = handle_api_request(request("GET", url));
  // A leading "/" marks a target the request must reach; any other value is a failure text that
  // must leave the server untouched.
  if (expected.starts_with("/")) {
    ASSERT_TRUE(answer) << failure(answer);
    EXPECT_EQ(server.requests().at(0).request_line(), "GET " + expected + " HTTP/1.1");
  } else {
    EXPECT_EQ(failure(answer), expected);
    EXPECT_EQ(server.connections(), 0);
  }
}

// Rows that pass show the URL put in order before sending: the scheme's case ignored, blanks
// percent-encoded, "." and ".." segments resolved to "/b/c", and the fragment dropped. Rows that
// fail all share the bare builder error.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, Urls,
    testing::Values(
        UrlCase{"mixed_case_scheme", "HtTp://{}/Path", "/Path"},
        UrlCase{"blank_in_path", "http://{}/a b?c d", "/a%20b?c%20d"},
        UrlCase{"dot_segments", "http://{}/a/../b/./c", "/b/c"},
        UrlCase{"fragment_not_sent", "http://{}/f#frag", "/f"},
        UrlCase{"leading_blank", " http://{}/", "Invalid URL or Request structure: builder error"},
        UrlCase{"empty", "", "Invalid URL or Request structure: builder error"},
        UrlCase{"scheme_alone", "https://", "Invalid URL or Request structure: builder error"},
        UrlCase{"blank_in_host", "http://exa mple.com/",
                "Invalid URL or Request structure: builder error"},
        UrlCase{"port_out_of_range", "http://127.0.0.1:70000/",
                "Invalid URL or Request structure: builder error"},
        // A NUL ended the host where libidn2 read it, so this went to 127.0.0.1.
        UrlCase{"nul_in_host", "http://127.0.0.1%00.\xC3\xA9vil.example:{port}/x",
                "Invalid URL or Request structure: builder error"},
        UrlCase{"nul_before_punycode_label", "http://127.0.0.1%00.xn--zca:{port}/x",
                "Invalid URL or Request structure: builder error"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a scheme the URL goes out over TLS, which this plain server, which
// answers at once, cannot speak.
TEST(HandleApiRequest, UrlWithoutSchemeIsSentOverHttps) {
  RawServer server(ok_reply, true);
  const auto authority = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(failure(handle_api_request(request("GET", authority + "/x"), {.total = 10s})),
            "Connection error: error sending request for url (https://" + authority + "/x)");
  EXPECT_EQ(server.connections(), 1);
}

// The answer's headers: names in lower case, only readable values, the last
// readable value of a repeated name.
TEST(HandleApiRequest, KeepsReadableHeaderValues) {
  // Each header tests one rule: repeated Set-Cookie, UTF-8 and control bytes in values, a readable
  // value followed by an unreadable one, and a name with a byte that is not UTF-8.
  RawServer server([](const RawRequest&) {
    return RawReply{
        http_reply("404 Not Found",
                   {"Set-Cookie: a=1", "Set-Cookie: b=2", "X-Utf8: caf\xC3\xA9", "X-Tab: a\tb",
                    "X-Control: a\x01z", "X-Mixed: good", "X-Mixed: bad\xFF", "X-\xFF: name"},
                   "missing")};
  });
  auto answer = handle_api_request(request("GET", server.url()));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->status, 404);
  EXPECT_EQ(answer->body, "missing");
  // As the page reads them.
  const auto written = json::parse(serialize_api_response(*answer));
  const auto& headers = written["headers"];
  // Of the two Set-Cookie lines, the last one wins.
  EXPECT_EQ(headers["set-cookie"], "b=2");
  EXPECT_EQ(headers["x-tab"], "a\tb");
  // "good" stays because the later "bad\xFF" is unreadable and skipped, instead of replacing it.
  EXPECT_EQ(headers["x-mixed"], "good");
  // A value with bytes outside ASCII, even valid UTF-8, is not kept; nor is one with a control
  // byte, though a tab is kept above.
  EXPECT_FALSE(headers.contains("x-utf8"));
  EXPECT_FALSE(headers.contains("x-control"));
  // Seven, the length of "missing"; this header is added by the helper that builds the reply.
  EXPECT_EQ(headers["content-length"], "7");
  // A header name that is not UTF-8 does not spoil the answer.
  EXPECT_EQ(headers["x-\xEF\xBF\xBD"], "name");
}

TEST(HandleApiRequest, NoContentAnswersAnEmptyBody) {
  RawServer server([](const RawRequest&) {
    // Written by hand, with no body and no length, since a 204 carries none.
    return RawReply{"HTTP/1.1 204 No Content\r\nX-A: 1\r\nConnection: close\r\n\r\n"};
  });
  auto answer = handle_api_request(request("DELETE", server.url()));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->status, 204);
  EXPECT_EQ(answer->body, "");
  // An empty body has a size of 0.00 KB, not an empty string.
  EXPECT_EQ(answer->size, "0.00 KB");
  EXPECT_EQ(json::parse(serialize_api_response(*answer))["headers"]["x-a"], "1");
}

struct DecodeCase {
  const char* name;
  std::string content_type; // empty: no Content-Type header
  std::string bytes;
  std::string text;
  const char* size;
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, FollowsTheCharsetAndCountsUtf8Bytes) {
  const auto& c = GetParam();
  RawServer server([&](const RawRequest&) {
    std::vector<std::string> headers;
    // An empty `content_type` means the reply has no Content-Type header at all.
    if (!c.content_type.empty()) headers.push_back("Content-Type: " + c.content_type);
    return RawReply{http_reply("200 OK", headers, c.bytes)};
  });
  auto answer = handle_api_request(request("GET", server.url()));
  ASSERT_TRUE(answer) << failure(answer);
  EXPECT_EQ(answer->body, c.text);
  EXPECT_EQ(answer->size, c.size);
}

// latin1: the one byte \xE9 becomes two UTF-8 bytes. invalid_utf8: each bad byte becomes U+FFFD,
// giving 8 bytes, and 8 / 1024 rounds to 0.01 KB. utf16: the byte-order mark FF FE, followed by
// "h\0i\0", decodes as little-endian whatever the label says, and the length 6 keeps the embedded
// NULs. An unknown label or an unreadable Content-Type falls back to UTF-8. size_461: 461 / 1024
// is about 0.450, shown as 0.45 KB.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, Decoding,
    testing::Values(
        DecodeCase{"latin1", "text/plain; charset=iso-8859-1", "caf\xE9", "caf\xC3\xA9", "0.00 KB"},
        DecodeCase{"invalid_utf8_without_charset", "",
                   "a\xFF"
                   "b\xC3",
                   "a\xEF\xBF\xBD"
                   "b\xEF\xBF\xBD",
                   "0.01 KB"},
        DecodeCase{"utf16_bom_beats_label", "text/plain; charset=iso-8859-1",
                   std::string("\xFF\xFE"
                               "h\0i\0",
                               6),
                   "hi", "0.00 KB"},
        DecodeCase{"utf8_bom_dropped", "application/json", "\xEF\xBB\xBF{}", "{}", "0.00 KB"},
        DecodeCase{"unknown_label", "text/plain; charset=klingon", "caf\xC3\xA9", "caf\xC3\xA9",
                   "0.00 KB"},
        DecodeCase{"quoted_label", "text/html; charset=\"KOI8-R\"", "\xC1", "\xD0\xB0", "0.00 KB"},
        DecodeCase{"unreadable_content_type_means_utf8",
                   "text/plain; charset=iso-8859-1; x=\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9",
                   "0.00 KB"},
        DecodeCase{"size_461", "", std::string(461, 'a'), std::string(461, 'a'), "0.45 KB"},
        DecodeCase{"size_1536", "", std::string(1536, 'a'), std::string(1536, 'a'), "1.50 KB"},
        // Each bad byte becomes three bytes of U+FFFD: 1000 bytes count as 3000.
        DecodeCase{"size_counts_decoded_bytes", "", std::string(1000, '\x80'),
                   [] {
                     // The expected text for 1000 bad bytes: one three-byte U+FFFD for each, 3000
                     // bytes, and 3000 / 1024 is about 2.93.
                     std::string s;
                     for (int i = 0; i < 1000; ++i) s += "\xEF\xBF\xBD";
                     return s;
                   }(),
                   "2.93 KB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandleApiRequest, HeadThatNeverComesTimesOut) {
  RawServer server([](const RawRequest&) { return RawReply{.never_answer = true}; });
  // A total of 50 ms keeps the test short against a server that never sends a head; the failure is
  // the one timeout text.
  auto answer = handle_api_request(request("GET", server.url()), {.total = 50ms});
  EXPECT_EQ(failure(answer), "Request timed out (30s limit exceeded)");
}

TEST(HandleApiRequest, RefusedConnection) {
  test::RefusingPort port;
  const auto url = port.url("/x");
  // The full URL appears inside the connection error text.
  EXPECT_EQ(failure(handle_api_request(request("GET", url))),
            "Connection error: error sending request for url (" + url + ")");
}

// /r/n redirects to /r/(n-1) until /r/0 answers "end". /r/10 therefore takes ten redirects and
// succeeds. From /r/11, the eleventh redirect would leave /r/1, which is the URL the failure
// names.
TEST(HandleApiRequest, TooManyRedirects) {
  LocalHttpServer<> server;
  server.routes().Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("end", "text/plain");
    } else {
      res.set_redirect("/r/" + std::to_string(n - 1), 301);
    }
  });
  server.start();
  auto ten = handle_api_request(request("GET", server.origin() + "/r/10"));
  ASSERT_TRUE(ten) << failure(ten);
  EXPECT_EQ(ten->body, "end");
  EXPECT_EQ(failure(handle_api_request(request("GET", server.origin() + "/r/11"))),
            "Connection error: error following redirect for url (" + server.origin() + "/r/1)");
}

TEST(HandleApiRequest, BodyThatCannotBeRead) {
  RawServer server([](const RawRequest& req) {
    if (req.request_line().find("/cut") != std::string::npos) {
      // The head promises 50 bytes but only "short", 5 bytes, follows, so the body cannot be read
      // whole.
      return RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", 0ms, true};
    }
    return RawReply{http_reply("200 OK", {}, std::string(4096, 'x'))};
  });
  EXPECT_EQ(failure(handle_api_request(request("GET", server.url("/cut")))),
            "Failed to read response body: request or response body error");
  // A limit of 1024 bytes against a 4096-byte body is refused with the limit in the text.
  EXPECT_EQ(
      failure(handle_api_request(request("GET", server.url("/big")), {.max_body_bytes = 1024})),
      "Failed to read response body: the body is larger than 1024 bytes");
}

// What an answer may cost is its body as the page gets it: decoded text
// with its JSON escapes, where a control byte takes six bytes.
struct AnswerBoundCase {
  const char* name;
  std::string content_type;
  std::string bytes;
  std::string outcome; // "" for an answer, else the failure text
};

class AnswerBound : public testing::TestWithParam<AnswerBoundCase> {};

TEST_P(AnswerBound, CountsTheTextWithItsEscapes) {
  const auto& c = GetParam();
  RawServer server([&](const RawRequest&) {
    return RawReply{http_reply("200 OK", {"Content-Type: " + c.content_type}, c.bytes)};
  });
  auto answer = handle_api_request(request("GET", server.url()), {.max_answer_bytes = 1024});
  if (c.outcome.empty()) {
    ASSERT_TRUE(answer) << failure(answer);
    // `json_string_size` counts the enclosing quotes, which are taken off before comparing with
    // the bound.
    EXPECT_LE(json_string_size(answer->body) - 2, 1024u);
  } else {
    EXPECT_EQ(failure(answer), c.outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, AnswerBound,
    testing::Values(
        AnswerBoundCase{"plain_text_at_the_bound", "text/plain", std::string(1024, 'a'), ""},
        AnswerBoundCase{"control_bytes_within", "text/plain", std::string(170, '\x01'), ""},
        AnswerBoundCase{"control_bytes_past", "text/plain", std::string(171, '\x01'),
                        "Failed to read response body: the body is too large to show "
                        "(1026 bytes as text, at most 1024 bytes)"},
        AnswerBoundCase{"quotes_past", "application/json", std::string(513, '"'),
                        "Failed to read response body: the body is too large to show "
                        "(1026 bytes as text, at most 1024 bytes)"},
        // The text passes the bound before any escape is counted.
        AnswerBoundCase{"latin1_grows_past", "text/plain; charset=iso-8859-1",
                        std::string(513, '\xE9'),
                        "Failed to read response body: the body is too large to show "
                        "(more than 1024 bytes as text)"},
        AnswerBoundCase{"bad_utf8_grows_past", "text/plain", std::string(342, '\xFF'),
                        "Failed to read response body: the body is too large to show "
                        "(more than 1024 bytes as text)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Which proxy a request goes through, from the variables as the process
// would hold them. "{first}" and "{second}" in a value stand for two proxies
// on 127.0.0.1; each answers a plain request itself and refuses a tunnel.
struct ProxyCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* scheme;  // of the request's URL
  const char* reached; // "first", "second" or "target"
};

class ProxyChoice : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyChoice, FollowsTheVariables) {
  const auto& c = GetParam();
  // A proxy refuses every CONNECT with 403 but answers a plain request itself. A body of "via
  // first" or "via second" therefore shows which proxy handled an http call.
  auto proxy_reply = [](const char* name) {
    return [name](const RawRequest& req) {
      if (req.request_line().starts_with("CONNECT")) {
        return RawReply{http_reply("403 Forbidden", {}, "")};
      }
      return RawReply{http_reply("200 OK", {}, std::string("via ") + name)};
    };
  };
  RawServer first(proxy_reply("first"));
  RawServer second(proxy_reply("second"));
  RawServer target(ok_reply);
  const auto authority = "127.0.0.1:" + std::to_string(target.port());
  auto environment = c.environment;
  for (auto& [name, value] : environment) {
    // A placeholder becomes that server's own URL with no path.
    if (value == "{first}") value = first.url("");
    if (value == "{second}") value = second.url("");
  }
  // The variables are read through a lookup built from the row's map, not the process's
  // environment. Each row therefore runs without changing any real variable.
  const auto proxies =
      read_proxy_environment([&](const std::string& name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        if (it == environment.end()) return std::nullopt;
        return it->second;
      });

  const std::string url = std::string(c.scheme) + "://" + authority + "/x";
  // The parsed proxy choice is passed in explicitly, with a 10 s total in case a tunnel stalls.
  auto answer = handle_api_request(request("GET", url), {.total = 10s}, proxies);

  const std::string reached = c.reached;
  // Exactly one of the three servers is connected to once, and the other two never.
  EXPECT_EQ(first.connections(), reached == "first" ? 1 : 0);
  EXPECT_EQ(second.connections(), reached == "second" ? 1 : 0);
  EXPECT_EQ(target.connections(), reached == "target" ? 1 : 0);
  if (reached == "target") {
    ASSERT_TRUE(answer) << failure(answer);
    EXPECT_EQ(target.requests().at(0).request_line(), "GET /x HTTP/1.1");
    return;
  }
  const auto& proxy = reached == "first" ? first : second;
  ASSERT_EQ(proxy.requests().size(), 1u);
  const auto line = proxy.requests()[0].request_line();
  if (std::string(c.scheme) == "https") {
    // Through a tunnel, which this proxy refuses.
    EXPECT_EQ(line, "CONNECT " + authority + " HTTP/1.1");
    EXPECT_TRUE(failure(answer).starts_with("Connection error: ")) << failure(answer);
  } else {
    // A proxy is asked for the whole URL.
    EXPECT_EQ(line, "GET " + url + " HTTP/1.1");
    ASSERT_TRUE(answer) << failure(answer);
    EXPECT_EQ(answer->body, "via " + reached);
  }
}

// Rules shown by the rows: a lower-case name wins over its upper-case twin, but an empty
// lower-case value counts as unset. A scheme's own proxy beats ALL_PROXY, and HTTPS_PROXY is
// ignored for http. NO_PROXY matching the host, or "*", means going direct.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, ProxyChoice,
    testing::Values(
        ProxyCase{"none", {}, "http", "target"},
        ProxyCase{"upper_http_proxy", {{"HTTP_PROXY", "{first}"}}, "http", "first"},
        ProxyCase{"lower_http_proxy", {{"http_proxy", "{first}"}}, "http", "first"},
        ProxyCase{"lower_wins_over_upper",
                  {{"http_proxy", "{first}"}, {"HTTP_PROXY", "{second}"}},
                  "http",
                  "first"},
        ProxyCase{"empty_lower_counts_as_unset",
                  {{"http_proxy", ""}, {"HTTP_PROXY", "{second}"}},
                  "http",
                  "second"},
        ProxyCase{"upper_all_proxy", {{"ALL_PROXY", "{first}"}}, "http", "first"},
        ProxyCase{"scheme_proxy_beats_all_proxy",
                  {{"all_proxy", "{second}"}, {"HTTP_PROXY", "{first}"}},
                  "http",
                  "first"},
        ProxyCase{"https_proxy_not_for_http", {{"HTTPS_PROXY", "{first}"}}, "http", "target"},
        ProxyCase{"upper_no_proxy",
                  {{"HTTP_PROXY", "{first}"}, {"NO_PROXY", "127.0.0.1"}},
                  "http",
                  "target"},
        ProxyCase{"no_proxy_star", {{"ALL_PROXY", "{first}"}, {"no_proxy", "*"}}, "http", "target"},
        ProxyCase{"no_proxy_for_other_hosts",
                  {{"HTTP_PROXY", "{first}"}, {"NO_PROXY", "localhost,example.com"}},
                  "http",
                  "first"},
        ProxyCase{
            "lower_no_proxy_wins_over_upper",
            {{"HTTP_PROXY", "{first}"}, {"no_proxy", "example.com"}, {"NO_PROXY", "127.0.0.1"}},
            "http",
            "first"},
        ProxyCase{"https_takes_its_own",
                  {{"HTTP_PROXY", "{second}"}, {"HTTPS_PROXY", "{first}"}},
                  "https",
                  "first"},
        ProxyCase{"https_falls_back_to_all_proxy",
                  {{"HTTP_PROXY", "{second}"}, {"ALL_PROXY", "{first}"}},
                  "https",
                  "first"}),
    [](const auto& info) { return std::string(info.param.name); });

// A head that libcurl would give up on only once connected is an invalid
// request, refused before anything reaches the server or a proxy.
struct LongHeadCase {
  const char* name;
  std::string path;
  HttpHeaders headers;
  std::string reason; // after "Invalid URL or Request structure: builder error: "
};

class LongHeads : public testing::TestWithParam<LongHeadCase> {};

TEST_P(LongHeads, AreRefusedWithNothingOnTheWire) {
  const auto& c = GetParam();
  RawServer server(ok_reply);
  RawServer proxy(ok_reply);
  // The same case is tried direct and through an http proxy, and both must fail before any
  // connection; the counts after the loop cover both tries.
  for (const bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "through a proxy" : "direct");
    ProxyEnvironment proxies;
    if (proxied) proxies.http_proxy = proxy.url("");
    auto answer =
        handle_api_request(request("POST", server.url(c.path), c.headers, "body"), {}, proxies);
    EXPECT_EQ(failure(answer), "Invalid URL or Request structure: builder error: " + c.reason);
  }
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(proxy.connections(), 0);
}

const std::size_t kMebibyte = std::size_t{1} << 20;

// Each head is compared with 960 KiB, 983,040 bytes. In many_headers_together, the thirteen values
// add up to 12 × 99,000 + 100,000 = 1,288,000 bytes, shown as 1.2 MiB. The largest, X-7, counts
// 100,007 bytes: its value, its three-letter name and four more bytes.
INSTANTIATE_TEST_SUITE_P(
    HandleApiRequest, LongHeads,
    testing::Values(
        LongHeadCase{"header_value_over_a_mebibyte",
                     "/",
                     {{"X-Small", "1"}, {"X-Big", std::string(kMebibyte + 1, 'v')}},
                     "the URL and headers come to 1.0 MiB, more than the 960 KiB a request head "
                     "can hold; the largest is the header \"X-Big\", 1.0 MiB"},
        LongHeadCase{"url_over_a_mebibyte",
                     "/" + std::string(kMebibyte, 'p'),
                     {{"X-Small", "1"}},
                     "the URL and headers come to 1.0 MiB, more than the 960 KiB a request head "
                     "can hold; the largest is the URL, 1.0 MiB"},
        // Over 1.2 MiB in all, though no header reaches 100 KiB.
        LongHeadCase{"many_headers_together", "/",
                     [] {
                       HttpHeaders headers;
                       // The headers are X-0 to X-12, each 99,000 bytes except X-7 at 100,000. All
                       // stay below 100 KiB, which is 102,400 bytes, so only the total can trip
                       // the bound.
                       for (int i = 0; i < 13; ++i) {
                         headers.push_back({"X-" + std::to_string(i),
                                            std::string((i == 7 ? 100'000 : 99'000), 'v')});
                       }
                       return headers;
                     }(),
                     "the URL and headers come to 1.2 MiB, more than the 960 KiB a request head "
                     "can hold; the largest is the header \"X-7\", 100007 bytes"},
        // A name too long to show whole is cut.
        LongHeadCase{"long_name",
                     "/",
                     {{std::string(kMebibyte, 'n'), "v"}},
                     "the URL and headers come to 1.0 MiB, more than the 960 KiB a request head "
                     "can hold; the largest is the header \"" +
                         std::string(40, 'n') + "...\", 1.0 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A self-signed certificate for 127.0.0.1: TLS is verified, so it is refused.
struct SelfSigned {
  SelfSigned() {
    key = EVP_RSA_gen(2048);
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  // The object owns both handles and frees them when the test ends, after the server using them is
  // gone.
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  EVP_PKEY* key;
  X509* cert;
};

TEST(HandleApiRequest, UntrustedCertificateIsAConnectionError) {
  SelfSigned tls;
  LocalHttpServer<httplib::SSLServer> server(tls.cert, tls.key);
  bool reached = false;
  server.routes().Get("/", [&](const httplib::Request&, httplib::Response& res) {
    reached = true;
    res.set_content("secret", "text/plain");
  });
  server.start();
  // The name matches the host, so the refusal comes only from the certificate's lack of a trusted
  // issuer.
  EXPECT_EQ(failure(handle_api_request(request("GET", server.origin("https") + "/"))),
            "Connection error: error sending request for url (" + server.origin("https") + "/)");
  // The handler never ran, so nothing was sent past the failed TLS handshake.
  EXPECT_FALSE(reached);
}

// Calls running at once each get their own answer.
TEST(HandleApiRequest, ConcurrentCallsDoNotMix) {
  LocalHttpServer<> server;
  server.routes().Get(R"(/id/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // Call i sleeps 5 × (8 − i) ms: call 0 sleeps 40 ms and call 7 sleeps 5 ms. Answers therefore
    // tend to come back in reverse of start order, and each must still reach its own caller.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (8 - std::stoi(req.matches[1]))));
    res.set_header("X-Id", req.matches[1]);
    res.set_content("call " + std::string(req.matches[1]), "text/plain");
  });
  server.start();
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < 8; ++i) {
    // Each call runs on its own thread. `i` is copied into the lambda, while the server is shared
    // by reference and outlives the futures.
    answers.push_back(std::async(std::launch::async, [&, i] {
      return call({{"req",
                    {{"method", "GET"},
                     {"url", server.origin() + "/id/" + std::to_string(i)},
                     {"headers", json::object()}}}});
    }));
  }
  for (int i = 0; i < 8; ++i) {
    // Answers are collected in start order, and each must carry the body and X-Id of its own
    // index, whichever call finished first.
    const auto answer = answers[i].get();
    ASSERT_TRUE(answer.ok) << answer.text;
    const auto parsed = json::parse(answer.text);
    EXPECT_EQ(parsed["body"], "call " + std::to_string(i));
    EXPECT_EQ(parsed["headers"]["x-id"], std::to_string(i));
  }
}

} // namespace
} // namespace quorvell
