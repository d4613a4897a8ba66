#pragma once
// "deep-link": links of the program's URL schemes. At start it looks at the
// command line: exactly one argument that is an absolute URL of a configured
// scheme is reported as a link that opened the program. A later start on the
// same data folder hands its command line over, and the same rule applies.
//
// Links go to the native listeners only: the relay hands each to the page as
// "deeplink-auth", and a page that also listens to this service's own event
// would otherwise take a link that arrives while it runs twice.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin.hpp"

namespace quorvell {

class DeepLinkPlugin final : public Plugin {
public:
  using ArgumentsProvider = std::function<std::vector<std::string>()>;
  // Receives each link event: the JSON text of an array of link texts.
  using Listener = std::function<void(const std::string& payload)>;

  // The command line comes from the system unless a test hands one in.
  explicit DeepLinkPlugin(ArgumentsProvider arguments = {});

  std::string_view name() const override { return "deep-link"; }
  Result<void> init(const nlohmann::json* settings, ShellServices& shell) override;
  void started_again(const std::vector<std::string>& arguments) override;

  // Subscribes a native listener. Events reported before it subscribed are
  // handed to it at once, in order, so the link given at start is not lost.
  void on_open_url(const Listener& listener);

  // The last reported links, if any.
  std::optional<std::vector<std::string>> current() const;
  const std::vector<std::string>& schemes() const { return schemes_; }

  // The name of the service's own link event, which the page may listen to.
  static constexpr const char* kEventName = "deep-link://new-url";

private:
  void take_command_line(const std::vector<std::string>& arguments);
  void report(std::vector<std::string> links);

  ArgumentsProvider arguments_;
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<std::string> reported_; // payload texts, in order
  std::optional<std::vector<std::string>> current_;
};

} // namespace quorvell
