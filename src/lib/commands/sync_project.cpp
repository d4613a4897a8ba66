#include "lib/commands/sync_project.hpp"

#include <optional>

#include "lib/commands/server_base_url.hpp"
#include "net/charset.hpp"
#include "shell/call_message.hpp"
#include "util/json_read.hpp"

// How long an upload may go without a byte moving before it is given up;
// the loopback test build shortens it.
#ifndef QUORVELL_SYNC_STALL_SECONDS
#error "QUORVELL_SYNC_STALL_SECONDS is set by the build"
#endif

namespace quorvell {

std::string sync_project_url(std::string_view base_url) {
  std::string url(base_url);
  url += "/api/desktop/sync";
  return url;
}

std::string project_upload_body(const ProjectUpload& upload) {
  // The library's objects keep their keys sorted by byte value, so the
  // written order never depends on the order the values were set or came in.
  nlohmann::json body = nlohmann::json::object();
  body["email"] = upload.email;
  body["projectId"] = upload.project_id;
  body["projectName"] = upload.project_name;
  body["projectData"] = upload.project_data;
  return body.dump();
}

Result<nlohmann::json> sync_project(const ProjectUpload& upload, std::string_view base_url,
                                    const ProxyEnvironment& proxies,
                                    std::chrono::seconds stall_limit) {
  // Any byte sent or received is progress, so a large project on a slow
  // line takes as long as it needs.
  auto client = HttpClient::create(
      {.proxies = proxies,
       .low_speed = ClientOptions::LowSpeedLimit{
           .bytes_per_second = 1, .seconds = static_cast<long>(stall_limit.count())}});
  if (!client) return Unexpected<Error>{std::move(client).error()};

  ClientRequest request;
  request.method = "POST";
  request.url = sync_project_url(base_url);
  request.headers.push_back({"content-type", "application/json"});
  request.body = project_upload_body(upload);
  std::optional<int> status;
  request.on_head = [&status](int head_status, const HttpHeaders&) { status = head_status; };
  auto sent = client->send(request);
  if (!sent) {
    // A refusal whose body broke off still refuses; its text is just empty.
    const bool refused = status && (*status < 200 || *status > 299);
    if (refused && http_error_kind(sent.error()) == HttpErrorKind::body)
      return fail("Sync failed: ");
    return Unexpected<Error>{std::move(sent).error()};
  }

  if (sent->status < 200 || sent->status > 299) {
    // The service's own words, in the character set it names.
    const auto encoding = encoding_for_content_type(find_header(sent->headers, "content-type"));
    return fail("Sync failed: " + decode_text(sent->body, encoding));
  }
  // Any 2xx body that is one JSON value is the reply, whatever its type says.
  auto reply = read_received_json(sent->body);
  if (!reply) return fail("error decoding response body");
  return reply;
}

void run_sync_project(CommandCall& call, std::string_view base_url,
                      std::chrono::seconds stall_limit) {
  ProjectUpload upload;
  // Read in this order, so the first bad argument is the one named.
  for (auto [key, into] :
       {std::pair{"email", &upload.email}, std::pair{"projectId", &upload.project_id},
        std::pair{"projectName", &upload.project_name}}) {
    auto text = read_string_argument(call, key);
    if (!text) return call.responder.reject(text.error().message);
    *into = std::move(*text);
  }
  auto data = read_command_argument(call, "projectData");
  if (!data) return call.responder.reject(data.error().message);
  upload.project_data = std::move(*data);

  auto reply = sync_project(upload, base_url, read_proxy_environment(), stall_limit);
  if (!reply) return call.responder.reject(reply.error().message);
  call.responder.resolve(*reply);
}

void run_sync_project(CommandCall& call) {
  run_sync_project(call, kServerBaseUrl, std::chrono::seconds(QUORVELL_SYNC_STALL_SECONDS));
}

} // namespace quorvell
