/*
 * Turns a command line of exactly one URL of a configured scheme into a link event for native
 * listeners, both at init and when a later start hands its arguments over. report keeps each
 * payload, so a listener that subscribes late still receives every earlier one in order; it also
 * keeps the latest links for current(). One mutex guards the listeners, the past payloads and the
 * latest links, and listeners run outside it from a copy.
 */
#include "shell/plugins/deep_link.hpp"

#include <algorithm>

#include "net/url.hpp"
#include "platform/process.hpp"
#include "shell/services.hpp"

namespace quorvell {

// An empty provider falls back to process_arguments.
DeepLinkPlugin::DeepLinkPlugin(ArgumentsProvider arguments)
    : arguments_(arguments ? std::move(arguments) : ArgumentsProvider(&process_arguments)) {}

Result<void> DeepLinkPlugin::init(const nlohmann::json* settings, ShellServices&) {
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
  // Schemes are read before the command line is looked at; with none configured, no link can
  // match.
  take_command_line(arguments_());
  return {};
}

void DeepLinkPlugin::started_again(const std::vector<std::string>& arguments) {
  take_command_line(arguments);
}

void DeepLinkPlugin::take_command_line(const std::vector<std::string>& args) {
  // No arguments, or two or more, report nothing.
  if (args.size() != 1) return;
  const auto scheme = absolute_url_scheme(args[0]);
  if (scheme && std::find(schemes_.begin(), schemes_.end(), *scheme) != schemes_.end()) {
    report({args[0]});
  }
}

void DeepLinkPlugin::report(std::vector<std::string> links) {
  // A command line may hold bytes that are not UTF-8; they become U+FFFD, as
  // they would when any URL parser reads the text.
  const std::string payload =
      nlohmann::json(links).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The links are read back from the payload so that current() holds the same replaced text the
  // listeners receive.
  links = nlohmann::json::parse(payload).get<std::vector<std::string>>();
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    current_ = links;
    reported_.push_back(payload);
    listeners = listeners_;
  }
  // Calling outside the lock lets a listener call on_open_url or current() without blocking on the
  // same mutex.
  for (const auto& listener : listeners) listener(payload);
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
