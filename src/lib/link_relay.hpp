#pragma once
// The relay of sign-in links: each link that the deep-link service reports
// reaches the page as the event "deeplink-auth" with the link's normalised
// text. Links reported before the page listens (the one that started the
// program) wait and are handed over once, when the page subscribes.

#include <string>
#include <vector>

#include "shell/services.hpp"

namespace quorvell {

inline constexpr const char* kSignInLinkEvent = "deeplink-auth";

// Main thread only, like the deep-link service and the page's subscriptions
// that feed it, so it locks nothing.
class LinkRelay {
public:
  explicit LinkRelay(ShellServices& shell) : shell_(&shell) {}

  // One link event of the deep-link service: a payload that is not a JSON
  // array of valid URLs is dropped whole, silently.
  void relay(const std::string& payload);

  // A page subscribed to `event`; the first subscription to the sign-in
  // event releases the links that waited for it.
  void page_listened(const std::string& event);

private:
  ShellServices* shell_;
  bool page_listens_ = false;
  std::vector<std::string> waiting_;
};

} // namespace quorvell
