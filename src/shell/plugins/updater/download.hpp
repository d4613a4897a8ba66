#pragma once
// The download of a found update, its progress messages and the status text.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/check.hpp"

namespace quorvell {

// Receives {"event": "Started", "data": {"contentLength": n|null}}, then
// {"event": "Progress", "data": {"chunkLength": n}} per piece, then
// {"event": "Finished"}. A body without bytes sends no Started and no Progress.
using ProgressSink = std::function<void(const nlohmann::json& event)>;

struct DownloadOptions {
  HttpHeaders headers; // replace the check's when given
  bool headers_given = false;
  std::optional<std::chrono::milliseconds> timeout; // replaces the check's when given
};

// Reads the download command's "headers" and "timeout".
Result<DownloadOptions> read_download_options(const nlohmann::json& args,
                                              const std::string& command);

// "`Download request failed with status: 404 Not Found`".
std::string download_status_text(int status);
// The standard reason phrase of a status code, empty for an unknown code.
std::string_view reason_phrase(int status);

// Downloads the package into memory, refusing more than the settings' size
// cap (before the body, when Content-Length announces it; else as soon as
// the body passes it) and giving up on a stall. An announced length is
// reserved at once, so the package is held once, in one buffer.
Result<std::string> download_package(const FoundUpdate& update, const UpdaterSettings& settings,
                                     const DownloadOptions& options, const ProgressSink& progress,
                                     const ClientOptions& base = {});

} // namespace quorvell
