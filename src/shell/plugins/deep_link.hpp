#pragma once
// "deep-link": links of the program's URL schemes. At start it looks at the
// command line: exactly one argument that is an absolute URL of a configured
// scheme is reported as a link that opened the program.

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

  // Subscribes a native listener. Events reported before it subscribed are
  // handed to it at once, in order, so the link given at start is not lost.
  void on_open_url(const Listener& listener);

  // The last reported links, if any.
  std::optional<std::vector<std::string>> current() const;
  const std::vector<std::string>& schemes() const { return schemes_; }

  // The link event's name as the page may listen to it.
  static constexpr const char* kEventName = "deep-link://new-url";

private:
  void report(std::vector<std::string> links);

  ArgumentsProvider arguments_;
  ShellServices* shell_ = nullptr;
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<std::string> reported_; // payload texts, in order
  std::optional<std::vector<std::string>> current_;
};

} // namespace quorvell
