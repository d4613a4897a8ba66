#include "shell/plugins/updater/check.hpp"

#include "net/url.hpp"
#include "shell/command_call.hpp"
#include "shell/plugins/updater/version.hpp"
#include "util/json_describe.hpp"
#include "util/json_read.hpp"

namespace quorvell {
namespace {

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool has_accept(const HttpHeaders& headers) { return find_header(headers, "accept").has_value(); }

Result<HttpHeaders> read_headers(const nlohmann::json& value, const std::string& command) {
  HttpHeaders out;
  const auto bad = [&](const nlohmann::json& v) {
    return fail(invalid_args_message("headers", command,
                                     invalid_type_detail(v, "a list of name and value pairs")));
  };
  if (value.is_null()) return out;
  if (!value.is_array()) return bad(value);
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return bad(pair);
    }
    out.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return out;
}

} // namespace

Result<CheckOptions> read_check_options(const nlohmann::json& args, const std::string& command) {
  CheckOptions out;
  if (!args.is_object()) return out;
  const auto member = [&](const char* key) -> const nlohmann::json* {
    const auto it = args.find(key);
    return it == args.end() || it->is_null() ? nullptr : &*it;
  };
  if (const auto* h = member("headers")) {
    auto headers = read_headers(*h, command);
    if (!headers) return Unexpected<Error>{headers.error()};
    out.headers = std::move(*headers);
  }
  if (const auto* t = member("timeout")) {
    if (!t->is_number_unsigned()) {
      return fail(invalid_args_message("timeout", command, invalid_type_detail(*t, "u64")));
    }
    out.timeout = std::chrono::milliseconds(t->get<std::uint64_t>());
  }
  if (const auto* p = member("proxy")) {
    if (!p->is_string() || !parse_url(p->get<std::string>())) {
      return fail(invalid_args_message("proxy", command, invalid_type_detail(*p, "a proxy URL")));
    }
    out.proxy = p->get<std::string>();
  }
  if (const auto* t = member("target")) {
    if (!t->is_string()) {
      return fail(invalid_args_message("target", command, invalid_type_detail(*t, "a string")));
    }
    out.target = t->get<std::string>();
  }
  // "allowDowngrades" is read for its type only: an offered version must
  // always be newer than the running one, whatever the caller asks.
  if (const auto* d = member("allowDowngrades"); d && !d->is_boolean()) {
    return fail(
        invalid_args_message("allowDowngrades", command, invalid_type_detail(*d, "a boolean")));
  }
  return out;
}

std::string fill_endpoint(std::string endpoint, const std::string& encoded_version,
                          const std::string& target, const std::string& arch) {
  replace_all(endpoint, "%7B%7Bcurrent_version%7D%7D", encoded_version);
  replace_all(endpoint, "%7B%7Btarget%7D%7D", target);
  replace_all(endpoint, "%7B%7Barch%7D%7D", arch);
  replace_all(endpoint, "{{current_version}}", encoded_version);
  replace_all(endpoint, "{{target}}", target);
  replace_all(endpoint, "{{arch}}", arch);
  return endpoint;
}

ClientOptions updater_client_options(const UpdaterSettings& settings,
                                     const std::optional<std::chrono::milliseconds>& timeout,
                                     const std::optional<std::string>& proxy,
                                     const ClientOptions& base) {
  ClientOptions options = base;
  options.total_limit = timeout;
  options.proxies = proxy ? ProxyEnvironment{*proxy, *proxy, *proxy, ""} : ProxyEnvironment{};
  options.low_speed =
      ClientOptions::LowSpeedLimit{settings.stall_bytes_per_second, settings.stall_seconds};
  options.https_only = !settings.dangerous_insecure_transport;
  return options;
}

std::string updater_user_agent(const SemVer& version) {
  return "quorvell-updater/" + version.to_string();
}

nlohmann::ordered_json update_metadata(const FoundUpdate& update, std::uint64_t rid) {
  nlohmann::ordered_json out;
  out["rid"] = rid;
  out["currentVersion"] = update.current_version.to_string();
  out["version"] = update.version.to_string();
  out["date"] =
      update.date ? nlohmann::ordered_json(*update.date) : nlohmann::ordered_json(nullptr);
  out["body"] =
      update.body ? nlohmann::ordered_json(*update.body) : nlohmann::ordered_json(nullptr);
  out["rawJson"] = update.raw_json;
  return out;
}

Result<std::optional<FoundUpdate>> check_for_update(const UpdaterSettings& settings,
                                                    const UpdateTarget& target,
                                                    const CheckOptions& options,
                                                    const ClientOptions& base) {
  if (settings.endpoints.empty()) return fail("Updater does not have any endpoints set.");
  HttpHeaders headers = options.headers;
  if (!has_accept(headers)) headers.push_back({"Accept", "application/json"});
  HttpHeaders sent = headers;
  sent.push_back({"User-Agent", updater_user_agent(target.current_version)});

  const std::string target_value = options.target.value_or(target.target);
  const std::string platform_key = options.target.value_or(target.platform_key());
  const std::string version = encode_version_for_url(target.current_version.to_string());

  std::optional<Error> last_failure;
  std::optional<std::pair<UpdateManifest, nlohmann::ordered_json>> found;
  for (const auto& endpoint : settings.endpoints) {
    const auto url = parse_url(fill_endpoint(endpoint, version, target_value, target.arch));
    if (!url) return Unexpected<Error>{url.error()};
    auto client =
        HttpClient::create(updater_client_options(settings, options.timeout, options.proxy, base));
    if (!client) return Unexpected<Error>{client.error()};
    ClientRequest request;
    request.url = url->href();
    request.headers = sent;
    auto response = client->send(request);
    if (!response) {
      last_failure = response.error();
      continue;
    }
    if (response->status == 204) return std::optional<FoundUpdate>{};
    if (response->status < 200 || response->status > 299) continue;
    // Refused unread past the nesting limit: the manifest is kept whole and
    // copied and written out for the page, each of which recurses per level.
    auto json = read_received_ordered_json(response->body);
    if (!json) return fail("error decoding response body: " + json.error().message);
    auto manifest = read_update_manifest(*json);
    if (!manifest) {
      last_failure = manifest.error();
      continue;
    }
    last_failure.reset();
    found.emplace(std::move(*manifest), std::move(*json));
    break;
  }
  if (last_failure) return Unexpected<Error>{*last_failure};
  if (!found) return fail("Could not fetch a valid release JSON from the remote");

  auto& [manifest, raw] = *found;
  if (compare_versions(manifest.version, target.current_version) <= 0) {
    return std::optional<FoundUpdate>{};
  }
  auto package = pick_package(manifest, platform_key);
  if (!package) return Unexpected<Error>{package.error()};
  if (!settings.dangerous_insecure_transport && !package->url.starts_with("https:")) {
    return fail("the update's package address must use https: " + package->url);
  }
  FoundUpdate update;
  update.current_version = target.current_version;
  update.version = manifest.version;
  if (manifest.pub_date) {
    auto date = format_rfc3339(*manifest.pub_date);
    if (!date) return fail("Failed to format date");
    update.date = std::move(*date);
  }
  update.body = manifest.notes;
  update.raw_json = std::move(raw);
  update.package = std::move(*package);
  update.headers = options.headers;
  update.timeout = options.timeout;
  update.proxy = options.proxy;
  return std::optional<FoundUpdate>{std::move(update)};
}

} // namespace quorvell
