// The parts of "handle_api_request" that need no server: reading "req", the
// method check, the scheme rule, and how the answer is written.
#include "lib/commands/handle_api_request.hpp"

#include <gtest/gtest.h>

#include "net/url.hpp"

namespace quorvell {
namespace {

using nlohmann::json;

// Table rows print as their names when a case fails.
template <class Row>
requires requires(const Row& row) { row.name; }
// GoogleTest finds a PrintTo in the parameter's namespace by argument lookup and uses it to print
// the value. The requires clause limits this overload to rows that have a name member.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Reads "req" of a call with these arguments.
Result<HttpRequest> read_req(CommandPayload payload) {
  // A default Responder is used because only the result of read_req_argument is checked here.
  CommandCall call{"handle_api_request", std::move(payload), "main", Responder()};
  return read_req_argument(call);
}

// Every argument error is this fixed prefix followed by the reader's detail text.
std::string detail_message(const std::string& detail) {
  return "invalid args `req` for command `handle_api_request`: " + detail;
}

struct ArgCase {
  const char* name;
  CommandPayload payload;
  std::string detail;
};

class ReqArgumentErrors : public testing::TestWithParam<ArgCase> {};

// The whole message is compared, so both the wording and which error is reported first are pinned.
TEST_P(ReqArgumentErrors, AreReportedWithTheShellsWording) {
  auto req = read_req(GetParam().payload);
  ASSERT_FALSE(req);
  EXPECT_EQ(req.error().message, detail_message(GetParam().detail));
}

// An empty object is a valid headers map, so rows that use it fail on some other field.
const json kHeaders = json::object();

// A non-object payload gets the same missing-key text as an object without req. The array form
// takes method, url, headers and body by position, so three elements are too few and five are too
// many. Object keys are read in byte order: body_before_headers reports the body before the bad
// headers, and header_value_not_text reports B before C. Missing fields, though, are named in the
// order method, url, headers, which is why all_missing names method even though headers sorts
// first.
INSTANTIATE_TEST_SUITE_P(
    Command, ReqArgumentErrors,
    testing::Values(
        ArgCase{"no_req", json{{"other", 1}},
                "command handle_api_request missing required key req"},
        ArgCase{"args_not_an_object", json::array({1}),
                "command handle_api_request missing required key req"},
        ArgCase{"bytes_payload", BinaryPayload{1, 2},
                "command handle_api_request expected a value for key req but the IPC call used "
                "a bytes payload"},
        ArgCase{"req_null", json{{"req", nullptr}},
                "invalid type: null, expected struct HttpRequest"},
        ArgCase{"req_text", json{{"req", "GET"}},
                "invalid type: string \"GET\", expected struct HttpRequest"},
        ArgCase{"req_number", json{{"req", 2.5}},
                "invalid type: floating point `2.5`, expected struct HttpRequest"},
        // Keys are read in byte order, so a bad "url" is met before "method" is missed.
        ArgCase{"url_number_no_method", json{{"req", {{"url", 5}, {"headers", kHeaders}}}},
                "invalid type: integer `5`, expected a string"},
        ArgCase{"body_before_headers",
                json{{"req", {{"body", true}, {"headers", 1}, {"method", "GET"}, {"url", "u"}}}},
                "invalid type: boolean `true`, expected a string"},
        ArgCase{"headers_not_a_map",
                json{{"req", {{"headers", json::array()}, {"method", "GET"}, {"url", "u"}}}},
                "invalid type: sequence, expected a map"},
        ArgCase{"header_value_not_text",
                json{{"req",
                      {{"headers", {{"A", "ok"}, {"B", 7}, {"C", nullptr}}},
                       {"method", "GET"},
                       {"url", "u"}}}},
                "invalid type: integer `7`, expected a string"},
        ArgCase{"method_missing", json{{"req", {{"url", "u"}, {"headers", kHeaders}}}},
                "missing field `method`"},
        ArgCase{"url_missing", json{{"req", {{"method", "GET"}, {"headers", kHeaders}}}},
                "missing field `url`"},
        ArgCase{"headers_missing", json{{"req", {{"method", "GET"}, {"url", "u"}}}},
                "missing field `headers`"},
        ArgCase{"all_missing", json{{"req", json::object()}}, "missing field `method`"},
        ArgCase{"array_empty", json{{"req", json::array()}},
                "invalid length 0, expected struct HttpRequest with 4 elements"},
        ArgCase{"array_three", json{{"req", {"GET", "u", kHeaders}}},
                "invalid length 3, expected struct HttpRequest with 4 elements"},
        ArgCase{"array_five", json{{"req", {"GET", "u", kHeaders, nullptr, 1}}},
                "invalid length 5, expected fewer elements in array"},
        // Each place is checked for type before the length is judged.
        ArgCase{"array_bad_first_of_one", json{{"req", {5}}},
                "invalid type: integer `5`, expected a string"},
        ArgCase{"array_bad_headers_of_five", json{{"req", {"GET", "u", "h", nullptr, 1}}},
                "invalid type: string \"h\", expected a map"},
        ArgCase{"array_bad_body", json{{"req", {"GET", "u", kHeaders, 1}}},
                "invalid type: integer `1`, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// The object form's extra timeout key does not stop it from reading. The headers value is a
// nlohmann::json object, whose keys are kept sorted, so "A" comes before "b" whatever order they
// were written in.
TEST(Command, ObjectAndArrayFormsReadTheSame) {
  const json headers = {{"b", "2"}, {"A", "1"}};
  auto object = read_req(json{
      {"req",
       {{"method", "POST"}, {"url", "u"}, {"headers", headers}, {"body", "x"}, {"timeout", 5}}}});
  auto array = read_req(json{{"req", {"POST", "u", headers, "x"}}});
  for (const auto* req : {&object, &array}) {
    ASSERT_TRUE(*req) << req->error().message;
    EXPECT_EQ((*req)->method, "POST");
    EXPECT_EQ((*req)->url, "u");
    EXPECT_EQ((*req)->body, "x");
    ASSERT_EQ((*req)->headers.size(), 2u);
    EXPECT_EQ((*req)->headers[0].name, "A");
    EXPECT_EQ((*req)->headers[1].value, "2");
  }
  // Null and absence both mean no body; the empty text is a body.
  auto null_body = read_req(json{{"req", {"GET", "u", headers, nullptr}}});
  auto no_body = read_req(json{{"req", {{"method", "GET"}, {"url", "u"}, {"headers", headers}}}});
  auto empty_body = read_req(json{{"req", {"GET", "u", headers, ""}}});
  ASSERT_TRUE(null_body && no_body && empty_body);
  EXPECT_EQ(null_body->body, std::nullopt);
  EXPECT_EQ(no_body->body, std::nullopt);
  EXPECT_EQ(empty_body->body, "");
}

// The method is tested before anything is sent, and wins over a URL that
// would not parse.
class InvalidMethods : public testing::TestWithParam<const char*> {};

TEST_P(InvalidMethods, AreRefused) {
  for (const char* url : {"http://127.0.0.1:9/", " not a url", ""}) {
    // The request is built directly, with no headers and no body. Every URL, including one with a
    // leading space and an empty one, must still give the method error.
    auto answer = handle_api_request({GetParam(), url, {}, std::nullopt});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "Invalid method");
  }
}

// Lower-case and mixed-case names, a trailing space, an extra letter, the empty name, and HEAD,
// OPTIONS and CONNECT are all refused.
INSTANTIATE_TEST_SUITE_P(Command, InvalidMethods,
                         testing::Values("get", "Get", "HEAD", "OPTIONS", "", "GET ", "POSTS",
                                         "delete", "CONNECT"));

struct SchemeCase {
  const char* url;
  const char* prefixed;
  const char* href; // as the client parses it; empty when it does not parse
};

class DefaultScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(DefaultScheme, IsHttpsUnlessTheUrlBeginsWithHttpOrHttps) {
  const auto& c = GetParam();
  // The prefixed text is then parsed and printed through href, to show what a request would
  // actually reach.
  const auto prefixed = with_default_scheme(c.url);
  EXPECT_EQ(prefixed, c.prefixed);
  auto url = parse_url(prefixed);
  EXPECT_EQ(url ? url->href() : "", c.href);
}

INSTANTIATE_TEST_SUITE_P(
    Command, DefaultScheme,
    testing::Values(SchemeCase{"example.com/a", "https://example.com/a", "https://example.com/a"},
                    SchemeCase{"HtTp://Example.COM/A", "HtTp://Example.COM/A",
                               "http://example.com/A"},
                    SchemeCase{"HTTPS://x", "HTTPS://x", "https://x/"},
                    SchemeCase{" http://x/", "https:// http://x/", ""},
                    SchemeCase{"\thttp://x/", "https://\thttp://x/", "https://http//x/"},
                    SchemeCase{"ftp://files.example/x", "https://ftp://files.example/x",
                               "https://ftp//files.example/x"},
                    SchemeCase{"", "https://", ""}, SchemeCase{"https://", "https://", ""},
                    SchemeCase{"http:/x", "https://http:/x", "https://http/x"},
                    SchemeCase{"localhost:3000/api", "https://localhost:3000/api",
                               "https://localhost:3000/api"},
                    SchemeCase{"http://exa mple.com/", "http://exa mple.com/", ""},
                    SchemeCase{"http://x/a b", "http://x/a b", "http://x/a%20b"}));

struct SizeCase {
  std::size_t bytes;
  const char* text;
};

class Sizes : public testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, AreKilobytesWithTwoDecimalsTiesToEven) {
  EXPECT_EQ(format_size(GetParam().bytes), GetParam().text);
}

// 128 bytes is exactly 0.125 KB and shows as 0.12, while 384 bytes is 0.375 KB and shows as 0.38:
// each tie goes to the even digit. 6 bytes, about 0.00586 KB, is the first count to show 0.01.
// 33554447 becomes 33554448 in single precision, and 32768.015625 KB shows as 32768.02.
INSTANTIATE_TEST_SUITE_P(
    Command, Sizes,
    testing::Values(SizeCase{0, "0.00 KB"}, SizeCase{2, "0.00 KB"}, SizeCase{5, "0.00 KB"},
                    SizeCase{6, "0.01 KB"}, SizeCase{128, "0.12 KB"}, SizeCase{384, "0.38 KB"},
                    SizeCase{640, "0.62 KB"}, SizeCase{461, "0.45 KB"}, SizeCase{1024, "1.00 KB"},
                    SizeCase{1536, "1.50 KB"}, SizeCase{1048576, "1024.00 KB"},
                    // Past 2^24 the byte count itself is rounded to single precision.
                    SizeCase{16777217, "16384.00 KB"}, SizeCase{33554447, "32768.02 KB"}));

struct TimeCase {
  std::chrono::nanoseconds elapsed;
  const char* text;
};

class Times : public testing::TestWithParam<TimeCase> {};

TEST_P(Times, AreWholeMillisecondsRoundedDown) {
  EXPECT_EQ(format_time(GetParam().elapsed), GetParam().text);
}

// 999,999 ns is just under one millisecond and 1,999,900,000 ns is 1999.9 ms; both are truncated,
// to 0 and 1999.
INSTANTIATE_TEST_SUITE_P(Command, Times,
                         testing::Values(TimeCase{std::chrono::nanoseconds(0), "0ms"},
                                         TimeCase{std::chrono::nanoseconds(999'999), "0ms"},
                                         TimeCase{std::chrono::nanoseconds(14'000'000), "14ms"},
                                         TimeCase{std::chrono::nanoseconds(1'999'900'000),
                                                  "1999ms"},
                                         TimeCase{std::chrono::seconds(31), "31000ms"}));

TEST(Command, AnswerKeysComeInTheirOrder) {
  ApiResponse answer;
  answer.status = 404;
  answer.body = "a\"b\n\xC3\xA9";
  answer.headers = {{"z-last", "1"}, {"a-first", "2"}};
  answer.time = "14ms";
  answer.size = "0.01 KB";
  // Keys come out as status, body, headers, time, size. The headers keep the order they were
  // given, z-last before a-first. The quote and newline in the body are escaped, while its two
  // high bytes pass through unchanged.
  EXPECT_EQ(serialize_api_response(answer),
            R"({"status":404,"body":"a\"b\n)"
            "\xC3\xA9"
            R"(","headers":{"z-last":"1","a-first":"2"},"time":"14ms","size":"0.01 KB"})");
}

struct BodyTextCase {
  const char* name;
  std::string body;
};

// Every byte below 0x20, and the two that JSON escapes besides.
std::string escaped_bytes() {
  std::string text;
  for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
  // After the quote and backslash come DEL and a slash, which JSON allows unescaped. The expected
  // text decides how they are written.
  return text + "\"\\\x7F/";
}

class BodyTexts : public testing::TestWithParam<BodyTextCase> {};

TEST_P(BodyTexts, AreWrittenAsTheJsonLibraryWritesThem) {
  ApiResponse answer;
  answer.status = 200;
  answer.body = GetParam().body;
  // time is given the same text as body, so both string fields go through the same writing.
  answer.time = GetParam().body;
  answer.size = "1 KB";
  // The expected text comes from nlohmann::ordered_json with error_handler_t::replace. Invalid
  // UTF-8 is therefore expected as replacement characters, instead of the exception a strict dump
  // would throw.
  const auto text = [](const std::string& value) {
    return nlohmann::ordered_json(value).dump(-1, ' ', false,
                                              nlohmann::ordered_json::error_handler_t::replace);
  };
  const auto expected = "{\"status\":200,\"body\":" + text(answer.body) +
                        ",\"headers\":{},\"time\":" + text(answer.time) + ",\"size\":\"1 KB\"}";
  EXPECT_EQ(serialize_api_response(answer), expected);
  // Written in the body's own buffer, the answer reads the same.
  EXPECT_EQ(serialize_api_response(ApiResponse(answer)), expected);
}

// The cases are: empty, a long plain text holding JSON-like characters, the escape set twice over,
// valid multibyte text, and several malformed byte sequences named for their shape. The name
// lambda turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Command, BodyTexts,
    testing::Values(
        BodyTextCase{"Empty", ""}, BodyTextCase{"Plain", std::string(5000, 'x') + "{\"a\":[1,2]}"},
        BodyTextCase{"EscapedBytes", escaped_bytes() + escaped_bytes()},
        BodyTextCase{"MultiByte",
                     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        BodyTextCase{"StrayContinuation", "a\x80"
                                          "b"},
        BodyTextCase{"Overlong", "\xC0\xAF\xE0\x80\xAF"}, BodyTextCase{"Surrogate", "\xED\xA0\x80"},
        BodyTextCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80"},
        BodyTextCase{"CutShort", "ok\xE2\x82"}),
    [](const testing::TestParamInfo<BodyTextCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvell
