/*
 * Turns the updater's JSON settings section into an UpdaterSettings by starting from the struct's
 * defaults and overwriting only the keys that are present. Each key is checked for type and range,
 * and the first bad one ends the read with an error that names it. The insecure-transport flag is
 * read before the endpoints because each endpoint's scheme check depends on it.
 */
#include "shell/plugins/updater/settings.hpp"

#include "net/url.hpp"

namespace quorvell {

Result<UpdaterSettings> read_updater_settings(const nlohmann::json* settings) {
  UpdaterSettings out;
  // A missing or null section is not an error; the defaults come back unchanged.
  if (!settings || settings->is_null()) return out;
  if (!settings->is_object()) return fail("updater settings must be an object");
  // Both spellings are accepted. When both are present, the later one in this list wins: false for
  // the first and true for the second gives true.
  for (const char* key :
       {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"}) {
    if (auto it = settings->find(key); it != settings->end()) {
      if (!it->is_boolean())
        return fail(std::string("updater settings: `") + key + "` must be a boolean");
      out.dangerous_insecure_transport = it->get<bool>();
    }
  }
  if (auto it = settings->find("pubkey"); it != settings->end()) {
    if (!it->is_string()) return fail("updater settings: `pubkey` must be a text");
    out.pubkey = it->get<std::string>();
  }
  // A `windows` value that is not an object is passed over without an error, unlike the other
  // keys.
  if (auto it = settings->find("windows"); it != settings->end() && it->is_object()) {
    if (auto mode = it->find("installMode"); mode != it->end()) {
      // A mode that is not a string becomes the empty text, so it fails the check below the same
      // way an unknown name would.
      const auto m = mode->is_string() ? mode->get<std::string>() : std::string();
      if (m != "basicUi" && m != "quiet" && m != "passive") {
        return fail("updater settings: `windows.installMode` must be basicUi, quiet or passive");
      }
      out.install_mode = m == "basicUi" ? InstallMode::BasicUi
                         : m == "quiet" ? InstallMode::Quiet
                                        : InstallMode::Passive;
    }
    if (auto args = it->find("installerArgs"); args != it->end()) {
      if (!args->is_array())
        return fail("updater settings: `windows.installerArgs` must be a list");
      for (const auto& a : *args) {
        if (!a.is_string()) return fail("updater settings: installer arguments must be texts");
        out.installer_args.push_back(a.get<std::string>());
      }
    }
  }
  if (auto it = settings->find("maxDownloadBytes"); it != settings->end()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() <= 0) {
      return fail("updater settings: `maxDownloadBytes` must be a positive whole number");
    }
    out.max_download_bytes = it->get<std::uint64_t>();
  }
  if (auto it = settings->find("stallLimit"); it != settings->end()) {
    // Each field must be an integer from 1 to 2^30 - 1, which keeps the conversion to long below
    // within range even where long is 32 bits.
    const auto positive = [&](const char* key) {
      return it->is_object() && it->contains(key) && (*it)[key].is_number_integer() &&
             (*it)[key].get<std::int64_t>() > 0 && (*it)[key].get<std::int64_t>() < (1 << 30);
    };
    if (!positive("bytesPerSecond") || !positive("seconds")) {
      return fail(
          "updater settings: `stallLimit` must hold positive `bytesPerSecond` and `seconds`");
    }
    out.stall_bytes_per_second = (*it)["bytesPerSecond"].get<long>();
    out.stall_seconds = (*it)["seconds"].get<long>();
  }
  if (auto it = settings->find("endpoints"); it != settings->end()) {
    if (!it->is_array()) return fail("updater settings: `endpoints` must be a list of URLs");
    for (const auto& e : *it) {
      if (!e.is_string()) return fail("updater settings: every endpoint must be a URL text");
      const auto text = e.get<std::string>();
      const auto scheme = absolute_url_scheme(text);
      // The scheme is checked on the text as written, before parsing. The list stores the parsed
      // URL's href, so it keeps the input order in normalised form.
      if (!out.dangerous_insecure_transport && scheme != "https") {
        return fail("The configured updater endpoint must use a secure protocol like `https`.");
      }
      auto url = parse_url(text);
      if (!url) return fail(url.error().message);
      out.endpoints.push_back(url->href());
    }
  }
  return out;
}

} // namespace quorvell
