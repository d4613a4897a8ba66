#pragma once
// The command "sync_project": posts the page's encrypted project to the web
// service and answers the service's reply.

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "net/http_client.hpp"
#include "shell/command_call.hpp"

namespace quorvell {

// What one upload carries; the command interprets none of it.
struct ProjectUpload {
  std::string email;
  std::string project_id;
  std::string project_name;
  nlohmann::json project_data; // any JSON value, null included
};

// BASE + "/api/desktop/sync", joined as they are.
std::string sync_project_url(std::string_view base_url);

// The body posted: one compact JSON object whose keys, at every level, are
// written in byte order ("email", "projectData", "projectId", "projectName").
std::string project_upload_body(const ProjectUpload& upload);

// One upload: the reply of a 2xx status as a JSON value, or the failure text
// the page is answered with ("Sync failed: " and the decoded body for any
// other status). A reply nested deeper than kJsonDepthLimit is refused, as
// it is written again for the page. The upload has no time limit while
// bytes move either way, but one that moves none for `stall_limit` is given
// up: the page uploads one project at a time, and a service that took the
// request and never answers would otherwise hold up every later upload.
Result<nlohmann::json> sync_project(const ProjectUpload& upload, std::string_view base_url,
                                    const ProxyEnvironment& proxies,
                                    std::chrono::seconds stall_limit);

// The task body of "sync_project" against the given service; the arguments
// are read first, and a malformed call sends nothing.
void run_sync_project(CommandCall& call, std::string_view base_url,
                      std::chrono::seconds stall_limit);

// The same against the program's own web service.
void run_sync_project(CommandCall& call);

} // namespace quorvell
