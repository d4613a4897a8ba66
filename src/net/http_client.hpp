#pragma once
// An HTTP client for one call: it sends requests over http and https, follows
// redirects itself, and reports failures as our own error kinds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace quorvell {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// The first value of a header, by its name in lower case.
std::optional<std::string_view> find_header(const HttpHeaders& headers,
                                            std::string_view lower_name);

// What a failed send or client creation reports in Error::code; the message
// is the client's text ("builder error", "error sending request for url (…)").
enum class HttpErrorKind {
  builder = 1,     // the client could not be built
  invalid_request, // a URL that does not parse, a bad method, header name or value
  timeout,         // the total limit ran out before the final response head
  connection,      // no connection, TLS, reset, a redirect that cannot be followed…
  body,            // the head arrived, but reading the body failed
  too_large,       // the body passed ClientOptions::max_body_bytes and was given up
};

HttpErrorKind http_error_kind(const Error& error);

// "1024 bytes", "256 MiB", "1536.5 MiB": a size as a person reads it.
std::string describe_byte_count(std::uint64_t bytes);

// The proxy settings of an environment, read once for a call so that all of
// its hops follow the same ones. Each holds the lower-case variable, else the
// upper-case one (HTTP_PROXY included: this program is no CGI program, where
// a request's "Proxy" header would arrive as that variable); an empty
// variable counts as unset. Empty settings mean direct connections.
struct ProxyEnvironment {
  std::string http_proxy;  // http_proxy, HTTP_PROXY: for http URLs
  std::string https_proxy; // https_proxy, HTTPS_PROXY: for https URLs
  std::string all_proxy;   // all_proxy, ALL_PROXY: when the scheme's own is unset
  std::string no_proxy;    // no_proxy, NO_PROXY: hosts reached directly

  bool operator==(const ProxyEnvironment&) const = default;
};

// A variable's value, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup);
// The same from this process's environment.
ProxyEnvironment read_proxy_environment();

// The proxy that a URL of `scheme` goes through unless its host is listed in
// no_proxy; empty for none.
const std::string& proxy_for_scheme(const ProxyEnvironment& proxies, std::string_view scheme);

// The most that a request's head may take: its request line, its headers and
// the lines libcurl adds. libcurl builds the head, and a body under 64 KiB
// with it, in one buffer of 1 MiB, and gives up on a head that does not fit
// only once it is connected; a head is measured before that.
inline constexpr std::size_t kMaxRequestHeadBytes = std::size_t{960} << 10;

struct ClientOptions {
  // Bounds the whole exchange: connecting, sending, redirects, head and body.
  std::optional<std::chrono::milliseconds> total_limit{};
  // A body past this size is given up (too_large) instead of filling memory.
  std::size_t max_body_bytes = std::size_t{256} << 20;
  // Room kept free after a body of announced length, for a caller that
  // writes around the body in its own buffer.
  std::size_t body_headroom = 0;
  // Read by the caller; libcurl's own reading of the environment stays off.
  ProxyEnvironment proxies{};
  // Gives up when fewer than `bytes_per_second` arrive on average over
  // `seconds` in a row, so a server that stalls cannot hold the call forever.
  struct LowSpeedLimit {
    long bytes_per_second = 1;
    long seconds = 60;
  };
  std::optional<LowSpeedLimit> low_speed{};
  // Refuses plain http for the first URL and every redirect.
  bool https_only = false;
  // A file of certificate authorities trusted in place of the system's
  // (empty: the system's). Verification itself stays on.
  std::string ca_file{};
  // Room reserved at once for a body whose length the head does not give
  // (at most max_body_bytes): room that is never written costs no memory,
  // and the body is not copied again and again as it grows. Zero: it grows
  // as it comes.
  std::size_t unannounced_body_room = 0;
};

struct ClientRequest {
  std::string method = "GET";
  std::string url; // parsed as a WHATWG URL; only http and https
  // Sent in this order with the names in lower case. An "accept: */*" is
  // added when there is no Accept header; nothing else is added.
  HttpHeaders headers;
  std::optional<std::string> body; // none: no body; the empty text: an empty one
  // Told as the final response arrives: once when its head is in (0 bytes),
  // then after each piece of the body, with the Content-Length if it had one.
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> expected)> on_progress;
  // Told once when the final response head is in, before on_progress; what
  // it throws ends the send and leaves send() as it was thrown.
  std::function<void(int status, const HttpHeaders& headers)> on_head{};
};

struct ClientResponse {
  int status = 0;
  HttpHeaders headers; // of the final response, in arrival order, names in lower case
  std::string body;    // the bytes as they came, not decoded
  std::chrono::nanoseconds head_elapsed{}; // from the send to the final response head
  std::string url;                         // the final URL, after redirects
};

// One libcurl handle for one caller. Redirects are followed up to 10 in a row
// (303, and 301 or 302 after a POST, go on as GET without the body), only to
// http and https; Authorization, Cookie and Proxy-Authorization are dropped
// when a redirect leads to another origin. TLS is always verified, no cookies
// are kept, nothing is compressed or decompressed, and the proxy settings of
// ClientOptions apply. A request whose head passes kMaxRequestHeadBytes is
// refused as invalid before anything is sent.
class HttpClient {
public:
  static Result<HttpClient> create(ClientOptions options = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  Result<ClientResponse> send(const ClientRequest& request);

private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

} // namespace quorvell
