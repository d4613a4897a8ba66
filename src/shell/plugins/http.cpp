// "http": registered and granted, but its scope admits no address, so every
// http and https request is refused; a data address is answered locally.
#include <map>
#include <mutex>

#include "net/url.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/scope.hpp"
#include "util/ascii.hpp"
#include "util/json_describe.hpp"

namespace quorvell {

namespace detail {

struct DataUrl {
  std::string mime;
  std::vector<std::uint8_t> body;
};

// Decodes "data:[<media type>][;base64],<data>"; nothing when it is not one.
std::optional<DataUrl> decode_data_url(std::string_view url);

} // namespace detail

namespace {

class HttpPlugin final : public Plugin {
public:
  std::string_view name() const override { return "http"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  struct Response {
    std::string url;
    detail::DataUrl data;
  };

  void fetch(PluginCall& c) {
    auto config = read_command_argument(c.call, "clientConfig");
    if (!config) return c.call.responder.reject(config.error().message);
    if (!config->is_object() || !config->contains("url") || !(*config)["url"].is_string()) {
      return c.call.responder.reject(
          invalid_args_message("clientConfig", c.call.name, "missing field `url`"));
    }
    const auto text = (*config)["url"].get<std::string>();
    const auto scheme = absolute_url_scheme(text);
    if (scheme == "http" || scheme == "https") {
      auto url = parse_url(text);
      if (!url) return c.call.responder.reject(url.error().message);
      const auto href = url->href();
      if (!url_in_scope(c.global_scope, "url", href)) {
        return c.call.responder.reject("url not allowed on the configured scope: " + href);
      }
      // The program's scope admits no address; requests go through its own command.
      return c.call.responder.reject("the shell's HTTP service does not send requests");
    }
    if (scheme == "data") {
      auto data = detail::decode_data_url(text);
      if (!data) return c.call.responder.reject("invalid data url");
      std::lock_guard lock(mutex_);
      const auto rid = next_rid_++;
      responses_[rid] = Response{text, std::move(*data)};
      return c.call.responder.resolve(rid);
    }
    c.call.responder.reject("scheme " + scheme.value_or("") + " not supported");
  }

  // The response a call names by its "rid"; the caller holds mutex_.
  std::map<std::uint64_t, Response>::iterator find_response(PluginCall& c) {
    auto rid = read_command_argument(c.call, "rid");
    if (!rid) {
      c.call.responder.reject(rid.error().message);
      return responses_.end();
    }
    const auto it =
        rid->is_number_unsigned() ? responses_.find(rid->get<std::uint64_t>()) : responses_.end();
    if (it == responses_.end()) c.call.responder.reject("resource id invalid");
    return it;
  }

  void fetch_send(PluginCall& c) {
    std::lock_guard lock(mutex_);
    const auto it = find_response(c);
    if (it == responses_.end()) return;
    c.call.responder.resolve(
        {{"status", 200},
         {"statusText", "OK"},
         {"url", it->second.url},
         {"headers", nlohmann::json::array({{"content-type", it->second.data.mime}})},
         {"rid", it->first}});
  }

  void fetch_read_body(PluginCall& c) {
    std::lock_guard lock(mutex_);
    const auto it = find_response(c);
    if (it == responses_.end()) return;
    nlohmann::json body = it->second.data.body;
    responses_.erase(it);
    c.call.responder.resolve(body);
  }

  void fetch_cancel(PluginCall& c) {
    auto rid = read_command_argument(c.call, "rid");
    if (!rid) return c.call.responder.reject(rid.error().message);
    std::lock_guard lock(mutex_);
    if (rid->is_number_unsigned()) responses_.erase(rid->get<std::uint64_t>());
    c.call.responder.resolve(nullptr);
  }

  static constexpr std::array<PluginCommand<HttpPlugin>, 5> kCommands{{
      {"fetch", &HttpPlugin::fetch},
      {"fetch_send", &HttpPlugin::fetch_send},
      {"fetch_read_body", &HttpPlugin::fetch_read_body},
      {"fetch_cancel", &HttpPlugin::fetch_cancel},
      {"fetch_cancel_body", &HttpPlugin::fetch_cancel},
  }};

  std::mutex mutex_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, Response> responses_;
};

std::optional<std::string> base64_decode(std::string_view s) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    else return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

} // namespace

namespace detail {

std::optional<DataUrl> decode_data_url(std::string_view url) {
  if (url.size() < 5) return std::nullopt;
  auto rest = url.substr(5); // after "data:"
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string meta(rest.substr(0, comma));
  const std::string data = percent_decode(rest.substr(comma + 1));
  bool base64 = false;
  if (meta.size() >= 7) {
    if (ascii_iequals(std::string_view(meta).substr(meta.size() - 7), ";base64")) {
      base64 = true;
      meta.resize(meta.size() - 7);
    }
  }
  while (!meta.empty() && meta.front() == ' ') meta.erase(meta.begin());
  DataUrl out;
  out.mime = meta.empty() || meta.front() == ';' ? "text/plain;charset=US-ASCII" + meta : meta;
  std::string bytes = data;
  if (base64) {
    auto decoded = base64_decode(data);
    if (!decoded) return std::nullopt;
    bytes = std::move(*decoded);
  }
  out.body.assign(bytes.begin(), bytes.end());
  return out;
}

} // namespace detail

std::unique_ptr<Plugin> make_http_plugin() { return std::make_unique<HttpPlugin>(); }

} // namespace quorvell
