/*
 * Turns the download command's arguments into options, then fetches a found update's package into
 * memory through an HttpClient built from the updater settings. download_package gives the request
 * two callbacks. on_head refuses any non-2xx answer, and on_progress refuses an announced size
 * above the cap; both throw RefusedDownload out of the client's send, where it is caught and
 * turned into an error. The same progress callback relays Started and Progress messages to the
 * sink, and Finished is sent only after the response has been checked. download_status_text and
 * reason_phrase build the failure text for a bad status.
 */
#include "shell/plugins/updater/download.hpp"

#include <array>
#include <utility>

#include "shell/command_call.hpp"
#include "util/json_describe.hpp"

namespace quorvell {
namespace {

// Thrown from inside the transfer to give it up; caught in this file.
struct RefusedDownload {
  // The text the caller gets back as the download's error.
  std::string message;
};

} // namespace

// Reuses the check command's parser, so both commands accept the same header and timeout shapes
// and report the same errors.
Result<DownloadOptions> read_download_options(const nlohmann::json& args,
                                              const std::string& command) {
  DownloadOptions out;
  auto check = read_check_options(args, command);
  if (!check) return Unexpected<Error>{check.error()};
  out.headers = std::move(check->headers);
  // A "headers" member set to null counts as not given, so the check's headers are used; an empty
  // list, by contrast, counts as given and replaces them with none.
  out.headers_given = args.is_object() && args.contains("headers") && !args["headers"].is_null();
  out.timeout = check->timeout;
  return out;
}

std::string_view reason_phrase(int status) {
  static constexpr std::pair<int, std::string_view> kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
      {425, "Too Early"}};
  // A linear scan, so the table's order does not matter; an unknown code such as 599 yields an
  // empty view.
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return {};
}

std::string download_status_text(int status) {
  const auto phrase = reason_phrase(status);
  std::string text = "`Download request failed with status: " + std::to_string(status);
  // For 599 the text is "`Download request failed with status: 599`", with no phrase after the
  // number.
  if (!phrase.empty()) text += " " + std::string(phrase);
  return text + "`";
}

Result<std::string> download_package(const FoundUpdate& update, const UpdaterSettings& settings,
                                     const DownloadOptions& options, const ProgressSink& progress,
                                     const ClientOptions& base) {
  // Every progress message goes through here; a missing sink sends nothing, and a sink that throws
  // is ignored, so its exception can never escape send, whose caller catches only RefusedDownload.
  const auto emit = [&](const nlohmann::json& event) {
    if (!progress) return;
    try {
      progress(event);
    } catch (...) {
      // A message that cannot be delivered never fails the download.
    }
  };
  // The download's own timeout is used when given; otherwise the one the check found is reused.
  auto client_options = updater_client_options(
      settings, options.timeout ? options.timeout : update.timeout, update.proxy, base);
  client_options.max_body_bytes = static_cast<std::size_t>(settings.max_download_bytes);
  // A package streamed without its length is written straight into room
  // for the largest one: no copies as it grows, and no memory for the room
  // it does not fill.
  client_options.unannounced_body_room = client_options.max_body_bytes;
  auto client = HttpClient::create(client_options);
  if (!client) return Unexpected<Error>{client.error()};

  ClientRequest request;
  request.url = update.package.url;
  // Given headers replace the check's wholesale rather than merging; an Accept is added only when
  // none is present, and User-Agent is always appended.
  request.headers = options.headers_given ? options.headers : update.headers;
  if (!find_header(request.headers, "accept")) {
    request.headers.push_back({"Accept", "application/octet-stream"});
  }
  request.headers.push_back({"User-Agent", updater_user_agent(update.current_version)});

  std::optional<std::uint64_t> announced;
  std::uint64_t seen = 0;
  // Runs on the status line and headers, before any body byte, so throwing here ends the transfer
  // early.
  request.on_head = [&](int status, const HttpHeaders&) {
    // Neither a failed answer's body nor an oversized package is read.
    if (status < 200 || status > 299) throw RefusedDownload{download_status_text(status)};
  };
  request.on_progress = [&](std::uint64_t received, std::optional<std::uint64_t> expected) {
    // A call with zero received bytes carries the announced length; it is remembered for Started
    // and checked against the cap, so an announced 5 MB against a 4 MB cap is refused before any
    // body arrives.
    if (received == 0) {
      announced = expected;
      if (expected && *expected > settings.max_download_bytes) {
        throw RefusedDownload{"the update package is " + describe_byte_count(*expected) +
                              ", more than the allowed " +
                              describe_byte_count(settings.max_download_bytes)};
      }
      return;
    }
    // Started goes out once, before the first Progress, carrying null when no length was
    // announced.
    if (seen == 0) {
      emit({{"event", "Started"},
            {"data",
             {{"contentLength",
               announced ? nlohmann::json(*announced) : nlohmann::json(nullptr)}}}});
    }
    // The client reports a running total, so the chunk is the difference: totals 16384 then 40960
    // give chunks of 16384 and 24576.
    emit({{"event", "Progress"}, {"data", {{"chunkLength", received - seen}}}});
    seen = received;
  };

  // Holds an error until send replaces it; it is only read after send returns.
  Result<ClientResponse> response = fail("");
  try {
    response = client->send(request);
  } catch (const RefusedDownload& refused) {
    return fail(refused.message);
  }
  if (!response) {
    // A stream that goes on past the cap, with no length or a false one.
    if (http_error_kind(response.error()) == HttpErrorKind::too_large) {
      return fail("the update package is more than the allowed " +
                  describe_byte_count(settings.max_download_bytes));
    }
    return Unexpected<Error>{response.error()};
  }
  // The status is checked again on the finished response, so a non-2xx answer is refused here too.
  if (response->status < 200 || response->status > 299) {
    return fail(download_status_text(response->status));
  }
  // Finished is only sent when the whole body arrived with a 2xx status.
  emit({{"event", "Finished"}});
  return std::move(response->body);
}

} // namespace quorvell
