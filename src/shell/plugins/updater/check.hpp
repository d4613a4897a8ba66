#pragma once
// The update check: the endpoint loop against the feed, and what it found.

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/http_client.hpp"
#include "shell/plugins/updater/manifest.hpp"
#include "shell/plugins/updater/settings.hpp"

namespace quorvell {

// What this build is: the running version and where it runs.
struct UpdateTarget {
  SemVer current_version;
  std::string target; // "linux"
  std::string arch;   // "x86_64"
  std::string platform_key() const { return target + "-" + arch; }
};

// The check's options as the page may pass them.
struct CheckOptions {
  HttpHeaders headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target; // replaces the target and the platform key
};

// A newer version the feed offers, kept until the page closes it.
struct FoundUpdate {
  SemVer current_version;
  SemVer version;
  std::optional<std::string> date; // "pub_date" written again
  std::optional<std::string> body; // "notes"
  nlohmann::ordered_json raw_json; // the manifest, members in the server's order
  PackageRef package;
  HttpHeaders headers; // the check's request headers
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
};

// The page's view of a found update, under its handle.
nlohmann::ordered_json update_metadata(const FoundUpdate& update, std::uint64_t rid);

// Reads the check's options from the call's arguments; a malformed one fails
// with the shell's argument message.
Result<CheckOptions> read_check_options(const nlohmann::json& args, const std::string& command);

// Replaces the template's variables, the percent-encoded forms first.
std::string fill_endpoint(std::string endpoint, const std::string& encoded_version,
                          const std::string& target, const std::string& arch);

// The client options of a check or download: the settings' stall limit, the
// caller's time limit and proxy, https only unless insecure transport is
// allowed. `base` carries what tests need (their certificate authority).
ClientOptions updater_client_options(const UpdaterSettings& settings,
                                     const std::optional<std::chrono::milliseconds>& timeout,
                                     const std::optional<std::string>& proxy,
                                     const ClientOptions& base);

std::string updater_user_agent(const SemVer& version);

// Asks the endpoints in order. Nothing when no newer version is offered. The
// offered version must order above the running one whatever the caller asks.
Result<std::optional<FoundUpdate>> check_for_update(const UpdaterSettings& settings,
                                                    const UpdateTarget& target,
                                                    const CheckOptions& options,
                                                    const ClientOptions& base = {});

} // namespace quorvell
