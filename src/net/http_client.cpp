#include "net/http_client.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "net/curl_ptr.hpp"
#include "net/http_token.hpp"
#include "net/redirect.hpp"
#include "net/url.hpp"
#include "platform/large_buffer.hpp"
#include "util/ascii.hpp"

// As POSIX asks, declared where it is read.
extern char** environ;

namespace quorvell {
namespace detail {
namespace {

using Clock = std::chrono::steady_clock;

// A value may hold any byte but the controls other than tab: CR and LF would
// end the line and let a value smuggle in headers of its own.
bool is_header_value(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 32 && c != 127);
  });
}

bool has_header(const HttpHeaders& headers, std::string_view lower_name) {
  return find_header(headers, lower_name).has_value();
}

void remove_headers(HttpHeaders& headers, const std::vector<std::string_view>& lower_names) {
  std::erase_if(headers, [&](const HttpHeader& h) {
    return std::any_of(lower_names.begin(), lower_names.end(),
                       [&](std::string_view name) { return ascii_iequals(h.name, name); });
  });
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Content-Length and Transfer-Encoding decide where the body ends on the
// wire. One given by the caller that contradicts the body would have the
// server read the rest of the body as a request of its own, or wait for
// bytes that never come; such a request is refused, with the reason, rather
// than mended behind the caller's back. A true Content-Length is sent as
// given, and "Transfer-Encoding: chunked" has libcurl send the body in
// chunks; no other coding is applied to the body, so none may be named.
// Whether a name reads as `framing` (lower case, with hyphens) once each
// underscore is read as a hyphen, as some servers and gateways read names.
bool reads_as(std::string_view name, std::string_view framing) {
  if (name.size() != framing.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((name[i] == '_' ? '-' : ascii_lower(name[i])) != framing[i]) return false;
  }
  return true;
}

std::optional<std::string> framing_problem(const HttpHeaders& headers,
                                           const std::optional<std::string>& body) {
  // A name such as Content_Length is sent beside the body's own framing, and
  // a server that reads it as Content-Length then reads the body otherwise.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kFraming{
      {{"content-length", "Content-Length"}, {"transfer-encoding", "Transfer-Encoding"}}};
  for (const auto& h : headers) {
    if (h.name.find('_') == std::string::npos) continue;
    for (const auto& [lower, shown] : kFraming) {
      if (reads_as(h.name, lower)) {
        return "\"" + h.name + "\" cannot be sent: a server may read it as " + std::string(shown) +
               ", beside the body's own framing";
      }
    }
  }
  // The first of each, and how many there are.
  std::optional<std::string_view> length;
  std::optional<std::string_view> coding;
  std::size_t lengths = 0;
  std::size_t codings = 0;
  for (const auto& h : headers) {
    if (ascii_iequals(h.name, "content-length") && lengths++ == 0) length = trim_blanks(h.value);
    if (ascii_iequals(h.name, "transfer-encoding") && codings++ == 0) {
      coding = trim_blanks(h.value);
    }
  }
  const std::size_t body_size = body ? body->size() : 0;
  if (lengths > 1) return "Content-Length is given more than once";
  if (codings > 1) return "Transfer-Encoding is given more than once";
  if (length && coding) return "Content-Length and Transfer-Encoding cannot both be given";
  if (length) {
    const auto value = *length;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    const bool number = !value.empty() && ec == std::errc{} && end == value.data() + value.size();
    if (!number || n != body_size) {
      return "Content-Length \"" + std::string(value) + "\" does not match the body of " +
             std::to_string(body_size) +
             " bytes; remove the header and the body's own length is sent";
    }
  }
  if (coding) {
    if (!ascii_iequals(*coding, "chunked")) {
      return "Transfer-Encoding \"" + std::string(*coding) +
             "\" cannot be sent: only chunked is applied to the body";
    }
    if (!body) return "Transfer-Encoding chunked needs a body";
  }
  return std::nullopt;
}

// Room for what libcurl writes around the caller's parts: the request
// line's method and version, the Host, Accept, Content-Length and
// Proxy-Connection lines, the closing blank line, and a proxy's credentials.
constexpr std::size_t kHeadOverhead = 512;

// What a request's head takes when sent, counted from above, and its largest
// part as a person would name it.
struct HeadMeasure {
  std::size_t total = kHeadOverhead;
  std::string largest;
  std::size_t largest_size = 0;
};

HeadMeasure measure_head(const std::string& method, const Url& url, std::size_t href_size,
                         const HttpHeaders& headers) {
  HeadMeasure m;
  auto count = [&](std::size_t size, auto&& describe) {
    m.total += size;
    if (size > m.largest_size) {
      m.largest_size = size;
      m.largest = describe();
    }
  };
  // Through a proxy the request line holds the whole URL, and the host
  // comes again in the Host line; credentials in the URL become an
  // Authorization line, longer than they are.
  const std::size_t url_size =
      href_size + url.host.size() + 2 * (url.username.size() + url.password.size());
  m.total += method.size();
  count(url_size, [] { return std::string("the URL"); });
  for (const auto& h : headers) {
    count(h.name.size() + h.value.size() + 4, [&] {
      constexpr std::size_t kShownName = 40;
      const bool cut = h.name.size() > kShownName;
      return "the header \"" + h.name.substr(0, kShownName) + (cut ? "...\"" : "\"");
    });
  }
  return m;
}

// Why a head cannot be sent, or none when it fits; `href` is the URL's.
std::optional<std::string> head_problem(const std::string& method, const Url& url,
                                        std::string_view href, const HttpHeaders& headers) {
  const auto m = measure_head(method, url, href.size(), headers);
  if (m.total <= kMaxRequestHeadBytes) return std::nullopt;
  return "the URL and headers come to " + describe_byte_count(m.total) + ", more than the " +
         std::to_string(kMaxRequestHeadBytes >> 10) +
         " KiB a request head can hold; the largest is " + m.largest + ", " +
         describe_byte_count(m.largest_size);
}

Error make_error(HttpErrorKind kind, std::string text) {
  return Error{std::move(text), static_cast<int>(kind)};
}

std::string sending_text(const Url& url) {
  return "error sending request for url (" + url.href() + ")";
}

std::string redirect_text(const Url& url) {
  return "error following redirect for url (" + url.href() + ")";
}

// The one place where libcurl's codes become our kinds. What goes wrong
// before the final head is a time-out or a connection failure; after it, the
// body could not be read.
HttpErrorKind classify(CURLcode code, bool final_head_arrived) {
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT:
    return final_head_arrived ? HttpErrorKind::body : HttpErrorKind::timeout;
  default: return final_head_arrived ? HttpErrorKind::body : HttpErrorKind::connection;
  }
}

// What one exchange (one hop of a redirect chain) gathers from libcurl's callbacks.
struct Hop {
  const ClientRequest* request = nullptr;
  std::size_t max_body_bytes = 0;
  std::size_t body_headroom = 0;
  std::size_t unannounced_body_room = 0;
  int status = 0;
  HttpHeaders headers;
  bool head_done = false;
  bool redirect = false; // the head asks for a redirect: its body is passed over
  Clock::time_point head_time;
  std::optional<std::uint64_t> expected_length;
  std::string body;
  bool body_too_large = false;
  std::exception_ptr failure; // thrown inside a callback, rethrown after the transfer
};

// Room for the headers of a usual answer, so the list does not grow by steps.
constexpr std::size_t kUsualHeaderCount = 16;

void start_response(Hop& hop, std::string_view status_line) {
  // "HTTP/1.1 200 OK" or "HTTP/2 200": the code follows the first blank.
  hop.status = 0;
  hop.headers.clear();
  hop.headers.reserve(kUsualHeaderCount);
  hop.head_done = false;
  const auto blank = status_line.find(' ');
  if (blank != std::string_view::npos) {
    const auto code = status_line.substr(blank + 1, 3);
    std::from_chars(code.data(), code.data() + code.size(), hop.status);
  }
}

void finish_head(Hop& hop) {
  // Informational heads (100 Continue and the like) are followed by the real one.
  if (hop.status < 200) return;
  hop.head_done = true;
  hop.head_time = Clock::now();
  hop.redirect = is_redirect(hop.status, has_header(hop.headers, "location"));
  if (hop.redirect) return;
  if (auto length = find_header(hop.headers, "content-length")) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
    if (ec == std::errc{} && end == length->data() + length->size()) hop.expected_length = n;
  }
  // A large body gets its whole buffer from the start: growing it would copy
  // it again and again and, for a moment, hold it twice. Small ones grow.
  constexpr std::uint64_t kReserveFrom = 64 << 10;
  if (hop.expected_length && *hop.expected_length >= kReserveFrom &&
      *hop.expected_length <= hop.max_body_bytes) {
    reserve_large(hop.body, static_cast<std::size_t>(*hop.expected_length) + hop.body_headroom);
  } else if (!hop.expected_length && hop.unannounced_body_room > 0) {
    reserve_large(hop.body, std::min(hop.unannounced_body_room, hop.max_body_bytes));
  }
  if (hop.request->on_head) hop.request->on_head(hop.status, hop.headers);
  if (hop.request->on_progress) hop.request->on_progress(0, hop.expected_length);
}

void add_header_line(Hop& hop, std::string_view line) {
  const auto trim = trim_blanks;
  if (line.front() == ' ' || line.front() == '\t') {
    // An old-style folded line continues the value before it.
    if (!hop.headers.empty()) {
      auto& value = hop.headers.back().value;
      value += ' ';
      value += trim(line);
    }
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  hop.headers.push_back(
      {ascii_lower(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t total = size * count;
  try {
    std::string_view line(data, total);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      start_response(hop, line);
    } else if (hop.head_done) {
      // Trailers after the body are not part of the head.
    } else if (line.empty()) {
      finish_head(hop);
    } else {
      add_header_line(hop, line);
    }
    return total;
  } catch (...) {
    hop.failure = std::current_exception();
    return 0;
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t total = size * count;
  if (hop.redirect) return total;
  try {
    if (total > hop.max_body_bytes - hop.body.size()) {
      hop.body_too_large = true;
      return 0;
    }
    make_room(hop.body, total, hop.max_body_bytes);
    hop.body.append(data, total);
    if (hop.request->on_progress) hop.request->on_progress(hop.body.size(), hop.expected_length);
    return total;
  } catch (...) {
    hop.failure = std::current_exception();
    return 0;
  }
}

void ensure_curl_initialised() {
  static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)once;
}

// Sets the options of one hop; the first option that libcurl refuses fails it.
class CurlOptions {
public:
  explicit CurlOptions(CURL* easy) : easy_(easy) {}
  template <class T> CurlOptions& set(CURLoption option, T value) {
    if (ok_) ok_ = curl_easy_setopt(easy_, option, value) == CURLE_OK;
    return *this;
  }
  bool ok() const { return ok_; }

private:
  CURL* easy_;
  bool ok_ = true;
};

Unexpected<Error> failure(HttpErrorKind kind, std::string text) {
  return Unexpected<Error>{make_error(kind, std::move(text))};
}

// A request's URL, parsed, and written as it is sent.
struct CheckedUrl {
  Url url;
  std::string href;
};

// Everything about a request that can be refused before anything is sent:
// the URL, the method, each header, the body's framing and the head's size.
Result<CheckedUrl> checked_url(const ClientRequest& request) {
  auto parsed = parse_url(request.url);
  if (!parsed) return failure(HttpErrorKind::invalid_request, "builder error");
  if (!is_token(request.method)) return failure(HttpErrorKind::invalid_request, "builder error");
  for (const auto& h : request.headers) {
    if (!is_token(h.name) || !is_header_value(h.value)) {
      return failure(HttpErrorKind::invalid_request, "builder error");
    }
  }
  if (auto problem = framing_problem(request.headers, request.body)) {
    return failure(HttpErrorKind::invalid_request, "builder error: " + std::move(*problem));
  }
  auto href = parsed->href();
  if (auto problem = head_problem(request.method, *parsed, href, request.headers)) {
    return failure(HttpErrorKind::invalid_request, "builder error: " + std::move(*problem));
  }
  return CheckedUrl{std::move(*parsed), std::move(href)};
}

// The time a hop may take under the total limit, in whole milliseconds and
// at least one; none without a limit, and zero once the limit has run out.
std::optional<long> hop_timeout_ms(Clock::time_point start,
                                   std::optional<std::chrono::milliseconds> total_limit) {
  if (!total_limit) return std::nullopt;
  const auto left = start + *total_limit - Clock::now();
  if (left <= Clock::duration::zero()) return 0L;
  return std::max<long>(
      1, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

// Header lines in the caller's order, names in lower case; none when libcurl
// could not take one. "Name;" is libcurl's way to send an empty value:
// "Name:" with nothing but blanks after it would remove the header instead
// (its own Host, for one). With a body, "Content-Type:" and "Expect:" keep
// it from adding headers of its own; without one it adds neither.
std::optional<CurlSlist> header_lines(const HttpHeaders& headers, bool with_body) {
  CurlSlist lines;
  auto append = [&](const char* line) {
    // libcurl copies the line and answers the list's head: a new one only
    // for an empty list.
    curl_slist* next = curl_slist_append(lines.get(), line);
    if (!next) return false;
    (void)lines.release();
    lines.reset(next);
    return true;
  };
  std::string line;
  for (const auto& h : headers) {
    const bool blank = h.value.find_first_not_of(" \t") == std::string::npos;
    line.assign(h.name);
    for (auto& c : line) c = ascii_lower(c);
    if (blank) {
      line += ';';
    } else {
      line += ": ";
      line += h.value;
    }
    if (!append(line.c_str())) return std::nullopt;
  }
  if (!has_header(headers, "accept") && !append("accept: */*")) return std::nullopt;
  if (!with_body) return lines;
  if (!has_header(headers, "content-type") && !append("Content-Type:")) return std::nullopt;
  if (!has_header(headers, "expect") && !append("Expect:")) return std::nullopt;
  return lines;
}

// What one hop of a chain sends.
struct HopRequest {
  const Url& url;
  const std::string& method;
  const HttpHeaders& headers;
  const std::string* body = nullptr; // none: no body
  std::optional<long> timeout_ms;
};

// What one hop hands libcurl besides the request itself.
struct HopSetup {
  const std::string& target; // the URL without its fragment
  const curl_slist* lines;
  const ClientOptions& options;
};

// Sets one hop's options on a handle that was reset to its defaults.
// Redirects are ours to follow: libcurl's own following stays off, as it is
// by default.
bool set_hop_options(CURL* easy, const HopRequest& request, const HopSetup& setup, Hop& hop) {
  CurlOptions curl(easy);
  curl.set(CURLOPT_URL, setup.target.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_PATH_AS_IS, 1L)
      .set(CURLOPT_HTTP_CONTENT_DECODING, 0L)
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .set(CURLOPT_HTTPHEADER, setup.lines)
      .set(CURLOPT_HEADERFUNCTION, &on_header)
      .set(CURLOPT_HEADERDATA, &hop)
      .set(CURLOPT_WRITEFUNCTION, &on_body)
      .set(CURLOPT_WRITEDATA, &hop)
      // Both are always set, the empty text included, so libcurl reads no
      // variable of its own: its reading leaves out HTTP_PROXY.
      .set(CURLOPT_PROXY, proxy_for_scheme(setup.options.proxies, request.url.scheme).c_str())
      .set(CURLOPT_NOPROXY, setup.options.proxies.no_proxy.c_str());
  // A body alone would make libcurl send POST, so any method but a plain GET
  // is named outright.
  if (request.method != "GET" || request.body) {
    curl.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.method == "HEAD") curl.set(CURLOPT_NOBODY, 1L);
  if (request.body) {
    curl.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()))
        .set(CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.timeout_ms) curl.set(CURLOPT_TIMEOUT_MS, *request.timeout_ms);
  if (const auto& low_speed = setup.options.low_speed) {
    curl.set(CURLOPT_LOW_SPEED_LIMIT, low_speed->bytes_per_second)
        .set(CURLOPT_LOW_SPEED_TIME, low_speed->seconds);
  }
  if (!setup.options.ca_file.empty()) curl.set(CURLOPT_CAINFO, setup.options.ca_file.c_str());
  return curl.ok();
}

// Why a hop's transfer failed, as the caller is told.
Unexpected<Error> transfer_failure(CURLcode rc, const Hop& hop, const Url& url,
                                   std::size_t max_body_bytes) {
  if (hop.body_too_large) {
    return failure(HttpErrorKind::too_large,
                   "the body is larger than " + describe_byte_count(max_body_bytes));
  }
  const bool final_head = hop.head_done && !hop.redirect;
  const auto kind = rc == CURLE_OK ? HttpErrorKind::connection : classify(rc, final_head);
  return failure(kind, kind == HttpErrorKind::body ? "request or response body error"
                                                   : sending_text(url));
}

// Sends one hop to `target` (the hop's URL without its fragment) and
// gathers its response. A handle used before (`reused`) is reset to its
// defaults first; its open connections stay for reuse.
Result<Hop> send_hop(CURL* easy, bool reused, const HopRequest& request, const std::string& target,
                     const ClientRequest& caller, const ClientOptions& options) {
  const auto lines = header_lines(request.headers, request.body != nullptr);
  if (!lines) return failure(HttpErrorKind::invalid_request, "builder error");

  Hop hop;
  hop.request = &caller;
  hop.max_body_bytes = options.max_body_bytes;
  hop.body_headroom = options.body_headroom;
  hop.unannounced_body_room = options.unannounced_body_room;
  if (reused) curl_easy_reset(easy);
  if (!set_hop_options(easy, request, {target, lines->get(), options}, hop)) {
    return failure(HttpErrorKind::invalid_request, "builder error");
  }
  const CURLcode rc = curl_easy_perform(easy);
  if (hop.failure) std::rethrow_exception(hop.failure);
  if (rc != CURLE_OK || !hop.head_done) {
    return transfer_failure(rc, hop, request.url, options.max_body_bytes);
  }
  return hop;
}

} // namespace
} // namespace detail

namespace detail {
namespace {

// The variables of each setting, the lower-case one first, as libcurl reads
// them: http, https, all, no.
constexpr std::array<std::string_view, 8> kProxyVariables{
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
    "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// `lookup` answers the value of kProxyVariables[i], or none; an empty one is
// passed over.
template <class Lookup> ProxyEnvironment read_proxies(const Lookup& lookup) {
  auto read = [&](std::size_t lower) {
    for (const std::size_t i : {lower, lower + 1}) {
      auto value = lookup(i);
      if (value && !value->empty()) return std::string(std::move(*value));
    }
    return std::string();
  };
  return ProxyEnvironment{read(0), read(2), read(4), read(6)};
}

} // namespace
} // namespace detail

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup) {
  return detail::read_proxies(
      [&](std::size_t i) { return lookup(std::string(detail::kProxyVariables[i])); });
}

// Read for every call, so it stays cheap: one pass over the environment
// instead of eight lookups, each of which would pass over all of it, and no
// text made for a variable that is not set. A name's first entry counts, as
// it does for getenv.
ProxyEnvironment read_proxy_environment() {
  const auto& names = detail::kProxyVariables;
  std::array<const char*, names.size()> values{};
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    switch (text[0]) {
    case 'h':
    case 'H':
    case 'a':
    case 'A':
    case 'n':
    case 'N': break;
    default: continue;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto name = names[i];
      if (text[0] == name[0] && values[i] == nullptr &&
          std::strncmp(text, name.data(), name.size()) == 0 && text[name.size()] == '=') {
        values[i] = text + name.size() + 1;
      }
    }
  }
  return detail::read_proxies([&](std::size_t i) -> std::optional<std::string_view> {
    if (values[i] == nullptr) return std::nullopt;
    return std::string_view(values[i]);
  });
}

const std::string& proxy_for_scheme(const ProxyEnvironment& proxies, std::string_view scheme) {
  const std::string& own = scheme == "https"  ? proxies.https_proxy
                           : scheme == "http" ? proxies.http_proxy
                                              : proxies.all_proxy;
  return own.empty() ? proxies.all_proxy : own;
}

std::optional<std::string_view> find_header(const HttpHeaders& headers,
                                            std::string_view lower_name) {
  for (const auto& h : headers) {
    if (ascii_iequals(h.name, lower_name)) return h.value;
  }
  return std::nullopt;
}

HttpErrorKind http_error_kind(const Error& error) { return static_cast<HttpErrorKind>(error.code); }

std::string describe_byte_count(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1 << 20;
  if (bytes < kMiB) return std::to_string(bytes) + " bytes";
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.1f MiB", static_cast<double>(bytes) / kMiB);
  return text.data();
}

struct HttpClient::Handle {
  CurlEasy easy;
  ClientOptions options;
  bool used = false;
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(ClientOptions options) {
  detail::ensure_curl_initialised();
  CurlEasy easy(curl_easy_init());
  if (!easy) return Unexpected<Error>{detail::make_error(HttpErrorKind::builder, "builder error")};
  return HttpClient(std::make_unique<Handle>(Handle{std::move(easy), std::move(options), false}));
}

Result<ClientResponse> HttpClient::send(const ClientRequest& request) {
  using namespace detail;
  auto checked = checked_url(request);
  if (!checked) return Unexpected<Error>{std::move(checked).error()};
  if (handle_->options.https_only && checked->url.scheme != "https") {
    return failure(HttpErrorKind::invalid_request,
                   "builder error: only https is allowed, not " + checked->href);
  }

  CURL* easy = handle_->easy.get();
  const auto& options = handle_->options;
  Url& url = checked->url;
  std::string& href = checked->href; // the hop's URL, written out once
  std::string method = request.method;
  // The caller's headers are sent from where they are until a redirect
  // drops some.
  const HttpHeaders* headers = &request.headers;
  HttpHeaders kept_headers;
  // The caller's body is sent from where it is, never copied.
  const std::string* body = request.body ? &*request.body : nullptr;

  const auto start = Clock::now();
  for (int redirects = 0;; ++redirects) {
    const auto timeout_ms = hop_timeout_ms(start, options.total_limit);
    if (timeout_ms == 0L) return failure(HttpErrorKind::timeout, sending_text(url));
    const bool reused = std::exchange(handle_->used, true);
    // libcurl is given the URL without its fragment.
    const std::string unfragmented =
        url.fragment ? href.substr(0, href.size() - url.fragment->size() - 1) : std::string();
    auto hop = send_hop(easy, reused, {url, method, *headers, body, timeout_ms},
                        url.fragment ? unfragmented : href, request, options);
    if (!hop) return Unexpected<Error>{std::move(hop).error()};

    auto step = follow_redirect(
        {url, method, hop->status, find_header(hop->headers, "location"), redirects});
    if (const auto* stop = std::get_if<RedirectStop>(&step)) {
      if (*stop != RedirectStop::final_response) {
        return failure(HttpErrorKind::connection, redirect_text(url));
      }
      return ClientResponse{hop->status, std::move(hop->headers), std::move(hop->body),
                            hop->head_time - start, std::move(href)};
    }
    auto& next = std::get<NextHop>(step);
    auto next_href = next.url.href();
    if (options.https_only && next.url.scheme != "https") {
      return failure(HttpErrorKind::connection,
                     redirect_text(url) + ": only https is allowed, not " + next_href);
    }
    method = std::move(next.method);
    if (!next.keeps_body) body = nullptr;
    if (!next.dropped_headers.empty()) {
      if (headers != &kept_headers) kept_headers = *headers;
      headers = &kept_headers;
      remove_headers(kept_headers, next.dropped_headers);
    }
    // A redirect that makes the head too long cannot be followed.
    if (head_problem(method, next.url, next_href, *headers)) {
      return failure(HttpErrorKind::connection, redirect_text(url));
    }
    url = std::move(next.url);
    href = std::move(next_href);
  }
}

} // namespace quorvell
