#include "shell/plugins/deep_link.hpp"

#include <algorithm>
#include <cctype>

#include "platform/process.hpp"
#include "shell/services.hpp"

namespace quorvell {

namespace detail {

std::optional<std::string> absolute_url_scheme(std::string_view text) {
  // Leading and trailing C0 controls and blanks are stripped by URL parsers.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  // With an authority, its host may not hold forbidden code points and its
  // port must be a number below 65536.
  const auto rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    auto host = authority;
    if (const auto c = authority.rfind(':');
        c != std::string_view::npos && authority.find(']', c) == std::string_view::npos) {
      const auto port = authority.substr(c + 1);
      if (!std::all_of(port.begin(), port.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }) ||
          (!port.empty() && std::stoul(std::string(port.substr(0, 6))) > 65535)) {
        return std::nullopt;
      }
      host = authority.substr(0, c);
    }
    constexpr std::string_view kForbidden{"\0\t\n\r #/<>?@[\\]^|", 16};
    if (!host.starts_with('[') && host.find_first_of(kForbidden) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  return scheme;
}

} // namespace detail

DeepLinkPlugin::DeepLinkPlugin(ArgumentsProvider arguments)
    : arguments_(arguments ? std::move(arguments) : ArgumentsProvider(&process_arguments)) {}

Result<void> DeepLinkPlugin::init(const nlohmann::json* settings, ShellServices& shell) {
  shell_ = &shell;
  if (settings) {
    const auto desktop = settings->find("desktop");
    if (desktop != settings->end() && desktop->contains("schemes")) {
      const auto& list = (*desktop)["schemes"];
      if (!list.is_array()) return fail("deep-link settings: `desktop.schemes` must be a list");
      for (const auto& s : list) {
        if (!s.is_string()) return fail("deep-link settings: every scheme must be a text");
        schemes_.push_back(s.get<std::string>());
      }
    }
  }
  const auto args = arguments_();
  if (args.size() == 1) {
    const auto scheme = detail::absolute_url_scheme(args[0]);
    if (scheme && std::find(schemes_.begin(), schemes_.end(), *scheme) != schemes_.end()) {
      report({args[0]});
    }
  }
  return {};
}

void DeepLinkPlugin::report(std::vector<std::string> links) {
  // A command line may hold bytes that are not UTF-8; they become U+FFFD, as
  // they would when any URL parser reads the text.
  const std::string payload =
      nlohmann::json(links).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  links = nlohmann::json::parse(payload).get<std::vector<std::string>>();
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    current_ = links;
    reported_.push_back(payload);
    listeners = listeners_;
  }
  for (const auto& listener : listeners) listener(payload);
  if (shell_) shell_->emit(kEventName, nlohmann::json(std::move(links)));
}

void DeepLinkPlugin::on_open_url(const Listener& listener) {
  std::vector<std::string> earlier;
  {
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
    earlier = reported_;
  }
  for (const auto& payload : earlier) listener(payload);
}

std::optional<std::vector<std::string>> DeepLinkPlugin::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

} // namespace quorvell
