#include "lib/commands/handle_api_request.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "net/charset.hpp"
#include "util/ascii.hpp"
#include "util/json_describe.hpp"
#include "util/json_text.hpp"

namespace quorvell {
namespace {

constexpr const char* kStructName = "struct HttpRequest";
constexpr std::size_t kAnswerHeadroom = 64 << 10;

using Json = nlohmann::json;

// Checks one field's JSON type; the detail names what was met. The text is
// moved out of the argument, which the command reads once.
std::optional<std::string> text_field(Json& value, std::string& out) {
  if (!value.is_string()) return invalid_type_detail(value, "a string");
  out = std::move(value.get_ref<std::string&>());
  return std::nullopt;
}

std::optional<std::string> body_field(Json& value, std::optional<std::string>& out) {
  if (value.is_null()) return std::nullopt;
  std::string text;
  if (auto detail = text_field(value, text)) return detail;
  out = std::move(text);
  return std::nullopt;
}

// Header entries come in ascending byte order of their names, as the JSON
// object holds them; the first value that is not a text ends the reading.
std::optional<std::string> headers_field(Json& value, HttpHeaders& out) {
  if (!value.is_object()) return invalid_type_detail(value, "a map");
  for (auto&& [name, header_value] : value.items()) {
    std::string text;
    if (auto detail = text_field(header_value, text)) return detail;
    out.push_back({name, std::move(text)});
  }
  return std::nullopt;
}

std::optional<std::string> read_object(Json& req, HttpRequest& out) {
  bool has_method = false;
  bool has_url = false;
  bool has_headers = false;
  // The object's keys are met in ascending byte order: body, headers, method, url.
  for (auto&& [key, value] : req.items()) {
    std::optional<std::string> detail;
    if (key == "body") {
      detail = body_field(value, out.body);
    } else if (key == "headers") {
      detail = headers_field(value, out.headers);
      has_headers = true;
    } else if (key == "method") {
      detail = text_field(value, out.method);
      has_method = true;
    } else if (key == "url") {
      detail = text_field(value, out.url);
      has_url = true;
    }
    if (detail) return detail;
  }
  if (!has_method) return "missing field `method`";
  if (!has_url) return "missing field `url`";
  if (!has_headers) return "missing field `headers`";
  return std::nullopt;
}

std::optional<std::string> read_array(Json& req, HttpRequest& out) {
  const auto length = req.size();
  auto too_short = [&] {
    return "invalid length " + std::to_string(length) + ", expected " + kStructName +
           " with 4 elements";
  };
  for (std::size_t place = 0; place < 4; ++place) {
    if (place >= length) return too_short();
    auto& value = req[place];
    std::optional<std::string> detail;
    switch (place) {
    case 0: detail = text_field(value, out.method); break;
    case 1: detail = text_field(value, out.url); break;
    case 2: detail = headers_field(value, out.headers); break;
    default: detail = body_field(value, out.body); break;
    }
    if (detail) return detail;
  }
  if (length > 4) {
    return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
  }
  return std::nullopt;
}

// A header is kept only when every byte of its value is a tab or 32 to 126;
// a later kept value replaces an earlier one of the same name in its place.
// The list is filtered where it is.
HttpHeaders readable_headers(HttpHeaders&& headers) {
  std::size_t kept = 0;
  for (auto& h : headers) {
    const bool readable = std::all_of(h.value.begin(), h.value.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c == '\t' || (c >= 32 && c <= 126);
    });
    if (!readable) continue;
    const auto end = headers.begin() + static_cast<std::ptrdiff_t>(kept);
    const auto same =
        std::find_if(headers.begin(), end, [&](const HttpHeader& k) { return k.name == h.name; });
    if (same != end) {
      same->value = std::move(h.value);
    } else {
      if (&*end != &h) *end = std::move(h);
      ++kept;
    }
  }
  headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(kept), headers.end());
  return std::move(headers);
}

// The headers as a JSON object, in their order; the texts move into it.
nlohmann::ordered_json headers_object(HttpHeaders&& headers) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (auto& h : headers) object[std::move(h.name)] = std::move(h.value);
  return object;
}

} // namespace

Result<HttpRequest> read_req_argument(CommandCall& call) {
  auto raw = take_command_argument(call, "req");
  if (!raw) return Unexpected<Error>{std::move(raw).error()};
  HttpRequest req;
  std::optional<std::string> detail;
  if (raw->is_object()) {
    detail = read_object(*raw, req);
  } else if (raw->is_array()) {
    detail = read_array(*raw, req);
  } else {
    detail = invalid_type_detail(*raw, kStructName);
  }
  if (detail) return fail(invalid_args_message("req", call.name, *detail));
  return req;
}

std::string with_default_scheme(std::string url) {
  if (ascii_istarts_with(url, "http://") || ascii_istarts_with(url, "https://")) {
    return url;
  }
  return "https://" + url;
}

namespace {

// Builds the client, checks the method and sends what `req` holds, which it
// takes: the body goes to libcurl from where the page's message put it. The
// client and its connection are gone when this returns, before the body is
// decoded.
Result<ClientResponse> exchange(HttpRequest&& req, const ApiRequestLimits& limits,
                                const ProxyEnvironment& proxies) {
  auto url = with_default_scheme(std::move(req.url));

  // Room after the body for the answer's other members and a few escapes,
  // so the answer can be written in the body's own buffer.
  auto client = HttpClient::create({limits.total, limits.max_body_bytes, kAnswerHeadroom, proxies});
  if (!client) return fail("Failed to initialize HTTP client: " + client.error().message);

  // The method is checked only once the client exists, as the order of the
  // answers requires ("Invalid method" before any URL error).
  static constexpr std::array<std::string_view, 5> kMethods{"GET", "POST", "PUT", "PATCH",
                                                            "DELETE"};
  if (std::find(kMethods.begin(), kMethods.end(), req.method) == kMethods.end()) {
    return fail("Invalid method");
  }

  auto sent = client->send(ClientRequest{std::move(req.method), std::move(url),
                                         std::move(req.headers), std::move(req.body), nullptr});
  if (sent) return sent;
  const auto& error = sent.error();
  switch (http_error_kind(error)) {
  case HttpErrorKind::timeout: return fail("Request timed out (30s limit exceeded)");
  case HttpErrorKind::builder:
  case HttpErrorKind::invalid_request:
    return fail("Invalid URL or Request structure: " + error.message);
  case HttpErrorKind::body:
  case HttpErrorKind::too_large: return fail("Failed to read response body: " + error.message);
  case HttpErrorKind::connection: break;
  }
  return fail("Connection error: " + error.message);
}

} // namespace

Result<ApiResponse> handle_api_request(HttpRequest req, const ApiRequestLimits& limits,
                                       const ProxyEnvironment& proxies) {
  auto sent = exchange(std::move(req), limits, proxies);
  if (!sent) return Unexpected<Error>{std::move(sent).error()};
  auto& response = *sent;
  ApiResponse answer;
  answer.status = response.status;
  const auto encoding = encoding_for_content_type(find_header(response.headers, "content-type"));
  answer.headers = readable_headers(std::move(response.headers));
  // The bytes go into the decoder, which frees them or makes them the text.
  auto text = decode_text(std::move(response.body), encoding, limits.max_answer_bytes);
  const std::size_t written = text ? json_string_size(*text) - 2 : 0;
  if (!text || written > limits.max_answer_bytes) {
    const auto limit = describe_byte_count(limits.max_answer_bytes);
    return fail("Failed to read response body: the body is too large to show (" +
                (text ? describe_byte_count(written) + " as text, at most " + limit
                      : "more than " + limit + " as text") +
                ")");
  }
  answer.body = std::move(*text);
  answer.size = format_size(answer.body.size());
  answer.time = format_time(response.head_elapsed);
  return answer;
}

LongTextAnswer api_response_answer(ApiResponse&& response) {
  LongTextAnswer answer;
  answer.members["status"] = response.status;
  answer.members["body"] = nullptr;
  answer.members["headers"] = headers_object(std::move(response.headers));
  answer.members["time"] = std::move(response.time);
  answer.members["size"] = std::move(response.size);
  answer.member = "body";
  answer.text = std::move(response.body);
  return answer;
}

std::string serialize_api_response(const ApiResponse& response) {
  return serialize_api_response(ApiResponse(response));
}

std::string serialize_api_response(ApiResponse&& response) {
  return long_text_answer_json(api_response_answer(std::move(response)));
}

std::string format_size(std::size_t utf8_bytes) {
  const float kilobytes = static_cast<float>(utf8_bytes) * (1.0f / 1024.0f);
  // As printf's "%.2f" writes it (exactly rounded, ties to even), without
  // its reading of a format.
  std::array<char, 64> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(),
                                     static_cast<double>(kilobytes), std::chars_format::fixed, 2);
  return std::string(text.data(), written.ptr) + " KB";
}

std::string format_time(std::chrono::nanoseconds elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return std::to_string(ms < 0 ? 0 : ms) + "ms";
}

void run_handle_api_request(CommandCall& call) {
  auto req = read_req_argument(call);
  if (!req) {
    call.responder.reject(req.error().message);
    return;
  }
  LongTextAnswer reply;
  {
    auto answer = handle_api_request(std::move(*req), {}, read_proxy_environment());
    if (!answer) {
      call.responder.reject(answer.error().message);
      return;
    }
    reply = api_response_answer(std::move(*answer));
  }
  // The body is the answer's one long text, handed over as it is.
  call.responder.resolve_with_long_text(std::move(reply));
}

} // namespace quorvell
