// The HTTP client against real servers on 127.0.0.1: redirects, time limits,
// failures and what the client reports of a response.
#include "net/http_client.hpp"

#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "local_http_server.hpp"
#include "raw_server.hpp"

namespace quorvell {

// Found by argument-dependent lookup, so it lives beside ClientRequest.
void PrintTo(const ClientRequest& r, std::ostream* os) {
  // Each header becomes a two-element JSON array, and the method and URL also go through JSON.
  // Control characters such as CR, LF or NUL in the invalid-request cases therefore print escaped
  // instead of breaking the test output.
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& h : r.headers) headers.push_back({h.name, h.value});
  *os << nlohmann::json(r.method) << " " << nlohmann::json(r.url) << " " << headers.dump();
}

namespace {

using namespace std::chrono_literals;
using test::http_reply;
using test::LocalHttpServer;
using test::RawReply;
using test::RawRequest;
using test::RawServer;

// A fresh client is built for each call, so the options given here apply to this one request only.
// A failure to create the client is handed back as the result's error unchanged.
Result<ClientResponse> send(const ClientRequest& request, ClientOptions options = {}) {
  auto client = HttpClient::create(std::move(options));
  if (!client) return Unexpected<Error>{client.error()};
  return client->send(request);
}

// Only the URL is set; the method keeps the ClientRequest default, which
// SendsAgainWithoutLeftovers shows goes out as GET.
ClientRequest get(std::string url) {
  ClientRequest request;
  request.url = std::move(url);
  return request;
}

// The error kind and the exact message text are both checked. A message that differs by one
// character fails the test.
void expect_failure(const Result<ClientResponse>& result, HttpErrorKind kind,
                    const std::string& text) {
  // ASSERT leaves only this helper, not the calling test. The streamed status is evaluated only
  // when the assertion fails, that is, when the result does hold a response.
  ASSERT_FALSE(result) << "status " << result->status;
  EXPECT_EQ(http_error_kind(result.error()), kind);
  EXPECT_EQ(result.error().message, text);
}

// Echoes what arrived: method, body and the headers by name in lower case.
void add_echo(httplib::Server& server) {
  // One handler serves GET, POST and PUT. The tests can then see which method and body finally
  // arrived after a redirect.
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      // Names are lowered so lookups in the tests do not depend on the client's spelling. The cast
      // to unsigned char keeps tolower defined for bytes above 127. Two names differing only in
      // case collapse into one key, and the later one seen wins.
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      headers[lower] = value;
    }
    res.set_content(
        nlohmann::json{{"method", req.method}, {"body", req.body}, {"headers", headers}}.dump(),
        "application/json");
  };
  // All three methods are registered so that a redirect keeping POST or PUT still reaches this
  // handler instead of getting a 404.
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Put("/echo", echo);
}

// EXPECT rather than ASSERT lets the helper return a value. On failure it returns a null JSON, so
// later lookups in the test fail as separate expectations.
nlohmann::json echoed(const Result<ClientResponse>& result) {
  EXPECT_TRUE(result) << result.error().message;
  return result ? nlohmann::json::parse(result->body) : nlohmann::json();
}

// Each test gets its own server on a fresh port, started in SetUp. Tests register further routes
// on it afterwards.
class Redirects : public testing::Test {
protected:
  void SetUp() override {
    auto& routes = server_.routes();
    // /hop/N redirects to /hop/N-1 by a relative location; /hop/0 answers.
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the digit group of the route pattern, so "/hop/12" gives 12.
      const int n = std::stoi(req.matches[1]);
      if (n == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        // The location is relative, so the client must resolve it against the current URL. For
        // example, /hop/3 goes to /hop/2, then /hop/1, then /hop/0: three redirects.
        res.set_redirect("/hop/" + std::to_string(n - 1), 302);
      }
    });
    add_echo(routes);
    server_.start();
  }
  LocalHttpServer<> server_;
};

// /hop/10 needs exactly ten redirects to reach /hop/0. /hop/11 needs eleven, one past what the
// client follows.
TEST_F(Redirects, TenAreFollowedAndTheEleventhFails) {
  auto ten = send(get(server_.origin() + "/hop/10"));
  ASSERT_TRUE(ten) << ten.error().message;
  EXPECT_EQ(ten->status, 200);
  EXPECT_EQ(ten->body, "arrived");
  // The response reports the URL that finally answered, not the one first requested.
  EXPECT_EQ(ten->url, server_.origin() + "/hop/0");

  // The eleventh redirect is asked for by the response of /hop/1.
  expect_failure(send(get(server_.origin() + "/hop/11")), HttpErrorKind::connection,
                 "error following redirect for url (" + server_.origin() + "/hop/1)");
}

// The method sent, the redirect status answered, the method expected at /echo, and whether the
// body and its Content-Type survive the hop.
struct MethodCase {
  const char* method;
  int status;
  const char* method_after;
  bool body_kept;
};

// The Redirects fixture's server and /echo route are reused, with one MethodCase per
// instantiation.
class RedirectMethods : public Redirects, public testing::WithParamInterface<MethodCase> {};

// The handlers capture c by reference. GetParam's value lives for the whole test, so the reference
// outlives every request.
TEST_P(RedirectMethods, FollowTheFetchRules) {
  const auto& c = GetParam();
  // Routes for both POST and PUT are needed because the cases send either method to /to-echo.
  server_.routes().Post("/to-echo", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/echo", c.status);
  });
  server_.routes().Put("/to-echo", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/echo", c.status);
  });
  ClientRequest request = get(server_.origin() + "/to-echo");
  request.method = c.method;
  request.body = "payload";
  request.headers = {{"Content-Type", "text/plain"}, {"X-Keep", "1"}};
  // Content-Type is set explicitly so the test can see it dropped together with the body when the
  // method turns into GET.
  const auto echo = echoed(send(request));
  EXPECT_EQ(echo["method"], c.method_after);
  EXPECT_EQ(echo["body"], c.body_kept ? "payload" : "");
  // Content-Type travels with the body: whenever body_kept is false it must be gone too. X-Keep
  // must survive in every case.
  EXPECT_EQ(echo["headers"].contains("content-type"), c.body_kept);
  EXPECT_EQ(echo["headers"]["x-keep"], "1");
}

// From the table: 301 and 302 turn POST into GET, 303 turns both POST and PUT into GET, 302 keeps
// PUT, and 307 and 308 keep POST with its body.
INSTANTIATE_TEST_SUITE_P(
    Client, RedirectMethods,
    testing::Values(MethodCase{"POST", 301, "GET", false}, MethodCase{"POST", 302, "GET", false},
                    MethodCase{"POST", 303, "GET", false}, MethodCase{"PUT", 303, "GET", false},
                    MethodCase{"PUT", 302, "PUT", true}, MethodCase{"POST", 307, "POST", true},
                    MethodCase{"POST", 308, "POST", true}),
    [](const auto& info) {
      // Names like "POST301" are unique per row and use only letters and digits, as gtest requires
      // of parameter names.
      return std::string(info.param.method) + std::to_string(info.param.status);
    });

// Credentials stay with their origin: a redirect elsewhere drops them.
TEST_F(Redirects, CredentialsTravelOnlyWithinTheOrigin) {
  // A second server on another port counts as another origin even though the host is the same.
  LocalHttpServer<> other;
  add_echo(other.routes());
  other.start();
  server_.routes().Get("/same", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/echo", 302);
  });
  const auto elsewhere = other.origin() + "/echo";
  // elsewhere is captured by reference. It lives until the test ends, after every request to
  // /cross is done.
  server_.routes().Get("/cross", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(elsewhere, 307);
  });

  // /same redirects within server_'s origin with 302; /cross goes to the other port with 307.
  for (const char* path : {"/same", "/cross"}) {
    SCOPED_TRACE(path);
    auto request = get(server_.origin() + path);
    request.headers = {{"Authorization", "Bearer secret"},
                       {"Cookie", "session=1"},
                       {"Proxy-Authorization", "Basic eDp5"},
                       {"X-Other", "kept"}};
    const auto headers = echoed(send(request))["headers"];
    const bool same = std::string(path) == "/same";
    // Each of the three credential headers is present only on the same-origin hop. X-Other reaches
    // the echo both times.
    EXPECT_EQ(headers.contains("authorization"), same);
    EXPECT_EQ(headers.contains("cookie"), same);
    EXPECT_EQ(headers.contains("proxy-authorization"), same);
    EXPECT_EQ(headers["x-other"], "kept");
  }
}

// No cookie jar: a cookie set by a redirect is not sent on the next hop.
TEST_F(Redirects, KeepNoCookies) {
  // The cookie and the redirect come in the same response. A client keeping cookies would send
  // "s=1" to /echo.
  server_.routes().Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "s=1; Path=/");
    res.set_redirect("/echo", 302);
  });
  const auto headers = echoed(send(get(server_.origin() + "/set-cookie")))["headers"];
  EXPECT_FALSE(headers.contains("cookie"));
}

// One client can send again; nothing of the first request stays behind.
TEST(Client, SendsAgainWithoutLeftovers) {
  RawServer server([](const RawRequest&) { return RawReply{http_reply("200 OK", {}, "ok")}; });
  // A single client sends both requests, so any state left from the first send would show up in
  // the second.
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  auto post = get(server.url("/first"));
  post.method = "POST";
  post.body = "payload";
  post.headers = {{"X-First", "1"}};
  ASSERT_TRUE(client->send(post));
  ASSERT_TRUE(client->send(get(server.url("/second"))));
  // at(1) is the second request the server recorded; at throws if fewer than two arrived.
  const auto second = server.requests().at(1);
  EXPECT_EQ(second.request_line(), "GET /second HTTP/1.1");
  EXPECT_EQ(second.body, "");
  // The first request's body length and its X-First header must not carry over to the GET.
  EXPECT_TRUE(second.lines_named("content-length").empty());
  EXPECT_TRUE(second.lines_named("x-first").empty());
}

TEST(Client, RedirectsThatCannotBeFollowedFail) {
  RawServer server([](const RawRequest& req) {
    const auto line = req.request_line();
    // This reply has a redirect status but no Location header.
    if (line.find("/no-location") != std::string::npos)
      return RawReply{http_reply("302 Found", {}, "")};
    const std::string location = line.find("/ftp") != std::string::npos      ? "ftp://127.0.0.1/x"
                                 : line.find("/mailto") != std::string::npos ? "mailto:a@b.c"
                                                                             : "http://";
    return RawReply{http_reply("301 Moved", {"Location: " + location}, "")};
  });
  // Each case fails as a connection error naming the URL whose response asked for the redirect.
  for (const char* path : {"/ftp", "/mailto", "/empty-host"}) {
    expect_failure(send(get(server.url(path))), HttpErrorKind::connection,
                   "error following redirect for url (" + server.url(path) + ")");
  }
  // Without a Location the redirect status is the answer.
  auto plain = send(get(server.url("/no-location")));
  // A 302 without a Location is handed back as an ordinary response rather than failing.
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 302);
}

TEST(Client, HeadThatNeverComesTimesOut) {
  // The server accepts the request and never replies. Only the 50 ms total limit can end the wait.
  RawServer server([](const RawRequest&) { return RawReply{.never_answer = true}; });
  expect_failure(send(get(server.url("/slow")), {.total_limit = 50ms}), HttpErrorKind::timeout,
                 "error sending request for url (" + server.url("/slow") + ")");
}

// The limit covers the whole chain: five hops of 40 ms each outlast 100 ms
// although no single hop does.
TEST(Client, LimitCoversAllRedirects) {
  RawServer server([](const RawRequest& req) {
    const auto line = req.request_line();
    // The hop count is the single digit after "/h/". "GET /h/5 HTTP/1.1" gives '5' minus '0',
    // which is 5, so only 0 to 9 work.
    const int n = line[line.find("/h/") + 3] - '0';
    if (n == 0) return RawReply{http_reply("200 OK", {}, "done"), 40ms};
    return RawReply{http_reply("302 Found", {"Location: /h/" + std::to_string(n - 1)}, ""), 40ms};
  });
  // /h/5 takes six requests of 40 ms each. After three of them, 120 ms have passed, beyond the 100
  // ms limit.
  auto result = send(get(server.url("/h/5")), {.total_limit = 100ms});
  ASSERT_FALSE(result);
  EXPECT_EQ(http_error_kind(result.error()), HttpErrorKind::timeout);
}

TEST(Client, RefusedConnectionIsAConnectionError) {
  // A port where connections are refused; nothing answers on it.
  test::RefusingPort port;
  const auto url = port.url("/x");
  expect_failure(send(get(url)), HttpErrorKind::connection,
                 "error sending request for url (" + url + ")");
}

TEST(Client, ResetBeforeTheHeadIsAConnectionError) {
  // The connection is reset before any status line is sent. This must be a connection error, not a
  // body error.
  RawServer server([](const RawRequest&) { return RawReply{.reset = true}; });
  expect_failure(send(get(server.url())), HttpErrorKind::connection,
                 "error sending request for url (" + server.url() + ")");
}

TEST(Client, BodyCutShortIsABodyError) {
  RawServer server([](const RawRequest&) {
    // Content-Length announces 100 bytes, but only 10 arrive before the server is done.
    return RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"};
  });
  expect_failure(send(get(server.url())), HttpErrorKind::body, "request or response body error");
}

// Past the cap the body is given up, whether its length was announced (and
// its room taken at once) or it came in chunks.
TEST(Client, BodyPastTheCapIsGivenUp) {
  RawServer server([](const RawRequest& req) {
    const auto line = req.request_line();
    // The chunk size is hex: 3e9 is 1001, matching the 1001 bytes that follow.
    if (line.find("/chunked") != std::string::npos) {
      return RawReply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                      "3e9\r\n" +
                      std::string(1001, 'x') + "\r\n0\r\n\r\n"};
    }
    // /big sends 1001 bytes, one past the cap; any other path sends exactly 1000.
    const bool big = line.find("/big") != std::string::npos;
    return RawReply{http_reply("200 OK", {}, std::string(big ? 1001 : 1000, 'x'))};
  });
  // A body of exactly max_body_bytes is accepted, so the cap is inclusive.
  auto fits = send(get(server.url("/fits")), {.max_body_bytes = 1000});
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(fits->body.size(), 1000u);
  for (const char* path : {"/big", "/chunked"}) {
    SCOPED_TRACE(path);
    // Both the announced and the chunked 1001-byte body fail with the same kind and text, which
    // names the cap.
    expect_failure(send(get(server.url(path)), {.max_body_bytes = 1000}), HttpErrorKind::too_large,
                   "the body is larger than 1000 bytes");
  }
}

// The clock stops at the final head: time spent before the body is read
// (here, in the progress callback) is not counted.
TEST(Client, ElapsedTimeEndsAtTheHeadAndProgressIsTold) {
  RawServer server(
      [](const RawRequest&) { return RawReply{http_reply("200 OK", {}, "0123456789")}; });
  // Each call records the bytes received so far and the expected total, if known.
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
  std::chrono::steady_clock::time_point head_seen;
  auto request = get(server.url());
  // The first call, with 0 bytes received, comes once the head is in. Sleeping there puts 50 ms
  // between the head and the body read.
  request.on_progress = [&](std::uint64_t received, std::optional<std::uint64_t> expected) {
    if (received == 0) {
      head_seen = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(50ms);
    }
    progress.emplace_back(received, expected);
  };
  const auto start = std::chrono::steady_clock::now();
  auto result = send(request);
  const auto total = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result) << result.error().message;
  // head_elapsed must not exceed the time to that first callback. Overall time minus head_elapsed
  // must include the 50 ms sleep.
  EXPECT_LE(result->head_elapsed, head_seen - start);
  EXPECT_GE(total - result->head_elapsed, 50ms);
  // Exactly two reports: 0 of 10 at the head, then 10 of 10 once the body is read. 10 is the
  // body's length.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0], std::make_pair(std::uint64_t{0}, std::optional<std::uint64_t>{10}));
  EXPECT_EQ(progress[1], std::make_pair(std::uint64_t{10}, std::optional<std::uint64_t>{10}));
}

TEST(Client, ExceptionInTheProgressCallbackReachesTheCaller) {
  RawServer server([](const RawRequest&) { return RawReply{http_reply("200 OK", {}, "x")}; });
  auto request = get(server.url());
  // The thrown exception must come out of send rather than being turned into an error result.
  request.on_progress = [](std::uint64_t, std::optional<std::uint64_t>) {
    throw std::runtime_error("stop");
  };
  EXPECT_THROW((void)send(request), std::runtime_error);
}

// Headers of the final response in arrival order, names in lower case,
// values without surrounding blanks; an informational head and a folded line.
TEST(Client, ReportsTheFinalHeadAsItCame) {
  RawServer server([](const RawRequest&) {
    // The 100 Continue head and its X-Early header are dropped. B appears twice, A carries extra
    // blanks, and Fold continues on an indented line.
    return RawReply{"HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n"
                    "HTTP/1.1 201 Created\r\nB: 1\r\nA:  2 \t\r\nB: 3\r\nFold: x\r\n  y\r\n"
                    "Content-Encoding: gzip\r\nContent-Length: 8\r\n\r\nnot gzip"};
  });
  auto result = send(get(server.url()));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->status, 201);
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& h : result->headers) headers.emplace_back(h.name, h.value);
  // Both B values are kept in arrival order. " 2 \t" is trimmed to "2". The folded line joins as
  // "x y".
  EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"b", "1"},
                                                                       {"a", "2"},
                                                                       {"b", "3"},
                                                                       {"fold", "x y"},
                                                                       {"content-encoding", "gzip"},
                                                                       {"content-length", "8"}}));
  // Nothing is decompressed.
  EXPECT_EQ(result->body, "not gzip");
  // With duplicates, find_header gives the first value, "1", not "3".
  EXPECT_EQ(find_header(result->headers, "b"), "1");
}

// Each setting is its lower-case variable, else its upper-case one; an empty
// variable counts as unset.
TEST(ProxyEnvironment, ReadsEitherCaseLowerFirst) {
  struct Case {
    std::map<std::string, std::string> variables;
    ProxyEnvironment expected;
  };
  // The cases cover: none set; upper case only; both cases, where lower wins; empty lower, where
  // upper wins; near-miss spellings ignored; and values containing "=" kept verbatim. Fields are
  // in the order http, https, all, no.
  const std::vector<Case> cases = {
      {{}, {}},
      {{{"HTTP_PROXY", "h"}, {"HTTPS_PROXY", "s"}, {"ALL_PROXY", "a"}, {"NO_PROXY", "n"}},
       {"h", "s", "a", "n"}},
      {{{"http_proxy", "h"},
        {"https_proxy", "s"},
        {"all_proxy", "a"},
        {"no_proxy", "n"},
        {"HTTP_PROXY", "H"},
        {"HTTPS_PROXY", "S"},
        {"ALL_PROXY", "A"},
        {"NO_PROXY", "N"}},
       {"h", "s", "a", "n"}},
      {{{"http_proxy", ""},
        {"https_proxy", ""},
        {"all_proxy", ""},
        {"no_proxy", ""},
        {"HTTP_PROXY", "H"},
        {"HTTPS_PROXY", "S"},
        {"ALL_PROXY", "A"},
        {"NO_PROXY", "N"}},
       {"H", "S", "A", "N"}},
      // Only these exact spellings count.
      {{{"Http_Proxy", "x"},
        {"HTTP_PROXY ", "x"},
        {"FTP_PROXY", "x"},
        {"http_proxyx", "x"},
        {"no_prox", "x"}},
       {}},
      {{{"all_proxy", "a=b"}, {"NO_PROXY", "="}}, {"", "", "a=b", "="}},
  };
  // The process's own environment is read in a pass of its own; it is set
  // to each case's variables alone, then put back as it was.
  std::set<std::string> names;
  // Every name used by any case is collected, so each pass can clear them all before setting its
  // own.
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.variables) names.insert(name);
  }
  // nullopt marks a variable that was unset, so it is restored by unsetenv rather than set to an
  // empty value.
  std::map<std::string, std::optional<std::string>> saved;
  for (const auto& name : names) {
    const char* value = std::getenv(name.c_str());
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  for (const auto& c : cases) {
    // The first read goes through a lookup over the case's map and leaves the process environment
    // untouched.
    const auto read = read_proxy_environment([&](const std::string& name) {
      const auto it = c.variables.find(name);
      return it == c.variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(read, c.expected) << nlohmann::json(c.variables).dump();
    // All collected names are cleared first, so variables from an earlier case cannot leak into
    // this one.
    for (const auto& name : names) unsetenv(name.c_str());
    for (const auto& [name, value] : c.variables) setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(read_proxy_environment(), c.expected) << nlohmann::json(c.variables).dump();
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Each scheme uses its own variable. https falls back to all_proxy when its own value is empty.
  const ProxyEnvironment both{"h", "s", "a", ""};
  EXPECT_EQ(proxy_for_scheme(both, "http"), "h");
  EXPECT_EQ(proxy_for_scheme(both, "https"), "s");
  EXPECT_EQ(proxy_for_scheme(ProxyEnvironment{"", "", "a", ""}, "https"), "a");
}

// The longest head the client lets through, with a body just short of the
// 64 KiB that libcurl builds into the head's buffer, arrives whole, directly
// and through a proxy; one byte more is refused before connecting. The
// boundary is found against a refusing port, where a let-through request
// fails to connect and a refused one never tries.
TEST(Client, LongestHeadLetThroughArrivesWhole) {
  RawServer server([](const RawRequest&) { return RawReply{http_reply("200 OK", {}, "ok")}; });
  test::RefusingPort nowhere;
  // 65535 bytes is one below 65536, the 64 KiB named above.
  const std::string body(65535, 'b');
  for (const bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "through a proxy" : "direct");
    // Only the proxied pass uses `via`, as its proxy. In the direct pass, every attempt goes to
    // the server's URL.
    auto attempt = [&](std::size_t value_size, const std::string& via) {
      ClientOptions options;
      if (proxied) options.proxies.http_proxy = via;
      ClientRequest request = get(server.url("/x"));
      request.method = "POST";
      request.body = body;
      request.headers = {{"X-Big", std::string(value_size, 'v')}};
      return send(request, options);
    };
    auto refused = [&](std::size_t value_size) {
      auto result = attempt(value_size, nowhere.url(""));
      // Only an invalid_request error counts as refused. A failed connection, or a success in the
      // direct pass, means the head was let through.
      return !result && http_error_kind(result.error()) == HttpErrorKind::invalid_request;
    };
    // The search keeps fits let through and too_long refused. It starts from 0 and 1 MiB, and the
    // 1 MiB end is checked first.
    std::size_t fits = 0;
    std::size_t too_long = std::size_t{1} << 20;
    ASSERT_TRUE(refused(too_long));
    // Each step halves the gap, so about 20 steps reach adjacent values. The first middle is
    // 524288.
    while (too_long - fits > 1) {
      const std::size_t middle = fits + (too_long - fits) / 2;
      (refused(middle) ? too_long : fits) = middle;
    }
    // Ordinary heads are far from the bound; it may not be much below 1 MiB.
    EXPECT_GE(fits, std::size_t{900} << 10);

    // The refused attempt below must not open a connection; the unchanged count shows it was
    // stopped before connecting.
    const int before = server.connections();
    ASSERT_TRUE(refused(fits + 1));
    EXPECT_EQ(server.connections(), before);
    // Here `via` is the server itself. In the proxied pass it acts as the proxy, so the request
    // line carries the absolute URL.
    auto sent = attempt(fits, server.url(""));
    ASSERT_TRUE(sent) << sent.error().message.substr(0, 200);
    const auto arrived = server.requests().back();
    EXPECT_EQ(arrived.request_line().starts_with("POST http://"), proxied);
    const auto big = arrived.lines_named("x-big");
    ASSERT_EQ(big.size(), 1u);
    // A plain == inside EXPECT_TRUE keeps a failure from printing strings of about a megabyte.
    EXPECT_TRUE(big[0] == "x-big: " + std::string(fits, 'v'));
    EXPECT_TRUE(arrived.body == body);
  }
}

// A redirect whose target would make the head too long is not followed.
TEST(Client, RedirectToAHeadTooLongIsNotFollowed) {
  // This relative reference keeps the 950,000-byte path and adds an 80,001-byte query. The target
  // is about 80 KB longer than the first URL.
  const std::string location = "?" + std::string(80'000, 'q');
  RawServer server([&](const RawRequest&) {
    return RawReply{http_reply("302 Found", {"Location: " + location}, "")};
  });
  // This first URL is short enough to be sent; only the redirect target is expected to cross the
  // bound.
  const auto url = server.url("/" + std::string(950'000, 'p'));
  auto result = send(get(url));
  ASSERT_FALSE(result);
  EXPECT_EQ(http_error_kind(result.error()), HttpErrorKind::connection);
  // Compared whole but not printed: the text holds the whole URL.
  EXPECT_TRUE(result.error().message == "error following redirect for url (" + url + ")");
  // Exactly one request arrives, so the redirect was refused without connecting again.
  EXPECT_EQ(server.requests().size(), 1u);
}

// PrintTo above gives each failing parameter a readable, escaped description.
class InvalidRequests : public testing::TestWithParam<ClientRequest> {};

TEST_P(InvalidRequests, AreRefusedBeforeAnythingIsSent) {
  RawServer server([](const RawRequest&) { return RawReply{http_reply("200 OK", {}, "")}; });
  auto request = GetParam();
  // The URL "SERVER" is swapped for this test's live server, since parameter values are built
  // before any server exists. The other cases keep their own URLs.
  if (request.url == "SERVER") request.url = server.url();
  expect_failure(send(request), HttpErrorKind::invalid_request, "builder error");
  // A count of zero shows every case was refused before any connection was made.
  EXPECT_EQ(server.connections(), 0);
}

// Builds a request with every field the invalid cases vary: method, URL and headers.
ClientRequest with(std::string method, std::string url, HttpHeaders headers = {}) {
  ClientRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = std::move(headers);
  return request;
}

// The cases cover: unsupported schemes, an empty URL, a space in the host, a bad or empty method,
// header names that are empty or contain a space, colon or CRLF, and values with CR, LF, NUL or
// DEL. The three-argument string keeps the NUL, which a C string would end at.
INSTANTIATE_TEST_SUITE_P(
    Client, InvalidRequests,
    testing::Values(with("GET", "ftp://127.0.0.1/"), with("GET", "file:///etc/hosts"),
                    with("GET", ""), with("GET", "http://a b/"), with("GE T", "SERVER"),
                    with("", "SERVER"), with("GET", "SERVER", {{"", "v"}}),
                    with("GET", "SERVER", {{"a b", "v"}}), with("GET", "SERVER", {{"a:b", "v"}}),
                    with("GET", "SERVER", {{"a\r\nb", "v"}}),
                    with("GET", "SERVER", {{"ok", "v"}, {"x", "a\r\nInjected: 1"}}),
                    with("GET", "SERVER", {{"x", "a\nb"}}), with("GET", "SERVER", {{"x", "a\rb"}}),
                    with("GET", "SERVER", {{"x", std::string("a\0b", 3)}}),
                    with("GET", "SERVER", {{"x", "a\x7f"}})));

} // namespace
} // namespace quorvell
