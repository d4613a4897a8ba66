#pragma once
// The command "handle_api_request": sends one request that the page composed
// and answers its status, headers, decoded body, time and size.

#include <chrono>
#include <optional>
#include <string>

#include "net/http_client.hpp"
#include "shell/command_call.hpp"

namespace quorvell {

// The argument "req".
struct HttpRequest {
  std::string method;
  std::string url;
  HttpHeaders headers; // each name once, as the page spelled it
  std::optional<std::string> body;
};

// The answer; serialize_api_response writes it.
struct ApiResponse {
  int status = 0;
  std::string body;
  HttpHeaders headers; // each name once, in the order the server first gave it
  std::string time;
  std::string size;
};

struct ApiRequestLimits {
  std::chrono::milliseconds total{30'000};
  // The body as it comes from the server.
  std::size_t max_body_bytes = ClientOptions{}.max_body_bytes;
  // The body as the answer carries it: decoded text with its JSON escapes.
  // A control byte takes six bytes there, so this, not the size on the wire,
  // is what an answer costs in memory here and in the page.
  std::size_t max_answer_bytes = std::size_t{256} << 20;
};

// Reads "req" of the call, in the object form or the array form, with the
// shell's argument messages. The argument is moved out of the call.
Result<HttpRequest> read_req_argument(CommandCall& call);

// Puts "https://" before a URL that does not begin with http:// or https://
// in any letter case.
std::string with_default_scheme(std::string url);

// Sends through the proxies given; with none given, every connection is
// direct. The command reads them from the process environment once per call.
Result<ApiResponse> handle_api_request(HttpRequest req, const ApiRequestLimits& limits = {},
                                       const ProxyEnvironment& proxies = {});

// The answer as the page receives it: the members status, body, headers,
// time and size in this order, the body its long text.
LongTextAnswer api_response_answer(ApiResponse&& response);
// Its whole JSON text.
std::string serialize_api_response(const ApiResponse& response);
// The same text, written in the body's own buffer, which it takes.
std::string serialize_api_response(ApiResponse&& response);

// "0.45 KB" for 461 bytes: the single-precision value of bytes / 1024,
// with two decimals, ties to even.
std::string format_size(std::size_t utf8_bytes);

// "1999ms" for 1.9999 seconds: whole milliseconds, rounded down.
std::string format_time(std::chrono::nanoseconds elapsed);

// The task body of "handle_api_request": reads "req", sends it, answers.
void run_handle_api_request(CommandCall& call);

} // namespace quorvell
